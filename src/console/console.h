// The text console: a 25x80 screen of code page 437 cells with colours, a
// cursor, a scrolling area of rows 1-24, and keyboard entry. This is the
// model only; terminal.h shows it on a real terminal.
//
// Layer console: the screen and keyboard model, the step runner with its
// break check (steps.h), the `Backend` it is shown through (the backends
// themselves are the terminal layer's) and the code page 437 glyphs. It may
// use base only; a break or an end signal it notices is raised (base/ends.h)
// for control to end the program.
#pragma once

#include <csignal>
#include <deque>
#include <string>
#include <string_view>

#include "console/steps.h"

namespace tt {

constexpr int screenRows = 25;
constexpr int screenColumns = 80;
constexpr int maxEntryLength = 255;

struct Cell {
    unsigned char ch = ' ';  // code page 437 byte, shown as its glyph
    unsigned char fg = 7;    // 0..15
    unsigned char bg = 0;    // 0..7
    bool blink = false;
};

// What a key does in an entry. The backends turn terminal input into these;
// typed control codes go through keyFromByte so every backend agrees.
enum class Key {
    Character,      // types `code` (32-255 and the typing control codes)
    Enter,          // ends the entry
    Backspace,      // Backspace, Ctrl-H
    Delete,         // Del
    Erase,          // Esc, Ctrl-U
    EraseToEnd,     // Ctrl-End, Ctrl-E
    Left,           // Left, Ctrl-]
    Right,          // Right, Ctrl-Backslash
    Home,           // Home, Ctrl-K
    End,            // End, Ctrl-N
    WordLeft,       // Ctrl-Left, Ctrl-B
    WordRight,      // Ctrl-Right, Ctrl-F
    Insert,         // Ins, Ctrl-R
    Tab,            // Tab, Ctrl-I
    ToggleKeyLine,  // Ctrl-T
    Ignored,        // Ctrl-J, F1-F12: nothing at all
    Refused,        // every other key: the bell
    Break,          // Ctrl-C, Ctrl-Break
    EndOfInput,     // no more keys will ever come (headless input ended)
    Terminate,      // SIGTERM, SIGHUP or the terminal went away
};

struct KeyPress {
    Key key = Key::Refused;
    unsigned char code = 0;  // the typed byte for Key::Character
};

// The key a typed byte stands for (Enter 13, Ctrl-C 3, DEL 127 as Backspace...).
KeyPress keyFromByte(unsigned char byte);

// The screen's cells, [row - 1][column - 1] for rows 1-25, as the displays
// and tests read them. The model keeps the screen in a form of its own and
// builds these from it when they are read after a change.
struct ScreenCells {
    using Row = Cell[screenColumns];
    const Row* rows() const;
    const Row& operator[](int row) const { return rows()[row]; }
    operator const Row*() const { return rows(); }
};

struct Console {
    ScreenCells cells;                             // [row - 1][column - 1], 25 rows
    int foreground = 7;                            // 0..31, 16..31 = foreground - 16 blinking
    int background = 0;                            // 0..7
    int row = 1;                                   // 1..25
    int column = 1;                                // 1..81, 81 = past the row's end
    bool keyLineShown = false;                     // the function-key label line on row 25
    bool cursorVisible = false;                    // true only while inputLine waits for keys
    bool insertCursor = false;       // cursor shape while visible: block, else underline
    std::deque<KeyPress> typeAhead;  // keys typed while no entry is under way
    bool inputEnded = false;         // the keys came to their end: no key wait can be answered
    unsigned long generation = 0;    // grows with every change of cells or cursor
};

extern Console console;

// How the model reaches a display and where keys come from, and how it
// waits. The defaults do nothing, not even wait, and report the end of
// input; the terminal or a test installs its own.
struct Backend {
    // Brings the display up to date. False when the operator cannot see the
    // screen: a window too small for it shows a notice instead, and there
    // is nothing for a pause or a key wait to hold.
    bool (*present)();
    bool (*readKey)(KeyPress& key, int waitMilliseconds);  // false: none in time; < 0 waits
    void (*bell)();
    void (*sleep)(int microseconds);
    bool interactive;  // standard input and output are the console: key waits happen
    // The top row of the scrolling area as it scrolls off the screen, just
    // before it goes; null when nobody keeps such rows (only the text mode
    // for poor terminals prints them).
    void (*scrolledOff)(const Cell (&row)[screenColumns]) = nullptr;
};

extern Backend backend;

// The break and end-signal flags (breakSignal, endSignal) are in
// base/step.h, and the break check between steps (checkBreak) is in
// console/steps.h with the step runner that calls it.

void setColor(int foreground, int background);
void locate(int row, int column);
void clearScreen();
void printText(std::string_view text);
void printLine(std::string_view text);
void beep();
std::string inputLine(std::string_view prompt);
void hideKeyLine();

// A pause that holds a screen for the operator: half a millisecond per
// count, a break noticed meanwhile. Headless nobody sees the screen, and
// the pause is not waited out.
void pauseLoop(int count);

// The same wait, headless too: for a failure that can go away between two
// tries of a step.
void waitLoop(int count);

// Turns a typed line into the one text item it holds. False when something
// follows the item (a comma, or text after a closing quote): "Redo from start".
bool takeTextItem(std::string_view typed, std::string& value);

// Discards the keys typed ahead and waits for one key (not shown).
void waitAnyKey();

// The operator break throws away the keys typed before it, and a break
// signal that came with them: the program ends once.
void forgetTypedKeys();

// Puts the console back to its start-up state (tests).
void resetConsole();

}  // namespace tt
