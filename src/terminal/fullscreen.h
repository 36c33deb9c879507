// What the full-screen backends of every platform share: the record of the
// cells on the display, the keys held back while the window is too small,
// the wait for a larger window behind its notice, a break in that notice,
// and where the cursor goes with which shape. Each platform's file
// (fullscreen_posix.cpp, fullscreen_windows.cpp) keeps its own calls only:
// drawing cells, reading keys, giving the cursor its shape.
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
    bool redrawAll = true;  // the first present and the one after a resize draw every cell
    CursorShape cursorShown = CursorShape::Hidden;
    bool hungUp = false;  // the terminal went away: every read reports Terminate
    // The operator broke off while the window was too small to show the
    // screen: nothing more is waited for, neither a larger window nor a key.
    bool brokenInNotice = false;
    std::deque<KeyPress> pending;  // keys read while waiting for a larger window
};

bool sameCell(const Cell& a, const Cell& b);

// The platform's part in the wait for a larger window.
struct NoticeCalls {
    bool (*largeEnough)();  // the window shows every screen whole
    // Blanks the window, hides the cursor and shows the notice in it.
    void (*showNotice)();
    // Waits up to `sliceMs` for input: the keys go to the core's pending
    // keys, a terminal gone sets its hungUp. True when the window's size
    // changed.
    bool (*readInput)(int sliceMs);
};

// The lines of the small-window notice that a window of this size shows.
std::vector<std::string> noticeLines(int rows, int columns);

// Whether the display is to be drawn now: the console changed since it was
// last drawn, everything is to be drawn again, or `otherChange` (a blink
// phase) says so. A window too small for the screen first waits behind the
// notice, and is not drawn while it stays too small.
bool drawingDue(FullScreenCore& core, const NoticeCalls& calls, bool otherChange);

// The display holds the console's present cells.
void markDrawn(FullScreenCore& core);

// The key a wait gets without reading: the first held back, Terminate once
// the terminal is gone, the end of the input after a break in the notice (a
// wait would hold the program behind a screen the operator cannot see).
// False when there is none.
bool keyWithoutReading(FullScreenCore& core, KeyPress& key);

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
