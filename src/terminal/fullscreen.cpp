// The full-screen core that the platforms' backends share.
#include "terminal/fullscreen.h"

#include <algorithm>
#include <cstddef>

#include "base/step.h"
#include "terminal/backends.h"
#include "terminal/window_size.h"

namespace tt {

namespace {

bool breakPending(const FullScreenCore& core) {
    return !core.pending.empty() && core.pending.back().key == Key::Break;
}

// Until the window is large enough again nothing of the program is shown,
// and the program waits; keys typed meanwhile are kept for later. A break
// (the key, or the break signal) and the end signals are not held: a break
// is the operator break at once, with the keys typed before it thrown away
// as a break does, and an end signal ends the wait for the caller to act on.
void waitForLargeWindow(FullScreenCore& core, const NoticeCalls& calls) {
    calls.showNotice();
    while (!calls.largeEnough() && !core.hungUp && breakSignal == 0 && endSignal == 0 &&
           !breakPending(core)) {
        if (calls.readInput(fullScreenSliceMs) && !calls.largeEnough()) calls.showNotice();
    }
    if (!calls.largeEnough() && (breakSignal != 0 || breakPending(core))) {
        // The break ends the program from here, as it would on the full
        // screen, but without the key wait of "Hit any key to return to
        // system": its text could not be seen, and the notice has promised
        // that Ctrl-C ends the program.
        const bool asKey = breakSignal == 0;
        core.pending.clear();
        if (asKey) core.pending.push_back(KeyPress{Key::Break, 0});
        core.brokenInNotice = true;
        backend.interactive = false;
    }
    core.redrawAll = true;
}

}  // namespace

bool sameCell(const Cell& a, const Cell& b) {
    return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
}

std::vector<std::string> noticeLines(int rows, int columns) {
    std::vector<std::string> lines = smallWindowNotice(columns);
    if (static_cast<int>(lines.size()) > rows) {
        lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
    }
    return lines;
}

bool drawingDue(FullScreenCore& core, const NoticeCalls& calls, bool otherChange) {
    if (!core.redrawAll && console.generation == core.drawnGeneration && !otherChange) {
        return false;
    }
    if (!calls.largeEnough()) {
        if (!core.brokenInNotice) waitForLargeWindow(core, calls);
        if (!calls.largeEnough()) return false;
    }
    return true;
}

void markDrawn(FullScreenCore& core) {
    core.redrawAll = false;
    core.drawnGeneration = console.generation;
}

bool keyWithoutReading(FullScreenCore& core, KeyPress& key) {
    if (takeWaitingKey(core.pending, core.hungUp, key)) return true;
    if (core.brokenInNotice) {
        key = KeyPress{Key::EndOfInput, 0};
        return true;
    }
    return false;
}

CursorPlace cursorPlace(int rows) {
    const bool shown = console.cursorVisible && console.row <= rows;
    return {std::min(console.row, rows), std::min(console.column, screenColumns),
            !shown                 ? CursorShape::Hidden
            : console.insertCursor ? CursorShape::Block
                                   : CursorShape::Underline};
}

bool cursorShapeChanges(FullScreenCore& core, CursorShape shape) {
    if (shape == core.cursorShown) return false;
    core.cursorShown = shape;
    return true;
}

}  // namespace tt
