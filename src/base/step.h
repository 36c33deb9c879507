// Steps: the units of work that a failure can send back to their start, by
// their location in the failure report, and the error trap's hook. Every
// failing operation of the program runs as a step (console/steps.h runs
// them); what happens to a failed step is the error trap's business,
// installed by control.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/failure.h"

namespace tt {

// The steps the trap can execute again. The value is the step's location in
// the failure report: subsystem in the high byte, step in the low byte,
// printed as "00SS:00NN".
enum class Step : std::uint16_t {
    // program control
    MenuAnswer = 0x0101,     // the numeric value of the menu answer
    OpenResults = 0x0102,    // TOSSTIME.LOG opened for appending on channel 2
    CloseChannels = 0x0103,  // every channel closed after an analysis
    ResultsMark = 0x0104,    // the last report read back from TOSSTIME.LOG (--append)
    // Not a step: the location a failure raised outside every step is
    // reported at (a screen operation, memory that ran out).
    OutsideSteps = 0x0201,
    // files and configuration
    ConfigOpen = 0x0301,     // TOSSTIME.CFG opened at start-up
    ConfigReadDir = 0x0302,  // its first field
    ConfigReadLog = 0x0303,  // its second field
    ConfigClose = 0x0304,
    ConfigCreate = 0x0305,  // the setup dialog creates TOSSTIME.CFG in dirPath
    ConfigWrite = 0x0306,   // one of its lines
    ConfigFinish = 0x0307,  // its close
    // log analysis
    LogOpen = 0x0401,           // the Wildmail log opened on channel 1
    LogTest = 0x0402,           // an end-of-data test
    LogRead = 0x0403,           // one field read
    ReportCompute = 0x0404,     // one computation of the time arithmetic
    ReportFileLine = 0x0405,    // one line written to TOSSTIME.LOG
    ReportScreenLine = 0x0406,  // one line written to the screen
    LogCount = 0x0407,          // the count of a toss or imported-mail field
};

// What the trap made of one failure of a step.
enum class StepEnd {
    Again,    // the step is executed again from its start
    GivenUp,  // the ending of the case is done; the caller gives up its item
};

// The error trap: decides about one failure of a step, and may also end the
// program (by an exception) and not return. GivenUp comes only for the
// steps that a caller runs with tryStep. The program installs its own at
// start-up (control/trap.h); until then a failure passes straight to the
// caller.
using StepTrap = StepEnd (*)(Step step, FailureCode code, int tries);
extern StepTrap stepTrap;

// Set from signal handlers (on Windows from the thread the system starts for
// its control handler), read at step boundaries and while waiting. Lock-free
// atomics are safe in both.
extern std::atomic<int> breakSignal;  // SIGINT: acts as Ctrl-Break
extern std::atomic<int> endSignal;    // SIGTERM or SIGHUP number, 0 if none
static_assert(std::atomic<int>::is_always_lock_free);

// Raised after either flag by whatever raises one, so that a step boundary
// looks at one word for both; taken down by the break check before it reads
// the flags, so that a flag raised meanwhile leaves it up.
extern std::atomic<int> signalRaised;

// What a signal handler does for a break or an end signal.
inline void raiseBreakSignal() {
    breakSignal = 1;
    signalRaised = 1;
}

inline void raiseEndSignal(int number) {
    endSignal = number;
    signalRaised = 1;
}

}  // namespace tt
