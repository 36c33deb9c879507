// The figures run: one analysis as item 2 makes it, from a fresh start,
// with every reported run handed to the figures writer instead of being
// read off a screen. The scan runs under the trap of a script's run, so a
// failure ends it with one line on standard error and status 1.
#include "control/figures_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/figures.h"
#include "analysis/report.h"
#include "analysis/scanner.h"
#include "analysis/summary.h"
#include "base/ends.h"
#include "control/program.h"
#include "control/trap.h"
#include "files/channels.h"
#include "files/config.h"
#include "terminal/terminal.h"

namespace tt {

namespace {

constexpr int failureStatus = 1;

// Rows are gathered and written a block at a time: a log of millions of
// runs costs one write per block, not one per row.
constexpr std::size_t outputBlock = 64 * 1024;

FiguresForm formInUse = FiguresForm::Csv;
Request requestInUse = Request::Figures;
bool summaryAsRows = false;  // the summary's period rows in formInUse, not its text
DaySelection selection;      // the days of the runs written
std::string pending;  // whole rows not yet written
bool anyRun = false;  // a run has been reported, chosen or not
int outputError = 0;  // the error of the write that failed, once one has

// The name "-" stands for standard input.
constexpr std::string_view standardInputName = "-";

// A reader that has gone (a pipe's end closed, as head does) is no
// failure: the program ends quietly, as other tools do then.
bool readerGone() {
    return outputError == EPIPE;
}

// True once the figures ended because standard output took no more and its
// reader had gone: the end by the broken pipe, not by status 1.
bool endedByGoneReader = false;

// Tells that standard output failed, unless its reader has gone.
void tellOutputError() {
    if (readerGone()) {
        endedByGoneReader = true;
        return;
    }
    tellOnStandardError(std::string("standard output: ") + std::strerror(outputError));
}

// Writes the whole rows gathered; false once standard output has failed.
bool writePending() {
    if (outputError != 0) return false;
    errno = 0;
    const bool written = std::fwrite(pending.data(), 1, pending.size(), stdout) == pending.size();
    const bool flushed = std::fflush(stdout) == 0;
    pending.clear();
    if (written && flushed) return true;
    outputError = errno != 0 ? errno : EIO;
    return false;
}

// The sink of the scan. A standard output that takes no more ends the scan
// at once: the rest of a long log would go nowhere.
bool takeRun(const ReportedRun& run) {
    anyRun = true;
    if (!selects(selection, gatheringDay(run))) return true;
    appendFigures(pending, formInUse, run);
    return pending.size() < outputBlock || writePending();
}

// Where a summary's text and rows go once the log is read, a block at a
// time, as the per-run rows go.
bool takeSummaryBlock(std::string& block) {
    pending += block;
    block.clear();
    return pending.size() < outputBlock || writePending();
}

// The sink of a summary, which is written once the log is read.
bool takeSummarised(const ReportedRun& run) {
    anyRun = true;
    return takeSummaryRun(run);
}

// The log named on the command line, as the shell names it: no TOSSTIME.CFG
// is read, and the name is that of a host file, not a DOS name. "-" is
// standard input, which a terminal cannot be: it would wait for lines typed.
void nameLog(const std::string& log) {
    if (log == standardInputName) {
        if (standardInputIsTerminal()) {
            tellOnStandardError(
                "standard input is a terminal, not a log; pipe the log in, or name it");
            endProgram(failureStatus);
        }
        useLogOnStandardInput(log.c_str());
        nameLogInMessages("(standard input)");
    } else {
        useLogNamedByHost(log.c_str());
        nameLogInMessages(log);
    }
}

void analyse(const std::optional<std::string>& log) {
    installTrap(TrapUse::Script);
    if (log) {
        nameLog(*log);
    } else {
        loadConfig();
    }
    // menuChoice stays 0, as before any menu answer: the end of the log
    // waits for no Enter. runMode stays Normal: nothing is saved.
    if (requestInUse == Request::Figures) {
        scanLog(takeRun);
    } else {
        // A summary is written once the log is read.
        scanLog(takeSummarised, takeSummaryUnfinished);
        if (requestInUse == Request::Bulletin) {
            pending = summaryBulletin();
        } else if (summaryAsRows) {
            writeSummaryRows(formInUse, takeSummaryBlock);
        } else {
            writeSummaryText(takeSummaryBlock);
        }
    }
    if (!writePending()) {
        tellOutputError();
        endProgram(failureStatus);
    }
    if (!anyRun) tellNoRun(logLinesEndInLineFeedOnly());
    endProgram(0);
}

}  // namespace

int runFigures(const Options& options) {
    formInUse = options.form;
    requestInUse = options.request;
    summaryAsRows = options.formNamed;
    // Today is the day the program runs on, on the local clock, as the log's
    // own times are.
    const DayNumber today = localToday();
    selection = DaySelection{};
    if (options.since) selection.since = resolveDate(*options.since, today);
    if (options.until) selection.until = resolveDate(*options.until, today);

    openSilentTerminal();
    rawStandardOutput();
    if (requestInUse == Request::Figures) {
        pending.assign(figuresHeader(formInUse));
    } else {
        pending.clear();
        beginSummary(requestInUse == Request::Bulletin ? SummaryBy::Day : options.summaryBy,
                     selection);
    }
    int status = 0;
    try {
        runWithEndings([&options] { analyse(options.log); });
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    // The rows formed before a failure or a signal are whole: they are
    // written too, and the status tells that more were to come. A failure
    // before the first run (no TOSSTIME.CFG, no log) writes nothing at all.
    if (status != 0 && !anyRun) pending.clear();
    if (!pending.empty() && !writePending() && status == 0) {
        tellOutputError();
        status = failureStatus;
    }
    // Only the log was open, for reading: nothing can be lost.
    discardAll();
    closeTerminal();
    if (endedByGoneReader) endByBrokenPipe();
    return status;
}

}  // namespace tt
