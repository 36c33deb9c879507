// Steps: the units of work that a failure can send back to their start.
// Every failing operation of the program runs as a step; what happens to a
// failed step is the error trap's business, installed by control.
#pragma once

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

// Thrown by an ending that returns to the menu; caught only by the menu loop.
struct BackToMenu {};

// Thrown when revising and TOSSTIME.CFG cannot be written in the directory
// given; caught only by the setup dialog, which asks for the drive again.
struct AskDriveAgain {};

// What happens to a failed step, and what is looked at before every step.
// The program installs its error trap and its break check at start-up
// (control/trap.h). Until then a failure passes straight to the caller and
// nothing is looked at.
struct StepHandlers {
    // Returns when the step is to be executed again; otherwise ends the case
    // (by an exception) and does not return.
    void (*trap)(Step step, FailureCode code, int tries);
    void (*boundary)();  // also before every block a channel reads from its file
};

extern StepHandlers stepHandlers;

// Steps that make one whole in a file: the writing of TOSSTIME.CFG once it
// is open, the lines of one report in TOSSTIME.LOG. While such a run of
// steps is under way nothing is looked at between them, so a break or an
// end signal is acted on at the first step after it and an end of the
// program never leaves half of the whole behind. The steps are short and
// never wait for the operator: the break stays as prompt as ever.
struct StepsTogether {
    StepsTogether();
    ~StepsTogether();
    StepsTogether(const StepsTogether&) = delete;
    StepsTogether& operator=(const StepsTogether&) = delete;
};

// How many runs of steps that belong together are under way, 0 when none.
extern int stepsHeldTogether;

// Executes one step under the trap: break is noticed at its boundary, and a
// failure goes to the trap, which may execute the step again from its start.
template <class Body>
auto runStep(Step step, Body&& body) -> decltype(body()) {
    for (int tries = 1;; ++tries) {
        if (stepsHeldTogether == 0) stepHandlers.boundary();
        try {
            return body();
        } catch (const Failure& failure) {
            stepHandlers.trap(step, failure.code, tries);
        }
    }
}

}  // namespace tt
