// What the full-screen backends of every platform share: the record of the
// cells on the display, the small-window notice shown instead of the screen
// and the keys held back behind it, and where the cursor goes with which
// shape. Each platform's file (fullscreen_posix.cpp, fullscreen_windows.cpp)
// keeps its own calls only: drawing cells, reading keys, giving the cursor
// its shape. Nothing here waits: a window too small is a state that every
// present shows and every key read keeps to, until the window is larger.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"

namespace tt {

enum class CursorShape { Hidden, Underline, Block };

// The longest wait for input before the signal flags are looked at.
constexpr int fullScreenSliceMs = 100;

struct FullScreenCore {
    Cell drawn[screenRows][screenColumns];  // what the display holds
    unsigned long drawnGeneration = 0;      // the console's generation when last drawn
    bool redrawAll = true;     // the first present and the one after a resize draw every cell
    bool noticeShown = false;  // the window is too small and shows the notice for its size
    CursorShape cursorShown = CursorShape::Hidden;
    bool hungUp = false;  // the terminal went away: every read reports Terminate
    // Keys read and not yet handed out: held back while the window is too
    // small for the operator to see what they would do.
    std::deque<KeyPress> pending;
};

bool sameCell(const Cell& a, const Cell& b);

// The lines of the small-window notice that a window of this size shows.
std::vector<std::string> noticeLines(int rows, int columns);

// Whether a present is to draw the console's cells now: the console changed
// since they were last drawn, everything is to be drawn again, or
// `otherChange` (a blink phase) says so. A window too small shows the
// notice instead, by `showNotice` (it blanks the window, hides the cursor
// and writes the notice for the window's size), once for each size; once
// the window is large enough everything is drawn again.
bool drawingDue(FullScreenCore& core, bool largeEnough, bool otherChange, void (*showNotice)());

// The display holds the console's present cells.
void markDrawn(FullScreenCore& core);

// The window changed its size: the next present draws everything again,
// the screen or the notice.
void windowResized(FullScreenCore& core);

// The key a wait gets from the keys read, without reading more: the first
// of them once the window is large enough; while it is too small, only a
// break, with the keys before it thrown away as a break does (the notice
// promises that Ctrl-C ends the program). Terminate once the terminal is
// gone. False when there is none.
bool keyWithoutReading(FullScreenCore& core, bool largeEnough, KeyPress& key);

// Where the cursor goes in a window that shows `rows` rows of the screen,
// 1-based, and its shape: hidden on a row the window does not show (no
// screen puts it there: no line end leads onto row 25), a block for
// inserting, else an underline.
struct CursorPlace {
    int row;
    int column;
    CursorShape shape;
};
CursorPlace cursorPlace(int rows);

// True when `shape` is not the one shown; it is taken as shown from now on.
bool cursorShapeChanges(FullScreenCore& core, CursorShape shape);

}  // namespace tt
