// The toss-run scanner: walks the Wildmail log field by field and hands
// every run that reaches a stop field to the report.
//
// Layer analysis: the scanner, the report and the figures. It may use
// base, numbers, console, screens and files.
#pragma once

#include <string>
#include <string_view>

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

// Menu items 2 and 3: the searching screen, the log on channel 1, the scan,
// every reported run handed to `sink` too when there is one. Returns at the
// end of the data, or at once when the log cannot be opened, the results
// cannot be saved (the operator has been told) or the sink wants no more.
void scanLog(RunSink sink = nullptr);

// Adds the count of one toss or imported-mail field to tossRun.tossed.
void countField(std::string_view field);

}  // namespace tt
