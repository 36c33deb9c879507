// The seam between the console model and the user's terminal. Each platform
// has one file that defines these two (terminal_posix.cpp here): it picks a
// full-screen backend when standard input and output are a terminal it can
// drive, and the headless backend (headless.cpp) otherwise.
#pragma once

namespace tt {

// Installs the backend and the signal handlers. Idempotent.
void openTerminal();

// Restores the terminal's modes and cursor and leaves the last screen
// visible; headless, writes the last screen to standard output as text.
void closeTerminal();

}  // namespace tt
