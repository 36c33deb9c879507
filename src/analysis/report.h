// The toss-run report: elapsed minutes and rate of one run, six lines to
// TOSSTIME.LOG when saving and to the screen always, then the run cleared.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/dates.h"

namespace tt {

// The values of one reported run as the report has them, for a reader that
// writes them in a form other programs read.
struct ReportedRun {
    std::string_view startTime;
    std::string_view dateText;
    std::string_view stopTime;
    float elapsedMinutes = 0;
    float tossed = 0;
    bool hasRate = false;  // false when the elapsed time is 0
    float rate = 0;
    std::optional<DayNumber> startDay;  // the date of the start field, when it has one
    bool stopNextDay = false;           // the stop time is earlier: it lies on the next day
    float carried = 0;                  // the part of tossed counted before the run's start
};

// Where an analysis hands every run it reports, once its values are
// computed and before its lines are written: false when no more runs are
// wanted and the analysis is to end there (the figures run, when standard
// output takes no more).
using RunSink = bool (*)(const ReportedRun& run);

// The labels that begin the first five lines of a report in TOSSTIME.LOG,
// in their order; the sixth line is empty.
constexpr std::array<std::string_view, 5> reportLabels = {
    "Start Time :  ", "Stop Time  :  ", "Elapsed Time (minutes) = ",
    "Number of messages tossed: ", "Tossing rate (msg/min) = "};

// The six lines of the run being reported, each with its CR LF, as the
// results file takes them: for a sink, which is asked before they are
// written anywhere.
void appendReportLines(std::string& out);

// Reports the run in tossRun to `sink` (when there is one) and the results
// file and the screen, and clears it. False when the sink wants no more or
// its results could not be saved (the operator has been told): the run is
// kept, nothing is shown, and the analysis is over. A run handed to a sink
// is not drawn on the screen: an analysis with a sink (the figures of a
// script's run) has a screen that nobody sees.
bool reportRun(RunSink sink = nullptr);

}  // namespace tt
