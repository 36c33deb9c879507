// The console model: the 25x80 cells, the cursor, the scrolling area, the
// writing of texts and control codes, and keyboard entry with its line
// editor. Nothing here touches a terminal; the installed backend shows it.
//
// The screen is kept as rows of characters and of colours, a byte each, the
// scrolling area a ring of rows, so that a line written and scrolled away
// costs a copy of its characters and no more. The cells the backends and
// tests read are built from them when read after a change: when the screen
// is presented, shown as text or a key awaited.
#include "console/console.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ends.h"

namespace tt {

namespace {

bool presentNothing() {
    return false;
}

bool readNoKey(KeyPress& key, int) {
    key = KeyPress{Key::EndOfInput, 0};
    return true;
}

void ringNothing() {}

// Before a terminal is open there is nobody to hold a screen for, and no
// signal handler to cut a wait short.
void sleepNot(int) {}

}  // namespace

Console console;
Backend backend{presentNothing, readNoKey, ringNothing, sleepNot, false};

namespace {

constexpr int scrollBottom = 24;  // last row of the scrolling area
constexpr int keyLineRow = 25;

// How often (at most) checkBreak presents and polls the keyboard.
constexpr auto serviceInterval = std::chrono::milliseconds(16);

// About how often checkBreak looks at the clock: far more often than it
// presents, and seldom enough that the looks cost a scan nothing.
constexpr auto lookInterval = std::chrono::milliseconds(1);

// Keys taken from the backend in one poll; an endless stream of typed input
// must not keep a step boundary from returning.
constexpr int keysPerPoll = 256;

// How long one wait for a key lasts before the signal flags are looked at.
constexpr int keyWaitSliceMs = 100;

// pauseLoop: half a millisecond per count, slept in slices of 10 ms.
constexpr int pauseMicrosecondsPerCount = 500;
constexpr int pauseSliceMicroseconds = 10000;

// The rows of the screen. Rows 1-24, the scrolling area, lie in the first
// 24 slots as a ring starting at `top`; row 25 has the last slot.
struct ScreenRows {
    unsigned char chars[screenRows][screenColumns];
    unsigned char colours[screenRows][screenColumns];  // see colourByte
    int top;
};

// A cell's colours in a byte: foreground in bits 0-3, background in 4-6,
// blink in bit 7.
constexpr unsigned char colourByte(int foreground, int background, bool blink) {
    return static_cast<unsigned char>(foreground | background << 4 | (blink ? 0x80 : 0));
}

constexpr ScreenRows startScreen() {
    ScreenRows start{};
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell cell;
            start.chars[row][column] = cell.ch;
            start.colours[row][column] = colourByte(cell.fg, cell.bg, cell.blink);
        }
    }
    return start;
}

// What the model keeps beside `console`, for itself alone.
struct Model {
    ScreenRows screen = startScreen();           // the screen in the model's own form
    Cell builtCells[screenRows][screenColumns];  // the cells as last built from it
    bool cellsStale = true;                      // a change came since they were built
    // The current colours as a cell's colour byte, kept by setColor.
    unsigned char colour = colourByte(Cell{}.fg, Cell{}.bg, Cell{}.blink);
    // When checkBreak last presented and polled, and when it last looked.
    std::chrono::steady_clock::time_point lastService;
    std::chrono::steady_clock::time_point lastLook;
};

Model model;

int slotOf(int row) {
    if (row > scrollBottom) return scrollBottom;
    const int slot = model.screen.top + row - 1;
    return slot < scrollBottom ? slot : slot - scrollBottom;
}

// The cells of a row's slot, as the displays read them.
void cellsOfSlot(int slot, Cell (&cells)[screenColumns]) {
    for (int column = 0; column < screenColumns; ++column) {
        const unsigned char colour = model.screen.colours[slot][column];
        Cell& cell = cells[column];
        cell.ch = model.screen.chars[slot][column];
        cell.fg = colour & 15;
        cell.bg = (colour >> 4) & 7;
        cell.blink = (colour & 0x80) != 0;
    }
}

void buildCells() {
    for (int row = 0; row < screenRows; ++row) cellsOfSlot(slotOf(row + 1), model.builtCells[row]);
    model.cellsStale = false;
}

void touch() {
    ++console.generation;
}

void touchCells() {
    model.cellsStale = true;
    touch();
}

unsigned char currentColour() {
    return model.colour;
}

// Blanks in the current colours over `count` cells of a row's slot.
void fillBlank(int slot, int column, int count) {
    std::memset(&model.screen.chars[slot][column - 1], ' ', static_cast<std::size_t>(count));
    std::memset(&model.screen.colours[slot][column - 1], currentColour(),
                static_cast<std::size_t>(count));
}

void putCell(int row, int column, unsigned char ch) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns) return;
    const int slot = slotOf(row);
    model.screen.chars[slot][column - 1] = ch;
    model.screen.colours[slot][column - 1] = currentColour();
    touchCells();
}

void moveCursor(int row, int column) {
    console.row = row;
    console.column = column;
    touch();
}

// The row leaving the top of the screen, handed to a display that keeps
// what scrolled off; apart, so that a scroll without one needs no room for
// the row's cells.
[[gnu::noinline]] void handOverLeavingRow(int slot) {
    Cell leaving[screenColumns];
    cellsOfSlot(slot, leaving);
    backend.scrolledOff(leaving);
}

// Rows 2-24 move up to rows 1-23; row 24 becomes blank. Row 25 stays. The
// slot of row 1 comes round as the new row 24.
void scrollUp() {
    const int slot = model.screen.top;
    if (backend.scrolledOff != nullptr) handOverLeavingRow(slot);
    model.screen.top = model.screen.top + 1 < scrollBottom ? model.screen.top + 1 : 0;
    fillBlank(slot, 1, screenColumns);
    touchCells();
}

// The line-end rule: the row that follows `row`. Row 25 counts as row 24,
// and on row 24 the scrolling area moves up instead (`scrolled` tells).
int rowAfterLineEnd(int row, bool& scrolled) {
    row = std::min(row, scrollBottom);
    scrolled = row == scrollBottom;
    if (scrolled) {
        scrollUp();
        return row;
    }
    return row + 1;
}

// Column 1 of the next row.
void lineEnd() {
    bool scrolled;
    moveCursor(rowAfterLineEnd(console.row, scrolled), 1);
}

void writeGlyph(unsigned char ch) {
    if (console.column > screenColumns) lineEnd();
    putCell(console.row, console.column, ch);
    moveCursor(console.row, console.column + 1);
}

bool isTabStop(int column) {
    return column > 1 && (column - 1) % 8 == 0;
}

void drawKeyLabels() {
    fillBlank(slotOf(keyLineRow), 1, screenColumns);
    for (int key = 1; key <= 10; ++key) {
        int column = 1 + (key - 1) * 8;
        if (key == 10) {
            putCell(keyLineRow, column, '1');
            putCell(keyLineRow, column + 1, '0');
        } else {
            putCell(keyLineRow, column, static_cast<unsigned char>('0' + key));
        }
    }
    touch();
}

void blankKeyLine() {
    fillBlank(slotOf(keyLineRow), 1, screenColumns);
    touchCells();
}

// Column 81 has no cell of its own: the movement codes treat it as the
// column 80 where the cursor is shown.
void writeCharacter(unsigned char ch) {
    int row = console.row;
    int column = std::min(console.column, screenColumns);
    switch (ch) {
        case 7:
            beep();
            return;
        case 9:
            do {
                writeGlyph(' ');
            } while (!isTabStop(console.column));
            return;
        case 10:
        case 13:
            lineEnd();
            return;
        case 11:
            moveCursor(1, 1);
            return;
        case 12:
            clearScreen();
            return;
        case 28:
            if (column < screenColumns) {
                moveCursor(row, column + 1);
            } else if (row < scrollBottom) {
                moveCursor(row + 1, 1);
            } else {
                moveCursor(row, screenColumns);
            }
            return;
        case 29:
            if (column > 1) {
                moveCursor(row, column - 1);
            } else if (row > 1 && row < keyLineRow) {
                moveCursor(row - 1, screenColumns);
            }
            return;
        case 30:
            if (row > 1 && row < keyLineRow) moveCursor(row - 1, column);
            return;
        case 31:
            if (row < scrollBottom) moveCursor(row + 1, column);
            return;
        default:
            writeGlyph(ch);
    }
}

// The control codes the console acts on: bell, tab, line feed to carriage
// return, and the four cursor moves 28-31. Every other byte is a glyph.
constexpr std::uint32_t controlCodes = (1u << 7) | (0x1Fu << 9) | (0xFu << 28);

bool isControlCode(unsigned char ch) {
    return ch < 32 && ((controlCodes >> ch) & 1u) != 0;
}

// True when one of the bytes of the word is below 32: a control code, or a
// glyph the byte-by-byte test decides on.
template <class Word>
bool holdsLowByte(Word word) {
    constexpr Word ones = static_cast<Word>(~Word{0}) / 255;
    return ((word - ones * 32) & ~word & ones * 128) != 0;
}

// Copies `count` bytes (`sizeof(Word)` to twice that) as two words that may
// overlap, with their colours, when none is below 32. False: nothing stored.
template <class Word>
bool storeWords(unsigned char* chars, unsigned char* colours, const unsigned char* bytes,
                std::ptrdiff_t count, unsigned char colour) {
    Word first, last;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + count - static_cast<std::ptrdiff_t>(sizeof last), sizeof last);
    if (holdsLowByte(first) || holdsLowByte(last)) return false;
    const Word colourWord = static_cast<Word>(~Word{0}) / 255 * colour;
    std::memcpy(chars, &first, sizeof first);
    std::memcpy(chars + count - static_cast<std::ptrdiff_t>(sizeof last), &last, sizeof last);
    std::memcpy(colours, &colourWord, sizeof colourWord);
    std::memcpy(colours + count - static_cast<std::ptrdiff_t>(sizeof colourWord), &colourWord,
                sizeof colourWord);
    return true;
}

// Stores the glyphs among the first `count` bytes up to the first control
// code into a row's characters, with `colour`; returns how many.
std::ptrdiff_t storeGlyphs(unsigned char* chars, unsigned char* colours, const unsigned char* bytes,
                           std::ptrdiff_t count, unsigned char colour) {
    std::ptrdiff_t run = 0;
#if defined(__SSE2__)
    // Sixteen at a time while no byte among them is below 32; a last piece
    // of the same size ends at the last byte, over what is already stored.
    if (count >= 16) {
        const __m128i below32 = _mm_set1_epi8(31);
        const __m128i colours16 = _mm_set1_epi8(static_cast<char>(colour));
        for (std::ptrdiff_t at = 0;;) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            // A byte is below 32 when the smaller of it and 31 is itself.
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, below32), chunk)) != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + at), chunk);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + at), colours16);
            run = at + 16;
            if (run == count) return run;
            at = std::min(run, count - 16);
        }
    }
#endif
    // Short texts, or the rest: as words while none of their bytes is low.
    const std::ptrdiff_t rest = count - run;
    if (rest >= 8 && rest <= 16 &&
        storeWords<std::uint64_t>(chars + run, colours + run, bytes + run, rest, colour)) {
        return count;
    }
    if (rest >= 4 && rest < 8 &&
        storeWords<std::uint32_t>(chars + run, colours + run, bytes + run, rest, colour)) {
        return count;
    }
    for (; run < count && !isControlCode(bytes[run]); ++run) {
        chars[run] = bytes[run];
        colours[run] = colour;
    }
    return run;
}

// Writes character by character; a run of glyphs that fits on the cursor's
// row goes into its cells at once, as the single writes would put it there.
void writeUnfitted(std::string_view text) {
    const auto* next = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = next + text.size();
    while (next != end) {
        if (isControlCode(*next) || console.column > screenColumns) {
            writeCharacter(*next++);
            continue;
        }
        const std::ptrdiff_t room = screenColumns + 1 - console.column;
        const int slot = slotOf(console.row);
        const std::ptrdiff_t run = storeGlyphs(&model.screen.chars[slot][console.column - 1],
                                               &model.screen.colours[slot][console.column - 1],
                                               next, std::min(room, end - next), currentColour());
        next += run;
        console.column += static_cast<int>(run);
        touchCells();
    }
}

// Keys typed meanwhile go to the type-ahead queue; the break and the end
// signals act at once.
void pollKeys() {
    KeyPress key;
    for (int taken = 0; taken < keysPerPoll && backend.readKey(key, 0); ++taken) {
        if (key.key == Key::Break) throw OperatorBreak{};
        if (key.key == Key::Terminate) throw EndSignal{};
        if (key.key == Key::EndOfInput) {
            console.inputEnded = true;
            // The headless backend reports the end again on every poll.
            if (console.typeAhead.empty() || console.typeAhead.back().key != Key::EndOfInput) {
                console.typeAhead.push_back(key);
            }
            return;
        }
        console.typeAhead.push_back(key);
    }
}

void actOnSignals() {
    if (endSignal != 0) throw EndSignal{};
    if (breakSignal != 0) {
        breakSignal = 0;
        throw OperatorBreak{};
    }
}

// Throws away what the backend holds. True when the input has ended, so a
// wait for a key would never be answered.
bool discardPendingKeys() {
    KeyPress key;
    for (int taken = 0; taken < keysPerPoll * 16 && backend.readKey(key, 0); ++taken) {
        if (key.key == Key::EndOfInput) console.inputEnded = true;
        if (key.key == Key::EndOfInput || key.key == Key::Terminate) return true;
    }
    return false;
}

// --- keyboard entry ---------------------------------------------------------

// Ctrl-J comes as Key::Ignored with this code, to tell it from the function
// keys, which come with code 0.
constexpr unsigned char ctrlJ = 10;

// The screen rows an entry occupies. Line 0 begins at the entry's first
// cell, every further line at column 1 of the row the entry wrapped onto.
// 255 characters from column 80 need five lines.
constexpr int maxEntryLines = (screenColumns - 1 + maxEntryLength) / screenColumns + 1;

struct LineEditor {
    std::string text;                  // 0..255 characters typed so far
    int position = 0;                  // 0..text.size(): characters before the cursor
    bool insert = false;               // insert flag: typed characters are inserted
    int startColumn = 1;               // 1..80, column of the entry's first cell
    int lineRows[maxEntryLines] = {};  // screen row of each line in use
    int lines = 1;                     // lines in use, 1..maxEntryLines
    int shownLength = 0;               // cells that showed the text at the last redraw
};

struct EntryCell {
    int row;
    int column;
    bool fresh;  // the line was just taken into use
};

// Takes the next line into use as a line end from the last one would.
void addEntryLine(LineEditor& editor) {
    bool scrolled;
    int row = rowAfterLineEnd(editor.lineRows[editor.lines - 1], scrolled);
    if (scrolled) {
        for (int i = 0; i < editor.lines; ++i) {
            if (editor.lineRows[i] <= scrollBottom) --editor.lineRows[i];
        }
    }
    editor.lineRows[editor.lines++] = row;
}

EntryCell entryCell(LineEditor& editor, int index) {
    int offset = editor.startColumn - 1 + index;
    int line = std::min(offset / screenColumns, maxEntryLines - 1);
    bool fresh = false;
    while (editor.lines <= line) {
        addEntryLine(editor);
        fresh = true;
    }
    return {editor.lineRows[line], offset % screenColumns + 1, fresh};
}

// Writes the text again from `from` to its end, blanks the cells it no
// longer covers, and puts the cursor on the cell of the editing position.
void redrawEntry(LineEditor& editor, int from) {
    int length = static_cast<int>(editor.text.size());
    for (int i = from; i < length; ++i) {
        EntryCell cell = entryCell(editor, i);
        putCell(cell.row, cell.column, static_cast<unsigned char>(editor.text[i]));
    }
    for (int i = std::max(from, length); i < editor.shownLength; ++i) {
        EntryCell cell = entryCell(editor, i);
        putCell(cell.row, cell.column, ' ');
    }
    editor.shownLength = length;
    EntryCell cursor = entryCell(editor, editor.position);
    if (cursor.fresh) {
        unsigned char under = editor.position < length
                                  ? static_cast<unsigned char>(editor.text[editor.position])
                                  : ' ';
        putCell(cursor.row, cursor.column, under);
    }
    moveCursor(cursor.row, cursor.column);
}

bool isWordCharacter(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

void setInsert(LineEditor& editor, bool on) {
    editor.insert = on;
    if (console.insertCursor != on) {
        console.insertCursor = on;
        touch();
    }
}

void setCursorVisible(bool visible) {
    console.cursorVisible = visible;
    if (!visible) console.insertCursor = false;
    touch();
}

// Types one character at the editing position. False when the text is full.
bool typeCharacter(LineEditor& editor, unsigned char code) {
    int length = static_cast<int>(editor.text.size());
    bool grows = editor.insert || editor.position == length;
    if (grows && length >= maxEntryLength) {
        beep();
        return false;
    }
    int changed = editor.position;
    if (grows) {
        editor.text.insert(editor.text.begin() + editor.position, static_cast<char>(code));
    } else {
        editor.text[editor.position] = static_cast<char>(code);
    }
    ++editor.position;
    redrawEntry(editor, changed);
    return true;
}

// The wait for one key from the backend, the display brought up to date
// before each slice of it: a read comes back early, with no key, when the
// display has something new to show (a window resized, a blink phase). A
// signal meanwhile comes as the key it stands for.
KeyPress waitForKey() {
    KeyPress key;
    for (;;) {
        backend.present();
        if (endSignal != 0) return KeyPress{Key::Terminate, 0};
        if (breakSignal != 0) {
            breakSignal = 0;
            return KeyPress{Key::Break, 0};
        }
        if (backend.readKey(key, keyWaitSliceMs)) return key;
    }
}

KeyPress nextKey() {
    if (!console.typeAhead.empty()) {
        KeyPress key = console.typeAhead.front();
        console.typeAhead.pop_front();
        return key;
    }
    return waitForKey();
}

// Ctrl-C, Ctrl-Break or the end of input during an entry: the cursor goes
// to the end of the typed text and the program ends there.
[[noreturn]] void breakOffEntry(LineEditor& editor) {
    editor.position = static_cast<int>(editor.text.size());
    redrawEntry(editor, editor.position);
    setCursorVisible(false);
    throw OperatorBreak{};
}

// Applies one key. True when the entry is over (Enter).
bool applyKey(LineEditor& editor, KeyPress key) {
    int length = static_cast<int>(editor.text.size());
    switch (key.key) {
        case Key::Character:
            typeCharacter(editor, key.code);
            return false;
        case Key::Enter:
            setInsert(editor, false);
            return true;
        case Key::Backspace:
            if (editor.position > 0) {
                editor.text.erase(--editor.position, 1);
            } else if (length > 0) {
                editor.text.erase(0, 1);
            }
            redrawEntry(editor, editor.position);
            return false;
        case Key::Delete:
            if (editor.position < length) editor.text.erase(editor.position, 1);
            redrawEntry(editor, editor.position);
            return false;
        case Key::Erase:
            setInsert(editor, false);
            editor.text.clear();
            editor.position = 0;
            redrawEntry(editor, 0);
            return false;
        case Key::EraseToEnd:
            setInsert(editor, false);
            editor.text.erase(editor.position);
            redrawEntry(editor, editor.position);
            return false;
        case Key::Left:
            setInsert(editor, false);
            if (editor.position > 0) --editor.position;
            redrawEntry(editor, length);
            return false;
        case Key::Right:
            setInsert(editor, false);
            if (editor.position < length) {
                ++editor.position;
                redrawEntry(editor, length);
            } else {
                typeCharacter(editor, ' ');
            }
            return false;
        case Key::Home:
            setInsert(editor, false);
            editor.position = 0;
            redrawEntry(editor, length);
            return false;
        case Key::End:
            setInsert(editor, false);
            editor.position = length;
            redrawEntry(editor, length);
            return false;
        case Key::WordLeft:
            setInsert(editor, false);
            while (editor.position > 0 && !isWordCharacter(editor.text[editor.position - 1])) {
                --editor.position;
            }
            while (editor.position > 0 && isWordCharacter(editor.text[editor.position - 1])) {
                --editor.position;
            }
            redrawEntry(editor, length);
            return false;
        case Key::WordRight:
            setInsert(editor, false);
            while (editor.position < length && isWordCharacter(editor.text[editor.position])) {
                ++editor.position;
            }
            while (editor.position < length && !isWordCharacter(editor.text[editor.position])) {
                ++editor.position;
            }
            redrawEntry(editor, length);
            return false;
        case Key::Insert:
            setInsert(editor, !editor.insert);
            return false;
        case Key::Tab:
            // Stops at the first refused blank: the position would not move
            // any further towards the next multiple of 8.
            do {
                if (!typeCharacter(editor, ' ')) break;
            } while (editor.position % 8 != 0);
            return false;
        case Key::ToggleKeyLine:
            if (console.keyLineShown) {
                hideKeyLine();
            } else {
                console.keyLineShown = true;
                drawKeyLabels();
            }
            return false;
        case Key::Ignored:
            // Ctrl-J does nothing but end insert mode, as the moving keys
            // do; the function keys leave even the insert flag alone.
            if (key.code == ctrlJ) setInsert(editor, false);
            return false;
        case Key::Refused:
            beep();
            return false;
        case Key::EndOfInput:
            console.inputEnded = true;
            [[fallthrough]];
        case Key::Break:
            breakOffEntry(editor);
        case Key::Terminate:
            setCursorVisible(false);
            throw EndSignal{};
    }
    return false;
}

// One entry from the prompt to Enter; returns the typed text.
std::string editOneEntry(std::string_view prompt) {
    writeUnfitted(prompt);
    if (console.column > screenColumns) {
        lineEnd();
        putCell(console.row, 1, ' ');
    }
    LineEditor editor;
    editor.startColumn = console.column;
    editor.lineRows[0] = console.row;
    setInsert(editor, false);
    setCursorVisible(true);
    while (!applyKey(editor, nextKey())) {
    }
    setCursorVisible(false);
    lineEnd();
    return editor.text;
}

}  // namespace

const ScreenCells::Row* ScreenCells::rows() const {
    if (model.cellsStale) buildCells();
    return model.builtCells;
}

KeyPress keyFromByte(unsigned char byte) {
    switch (byte) {
        case 13:
            return {Key::Enter, 0};
        case 8:
        case 127:
            return {Key::Backspace, 0};
        case 27:
        case 21:
            return {Key::Erase, 0};
        case 5:
            return {Key::EraseToEnd, 0};
        case 29:
            return {Key::Left, 0};
        case 28:
            return {Key::Right, 0};
        case 11:
            return {Key::Home, 0};
        case 14:
            return {Key::End, 0};
        case 2:
            return {Key::WordLeft, 0};
        case 6:
            return {Key::WordRight, 0};
        case 18:
            return {Key::Insert, 0};
        case 9:
            return {Key::Tab, 0};
        case 20:
            return {Key::ToggleKeyLine, 0};
        case ctrlJ:
            return {Key::Ignored, ctrlJ};
        case 3:
            return {Key::Break, 0};
        case 1:
        case 4:
        case 15:
        case 16:
        case 17:
        case 19:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
            return {Key::Character, byte};
        default:
            if (byte >= 32) return {Key::Character, byte};
            return {Key::Refused, 0};
    }
}

void setColor(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 7) return;
    console.foreground = foreground;
    console.background = background;
    model.colour = colourByte(foreground & 15, background, foreground >= 16);
}

void locate(int row, int column) {
    int lastRow = console.keyLineShown ? scrollBottom : screenRows;
    if (row < 1 || row > lastRow || column < 1 || column > screenColumns) return;
    moveCursor(row, column);
}

void clearScreen() {
    for (int slot = 0; slot < scrollBottom; ++slot) fillBlank(slot, 1, screenColumns);
    touchCells();
    if (console.keyLineShown) {
        drawKeyLabels();
    } else {
        blankKeyLine();
    }
    moveCursor(1, 1);
}

void printText(std::string_view text) {
    int room = screenColumns + 1 - console.column;
    if (!text.empty() && static_cast<int>(text.size()) > room && console.column != 1) lineEnd();
    writeUnfitted(text);
}

void printLine(std::string_view text) {
    // Most lines begin a row and fit on it, a report's lines among them:
    // their glyphs up to the first control code go into the row's cells at
    // once, as the general writing's first run would put them there, and
    // the general writing takes the rest from that code on.
    if (console.column == 1 && text.size() <= static_cast<std::size_t>(screenColumns)) {
        const auto count = static_cast<std::ptrdiff_t>(text.size());
        std::ptrdiff_t run = 0;
        if (count != 0) {
            const int slot = slotOf(console.row);
            run = storeGlyphs(&model.screen.chars[slot][0], &model.screen.colours[slot][0],
                              reinterpret_cast<const unsigned char*>(text.data()), count,
                              currentColour());
        }
        if (run != 0) {
            console.column += static_cast<int>(run);
            touchCells();
        }
        if (run != count) writeUnfitted(text.substr(static_cast<std::size_t>(run)));
        lineEnd();
        return;
    }
    printText(text);
    lineEnd();
}

void beep() {
    backend.bell();
}

std::string inputLine(std::string_view prompt) {
    for (;;) {
        std::string typed = editOneEntry(prompt);
        std::string value;
        if (takeTextItem(typed, value)) return value;
        lineEnd();
        writeUnfitted("Redo from start");
        lineEnd();
    }
}

void hideKeyLine() {
    if (!console.keyLineShown) return;
    console.keyLineShown = false;
    blankKeyLine();
}

void pauseLoop(int count) {
    // Without a terminal, or behind the notice of a window too small, nobody
    // sees the screen a pause holds, so there is nothing to wait for; a
    // break is still noticed here as at its end.
    const bool shown = backend.present();
    if (!backend.interactive || !shown) {
        actOnSignals();
        pollKeys();
        return;
    }
    waitLoop(count);
}

void waitLoop(int count) {
    using std::chrono::microseconds;
    backend.present();
    const microseconds total(static_cast<long>(std::max(count, 0)) * pauseMicrosecondsPerCount);
    const auto start = std::chrono::steady_clock::now();
    // The pause ends at its deadline: a slice counts as long as it took when
    // it took longer than asked (a late wake-up, the screen shown, the keys
    // polled), so what the slices overrun does not add up over the pause.
    microseconds done{0};
    while (done < total) {
        const microseconds slice = std::min(total - done, microseconds(pauseSliceMicroseconds));
        backend.sleep(static_cast<int>(slice.count()));
        checkBreak();
        const auto took =
            std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
        done = std::max(done + slice, took);
    }
}

bool takeTextItem(std::string_view typed, std::string& value) {
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; };
    std::size_t at = 0;
    while (at < typed.size() && isBlank(typed[at])) ++at;
    if (at < typed.size() && typed[at] == '"') {
        std::size_t close = typed.find('"', at + 1);
        if (close == std::string_view::npos) {
            value.assign(typed.substr(at + 1));
            return true;
        }
        value.assign(typed.substr(at + 1, close - at - 1));
        at = close + 1;
        while (at < typed.size() && isBlank(typed[at])) ++at;
        return at == typed.size();
    }
    std::size_t comma = typed.find(',', at);
    std::string_view item = typed.substr(at, comma == std::string_view::npos ? comma : comma - at);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    value.assign(item);
    return comma == std::string_view::npos;
}

void checkBreak() {
    // Down before the flags are read: one raised after this is seen now or
    // leaves the word up for the next boundary.
    signalRaised = 0;
    if (breakSignal != 0 || endSignal != 0) [[unlikely]] {
        actOnSignals();
    }
    auto now = std::chrono::steady_clock::now();
    const auto sinceLook = now - model.lastLook;
    model.lastLook = now;
    if (sinceLook < lookInterval) {
        boundariesBetweenLooks = std::min(2 * boundariesBetweenLooks, mostBoundariesPerLook);
    } else if (sinceLook > 4 * lookInterval) {
        boundariesBetweenLooks = std::max(boundariesBetweenLooks / 2, fewestBoundariesPerLook);
    }
    if (now - model.lastService >= serviceInterval) {
        model.lastService = now;
        backend.present();
        pollKeys();
    }
    boundariesBeforeLook = boundariesBetweenLooks;
}

void waitAnyKey() {
    console.typeAhead.clear();
    backend.present();
    // Whatever ends the wait, a key, a break or an end signal, is not acted on.
    if (!discardPendingKeys()) waitForKey();
    discardPendingKeys();
}

void forgetTypedKeys() {
    breakSignal = 0;
    console.typeAhead.clear();
}

void resetConsole() {
    unsigned long generation = console.generation;
    console = Console{};
    model = Model{};
    console.generation = generation + 1;
    breakSignal = 0;
    endSignal = 0;
    signalRaised = 0;
    boundariesBetweenLooks = boundariesPerLook;
    boundariesBeforeLook = boundariesPerLook;
    stepsHeldTogether = 0;
}

}  // namespace tt
