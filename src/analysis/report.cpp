// The toss-run report: the elapsed minutes of one run in single precision,
// six lines formed once, appended to TOSSTIME.LOG when saving and shown on
// the screen in every mode, then the run cleared for the next one.
#include "analysis/report.h"

#include <string>
#include <string_view>

#include "analysis/scanner.h"
#include "base/state.h"
#include "base/step.h"
#include "console/console.h"
#include "files/channels.h"
#include "numbers/numbers.h"

namespace tt {

RunReader runReader = nullptr;

namespace {

constexpr int resultsChannel = 2;
constexpr float sixty = 60.0f;
constexpr float dayHours = 24.0f;

// The working values of one report: seconds, minutes and hours of the time
// text at hand, and the hours of the two time texts. They are not reset
// between reports; only a report reads them.
float secondsValue = 0;
float minutesValue = 0;
float hoursValue = 0;
float startHours = 0;
float stopHours = 0;

// The texts of one report, formed once and then written to the file and
// shown on the screen. The buffers are kept, so that a million reports do
// not build a million strings.
struct ReportTexts {
    std::string startLabelled;  // "Start Time :  " and the start time
    std::string stopLabelled;   // "Stop Time  :  " and the stop time
    std::string elapsed;        // the elapsed minutes in the picture form
    std::string tossed;         // the count in the plain form
    std::string rate;           // the rate in the picture form, or "no rate"
    std::string fileLine;       // one line of the file, joined from the pieces
};

ReportTexts texts;

// The rate as formed for the rate line, for the run reader.
float rateValue = 0;
bool hasRate = false;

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
    runStep(Step::ReportCompute, [&] { secondsValue = store(shortNumericValue(lastTwo(time))); });
    runStep(Step::ReportCompute, [&] { minutesValue = store(shortNumericValue(fromFour(time))); });
    runStep(Step::ReportCompute, [&] { hoursValue = store(shortNumericValue(firstTwo(time))); });
    runStep(Step::ReportCompute,
            [] { minutesValue = store(divide(secondsValue, sixty) + minutesValue); });
    runStep(Step::ReportCompute,
            [] { hoursValue = store(divide(minutesValue, sixty) + hoursValue); });
    return hoursValue;
}

// A run whose elapsed time is 0 has no rate: its rate line says so instead
// of dividing by zero.
void formRate() {
    hasRate = false;
    if (tossRun.elapsedMinutes == 0) {
        texts.rate = "no rate";
        return;
    }
    rateValue = store(divide(tossRun.tossed, tossRun.elapsedMinutes));
    hasRate = true;
    texts.rate = formatPicture("###.###", rateValue);
}

void formTexts() {
    texts.startLabelled.assign("Start Time :  ").append(tossRun.startTime);
    texts.stopLabelled.assign("Stop Time  :  ").append(tossRun.stopTime);
    texts.elapsed = formatPicture("###.###", tossRun.elapsedMinutes);
    texts.tossed = formatNumber(tossRun.tossed);
}

// One line of the file from its pieces, handed to the channel in one call:
// a line that fails and is written again is then in the file once.
void writeFileLine(std::string_view label, std::string_view value) {
    texts.fileLine.assign(label).append(value);
    writeLine(resultsChannel, texts.fileLine);
}

// The six lines are one whole of the results file: a report that cannot be
// written whole is taken back, and a report broken off halfway never stays.
// False when the trap gave the save up.
bool writeResults() {
    // Nor does an end of the program come between its lines.
    StepsTogether whole;
    return tryStep(Step::ReportFileLine,
                   [] {
                       beginWhole(resultsChannel);
                       texts.fileLine.assign(texts.startLabelled)
                           .append(" on ")
                           .append(tossRun.dateText);
                       writeLine(resultsChannel, texts.fileLine);
                   }) &&
           tryStep(Step::ReportFileLine, [] { writeLine(resultsChannel, texts.stopLabelled); }) &&
           tryStep(Step::ReportFileLine,
                   [] { writeFileLine("Elapsed Time (minutes) = ", texts.elapsed); }) &&
           tryStep(Step::ReportFileLine,
                   [] { writeFileLine("Number of messages tossed: ", texts.tossed); }) &&
           tryStep(Step::ReportFileLine,
                   [] { writeFileLine("Tossing rate (msg/min) = ", texts.rate); }) &&
           tryStep(Step::ReportFileLine, [] {
               writeLine(resultsChannel, "");
               endWhole(resultsChannel);
           });
}

// The screen lines go out in pieces, which decide the wrapping there.

void showResults() {
    runStep(Step::ReportScreenLine, [] {
        printText(texts.startLabelled);
        printText(" on ");
        printLine(tossRun.dateText);
    });
    runStep(Step::ReportScreenLine, [] { printLine(texts.stopLabelled); });
    runStep(Step::ReportScreenLine, [] {
        printText("Elapsed Time (minutes) = ");
        printLine(texts.elapsed);
    });
    runStep(Step::ReportScreenLine, [] {
        printText("Number of messages tossed: ");
        printLine(texts.tossed);
    });
    runStep(Step::ReportScreenLine, [] {
        printText("Tossing rate (msg/min) = ");
        printLine(texts.rate);
    });
    runStep(Step::ReportScreenLine, [] { printLine(""); });
}

}  // namespace

bool reportRun() {
    if (tossRun.tossed == 0) return true;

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
    runStep(Step::ReportCompute, [] { formRate(); });
    formTexts();
    if (runReader != nullptr) {
        runReader(ReportedRun{tossRun.startTime, tossRun.dateText, tossRun.stopTime,
                              tossRun.elapsedMinutes, tossRun.tossed, hasRate, rateValue});
    }

    if (runMode == RunMode::SavingResults && !writeResults()) return false;
    showResults();

    tossRun.tossed = 0;
    tossRun.startTime.clear();
    tossRun.stopTime.clear();
    tossRun.elapsedMinutes = 0;
    tossRun.dateText.clear();
    return true;
}

}  // namespace tt
