// The error trap. A failed step runs again only when its failure can go
// away (a lock, a drive not ready, a device error), a few times with a short
// pause; a failure that stays gets the ending its step has in the table
// below, and where none applies the program ends with the failure report.
// Run from a script, every failure that stays ends the program with one line
// on standard error.
#include "control/trap.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "base/ends.h"
#include "console/console.h"
#include "control/program.h"
#include "files/channels.h"
#include "files/config.h"
#include "files/setup.h"

namespace tt {

namespace {

TrapUse trapInUse = TrapUse::Menu;

constexpr int maxTries = 5;      // tries of a step whose failure can go away
constexpr int retryPause = 400;  // waitLoop count between two tries (~0.2 s)

constexpr int scriptFailureStatus = 1;
constexpr int configChannel = 1;  // TOSSTIME.CFG's channel while start-up reads it

// What a failure comes to.
enum class Ending {
    Retry,        // the step again after a short pause
    Setup,        // the setup dialog writes TOSSTIME.CFG anew and ends the program
    Report,       // the failure report, status 255
    ToMenu,       // the notice, the Enter, and the item is over
    ResultsLost,  // the notice, every save given up, the Enter, and the item is over
    CloseTold,    // the notice, every save given up, the Enter, and the close once more
    DriveAgain,   // the notice, the save given up, the Enter, and the drive asked again
    ScriptLine,   // one line on standard error, status 1
};

struct StepEndings {
    Step step;
    Ending stays;      // a failure that stays, at the menu
    bool shortFile;    // "Input past end of file" means TOSSTIME.CFG is too short
    const char* what;  // what failed, after the failure's message; "{}" stands for the
                       // log file's name; nullptr where the failure report says it
};

// Every step and what a failure of it comes to. A missing file ("File not
// found", or a configuration without its second field) runs the setup
// dialog at the menu, whatever the step; a failure that can go away is
// tried again first, and what still fails then ends as its step has it here.
constexpr StepEndings endings[] = {
    {Step::MenuAnswer, Ending::Report, false, nullptr},
    {Step::OpenResults, Ending::ToMenu, false, "TOSSTIME.LOG cannot be opened for appending."},
    {Step::ResultsMark, Ending::ToMenu, false, "TOSSTIME.LOG cannot be read."},
    {Step::CloseChannels, Ending::CloseTold, false, resultsNotAllSaved},
    {Step::ConfigOpen, Ending::Report, false, "TOSSTIME.CFG cannot be read."},
    {Step::ConfigReadDir, Ending::Report, true, "TOSSTIME.CFG cannot be read."},
    {Step::ConfigReadLog, Ending::Report, true, "TOSSTIME.CFG cannot be read."},
    {Step::ConfigClose, Ending::Report, false, "TOSSTIME.CFG cannot be read."},
    {Step::ConfigCreate, Ending::DriveAgain, false, nullptr},
    {Step::ConfigWrite, Ending::DriveAgain, false, nullptr},
    {Step::ConfigFinish, Ending::DriveAgain, false, nullptr},
    {Step::LogOpen, Ending::ToMenu, false, "the Wildmail log file {} cannot be read."},
    {Step::LogTest, Ending::Report, false, "the Wildmail log file {} cannot be read."},
    {Step::LogRead, Ending::Report, false, "the Wildmail log file {} cannot be read."},
    {Step::ReportCompute, Ending::Report, false, nullptr},
    {Step::ReportFileLine, Ending::ResultsLost, false, resultsNotAllSaved},
    {Step::ReportScreenLine, Ending::Report, false, nullptr},
    {Step::LogCount, Ending::Report, false, nullptr},
};

const StepEndings& endingsOf(Step step) {
    for (const StepEndings& row : endings) {
        if (row.step == step) return row;
    }
    static const StepEndings unlisted{Step::OutsideSteps, Ending::Report, false, nullptr};
    return unlisted;
}

bool canGoAway(FailureCode code) {
    return code == FailureCode::PermissionDenied || code == FailureCode::DiskNotReady ||
           code == FailureCode::DeviceIOError;
}

// The try at which a failure is given up: the last of the spaced-out tries,
// or the only one.
int lastTry(FailureCode code) {
    return canGoAway(code) ? maxTries : 1;
}

Ending endingOf(const StepEndings& row, FailureCode code, int tries) {
    const bool missing =
        code == FailureCode::FileNotFound || (code == FailureCode::InputPastEnd && row.shortFile);
    if (missing && trapInUse == TrapUse::Menu) return Ending::Setup;
    if (canGoAway(code) && tries < maxTries) return Ending::Retry;
    if (trapInUse == TrapUse::Script) return Ending::ScriptLine;
    // Only the close goes on after its ending; failing even then, it is
    // reported.
    if (tries > lastTry(code)) return Ending::Report;
    // The configuration's save reaches this trap only from the dialog of
    // the menu, which has a drive question to go back to: the dialog run
    // for a missing file runs under the failure report's trap.
    return row.stays;
}

bool givesUpResults(const StepEndings& row) {
    return row.stays == Ending::ResultsLost || row.stays == Ending::CloseTold;
}

bool givesUpResults(const StepEndings& row);

std::string whatFailed(const StepEndings& row) {
    // A report that could not be taken back may stand in part at the end.
    if (givesUpResults(row)) return resultsLostText();
    std::string what = row.what;
    if (std::size_t at = what.find("{}"); at != std::string::npos) {
        // On the screen the name's bytes are glyphs already; on standard
        // error they are written in UTF-8.
        what.replace(at, 2, trapInUse == TrapUse::Script ? logNameInMessages() : config.logName);
    }
    return what;
}

std::string noticeLine(FailureCode code, const std::string& what) {
    return std::string(failureMessage(static_cast<int>(code))) + ": " + what;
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
// message, and the Enter waited for.
void notice(const std::string& line, std::string_view prompt) {
    if (console.column != 1) printLine("");
    printLine(line);
    inputLine(prompt);
}

// Results that cannot all reach TOSSTIME.LOG: the operator is told, and
// what is still buffered is given up at once, so the file holds whole
// reports only while the message waits for Enter and whatever ends the
// program meanwhile.
// The line is made once they are given up, which may find that a part of a
// report cannot be taken back.
void resultsNotSaved(FailureCode code, const StepEndings& row, std::string_view prompt) {
    discardAll();
    if (console.column != 1) printLine("");
    printLine(noticeLine(code, whatFailed(row)));
    inputLine(prompt);
}

// A run from a script: the one line, the results given up when they could
// not all be saved, status 1.
[[noreturn]] void scriptFailure(FailureCode code, const StepEndings& row) {
    if (givesUpResults(row)) discardAll();
    tellOnStandardError(row.what != nullptr ? noticeLine(code, whatFailed(row))
                                            : reportLine(code, row.step));
    endProgram(scriptFailureStatus);
}

// While the setup dialog runs for the trap, the trap is busy with the
// missing file: a further failure is not trapped but reported.
StepEnd reportFailure(Step step, FailureCode code, int) {
    failureReport(code, step);
}

// Another trap for as long as it lives; the one before is put back on any
// way out.
struct TrapInPlace {
    explicit TrapInPlace(StepTrap trap) : before(stepTrap) { stepTrap = trap; }
    ~TrapInPlace() { stepTrap = before; }
    TrapInPlace(const TrapInPlace&) = delete;
    TrapInPlace& operator=(const TrapInPlace&) = delete;
    StepTrap before;
};

// The configuration written anew by the setup dialog, which then ends the
// program: the dialog is run here only for a file missing when read, never
// while revising.
[[noreturn]] void writeConfigAnew(FailureCode code) {
    // A short file still holds its channel; the new file is most often
    // written over it, in the directory the program was started from. It
    // was only read: letting it go cannot fail.
    if (code == FailureCode::InputPastEnd) discardChannel(configChannel);
    const TrapInPlace busy(reportFailure);
    setupThenEnd();
}

}  // namespace

void installTrap(TrapUse use) {
    trapInUse = use;
    stepTrap = errorTrap;
}

TrapUse trapUse() {
    return trapInUse;
}

StepEnd errorTrap(Step step, FailureCode code, int tries) {
    const StepEndings& row = endingsOf(step);
    const char* const back = "Press the ENTER key to return to the menu ";
    switch (endingOf(row, code, tries)) {
        case Ending::Retry:
            // The retries are spaced out headless too: a lock has time to go.
            waitLoop(retryPause);
            return StepEnd::Again;
        case Ending::Setup:
            writeConfigAnew(code);
        case Ending::Report:
            failureReport(code, step);
        case Ending::ToMenu:
            notice(noticeLine(code, whatFailed(row)), back);
            return StepEnd::GivenUp;
        case Ending::ResultsLost:
            resultsNotSaved(code, row, back);
            return StepEnd::GivenUp;
        case Ending::CloseTold:
            // The last results may reach the disk only when TOSSTIME.LOG is
            // closed. Once told, nothing is left open: the close runs again
            // and finds nothing to do.
            resultsNotSaved(code, row, back);
            return StepEnd::Again;
        case Ending::DriveAgain:
            // The new file is given up before the wait: the old one stays as
            // it was, whatever ends the program meanwhile.
            discardAll();
            notice(noticeLine(code, "TOSSTIME.CFG cannot be written in " + config.dirPath),
                   "Press the ENTER key to give the drive and path again ");
            return StepEnd::GivenUp;
        case Ending::ScriptLine:
            scriptFailure(code, row);
    }
    failureReport(code, step);
}

void failureReport(FailureCode code, Step step) {
    if (trapInUse == TrapUse::Script) scriptFailure(code, endingsOf(step));
    printLine("");
    printLine(reportLine(code, step));
    keyWait();
    endProgram(255);
}

}  // namespace tt
