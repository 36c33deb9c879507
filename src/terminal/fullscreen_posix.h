// The full-screen backend on POSIX systems (ncursesw), for terminal_posix.cpp.
#pragma once

namespace tt {

// Why the terminal on standard output cannot show the full screen, or None
// when it can: terminfo must know it, and it must address the cursor.
enum class FullScreenRefusal {
    None,
    NoType,              // TERM is not set, or empty
    UnknownType,         // terminfo has no entry for it
    NoCursorAddressing,  // dumb, a hardcopy terminal
};
FullScreenRefusal fullScreenRefusal();

// Starts ncurses on the terminal and installs the backend; false when it
// cannot start. `utf8`: the locale's codeset is UTF-8, so glyphs go out as
// Unicode; otherwise as their ASCII stand-ins.
bool openFullScreen(bool utf8);

// Gives the terminal back: its cursor shape and modes, the normal screen
// with the program's last screen printed on it.
void closeFullScreen();

}  // namespace tt
