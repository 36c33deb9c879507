// The Windows console's colour table while the program runs: the PC's 16
// colours in it, and the table the console had given back at the end. The
// console's cell attributes already name the PC's colours by number; the
// table decides what they look like, and consoles come with tables of their
// own (brown as a dark yellow, black as a dark grey).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tt {

// The console calls the table takes: the console's own, unless a test puts
// others in.
struct ColourTableCalls {
    BOOL(WINAPI* getInfo)(HANDLE, PCONSOLE_SCREEN_BUFFER_INFOEX);
    BOOL(WINAPI* setInfo)(HANDLE, PCONSOLE_SCREEN_BUFFER_INFOEX);
    BOOL(WINAPI* setWindow)(HANDLE, BOOL, const SMALL_RECT*);
};
extern ColourTableCalls colourTableCalls;

struct SavedColourTable {
    bool set = false;       // the console took the PC's table
    COLORREF old[16] = {};  // what it held before
};

// The PC's colours as the console's table wants them (00BBGGRR).
COLORREF pcTableEntry(int colour);

// Puts the PC's colours in the table of the console screen buffer `output`,
// keeping the old table. A console that refuses keeps its own colours.
SavedColourTable setPcColourTable(HANDLE output);

// Gives the old table back, if the PC's was set; the console's window keeps
// its place and size.
void restoreColourTable(HANDLE output, SavedColourTable& saved);

}  // namespace tt
