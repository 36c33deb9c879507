// The saving of new runs only. TOSSTIME.LOG is opened for appending first,
// which holds its lock; only then are its last report and the log read, so
// that two runs at once never save a run twice: the second waits for the
// lock, or is refused, and then finds the first one's reports. A run of the
// log is the run of the mark when its start line and stop line are those of
// TOSSTIME.LOG's last whole report; the runs up to the last such run are
// passed over, and the rest are appended as item 3 writes them.
#include "control/append.h"

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/report.h"
#include "analysis/scanner.h"
#include "base/ends.h"
#include "base/state.h"
#include "console/steps.h"
#include "control/program.h"
#include "control/trap.h"
#include "files/channels.h"
#include "files/config.h"

namespace tt {

namespace {

constexpr int resultsChannel = 2;

// TOSSTIME.LOG's old data is read back from its end in growing pieces: a
// report is a few hundred bytes, so the first piece nearly always holds the
// last one. A mark further back than the last piece (that much other text
// written after the last report) is not looked for: a save's memory stays
// bounded, on a 32-bit system too, and every run is saved, as when the file
// holds no report.
constexpr std::size_t firstPiece = 4096;
constexpr std::size_t lastPiece = std::size_t{16} * 1024 * 1024;

std::string mark;                    // start and stop line of the last report saved; empty when none
std::string pending;                 // the reports after the last run of the mark, as saved
std::vector<std::size_t> reportEnds;  // where each report in `pending` ends
std::string lines;                   // the report at hand
std::size_t runsFound = 0;           // runs the log reported, passed over or not

// TOSSTIME.LOG's mark, read while the channel holds the file.
std::string markOfResults() {
    for (std::size_t most = firstPiece;; most *= 4) {
        const std::string data = oldDataBefore(resultsChannel, most);
        const bool fromStart = data.size() < most;
        const std::string_view found = reportMark(data, fromStart);
        if (!found.empty() || fromStart || most >= lastPiece) return std::string(found);
    }
}

// The sink of the scan: a run of the mark sends everything gathered before
// it away; every other run is kept to be saved. A run whose stop line the
// tosser may still be writing is left for the next --append, when that line
// is whole: saved now, its cut stop time would match no later run, and the
// next save would find no mark and save the whole log again.
bool takeRun(const ReportedRun&) {
    ++runsFound;
    if (logStopMayBeUnfinished()) return true;
    lines.clear();
    appendReportLines(lines);
    if (!mark.empty() && lines.starts_with(mark)) {
        pending.clear();
        reportEnds.clear();
        return true;
    }
    pending += lines;
    reportEnds.push_back(pending.size());
    return true;
}

// Each report one whole in one write, as item 3's six lines make one: a
// report that cannot be written whole is taken back. False when the trap
// gave the save up.
bool savePending() {
    std::size_t from = 0;
    for (const std::size_t end : reportEnds) {
        const std::string_view report = std::string_view(pending).substr(from, end - from);
        StepsTogether whole;
        if (!tryStep(Step::ReportFileLine, [report] {
                beginWhole(resultsChannel);
                writeText(resultsChannel, report);
                endWhole(resultsChannel);
            })) {
            return false;
        }
        from = end;
    }
    return true;
}

// Every run, as item 3 saves them.
bool countRun(const ReportedRun&) {
    ++runsFound;
    return true;
}

void appendAllRuns() {
    if (tryStep(Step::OpenResults, [] { openAppend("TOSSTIME.LOG", resultsChannel); })) {
        runMode = RunMode::SavingResults;
        scanLog(countRun);
        runMode = RunMode::Normal;
        if (runsFound == 0) tellNoRun(logLinesEndInLineFeedOnly());
    }
    runStep(Step::CloseChannels, [] { closeAll(); });
}

void appendNewRuns() {
    if (tryStep(Step::OpenResults, [] { openAppend("TOSSTIME.LOG", resultsChannel); })) {
        runStep(Step::ResultsMark, [] { mark = markOfResults(); });
        // The scan saves nothing itself (runMode stays Normal): what is to
        // be saved is known only at the end of the log.
        scanLog(takeRun);
        const bool lineFeedOnly = logLinesEndInLineFeedOnly();
        savePending();
        if (runsFound == 0) tellNoRun(lineFeedOnly);
    }
    runStep(Step::CloseChannels, [] { closeAll(); });
}

// The longest texts a start line and a stop line carry after their labels:
// a time of 8 characters, " on " and a date of 8.
constexpr std::size_t stopTextMost = 8;
constexpr std::size_t startTextMost = 8 + 4 + 8;

constexpr std::size_t npos = std::string_view::npos;

bool crlfAt(std::string_view data, std::size_t at) {
    return at + 2 <= data.size() && data[at] == '\r' && data[at + 1] == '\n';
}

// The start of the line that holds no CR LF and ends with the CR LF just
// before `lineEnd`; npos when no line can end there. `earliest` is where
// the first whole line begins.
std::size_t plainLineStart(std::string_view data, std::size_t lineEnd, std::size_t earliest) {
    if (lineEnd < earliest + 2) return npos;
    if (lineEnd < earliest + 4) return earliest;
    const std::size_t before = data.rfind("\r\n", lineEnd - 4);
    return before == npos || before + 2 < earliest ? earliest : before + 2;
}

// Where the label begins that opens a line ending with the CR LF just before
// `lineEnd`, its text of at most `most` bytes; npos when there is none. The
// texts come from the log and may hold anything, a CR LF too, but never a
// label, which is longer than any of them.
std::size_t labelledLineStart(std::string_view data, std::size_t lineEnd, std::string_view label,
                              std::size_t most, std::size_t earliest) {
    if (lineEnd < earliest + label.size() + 2 || !crlfAt(data, lineEnd - 2)) return npos;
    const std::size_t textEnd = lineEnd - 2;
    const std::size_t at = data.rfind(label, textEnd - label.size());
    if (at == npos || at < earliest || textEnd - at - label.size() > most) return npos;
    // A line begins where the first whole line does, or after a CR LF.
    return at == earliest || (at >= 2 && crlfAt(data, at - 2)) ? at : npos;
}

}  // namespace

std::string_view reportMark(std::string_view data, bool fromStart) {
    std::size_t earliest = 0;
    if (!fromStart) {
        const std::size_t first = data.find("\r\n");
        if (first == npos) return {};
        earliest = first + 2;
    }
    // The last four lines of a report hold no text from the log: the three
    // figures and the empty line. From the end back, the first place where
    // they stand whole, after a stop line and a start line, is the last
    // whole report.
    for (std::size_t from = data.size(); from >= earliest + 4;) {
        // The rate line's CR LF and the empty line's.
        const std::size_t tail = data.rfind("\r\n\r\n", from - 4);
        if (tail == npos || tail < earliest) return {};
        from = tail + 3;  // the next try ends before this one
        std::size_t lineEnd = tail + 2;
        bool figures = true;
        for (std::size_t label = reportLabels.size(); figures && label-- > 2;) {
            const std::size_t begin = plainLineStart(data, lineEnd, earliest);
            figures = begin != npos &&
                      data.substr(begin, lineEnd - 2 - begin).starts_with(reportLabels[label]);
            lineEnd = begin;
        }
        if (!figures) continue;
        const std::size_t stopAt =
            labelledLineStart(data, lineEnd, reportLabels[1], stopTextMost, earliest);
        if (stopAt == npos) continue;
        const std::size_t startAt =
            labelledLineStart(data, stopAt, reportLabels[0], startTextMost, earliest);
        if (startAt == npos) continue;
        return data.substr(startAt, lineEnd - startAt);
    }
    return {};
}

void appendResults(bool allRuns) {
    installTrap(TrapUse::Script);
    mark.clear();
    pending.clear();
    reportEnds.clear();
    runsFound = 0;
    loadConfig();
    menuChoice = 3;
    if (allRuns) {
        appendAllRuns();
    } else {
        appendNewRuns();
    }
    endProgram(0);
}

}  // namespace tt
