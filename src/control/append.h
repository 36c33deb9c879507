// tosstime --append: item 3 for scripts and cron, saving only the runs that
// TOSSTIME.LOG does not hold yet, so that the same line in a crontab can run
// every hour on a log that grows for months.
#pragma once

#include <string_view>

namespace tt {

// The run for scripts and cron: item 3 without the menu or any screen. The
// configuration is loaded from the current directory and the reports are
// appended to TOSSTIME.LOG; with `allRuns` every run of the log, as item 3
// saves them, else only the runs after the last one TOSSTIME.LOG holds.
// Status 0 only when every report was saved. A failure that stays (after
// the spaced-out tries of one that can go away) ends it with one line on
// standard error and status 1, never a dialog. Ends by endProgram.
[[noreturn]] void appendResults(bool allRuns);

// The mark of TOSSTIME.LOG's old data: the first two lines of its last
// whole report (the start line and the stop line, each with its CR LF);
// empty when it holds none. A report is whole with its six lines, the empty
// one included; one cut short at the end is no mark. `fromStart` tells that
// `data` begins where the file does; otherwise its first line may be the
// end of one and is passed over.
std::string_view reportMark(std::string_view data, bool fromStart);

}  // namespace tt
