// The ends of the program as the lower layers raise them. They unwind to
// control, which alone catches them, closes every channel and gives the
// terminal back on the way out.
#pragma once

namespace tt {

// The program ends with this exit status; caught only by main.
struct ProgramEnd {
    int status;
};

// The operator broke off the program (Ctrl-C, Ctrl-Break, SIGINT) or a
// headless input ended: control writes "*Break*" and ends it.
struct OperatorBreak {};

// SIGTERM, SIGHUP, SIGQUIT or a terminal that went away: control ends the
// program without a word.
struct EndSignal {};

}  // namespace tt
