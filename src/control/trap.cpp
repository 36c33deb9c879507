// The error trap. A failed step runs again only when its failure can go
// away (a lock, a drive not ready, a device error), a few times with a short
// pause; a failure that stays gets the ending of its case, and where none
// applies the program ends with the failure report.
#include "control/trap.h"

#include <cstdio>
#include <string>

#include "base/state.h"
#include "console/console.h"
#include "control/program.h"
#include "files/channels.h"
#include "files/config.h"
#include "files/setup.h"

namespace tt {

namespace {

struct TrapState {
    bool active = false;  // true while the trap handles a failure
};

TrapState trap;

constexpr int maxTries = 5;      // tries of a step whose failure can go away
constexpr int retryPause = 400;  // waitLoop count between two tries (~0.2 s)

bool canGoAway(FailureCode code) {
    return code == FailureCode::PermissionDenied || code == FailureCode::DiskNotReady ||
           code == FailureCode::DeviceIOError;
}

void release() {
    trap.active = false;
}

// One line in the colours of the screen it appears on, with the failure's
// message, then a wait for Enter.
void notice(FailureCode code, const std::string& what, std::string_view prompt) {
    if (console.column != 1) printLine("");
    printLine(std::string(failureMessage(static_cast<int>(code))) + ": " + what);
    inputLine(prompt);
}

bool savingConfig(Step step) {
    return step == Step::ConfigCreate || step == Step::ConfigWrite || step == Step::ConfigFinish;
}

}  // namespace

bool trapActive() {
    return trap.active;
}

void switchTrapOff() {
    release();
}

void installTrap() {
    stepHandlers = {errorTrap, checkBreak};
}

void errorTrap(Step step, FailureCode code, int tries) {
    if (trap.active) failureReport(code, step);
    trap.active = true;

    // A missing file: the configuration is written anew. A configuration
    // file without its second field counts as missing.
    bool missingConfig = code == FailureCode::InputPastEnd &&
                         (step == Step::ConfigReadDir || step == Step::ConfigReadLog);
    if (missingConfig) {
        // The short file still holds channel 1; the new file is most often
        // written over it, in the directory the program was started from.
        closeChannel(1);
    }
    if (code == FailureCode::FileNotFound || missingConfig) {
        setupDialog();
        release();
        return;
    }

    if (canGoAway(code) && tries < maxTries) {
        // The retries are spaced out headless too: a lock has time to go.
        waitLoop(retryPause);
        release();
        return;
    }

    const char* const back = "Press the ENTER key to return to the menu ";
    switch (step) {
        case Step::LogOpen:
            release();
            notice(code, "the Wildmail log file " + config.logName + " cannot be read.", back);
            throw BackToMenu{};
        case Step::OpenResults:
            release();
            notice(code, "TOSSTIME.LOG cannot be opened for appending.", back);
            throw BackToMenu{};
        case Step::ReportFileLine:
            release();
            notice(code, "the results could not all be saved to TOSSTIME.LOG.", back);
            throw BackToMenu{};
        case Step::CloseChannels:
            // The last results may reach the disk only when TOSSTIME.LOG is
            // closed. A full disk closes the channel, so the close succeeds
            // when it runs again; a close that fails twice is reported.
            if (tries == 1) {
                release();
                notice(code, "the results could not all be saved to TOSSTIME.LOG.", back);
                return;
            }
            break;
        default:
            break;
    }
    if (savingConfig(step) && runMode == RunMode::Revising) {
        release();
        closeAll();
        notice(code, "TOSSTIME.CFG cannot be written in " + config.dirPath,
               "Press the ENTER key to give the drive and path again ");
        throw AskDriveAgain{};
    }
    failureReport(code, step);
}

void failureReport(FailureCode code, Step step) {
    auto location = static_cast<unsigned>(step);
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", location >> 8, location & 0xFFu);
    printLine("");
    printLine(std::string(failureMessage(static_cast<int>(code))) +
              " in line 0 of module TOSSTIME at address " + address);
    keyWait();
    release();
    endProgram(255);
}

}  // namespace tt
