// The toss-run report: the elapsed minutes of one run in single precision,
// six lines appended to TOSSTIME.LOG when saving and shown on the screen in
// every mode, then the run cleared for the next one.
#include "analysis/report.h"

#include <string>
#include <string_view>

#include "analysis/scanner.h"
#include "base/state.h"
#include "base/step.h"
#include "console/console.h"
#include "console/numbers.h"
#include "files/channels.h"

namespace tt {

// The hours of the last report's two time texts. Like the other working
// values they are not reset between reports; the program reads them only
// inside a report.
extern float startHours;
extern float stopHours;
float startHours = 0;
float stopHours = 0;

namespace {

constexpr int resultsChannel = 2;
constexpr float sixty = 60.0f;
constexpr float dayHours = 24.0f;

// The other working values of one report: seconds, minutes and hours of the
// time text at hand.
float secondsValue = 0;
float minutesValue = 0;
float hoursValue = 0;

// The label and time of the first two lines go out as one text each; the
// buffer is kept so that a million reports do not build a million strings.
std::string labelledTime;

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
    runStep(Step::ReportCompute, [&] { secondsValue = store(numericValue(lastTwo(time))); });
    runStep(Step::ReportCompute, [&] { minutesValue = store(numericValue(fromFour(time))); });
    runStep(Step::ReportCompute, [&] { hoursValue = store(numericValue(firstTwo(time))); });
    runStep(Step::ReportCompute,
            [] { minutesValue = store(divide(secondsValue, sixty) + minutesValue); });
    runStep(Step::ReportCompute,
            [] { hoursValue = store(divide(minutesValue, sixty) + hoursValue); });
    return hoursValue;
}

// A run whose elapsed time is 0 has no rate: its rate line says so instead
// of dividing by zero. Otherwise the rate is computed afresh for every line
// that shows it.
std::string rateText() {
    if (tossRun.elapsedMinutes == 0) return "no rate";
    return formatPicture("###.###", store(divide(tossRun.tossed, tossRun.elapsedMinutes)));
}

const std::string& withLabel(std::string_view label, const std::string& time) {
    labelledTime.assign(label);
    labelledTime.append(time);
    return labelledTime;
}

void writeResults() {
    runStep(Step::ReportFileLine, [] {
        writeText(resultsChannel, withLabel("Start Time :  ", tossRun.startTime));
        writeText(resultsChannel, " on ");
        writeLine(resultsChannel, tossRun.dateText);
    });
    runStep(Step::ReportFileLine,
            [] { writeLine(resultsChannel, withLabel("Stop Time  :  ", tossRun.stopTime)); });
    runStep(Step::ReportFileLine, [] {
        writeText(resultsChannel, "Elapsed Time (minutes) = ");
        writeLine(resultsChannel, formatPicture("###.###", tossRun.elapsedMinutes));
    });
    runStep(Step::ReportFileLine, [] {
        writeText(resultsChannel, "Number of messages tossed: ");
        writeLine(resultsChannel, formatNumber(tossRun.tossed));
    });
    runStep(Step::ReportFileLine, [] {
        writeText(resultsChannel, "Tossing rate (msg/min) = ");
        writeLine(resultsChannel, rateText());
    });
    runStep(Step::ReportFileLine, [] { writeLine(resultsChannel, ""); });
}

void showResults() {
    runStep(Step::ReportScreenLine, [] {
        printText(withLabel("Start Time :  ", tossRun.startTime));
        printText(" on ");
        printLine(tossRun.dateText);
    });
    runStep(Step::ReportScreenLine,
            [] { printLine(withLabel("Stop Time  :  ", tossRun.stopTime)); });
    runStep(Step::ReportScreenLine, [] {
        printText("Elapsed Time (minutes) = ");
        printLine(formatPicture("###.###", tossRun.elapsedMinutes));
    });
    runStep(Step::ReportScreenLine, [] {
        printText("Number of messages tossed: ");
        printLine(formatNumber(tossRun.tossed));
    });
    runStep(Step::ReportScreenLine, [] {
        printText("Tossing rate (msg/min) = ");
        printLine(rateText());
    });
    runStep(Step::ReportScreenLine, [] { printLine(""); });
}

}  // namespace

void reportRun() {
    if (tossRun.tossed == 0) return;

    startHours = timeHours(tossRun.startTime);
    stopHours = timeHours(tossRun.stopTime);
    // A stop time earlier than the start time lies on the next day.
    if (stopHours < startHours) {
        runStep(Step::ReportCompute, [] { stopHours = store(double{stopHours} + dayHours); });
    }
    runStep(Step::ReportCompute,
            [] { tossRun.elapsedMinutes = store(double{stopHours} - startHours); });
    runStep(Step::ReportCompute,
            [] { tossRun.elapsedMinutes = store(double{tossRun.elapsedMinutes} * sixty); });

    if (runMode == RunMode::SavingResults) writeResults();
    showResults();

    tossRun.tossed = 0;
    tossRun.startTime.clear();
    tossRun.stopTime.clear();
    tossRun.elapsedMinutes = 0;
    tossRun.dateText.clear();
}

}  // namespace tt
