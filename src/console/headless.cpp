// The headless backend, used when standard input or output is not a
// terminal: keys are the bytes of standard input, the screen is not shown
// while the program runs, and the last screen goes to standard output as text
// at the end. Only the byte source belongs to the platform.
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/backends.h"

namespace tt {

namespace {

struct HeadlessState {
    bool utf8 = false;  // glyphs go out as UTF-8; otherwise the ASCII stand-ins
    bool inputEnded = false;
    bool lastWasCarriageReturn = false;
};

HeadlessState headless;

void presentHeadless() {}

void bellHeadless() {}

// Keys are the bytes of standard input; CR LF and a lone LF are one Enter
// each, so scripts with either line end work.
bool readKeyHeadless(KeyPress& key, int waitMilliseconds) {
    for (;;) {
        if (headless.inputEnded) {
            key = KeyPress{Key::EndOfInput, 0};
            return true;
        }
        unsigned char byte = 0;
        const InputByte input = readInputByte(byte, waitMilliseconds);
        if (input == InputByte::Nothing) return false;
        if (input == InputByte::Ended) {
            headless.inputEnded = true;
            continue;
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

bool blank(const Cell& cell) {
    return cell.ch == ' ' || cell.ch == 0 || cell.ch == 255;
}

// The screen as text: one line a row, trailing blanks and trailing empty
// rows left out.
void writeScreenAsText() {
    int lastRow = screenRows;
    while (lastRow > 0 && std::all_of(console.cells[lastRow - 1],
                                      console.cells[lastRow - 1] + screenColumns, blank)) {
        --lastRow;
    }
    std::string text;
    for (int row = 0; row < lastRow; ++row) {
        int end = screenColumns;
        while (end > 0 && blank(console.cells[row][end - 1])) --end;
        for (int column = 0; column < end; ++column) {
            appendGlyph(text, console.cells[row][column].ch, headless.utf8);
        }
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void openHeadless(bool utf8) {
    headless = HeadlessState{};
    headless.utf8 = utf8;
    backend = Backend{presentHeadless, readKeyHeadless, bellHeadless, sleepMicroseconds, false};
}

void closeHeadless() {
    writeScreenAsText();
}

}  // namespace tt
