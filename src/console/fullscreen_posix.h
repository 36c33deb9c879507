// The full-screen backend on POSIX systems (ncursesw), for terminal_posix.cpp.
#pragma once

namespace tt {

// True when standard input and output are a terminal that terminfo knows
// and that can address the cursor (dumb cannot).
bool canGoFullScreen();

// Starts ncurses on the terminal and installs the backend; false when it
// cannot start. `utf8`: the locale's codeset is UTF-8, so glyphs go out as
// Unicode; otherwise as their ASCII stand-ins.
bool openFullScreen(bool utf8);

// Gives the terminal back: its cursor shape and modes, the normal screen
// with the program's last screen printed on it.
void closeFullScreen();

}  // namespace tt
