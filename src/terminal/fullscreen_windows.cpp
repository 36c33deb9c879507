// The full-screen backend on Windows: the console model drawn into the
// Windows console with the console API, row by row as cells, and keys read
// as console input events. The console's own cell attributes are the PC's
// (blue, green, red, intensity from the low bit up), so a cell's colours go
// over as they are, and while the program runs the console's colour table
// holds the PC's values for them; only blinking, which the console lacks, is
// done here by hiding blinking glyphs every other half period.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "terminal/fullscreen_windows.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/glyphs.h"
#include "terminal/backends.h"
#include "terminal/colour_table_windows.h"
#include "terminal/fullscreen.h"
#include "terminal/window_size.h"

namespace tt {

namespace {

// Cursor sizes in per cent of the cell: the usual underline, and the full
// block of insert mode.
constexpr DWORD underlineSize = 25;
constexpr DWORD blockSize = 100;

// Blinking cells show their glyph for one half period and hide it for the
// next, about as fast as a PC's text mode blinks.
constexpr int blinkHalfPeriodMs = 267;
// A key held down comes as one event with a repeat count; more repeats than
// this of one event are not worth keeping.
constexpr int maxRepeats = 16;

struct ConsoleState {
    bool open = false;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    // what is given back at the end
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    WORD attributes = 0x07;
    CONSOLE_CURSOR_INFO cursorInfo{};
    SavedColourTable colourTable;  // the PC's colours set, and the console's own
    // the window the screen is drawn into
    COORD origin{0, 0};  // the window's top left cell in the buffer
    int windowRows = 0;
    int windowColumns = 0;
    // what the console shows, and the keys held back
    FullScreenCore core;
    bool blinkVisible = true;  // the phase the blinking cells were drawn in
    bool anyBlinking = false;  // some drawn cell blinks
};

ConsoleState state;

// The blink phase of this moment: true while blinking glyphs are shown.
bool blinkPhase() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return (now.count() / blinkHalfPeriodMs) % 2 == 0;
}

int msToNextBlink() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<int>(blinkHalfPeriodMs - now.count() % blinkHalfPeriodMs);
}

// Reads the console window's place and size; false when the console is gone.
// A change of size starts the screen again at the window's new top left.
bool readWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(state.output, &info) == 0) return false;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (rows != state.windowRows || columns != state.windowColumns) {
        state.windowRows = rows;
        state.windowColumns = columns;
        state.origin = COORD{info.srWindow.Left, info.srWindow.Top};
        windowResized(state.core);
    }
    return true;
}

bool largeEnough() {
    return windowLargeEnough(state.windowRows, state.windowColumns);
}

// --- keys -------------------------------------------------------------------

bool controlHeld(DWORD modifiers) {
    return (modifiers & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
}

bool altHeld(DWORD modifiers) {
    return (modifiers & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
}

// Keys that only change what other keys do.
bool modifierKey(WORD virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
        case VK_LWIN:
        case VK_RWIN:
        case VK_PAUSE:
            return true;
        default:
            return false;
    }
}

// The entry key of an editing key, by its virtual key code and the modifiers
// held with it; false for a key that is not one of them.
bool editingKey(WORD virtualKey, DWORD modifiers, KeyPress& key) {
    const bool control = controlHeld(modifiers);
    const bool alt = altHeld(modifiers);
    const bool plain = !control && !alt && (modifiers & SHIFT_PRESSED) == 0;
    // The cursor keys with Shift are the cursor keys, as on the PC; with Alt
    // they are keys of their own that no entry knows.
    const bool moving = virtualKey == VK_LEFT || virtualKey == VK_RIGHT || virtualKey == VK_HOME ||
                        virtualKey == VK_END;
    if (moving && alt) {
        key = {Key::Refused, 0};
        return true;
    }
    switch (virtualKey) {
        case VK_LEFT:
            key = {control ? Key::WordLeft : Key::Left, 0};
            return true;
        case VK_RIGHT:
            key = {control ? Key::WordRight : Key::Right, 0};
            return true;
        case VK_HOME:
            // Ctrl-Home has no use in an entry.
            key = {control ? Key::Refused : Key::Home, 0};
            return true;
        case VK_END:
            key = {control ? Key::EraseToEnd : Key::End, 0};
            return true;
        case VK_INSERT:
            key = {plain ? Key::Insert : Key::Refused, 0};
            return true;
        case VK_DELETE:
            key = {plain ? Key::Delete : Key::Refused, 0};
            return true;
        case VK_ESCAPE:
            key = keyFromByte(27);
            return true;
        case VK_CANCEL:  // Ctrl-Break, where it comes as a key
            key = {Key::Break, 0};
            return true;
        default:
            break;
    }
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
        // The function keys do nothing at all; with a modifier they are
        // other keys, refused as the others are.
        key = {plain ? Key::Ignored : Key::Refused, 0};
        return true;
    }
    return false;
}

// The key of one key-down event; false when the event is no key of its own
// (a modifier, the first half of a surrogate pair).
bool keyOfEvent(const KEY_EVENT_RECORD& event, KeyPress& key) {
    const WORD virtualKey = event.wVirtualKeyCode;
    const DWORD modifiers = event.dwControlKeyState;
    const wchar_t typed = event.uChar.UnicodeChar;
    if (editingKey(virtualKey, modifiers, key)) return true;
    // A character outside the basic plane comes in two halves, and no code
    // page 437 glyph is out there: the first half is no key, the second is
    // refused.
    if (typed >= 0xD800 && typed <= 0xDBFF) return false;
    if (typed >= 0xDC00 && typed <= 0xDFFF) {
        key = {Key::Refused, 0};
        return true;
    }
    if (typed != 0) {
        // Alt with a key is a combination the entry does not know; Alt with
        // Ctrl is AltGr on many keyboards, which types characters.
        if (altHeld(modifiers) && !controlHeld(modifiers)) {
            key = {Key::Refused, 0};
        } else {
            key = keyOfTypedCharacter(typed, true);
        }
        return true;
    }
    if (modifierKey(virtualKey)) return false;
    key = {Key::Refused, 0};  // Up, Down, PgUp, PgDn and the rest
    return true;
}

enum class Input { Nothing, Key, Resized };

// Waits up to `milliseconds` for console input and takes what is there: keys
// into `pending`. Resized when the window changed its size.
Input readInput(int milliseconds) {
    HANDLE handles[2] = {state.input, static_cast<HANDLE>(controlEvent())};
    const DWORD woken =
        WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(std::max(milliseconds, 0)));
    Input input = Input::Nothing;
    if (woken == WAIT_OBJECT_0) {
        INPUT_RECORD records[32];
        DWORD count = 0;
        if (ReadConsoleInputW(state.input, records, 32, &count) == 0) {
            state.core.hungUp = true;
            return Input::Key;
        }
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
            if (!event.bKeyDown) {
                // A character typed as Alt and its number on the keypad comes
                // with the release of Alt.
                if (event.wVirtualKeyCode != VK_MENU || event.uChar.UnicodeChar == 0) continue;
                state.core.pending.push_back(keyOfTypedCharacter(event.uChar.UnicodeChar, true));
                input = Input::Key;
                continue;
            }
            KeyPress key;
            if (!keyOfEvent(event, key)) continue;
            const int repeats = std::clamp<int>(event.wRepeatCount, 1, maxRepeats);
            for (int r = 0; r < repeats; ++r) state.core.pending.push_back(key);
            input = Input::Key;
        }
    } else if (woken == WAIT_FAILED) {
        state.core.hungUp = true;
        return Input::Key;
    }
    // The window's size is read every time: not every console reports a
    // change of the window alone as an event.
    const bool sizeBefore = largeEnough();
    const int rowsBefore = state.windowRows;
    const int columnsBefore = state.windowColumns;
    if (!readWindow()) {
        state.core.hungUp = true;
        return Input::Key;
    }
    if (input == Input::Nothing &&
        (rowsBefore != state.windowRows || columnsBefore != state.windowColumns ||
         sizeBefore != largeEnough())) {
        input = Input::Resized;
    }
    return input;
}

// --- drawing ----------------------------------------------------------------

WORD attributeOf(const Cell& cell, bool blinkVisible) {
    const WORD background = static_cast<WORD>((cell.bg & 7) << 4);
    // A blinking glyph in its hidden half takes its background's colour.
    const WORD foreground = cell.blink && !blinkVisible ? static_cast<WORD>(cell.bg & 7)
                                                        : static_cast<WORD>(cell.fg & 15);
    return static_cast<WORD>(background | foreground);
}

void writeRow(int row, const CHAR_INFO* cells, int width) {
    SMALL_RECT area{state.origin.X, static_cast<SHORT>(state.origin.Y + row),
                    static_cast<SHORT>(state.origin.X + width - 1),
                    static_cast<SHORT>(state.origin.Y + row)};
    WriteConsoleOutputW(state.output, cells, COORD{static_cast<SHORT>(width), 1}, COORD{0, 0},
                        &area);
}

// Blanks the whole window in the console's own colours.
void clearWindow() {
    for (int row = 0; row < state.windowRows; ++row) {
        const COORD at{state.origin.X, static_cast<SHORT>(state.origin.Y + row)};
        DWORD done = 0;
        FillConsoleOutputCharacterW(state.output, L' ', static_cast<DWORD>(state.windowColumns), at,
                                    &done);
        FillConsoleOutputAttribute(state.output, state.attributes,
                                   static_cast<DWORD>(state.windowColumns), at, &done);
    }
}

void setCursorShape(CursorShape shape) {
    if (!cursorShapeChanges(state.core, shape)) return;
    CONSOLE_CURSOR_INFO info{shape == CursorShape::Block ? blockSize : underlineSize,
                             shape != CursorShape::Hidden};
    SetConsoleCursorInfo(state.output, &info);
}

void showSmallNotice() {
    clearWindow();
    setCursorShape(CursorShape::Hidden);
    const std::vector<std::string> notice = noticeLines(state.windowRows, state.windowColumns);
    for (std::size_t row = 0; row < notice.size(); ++row) {
        const std::string& line = notice[row];
        std::vector<CHAR_INFO> cells(line.size());
        for (std::size_t i = 0; i < line.size(); ++i) {
            cells[i].Char.UnicodeChar = static_cast<wchar_t>(line[i]);
            cells[i].Attributes = state.attributes;
        }
        if (!cells.empty()) {
            writeRow(static_cast<int>(row), cells.data(), static_cast<int>(cells.size()));
        }
    }
}

// Brings the window up to date with the model: the rows that changed, the
// rows with blinking cells when the blink phase changed, and the cursor.
void drawScreen(bool phase) {
    if (state.core.redrawAll) clearWindow();
    bool anyBlinking = false;
    // Row 25 only where the window has it: below the window it would land
    // in the console's buffer, out of sight. Every change of the window's
    // size draws everything again, so the rows left out need no record.
    const int rows = shownRows(state.windowRows);
    for (int row = 0; row < rows; ++row) {
        const Cell* cells = console.cells[row];
        bool changed = state.core.redrawAll;
        bool rowBlinks = false;
        for (int column = 0; column < screenColumns; ++column) {
            rowBlinks = rowBlinks || cells[column].blink;
            changed = changed || !sameCell(cells[column], state.core.drawn[row][column]);
        }
        anyBlinking = anyBlinking || rowBlinks;
        if (!changed && !(rowBlinks && phase != state.blinkVisible)) continue;
        CHAR_INFO shown[screenColumns];
        for (int column = 0; column < screenColumns; ++column) {
            shown[column].Char.UnicodeChar = static_cast<wchar_t>(glyphOf(cells[column].ch));
            shown[column].Attributes = attributeOf(cells[column], phase);
            state.core.drawn[row][column] = cells[column];
        }
        writeRow(row, shown, screenColumns);
    }
    state.anyBlinking = anyBlinking;
    state.blinkVisible = phase;
    markDrawn(state.core);
    const CursorPlace cursor = cursorPlace(rows);
    SetConsoleCursorPosition(state.output,
                             COORD{static_cast<SHORT>(state.origin.X + cursor.column - 1),
                                   static_cast<SHORT>(state.origin.Y + cursor.row - 1)});
    setCursorShape(cursor.shape);
}

// The blinking cells are drawn in another phase than the present one.
bool blinkDue() {
    return state.anyBlinking && blinkPhase() != state.blinkVisible;
}

bool presentFullScreen() {
    if (!state.open) return false;
    if (!readWindow()) {
        state.core.hungUp = true;
        return false;
    }
    const bool phase = blinkPhase();
    if (!drawingDue(state.core, largeEnough(), blinkDue(), showSmallNotice)) return largeEnough();
    drawScreen(phase);
    return true;
}

// Ctrl-C comes as a key, Ctrl-Break through the control handler or as a
// key. The wait ends at once, with no key, when the display has something
// new to show, a new size of the window or the next blink phase: the caller
// brings it up to date before it waits again.
bool readKeyFullScreen(KeyPress& key, int waitMilliseconds) {
    const KeyWait wait = startKeyWait(waitMilliseconds);
    for (;;) {
        if (keyWithoutReading(state.core, largeEnough(), key)) return true;
        int slice = nextSlice(wait, fullScreenSliceMs);
        if (state.anyBlinking) slice = std::min(slice, msToNextBlink());
        const Input input = readInput(slice);
        if (input == Input::Resized || blinkDue()) return false;
        if (input == Input::Key) continue;
        if (keyWaitOver(wait)) return false;
    }
}

void bellFullScreen() {
    DWORD written = 0;
    WriteConsoleW(state.output, L"\a", 1, &written, nullptr);
}

}  // namespace

bool canGoFullScreen() {
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
           GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0;
}

void openFullScreen() {
    state = ConsoleState{};
    state.input = GetStdHandle(STD_INPUT_HANDLE);
    state.output = GetStdHandle(STD_OUTPUT_HANDLE);
    GetConsoleMode(state.input, &state.inputMode);
    GetConsoleMode(state.output, &state.outputMode);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(state.output, &info) != 0) state.attributes = info.wAttributes;
    GetConsoleCursorInfo(state.output, &state.cursorInfo);
    // Where the console refuses, its own colours stand for the same 16.
    state.colourTable = setPcColourTable(state.output);
    // Keys one by one, not echoed, window size changes reported. Without
    // processed input Ctrl-C is a key like any other, read here alone: no
    // control event goes to every program on the console, so a batch file
    // that started this one never hears of the break. Ctrl-Break and closing
    // the window still come to the control handler. Quick edit stays as the
    // user set it.
    const DWORD keep = state.inputMode & ENABLE_QUICK_EDIT_MODE;
    SetConsoleMode(state.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | keep);
    // Cells are written where they belong: no wrapping or scrolling by a bell.
    SetConsoleMode(state.output, ENABLE_PROCESSED_OUTPUT);
    CONSOLE_CURSOR_INFO hidden{
        state.cursorInfo.dwSize != 0 ? state.cursorInfo.dwSize : underlineSize, FALSE};
    SetConsoleCursorInfo(state.output, &hidden);
    state.core.cursorShown = CursorShape::Hidden;
    readWindow();
    state.core.redrawAll = true;
    state.open = true;
    backend =
        Backend{presentFullScreen, readKeyFullScreen, bellFullScreen, sleepMicroseconds, true};
}

void closeFullScreen() {
    if (!state.open) return;
    // The last screen stays as the model holds it, blinking cells shown, and
    // the cursor where the program left it. A window too small keeps its
    // notice: the program does not wait any more.
    if (readWindow() && largeEnough()) {
        drawScreen(true);
    }
    // The console's own colours come back: the last screen stays in them.
    restoreColourTable(state.output, state.colourTable);
    SetConsoleTextAttribute(state.output, state.attributes);
    SetConsoleCursorInfo(state.output, &state.cursorInfo);
    SetConsoleMode(state.input, state.inputMode);
    SetConsoleMode(state.output, state.outputMode);
    state.open = false;
    state.core.pending.clear();
}

}  // namespace tt
