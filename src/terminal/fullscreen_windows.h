// The full-screen backend on Windows (the console API), for
// terminal_windows.cpp.
#pragma once

namespace tt {

// True when standard input and output are a console.
bool canGoFullScreen();

// Takes the console over and installs the backend, once canGoFullScreen
// has found a console.
void openFullScreen();

// Gives the console back: its modes, colours and cursor as they were, with
// the program's last screen left in it and the cursor where the program
// left it.
void closeFullScreen();

// An event that is set when a console control event (Ctrl-Break, closing
// the window, and Ctrl-C where it is no key: headless) has set the
// console's flags, so that a wait ends at once (terminal_windows.cpp). A
// HANDLE.
void* controlEvent();

}  // namespace tt
