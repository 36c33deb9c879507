// The ends of the program as the lower layers raise them. They unwind to
// control, which alone catches them and turns each into the orderly end;
// main closes every channel and gives the terminal back on the way out.
#pragma once

namespace tt {

// The program ends with this exit status; caught by main, and by the
// figures run (--csv, --json), which writes the rows formed before it.
struct ProgramEnd {
    int status;
};

// The operator broke off the program (Ctrl-C, Ctrl-Break, SIGINT) or a
// headless input ended: control writes "*Break*" and ends it.
struct OperatorBreak {};

// SIGTERM, SIGHUP, SIGQUIT or a terminal that went away: control ends the
// program without a word.
struct EndSignal {};

// The orderly end, with this exit status: the one way out of the program,
// for every layer (the quit, the setup dialog's own end, each ending of
// control). Unwinds to main as a ProgramEnd.
[[noreturn]] void endProgram(int status = 0);

}  // namespace tt
