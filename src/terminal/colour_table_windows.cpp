// The Windows console's colour table: the PC's colours set while the
// program runs, the console's own given back at its end.
#include "terminal/colour_table_windows.h"

#include <algorithm>
#include <iterator>

#include "terminal/palette.h"

namespace tt {

ColourTableCalls colourTableCalls{GetConsoleScreenBufferInfoEx, SetConsoleScreenBufferInfoEx,
                                  SetConsoleWindowInfo};

namespace {

bool sameWindow(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Writes the screen buffer's settings as they are, with this colour table.
// The call takes the window too, and consoles that read its edges as lying
// one past the window shrink it by a row and a column at each call: the
// window is given its place and size again where it has changed.
bool writeColourTable(HANDLE output, const COLORREF (&table)[16]) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (colourTableCalls.getInfo(output, &info) == 0) return false;
    const SMALL_RECT window = info.srWindow;
    std::copy(std::begin(table), std::end(table), info.ColorTable);
    if (colourTableCalls.setInfo(output, &info) == 0) return false;
    CONSOLE_SCREEN_BUFFER_INFOEX now{};
    now.cbSize = sizeof now;
    if (colourTableCalls.getInfo(output, &now) != 0 && !sameWindow(now.srWindow, window)) {
        colourTableCalls.setWindow(output, TRUE, &window);
    }
    return true;
}

}  // namespace

COLORREF pcTableEntry(int colour) {
    const Rgb& rgb = pcPalette[static_cast<std::size_t>(colour & 15)];
    return RGB(rgb.red, rgb.green, rgb.blue);
}

SavedColourTable setPcColourTable(HANDLE output) {
    SavedColourTable saved;
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (colourTableCalls.getInfo(output, &info) == 0) return saved;
    std::copy(std::begin(info.ColorTable), std::end(info.ColorTable), saved.old);
    COLORREF pcTable[16];
    for (int colour = 0; colour < 16; ++colour) pcTable[colour] = pcTableEntry(colour);
    saved.set = writeColourTable(output, pcTable);
    return saved;
}

void restoreColourTable(HANDLE output, SavedColourTable& saved) {
    if (!saved.set) return;
    writeColourTable(output, saved.old);
    saved.set = false;
}

}  // namespace tt
