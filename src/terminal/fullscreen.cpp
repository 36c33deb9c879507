// The full-screen core that the platforms' backends share.
#include "terminal/fullscreen.h"

#include <algorithm>
#include <cstddef>

#include "terminal/backends.h"
#include "terminal/window_size.h"

namespace tt {

// Decides when a present draws and which key a read hands out, leaving the drawing and reading to
// the callers. Both work on one FullScreenCore: drawingDue and windowResized raise redrawAll and
// markDrawn lowers it, so a caller that draws must then call markDrawn, or the next present draws
// again. Keys wait in pending while the window is too small.
bool sameCell(const Cell& a, const Cell& b) {
    return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
}

std::vector<std::string> noticeLines(int rows, int columns) {
    std::vector<std::string> lines = smallWindowNotice(columns);
    if (static_cast<int>(lines.size()) > rows) {
        // Without the floor of 0, a negative row count would become a huge size in the cast.
        lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
    }
    return lines;
}

bool drawingDue(FullScreenCore& core, bool largeEnough, bool otherChange, void (*showNotice)()) {
    if (!largeEnough) {
        // The notice overwrites the display, so the cells recorded in drawn no longer hold.
        core.redrawAll = true;
        if (!core.noticeShown) showNotice();
        core.noticeShown = true;
        return false;
    }
    core.noticeShown = false;
    return core.redrawAll || console.generation != core.drawnGeneration || otherChange;
}

void markDrawn(FullScreenCore& core) {
    core.redrawAll = false;
    core.drawnGeneration = console.generation;
}

void windowResized(FullScreenCore& core) {
    core.redrawAll = true;
    core.noticeShown = false;
}

bool keyWithoutReading(FullScreenCore& core, bool largeEnough, KeyPress& key) {
    if (largeEnough) return takeWaitingKey(core.pending, core.hungUp, key);
    const auto isBreak = [](const KeyPress& held) { return held.key == Key::Break; };
    if (std::any_of(core.pending.begin(), core.pending.end(), isBreak)) {
        // Keys after the break go too: A, Break, B leaves nothing pending.
        core.pending.clear();
        key = KeyPress{Key::Break, 0};
        return true;
    }
    if (!core.hungUp) return false;
    key = KeyPress{Key::Terminate, 0};
    return true;
}

CursorPlace cursorPlace(int rows) {
    // With 24 rows and the cursor on row 25, the place becomes row 24 and the shape Hidden.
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
