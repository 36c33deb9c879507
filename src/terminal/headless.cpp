// The headless backend, used when there is no terminal to show the full
// screen: keys are the bytes of standard input, and the last screen goes to
// standard output as text at the end. When an operator is at a terminal that
// cannot show the full screen, the screen is also shown as text whenever the
// program holds it for them: at every wait for an answer or a key, and at
// every pause. A run from a script that wants no screen at all reads nothing
// and writes nothing. Only the byte source belongs to the platform.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "terminal/backends.h"

namespace tt {

namespace {

struct HeadlessState {
    bool utf8 = false;         // glyphs go out as UTF-8; otherwise the ASCII stand-ins
    bool showScreens = false;  // an operator watches: screens are shown while the program runs
    bool silent = false;       // a script's run: no input read, no screen written
    bool inputEnded = false;
    bool hungUp = false;  // the input ended because its terminal went away
    int outputError = 0;  // the error number of the first write to standard output that failed
    bool lastWasCarriageReturn = false;
    // What the operator was last shown (showScreens only).
    Cell shown[screenRows][screenColumns] = {};
    int shownRow = 0, shownColumn = 0;  // the cursor then; 0 before the first screen
    bool lineOpen = false;              // the text stopped at the cursor, on the question's line
    int shownUsedRows = 0;              // the rows up to the last one with text, then
    bool answered = false;              // an Enter has ended the question's line since
    int scrollsSinceShown = 0;          // how far the text area has scrolled up since
    // At its first scroll since, the screen still held what was shown above
    // the cursor: it was not drawn anew.
    bool continuesShown = false;
};

HeadlessState headless;

bool blank(const Cell& cell) {
    return cell.ch == ' ' || cell.ch == 0 || cell.ch == 255;
}

// Rows up to the last one that is not blank.
int usedRows() {
    int rows = screenRows;
    while (rows > 0 &&
           std::all_of(console.cells[rows - 1], console.cells[rows - 1] + screenColumns, blank)) {
        --rows;
    }
    return rows;
}

void appendCells(std::string& text, int row, int end) {
    for (int column = 0; column < end; ++column) {
        appendGlyph(text, console.cells[row][column].ch, headless.utf8);
    }
}

// The first `rows` rows as lines of text, trailing blanks left out.
void appendRows(std::string& text, int rows) {
    for (int row = 0; row < rows; ++row) {
        int end = screenColumns;
        while (end > 0 && blank(console.cells[row][end - 1])) --end;
        appendCells(text, row, end);
        text += '\n';
    }
}

// The screen as text: one line a row, trailing blanks and trailing empty
// rows left out.
void appendScreen(std::string& text) {
    appendRows(text, usedRows());
}

// The screen as text for an operator about to answer, ending on the
// question's line up to the cursor and leaving that line open, so what is
// typed stands after the question as on the screen. When more than blanks
// follows the cursor, the whole screen comes first and then the question's
// line once more.
void appendScreenForAnswer(std::string& text) {
    const int row = console.row;
    const int column = std::min(console.column, screenColumns + 1);
    const Cell* cells = console.cells[row - 1];
    const bool textEndsAtCursor =
        usedRows() <= row && std::all_of(cells + column - 1, cells + screenColumns, blank);
    appendRows(text, textEndsAtCursor ? row - 1 : usedRows());
    appendCells(text, row - 1, column - 1);
}

bool cellsShown() {
    return std::memcmp(headless.shown, console.cells, sizeof headless.shown) == 0;
}

// A write that fails is remembered, for the end of the program to report;
// the program goes on, as nothing of its work depends on the screen text.
void write(const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if ((!written || !flushed) && headless.outputError == 0) {
        headless.outputError = errno != 0 ? errno : EIO;
    }
}

// Shows the screen to the operator unless they have it already. Waiting
// for an answer on a screen they have seen, after their Enter ended the
// question's line (a refused answer), the question's line comes again.
void showScreen(bool waiting) {
    const bool seen =
        cellsShown() && headless.shownRow == console.row && headless.shownColumn == console.column;
    if (seen && (headless.lineOpen || !waiting)) return;
    std::string text = headless.lineOpen ? "\n" : "";
    if (seen) {
        appendCells(text, console.row - 1, std::min(console.column, screenColumns + 1) - 1);
    } else {
        appendScreenForAnswer(text);
    }
    headless.lineOpen = true;
    std::memcpy(headless.shown, console.cells, sizeof headless.shown);
    headless.shownRow = console.row;
    headless.shownColumn = console.column;
    headless.shownUsedRows = usedRows();
    headless.answered = false;
    headless.scrollsSinceShown = 0;
    write(text);
}

bool sameGlyphs(const Cell* a, const Cell* b, int count) {
    for (int column = 0; column < count; ++column) {
        if (a[column].ch != b[column].ch) return false;
    }
    return true;
}

// A row leaving the top of the screen is printed as it goes, unless the
// operator has seen it as it stands, so that a long report shows whole and
// once, however far it scrolled between two waits: the screen shown at the
// next wait then follows below it. Of the line the last screen ended on,
// only what came after its cursor is new; after an Enter ended it, the
// terminal has echoed what was typed there.
void printScrolledOff(const Cell (&row)[screenColumns]) {
    const int at = headless.scrollsSinceShown++;  // its row when last shown, 0-based
    const int openRow = headless.shownRow - 1;
    const int shownColumns = std::min(headless.shownColumn, screenColumns + 1) - 1;
    if (at == 0 && headless.shownRow > 0) {
        headless.continuesShown =
            sameGlyphs(console.cells[openRow], headless.shown[openRow], shownColumns);
        for (int above = 0; above < openRow && headless.continuesShown; ++above) {
            headless.continuesShown =
                sameGlyphs(console.cells[above], headless.shown[above], screenColumns);
        }
    }
    int from = 0;
    if (headless.continuesShown && at < screenRows) {
        const Cell* shown = headless.shown[at];
        if (at == openRow) {
            if (sameGlyphs(row, shown, shownColumns)) {
                if (headless.answered) return;
                from = shownColumns;
            }
        } else if (at < headless.shownUsedRows && sameGlyphs(row, shown, screenColumns)) {
            return;
        }
    }
    int end = screenColumns;
    while (end > from && blank(row[end - 1])) --end;
    std::string text = headless.lineOpen && from == 0 ? "\n" : "";
    for (int column = from; column < end; ++column) {
        appendGlyph(text, row[column].ch, headless.utf8);
    }
    text += '\n';
    headless.lineOpen = false;
    write(text);
}

// The screen goes out as text when the program waits, never here; what it
// shows is seen, when an operator watches at all.
bool presentHeadless() {
    return true;
}

void bellHeadless() {
    if (headless.showScreens) write("\a");
}

// Keys are the bytes of standard input; CR LF and a lone LF are one Enter
// each, so scripts with either line end work. An operator is shown the
// screen when a wait finds no key ready.
bool readKeyHeadless(KeyPress& key, int waitMilliseconds) {
    const bool showFirst = headless.showScreens && waitMilliseconds != 0;
    for (;;) {
        if (headless.inputEnded) {
            // A signal that came with the end of the input decides how the
            // program ends: a closed terminal, or a kill and then a closed
            // pipe, end as the signal says and not as a break.
            const bool signalled = endSignal != 0 || headless.hungUp;
            key = KeyPress{signalled ? Key::Terminate : Key::EndOfInput, 0};
            return true;
        }
        unsigned char byte = 0;
        InputByte input = readInputByte(byte, showFirst ? 0 : waitMilliseconds);
        if (input == InputByte::Nothing && showFirst) {
            showScreen(true);
            input = readInputByte(byte, waitMilliseconds);
        }
        if (input == InputByte::Nothing) return false;
        if (input == InputByte::Ended || input == InputByte::HungUp) {
            headless.inputEnded = true;
            headless.hungUp = input == InputByte::HungUp;
            continue;
        }
        // The terminal's own echo of Enter ended the question's line.
        if (byte == '\n' || byte == '\r') {
            headless.lineOpen = false;
            headless.answered = true;
        }
        const bool afterCarriageReturn = headless.lastWasCarriageReturn;
        headless.lastWasCarriageReturn = byte == '\r';
        if (byte == '\n') {
            if (afterCarriageReturn) continue;
            key = KeyPress{Key::Enter, 0};
        } else {
            key = keyFromByte(byte);
        }
        return true;
    }
}

// A pause holds the screen for the operator to read.
void sleepShowingScreen(int microseconds) {
    showScreen(false);
    sleepMicroseconds(microseconds);
}

// A script's run reads no keys: a poll finds none, and a wait is over at
// once, as at the end of the input.
bool readKeySilent(KeyPress& key, int waitMilliseconds) {
    if (waitMilliseconds == 0) return false;
    key = KeyPress{Key::EndOfInput, 0};
    return true;
}

void bellSilent() {}

}  // namespace

void openHeadless(bool utf8, bool showScreens) {
    headless = HeadlessState{};
    headless.utf8 = utf8;
    headless.showScreens = showScreens;
    backend = Backend{presentHeadless, readKeyHeadless, bellHeadless,
                      showScreens ? sleepShowingScreen : sleepMicroseconds, showScreens};
    if (showScreens) backend.scrolledOff = printScrolledOff;
}

void openSilent() {
    headless = HeadlessState{};
    headless.silent = true;
    backend = Backend{presentHeadless, readKeySilent, bellSilent, sleepMicroseconds, false};
}

// How many rows the text area has scrolled up since the operator was shown
// it, when everything above the cursor row they saw has only moved up; -1
// when the screen changed otherwise. The open line at that cursor may have
// been written on since.
int scrolledSinceShown() {
    const int above = headless.shownRow - 1;  // rows wholly shown above the open line
    if (headless.shownRow == 0 || !headless.lineOpen) return -1;
    const int openColumns = headless.shownColumn - 1;
    // At least one row of text must have stayed: a screen drawn anew is
    // shown whole.
    for (int scrolled = 0; scrolled < above; ++scrolled) {
        bool moved = true, text = false;
        for (int row = scrolled; row < above && moved; ++row) {
            moved = std::memcmp(console.cells[row - scrolled], headless.shown[row],
                                sizeof headless.shown[row]) == 0;
            text = text ||
                   !std::all_of(headless.shown[row], headless.shown[row] + screenColumns, blank);
        }
        // The open line up to the cursor stays as it was shown, too.
        moved = moved && std::memcmp(console.cells[above - scrolled], headless.shown[above],
                                     sizeof(Cell) * static_cast<std::size_t>(openColumns)) == 0;
        if (moved && text) return scrolled;
    }
    return -1;
}

// What came on the screen below what the operator saw: the rest of the open
// line and the rows after it.
void appendSinceShown(std::string& text, int scrolled) {
    const int openRow = headless.shownRow - 1 - scrolled;  // 0-based, where that line is now
    int end = screenColumns;
    while (end > headless.shownColumn - 1 && blank(console.cells[openRow][end - 1])) --end;
    for (int column = headless.shownColumn - 1; column < end; ++column) {
        appendGlyph(text, console.cells[openRow][column].ch, headless.utf8);
    }
    text += '\n';
    for (int row = openRow + 1; row < usedRows(); ++row) {
        end = screenColumns;
        while (end > 0 && blank(console.cells[row][end - 1])) --end;
        appendCells(text, row, end);
        text += '\n';
    }
}

int closeHeadless() {
    if (headless.silent) return headless.outputError;
    std::string text;
    if (!headless.showScreens) {
        appendScreen(text);
    } else if (!cellsShown()) {
        // A screen the operator has seen in part (the quit's banner at its
        // pause) is not shown again: only what came after it.
        const int scrolled = scrolledSinceShown();
        if (scrolled >= 0) {
            appendSinceShown(text, scrolled);
        } else {
            if (headless.lineOpen) text += '\n';
            appendScreen(text);
        }
    } else if (headless.lineOpen) {
        text += '\n';  // the shell's prompt starts on a line of its own
    }
    headless.lineOpen = false;
    write(text);
    return headless.outputError;
}

}  // namespace tt
