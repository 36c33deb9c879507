// The seam between the console model and the user's terminal. Each platform
// has one file that defines these (terminal_posix.cpp, terminal_windows.cpp):
// it picks a full-screen backend when standard input and output are a
// terminal it can drive, and the headless backend (headless.cpp) otherwise.
//
// Layer terminal: the backends that fill the console model's `Backend`, one
// full-screen backend per platform around a shared core (fullscreen.h) and
// the headless one. It uses base and console; control opens and closes it.
#pragma once

namespace tt {

// Installs the backend and the signal handlers. Idempotent.
void openTerminal();

// For a run from a script that shows nothing at all: the signal handlers
// and a backend that neither reads standard input nor writes standard
// output. A wait for a key ends at once as the end of the input does.
void openSilentTerminal();

// Writes to a pipe whose reader has gone fail as other writes do (EPIPE),
// and so do writes past a file size limit (EFBIG), instead of ending the
// program. openTerminal and openSilentTerminal do it too.
void ignoreBrokenPipe();

// The end of a program whose standard output's reader has gone, once its
// files are closed: quiet, as other tools end then. On POSIX systems by
// SIGPIPE at its default (status 141 in the shell); on Windows, which has
// no such signal, with status 1.
[[noreturn]] void endByBrokenPipe();

// Restores the terminal's modes and cursor and leaves the last screen
// visible; headless, writes the last screen to standard output as text.
// Returns 0, or the error number of a write to standard output that failed
// while the program ran or now.
int closeTerminal();

}  // namespace tt
