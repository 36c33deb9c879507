// The step runner: every failing operation of the program runs as a step.
// Before a step comes its boundary, where the console notices a break or an
// end signal; a failure of the step goes to the error trap (base/step.h),
// which may execute the step again from its start. Every caller of a step
// sits above the console, and so does every channel's block read, which
// passes the same boundary.
#pragma once

#include "base/step.h"

namespace tt {

// The look at the keyboard and the signals between steps (console.cpp):
// acts on a break or an end signal at once, and brings the display up to
// date and takes the keys typed meanwhile at most about 60 times a second.
// Every boundary calls it once the count below has run out.
void checkBreak();

// The boundaries between two of checkBreak's looks at the clock at first.
// A flag raised meanwhile is seen at the very next boundary all the same.
constexpr int boundariesPerLook = 256;

// The boundaries between two looks from now on: each look sets them so
// that the looks come about once a millisecond, twice as many while they
// come sooner (a log read from memory passes thousands of boundaries in a
// millisecond), half as many while they come later (each block read from
// a slow disk), within these bounds.
inline int boundariesBetweenLooks = boundariesPerLook;
constexpr int fewestBoundariesPerLook = 16;
constexpr int mostBoundariesPerLook = 4096;

// The boundaries left until the next look: counted down by every boundary,
// set again by each look. The boundary's cheap path is this one count.
inline int boundariesBeforeLook = boundariesPerLook;

// How many runs of steps that belong together are under way, 0 when none.
inline int stepsHeldTogether = 0;

// Steps that make one whole in a file: the writing of TOSSTIME.CFG once it
// is open, the lines of one report in TOSSTIME.LOG. While such a run of
// steps is under way the boundaries between them do not look, so a break or
// an end signal is acted on at the first step after it: the whole is
// finished, not taken back, and a configuration file just opened is never
// closed empty in the old one's place before its first line is begun. The
// steps are short and never wait for the operator. Only the trap's pause
// between two tries of a step whose failure can go away still looks: a
// break there ends the program inside the whole, and the closing of the
// channels takes back what of it was written.
struct StepsTogether {
    StepsTogether() { ++stepsHeldTogether; }
    ~StepsTogether() { --stepsHeldTogether; }
    StepsTogether(const StepsTogether&) = delete;
    StepsTogether& operator=(const StepsTogether&) = delete;
};

// The boundary before a step, and before every block a channel reads from
// its file: most of the time the count and the one word the signals raise.
// The count stays at 0 while the look is held off, so that every boundary
// up to the first that may look tries again.
// Counted down past 0 in one instruction where the processor has one.
inline void stepBoundary() {
    if (--boundariesBeforeLook >= 0 && signalRaised.load(std::memory_order_relaxed) == 0)
        [[likely]] {
        return;
    }
    boundariesBeforeLook = 0;
    if (stepsHeldTogether == 0) checkBreak();
}

// Executes one step under the trap: a break is noticed at its boundary, and
// a failure goes to the trap, which may execute the step again from its
// start. The trap is asked only once the catch is left, so whatever it runs
// (the setup dialog, a notice) runs outside any handler. A step run here has
// no caller that could give it up: should the trap give it up all the same,
// its failure goes on up as raised.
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
        if (stepTrap(step, code, tries) == StepEnd::GivenUp) raise(code);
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
        if (stepTrap(step, code, tries) == StepEnd::GivenUp) return false;
    }
}

}  // namespace tt
