// The runs of one analysis gathered by the day, the month or the hour of
// their start: one row a period with its runs, messages, minutes and rates,
// a total, the slowest and fastest runs and the runs that reached no stop
// field. Written as a plain-text table, as CSV or JSON Lines rows, or as a
// bulletin in code page 437 with colour escapes for a BBS to show.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "analysis/dates.h"
#include "analysis/figures.h"
#include "analysis/report.h"
#include "analysis/scanner.h"

namespace tt {

enum class SummaryBy { Day, Month, Hour };

// The runs taken, by the day of their start, both days included. A run
// without ISO times lies in no range: it is taken only when neither day is
// given.
struct DaySelection {
    std::optional<DayNumber> since;
    std::optional<DayNumber> until;
};

// The day a run is gathered on: its start field's date when it has ISO
// times, else none.
std::optional<DayNumber> gatheringDay(const ReportedRun& run);
bool selects(const DaySelection& selection, std::optional<DayNumber> day);

// A fresh summary of the runs to come, gathered by `by`.
void beginSummary(SummaryBy by, const DaySelection& selection);

// The sinks of the scan: every reported run, every unfinished run. A run's
// messages carried from an unfinished run are those of the next reported
// run after it. takeSummaryRun always wants more.
bool takeSummaryRun(const ReportedRun& run);
void takeSummaryUnfinished(const UnfinishedRun& run);

// Where a summary goes, a block at a time: a summary of many days is
// never held whole. Returns false when it takes no more (the output has
// failed); the block may be left as it is.
using SummaryOutput = bool (*)(std::string& block);

// The size from which a block is handed on.
constexpr std::size_t summaryBlock = 64 * 1024;

// The summary as plain text in UTF-8, 80 columns, LF line ends.
void writeSummaryText(SummaryOutput output);
std::string summaryText();

// The period rows as CSV under a header row, or as JSON Lines:
//   day,runs,tossed,elapsed_minutes,rate,slowest_rate,fastest_rate,unfinished
//   1992-09-21,4,607,29.783,20.381,3.511,75.750,0
// The first column is named after the gathering: day (1992-09-21), month
// (1992-09) or hour (0 to 23); it is empty, or null, on the row of the runs
// without ISO times. A period without a rate has empty rates, or null.
void writeSummaryRows(FiguresForm form, SummaryOutput output);
std::string summaryRows(FiguresForm form);

// The days of the summary's last days that fit one screen, with their
// totals and the busiest of them: code page 437 bytes, SGR colour escapes,
// at most 79 columns and 23 rows, CR LF line ends. The summary must be by
// day.
std::string summaryBulletin();

// The most days one bulletin shows.
constexpr int bulletinDays = 15;

}  // namespace tt
