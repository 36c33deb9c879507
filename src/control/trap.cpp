// The error trap. A failed step runs again only when its failure can go
// away (a lock, a drive not ready, a device error), a few times with a short
// pause; a failure that stays gets the ending of its case, and where none
// applies the program ends with the failure report. Run from a script, every
// failure that stays ends the program with one line on standard error.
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
    bool active = false;          // true while the trap handles a failure
    TrapUse use = TrapUse::Menu;  // how a failure that stays ends
};

TrapState trap;

constexpr int maxTries = 5;      // tries of a step whose failure can go away
constexpr int retryPause = 400;  // waitLoop count between two tries (~0.2 s)

constexpr int scriptFailureStatus = 1;

bool canGoAway(FailureCode code) {
    return code == FailureCode::PermissionDenied || code == FailureCode::DiskNotReady ||
           code == FailureCode::DeviceIOError;
}

// True at the first try that is not followed by another: the last of the
// spaced-out tries, or the only one.
bool givenUpNow(FailureCode code, int tries) {
    return canGoAway(code) ? tries == maxTries : tries == 1;
}

void release() {
    trap.active = false;
}

// What the failure of a step means to the operator, after the failure's
// message; empty where the failure report says it.
std::string whatFailed(Step step) {
    switch (step) {
        case Step::ConfigOpen:
        case Step::ConfigReadDir:
        case Step::ConfigReadLog:
        case Step::ConfigClose:
            return "TOSSTIME.CFG cannot be read.";
        case Step::LogOpen:
        case Step::LogTest:
        case Step::LogRead:
            return "the Wildmail log file " + config.logName + " cannot be read.";
        case Step::OpenResults:
            return "TOSSTIME.LOG cannot be opened for appending.";
        case Step::ReportFileLine:
        case Step::CloseChannels:
            return "the results could not all be saved to TOSSTIME.LOG.";
        default:
            return "";
    }
}

std::string noticeLine(FailureCode code, Step step) {
    return std::string(failureMessage(static_cast<int>(code))) + ": " + whatFailed(step);
}

// "<message> in line 0 of module TOSSTIME at address SSSS:NNNN".
std::string reportLine(FailureCode code, Step step) {
    auto location = static_cast<unsigned>(step);
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", location >> 8, location & 0xFFu);
    return std::string(failureMessage(static_cast<int>(code))) +
           " in line 0 of module TOSSTIME at address " + address;
}

// One line in the colours of the screen it appears on, with the failure's
// message.
void showNotice(const std::string& line) {
    if (console.column != 1) printLine("");
    printLine(line);
}

void notice(FailureCode code, const std::string& what, std::string_view prompt) {
    showNotice(std::string(failureMessage(static_cast<int>(code))) + ": " + what);
    inputLine(prompt);
}

// Results that cannot all reach TOSSTIME.LOG: the operator is told, and
// what is still buffered is given up at once, so the file holds whole
// reports only while the message waits for Enter and whatever ends the
// program meanwhile.
void resultsNotSaved(FailureCode code, Step step, std::string_view prompt) {
    showNotice(noticeLine(code, step));
    discardAll();
    inputLine(prompt);
}

bool savingConfig(Step step) {
    return step == Step::ConfigCreate || step == Step::ConfigWrite || step == Step::ConfigFinish;
}

// A run from a script: the one line, the results given up when they could
// not all be saved, status 1.
[[noreturn]] void scriptFailure(FailureCode code, Step step) {
    const bool known = !whatFailed(step).empty();
    tellOnStandardError(known ? noticeLine(code, step) : reportLine(code, step));
    if (step == Step::ReportFileLine || step == Step::CloseChannels) discardAll();
    release();
    endProgram(scriptFailureStatus);
}

void scriptTrap(Step step, FailureCode code, int tries) {
    if (canGoAway(code) && tries < maxTries) {
        waitLoop(retryPause);
        release();
        return;
    }
    scriptFailure(code, step);
}

}  // namespace

bool trapActive() {
    return trap.active;
}

void switchTrapOff() {
    release();
}

void installTrap(TrapUse use) {
    trap.use = use;
    stepHandlers = {errorTrap, checkBreak};
}

void errorTrap(Step step, FailureCode code, int tries) {
    if (trap.active) failureReport(code, step);
    trap.active = true;
    if (trap.use == TrapUse::Script) {
        scriptTrap(step, code, tries);
        return;
    }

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
            notice(code, whatFailed(step), back);
            throw BackToMenu{};
        case Step::OpenResults:
            release();
            notice(code, whatFailed(step), back);
            throw BackToMenu{};
        case Step::ReportFileLine:
            release();
            resultsNotSaved(code, step, back);
            throw BackToMenu{};
        case Step::CloseChannels:
            // The last results may reach the disk only when TOSSTIME.LOG is
            // closed. A close that cannot complete is reported, and then
            // nothing is left open: the close runs again and succeeds. Only
            // a close that fails even then gets the failure report.
            if (givenUpNow(code, tries)) {
                release();
                resultsNotSaved(code, step, back);
                return;
            }
            break;
        default:
            break;
    }
    if (savingConfig(step) && runMode == RunMode::Revising) {
        release();
        discardAll();
        notice(code, "TOSSTIME.CFG cannot be written in " + config.dirPath,
               "Press the ENTER key to give the drive and path again ");
        throw AskDriveAgain{};
    }
    failureReport(code, step);
}

void failureReport(FailureCode code, Step step) {
    if (trap.use == TrapUse::Script) scriptFailure(code, step);
    printLine("");
    printLine(reportLine(code, step));
    keyWait();
    release();
    endProgram(255);
}

}  // namespace tt
