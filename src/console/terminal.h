// The seam between the console model and the user's terminal. openTerminal
// picks full-screen mode (ncursesw) when standard input and output are a
// terminal that terminfo can address, and headless mode otherwise.
#pragma once

namespace tt {

// Installs the backend and the signal handlers. Idempotent.
void openTerminal();

// Restores the terminal's modes and cursor and leaves the last screen
// visible; headless, writes the last screen to standard output as text.
void closeTerminal();

}  // namespace tt
