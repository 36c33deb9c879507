// Steps: the units of work that a failure can send back to their start.
// Every failing operation of the program runs as a step; what happens to a
// failed step is the error trap's business, installed by control.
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
    // text console and numbers
    Console = 0x0201,  // a screen operation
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

// What happens to a failed step, and what is looked at before every step.
// The program installs its error trap and its break check at start-up
// (control/trap.h). Until then a failure passes straight to the caller and
// nothing is looked at.
struct StepHandlers {
    // Decides about one failure; may also end the program (by an exception)
    // and not return. GivenUp comes only for the steps that a caller runs
    // with tryStep.
    StepEnd (*trap)(Step step, FailureCode code, int tries);
    // Before a step (see stepBoundary), and before every block a channel
    // reads from its file.
    void (*boundary)();
};

extern StepHandlers stepHandlers;

// Steps that make one whole in a file: the writing of TOSSTIME.CFG once it
// is open, the lines of one report in TOSSTIME.LOG. While such a run of
// steps is under way nothing is looked at between them, so a break or an
// end signal is acted on at the first step after it: the whole is finished,
// not taken back, and a configuration file just opened is never closed
// empty in the old one's place before its first line is begun. The steps
// are short and never wait for the operator: the break stays as prompt as
// ever.
struct StepsTogether {
    StepsTogether();
    ~StepsTogether();
    StepsTogether(const StepsTogether&) = delete;
    StepsTogether& operator=(const StepsTogether&) = delete;
};

// How many runs of steps that belong together are under way, 0 when none.
extern int stepsHeldTogether;

// Set from signal handlers (on Windows from the thread the system starts for
// its control handler), read at step boundaries and while waiting. Lock-free
// atomics are safe in both.
extern std::atomic<int> breakSignal;  // SIGINT: acts as Ctrl-Break
extern std::atomic<int> endSignal;    // SIGTERM or SIGHUP number, 0 if none
static_assert(std::atomic<int>::is_always_lock_free);

// Boundaries a boundary handler lets pass without a call while it is the
// installed one and neither flag is up: it counts them out itself and sets
// them again when it runs.
struct QuietBoundaries {
    void (*handler)() = nullptr;
    unsigned count = 0;
};
extern QuietBoundaries quietBoundaries;

// The boundary before a step: most of the time a test of the two flags and
// a count, the handler called only when a flag is up or its count is out.
inline void stepBoundary() {
    if (stepsHeldTogether != 0) return;
    if (quietBoundaries.count != 0 && quietBoundaries.handler == stepHandlers.boundary &&
        breakSignal.load(std::memory_order_relaxed) == 0 &&
        endSignal.load(std::memory_order_relaxed) == 0) [[likely]] {
        --quietBoundaries.count;
        return;
    }
    stepHandlers.boundary();
}

// Executes one step under the trap: break is noticed at its boundary, and a
// failure goes to the trap, which may execute the step again from its start.
// The trap is asked only once the catch is left, so whatever it runs (the
// setup dialog, a notice) runs outside any handler. A step run here has no
// caller that could give it up: should the trap give it up all the same, its
// failure goes on up as raised.
template <class Body>
auto runStep(Step step, Body&& body) -> decltype(body()) {
    for (int tries = 1;; ++tries) {
        stepBoundary();
        FailureCode code{};
        try {
            return body();
        } catch (const Failure& failure) {
            code = failure.code;
        }
        if (stepHandlers.trap(step, code, tries) == StepEnd::GivenUp) raise(code);
    }
}

// The same for a step whose failure can end the item it belongs to (the
// opens of an analysis, a saved line, the configuration's save): true once
// the step has run, false when the trap gave it up with its ending done, and
// the caller goes back.
template <class Body>
[[nodiscard]] bool tryStep(Step step, Body&& body) {
    for (int tries = 1;; ++tries) {
        stepBoundary();
        FailureCode code{};
        try {
            body();
            return true;
        } catch (const Failure& failure) {
            code = failure.code;
        }
        if (stepHandlers.trap(step, code, tries) == StepEnd::GivenUp) return false;
    }
}

}  // namespace tt
