// The toss-run report: the elapsed minutes of one run in single precision,
// six lines formed once, appended to TOSSTIME.LOG when saving and shown on
// the screen in every mode, then the run cleared for the next one.
#include "analysis/report.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "analysis/scanner.h"
#include "base/state.h"
#include "console/console.h"
#include "console/steps.h"
#include "files/channels.h"
#include "numbers/numbers.h"

namespace tt {

namespace {

constexpr int resultsChannel = 2;
constexpr float sixty = 60.0f;
constexpr float dayHours = 24.0f;

// The labels of the report's lines.
constexpr std::string_view startLabel = reportLabels[0];
constexpr std::string_view stopLabel = reportLabels[1];
constexpr std::string_view onLabel = " on ";
constexpr std::string_view elapsedLabel = reportLabels[2];
constexpr std::string_view tossedLabel = reportLabels[3];
constexpr std::string_view rateLabel = reportLabels[4];

// One line of the report, formed in place: a label and the texts and
// figures after it. The scanner's texts are at most 8 characters and a
// figure's form at most 16, so a line is far shorter than it holds; what
// would go past its end is left out.
struct ReportLine {
    static constexpr std::size_t room = 96;
    char text[room];
    std::size_t size = 0;

    ReportLine& assign(std::string_view part) {
        size = 0;
        return append(part);
    }
    ReportLine& append(std::string_view part) {
        const std::size_t n = std::min(part.size(), room - size);
        std::memcpy(text + size, part.data(), n);
        size += n;
        return *this;
    }
    // The picture form of a figure, written where the line ends.
    ReportLine& appendPicture(float x) { return appendForm(x, writeThousandths, formatPicture); }
    // The plain form of a count, written where the line ends.
    ReportLine& appendNumber(float x) { return appendForm(x, writeWholeCount, formatNumber); }
    // A form written in place by its quick path, which writes at most
    // `quickRoom` characters, or else made by its general rules.
    ReportLine& appendForm(float x, bool (*quick)(float, char*&), std::string (*general)(float)) {
        char* out = text + size;
        if (size + quickRoom <= room && quick(x, out)) {
            size = static_cast<std::size_t>(out - text);
            return *this;
        }
        return append(general(x));
    }
    operator std::string_view() const { return {text, size}; }

    // The most writeThousandths and writeWholeCount write.
    static constexpr std::size_t quickRoom = 9;
};

// The working values of the report, kept from one report to the next (only
// a report reads them): the single-precision values of its time arithmetic,
// one stored statement at a time, and its lines, each formed once with its
// label, then written to the file and shown on the screen.
struct ReportWork {
    float seconds = 0;        // of the time text at hand
    float minutes = 0;        // of the time text at hand, its seconds added
    float hours = 0;          // of the time text at hand, its minutes added
    float startHours = 0;     // of the start time
    float stopHours = 0;      // of the stop time, 24 added when it is the next day's
    float rate = 0;           // messages a minute, as the rate line shows it
    bool hasRate = false;     // false when the elapsed time is 0: "no rate"
    ReportLine startLine;    // the start label and time, " on " and the date
    ReportLine stopLine;     // the stop label and time
    ReportLine elapsedLine;  // the elapsed minutes in the picture form
    ReportLine tossedLine;   // the count in the plain form
    ReportLine rateLine;     // the rate in the picture form, or "no rate"
    bool linesFormed = false;  // the lines above are those of the run at hand
};

ReportWork work;

// Slices of a time text hh:mm:ss, shorter or empty when the text is short.
std::string_view firstTwo(std::string_view t) {
    return t.substr(0, 2);
}
std::string_view fromFour(std::string_view t) {
    return t.size() < 4 ? std::string_view{} : t.substr(3, 2);
}
std::string_view lastTwo(std::string_view t) {
    return t.size() <= 2 ? t : t.substr(t.size() - 2);
}

// Hours of a time text, one stored statement per step so that a failure
// repeats only the statement that failed.
float timeHours(const std::string& time) {
    runStep(Step::ReportCompute, [&] { work.seconds = store(numericValue(lastTwo(time))); });
    runStep(Step::ReportCompute, [&] { work.minutes = store(numericValue(fromFour(time))); });
    runStep(Step::ReportCompute, [&] { work.hours = store(numericValue(firstTwo(time))); });
    runStep(Step::ReportCompute,
            [] { work.minutes = store(divide(work.seconds, sixty) + work.minutes); });
    runStep(Step::ReportCompute,
            [] { work.hours = store(divide(work.minutes, sixty) + work.hours); });
    return work.hours;
}

// A run whose elapsed time is 0 has no rate: its rate line says so instead
// of dividing by zero.
void formRate() {
    work.hasRate = false;
    if (tossRun.elapsedMinutes == 0) return;
    work.rate = store(divide(tossRun.tossed, tossRun.elapsedMinutes));
    work.hasRate = true;
}

// The lines of the run at hand, formed once when something reads them: a
// run that only a sink takes for its values is given none.
void formLines() {
    if (work.linesFormed) return;
    work.linesFormed = true;
    work.rateLine.assign(rateLabel);
    if (work.hasRate) {
        work.rateLine.appendPicture(work.rate);
    } else {
        work.rateLine.append("no rate");
    }
    work.startLine.assign(startLabel)
        .append(tossRun.startTime)
        .append(onLabel)
        .append(tossRun.dateText);
    work.stopLine.assign(stopLabel).append(tossRun.stopTime);
    work.elapsedLine.assign(elapsedLabel).appendPicture(tossRun.elapsedMinutes);
    work.tossedLine.assign(tossedLabel).appendNumber(tossRun.tossed);
}

// The six lines are one whole of the results file: a report that cannot be
// written whole is taken back, and a report broken off halfway never stays.
// False when the trap gave the save up.
bool writeResults() {
    // Nor does an end of the program come between its lines.
    StepsTogether whole;
    // Each line goes to the channel in one call: a line that fails and is
    // written again is then in the file once.
    return tryStep(Step::ReportFileLine,
                   [] {
                       beginWhole(resultsChannel);
                       writeLine(resultsChannel, work.startLine);
                   }) &&
           tryStep(Step::ReportFileLine, [] { writeLine(resultsChannel, work.stopLine); }) &&
           tryStep(Step::ReportFileLine, [] { writeLine(resultsChannel, work.elapsedLine); }) &&
           tryStep(Step::ReportFileLine, [] { writeLine(resultsChannel, work.tossedLine); }) &&
           tryStep(Step::ReportFileLine, [] { writeLine(resultsChannel, work.rateLine); }) &&
           tryStep(Step::ReportFileLine, [] {
               writeLine(resultsChannel, "");
               endWhole(resultsChannel);
           });
}

// The screen lines go out in pieces, which decide the wrapping there. A
// line that begins a row and fits on it, with no control code before its
// last piece, goes out whole: the pieces would put it in the same cells.
// Only the start line can be otherwise: the lines after it each begin a
// row, after the line end of the one before, and their labels and figures
// hold no control code and fit on it.

bool holdsControlCode(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 32) return true;
    }
    return false;
}

bool fitsWhole(std::string_view line) {
    return console.column == 1 && line.size() <= static_cast<std::size_t>(screenColumns);
}

void showResults() {
    runStep(Step::ReportScreenLine, [] {
        const std::string_view line = work.startLine;
        const std::size_t timeEnd = startLabel.size() + tossRun.startTime.size();
        if (fitsWhole(line) && !holdsControlCode(tossRun.startTime)) {
            printLine(line);
            return;
        }
        printText(line.substr(0, timeEnd));
        printText(onLabel);
        printLine(line.substr(timeEnd + onLabel.size()));
    });
    runStep(Step::ReportScreenLine, [] { printLine(work.stopLine); });
    runStep(Step::ReportScreenLine, [] { printLine(work.elapsedLine); });
    runStep(Step::ReportScreenLine, [] { printLine(work.tossedLine); });
    runStep(Step::ReportScreenLine, [] { printLine(work.rateLine); });
    runStep(Step::ReportScreenLine, [] { printLine(""); });
}

}  // namespace

void appendReportLines(std::string& out) {
    formLines();
    for (const ReportLine* line : {&work.startLine, &work.stopLine, &work.elapsedLine,
                                   &work.tossedLine, &work.rateLine}) {
        out.append(std::string_view{*line}).append("\r\n");
    }
    out.append("\r\n");
}

bool reportRun(RunSink sink) {
    if (tossRun.tossed == 0) return true;

    work.startHours = timeHours(tossRun.startTime);
    work.stopHours = timeHours(tossRun.stopTime);
    // A stop time earlier than the start time lies on the next day.
    const bool stopNextDay = work.stopHours < work.startHours;
    if (stopNextDay) {
        runStep(Step::ReportCompute,
                [] { work.stopHours = store(double{work.stopHours} + dayHours); });
    }
    runStep(Step::ReportCompute,
            [] { tossRun.elapsedMinutes = store(double{work.stopHours} - work.startHours); });
    runStep(Step::ReportCompute,
            [] { tossRun.elapsedMinutes = store(double{tossRun.elapsedMinutes} * sixty); });
    runStep(Step::ReportCompute, [] { formRate(); });
    // The lines are formed here when they are saved or shown; a sink that
    // wants them asks (appendReportLines).
    work.linesFormed = false;
    if (sink == nullptr || runMode == RunMode::SavingResults) formLines();
    if (sink != nullptr &&
        !sink(ReportedRun{tossRun.startTime, tossRun.dateText, tossRun.stopTime,
                          tossRun.elapsedMinutes, tossRun.tossed, work.hasRate, work.rate,
                          runTrace.startDay, stopNextDay, runTrace.carried})) {
        return false;
    }

    if (runMode == RunMode::SavingResults && !writeResults()) return false;
    if (sink == nullptr) showResults();

    tossRun.tossed = 0;
    tossRun.startTime.clear();
    tossRun.stopTime.clear();
    tossRun.elapsedMinutes = 0;
    tossRun.dateText.clear();
    runTrace = RunTrace{};
    return true;
}

}  // namespace tt
