// The ends of the program. They unwind to main by exception so that every
// channel is closed and the terminal restored on the way out.
#pragma once

namespace tt {

// Thrown by the ends below, caught only by main.
struct ProgramEnd {
    int status;
};

// The orderly end: trap off, every channel closed, exit status as given.
[[noreturn]] void endProgram(int status = 0);

// Ctrl-Break or Ctrl-C: "*Break*" at the cursor, the key wait, status 0.
// At the end of headless input the same, without the key wait.
[[noreturn]] void operatorBreak();

// SIGTERM, SIGHUP or a terminal that went away: channels closed, no text.
[[noreturn]] void signalEnd();

// After the failure report and the operator break: a line end, "Hit any key
// to return to system", a short pause, one key, a line end. Only when the
// console is a terminal.
void keyWait();

}  // namespace tt
