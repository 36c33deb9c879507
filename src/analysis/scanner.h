// The toss-run scanner: walks the Wildmail log field by field and hands
// every run that reaches a stop field to the report.
//
// Layer analysis: the scanner, the report and the figures. It may use
// base, numbers, console, screens and files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/dates.h"
#include "analysis/report.h"

namespace tt {

// One tossing run as the scanner collects it. Lives for the whole program
// run: only the report clears it, so counts of a run without a stop field
// carry over into the next reported run, also from one analysis to the next.
struct TossRun {
    std::string startTime;     // hh:mm:ss from the start field, at most 8 characters
    std::string dateText;      // mm/dd/yy from the start field, at most 8 characters
    std::string stopTime;      // hh:mm:ss from the stop field, at most 8 characters
    float tossed = 0;          // messages counted since the last report
    float elapsedMinutes = 0;  // set by the report
};

extern TossRun tossRun;

// What the scanner knows of the run in tossRun beyond its texts and count,
// for the figures: the day of its start field and the part of its count
// that came before that start. The report clears it with the run.
struct RunTrace {
    std::optional<DayNumber> startDay;  // of the start field whose texts tossRun holds
    float carried = 0;  // tossed as the latest start field since the last report found it
};

extern RunTrace runTrace;

// A run that reached no stop field of its own: a separator field, or a
// start field inside it, came first. Its counts stay in tossRun and go into
// the next run the report shows. A run still open at the end of the log is
// none: it may be tossing yet.
struct UnfinishedRun {
    std::string_view startTime;        // as its start field has it, at most 8 characters
    std::string_view dateText;         // mm/dd/yy as the report would show it
    std::optional<DayNumber> startDay;  // the date of its start field, when it has one
    float messages = 0;                // counted from its start field to where it ended
};

// Where the scanner hands each unfinished run as it finds its end.
using UnfinishedSink = void (*)(const UnfinishedRun& run);

// Menu items 2 and 3: the searching screen, the log on channel 1, the scan,
// every reported run handed to `sink` too when there is one. Returns at the
// end of the data, or at once when the log cannot be opened, the results
// cannot be saved (the operator has been told) or the sink wants no more.
// Each unfinished run goes to `unfinished` when there is one.
void scanLog(RunSink sink = nullptr, UnfinishedSink unfinished = nullptr);

// After a scan, before the channels are closed: true when the log's lines,
// as far as read, end in LF only, so that the fields ran together.
bool logLinesEndInLineFeedOnly();

// For a sink, while it is handed a run: true when the run's stop field ran
// into the end of the log without a line end, so that the tosser may still
// be writing its stop time.
bool logStopMayBeUnfinished();

// Adds the count of one toss or imported-mail field to tossRun.tossed.
void countField(std::string_view field);

}  // namespace tt
