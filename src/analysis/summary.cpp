// The summary of the runs one analysis reports. The figures are those of
// the per-run rows: a period's minutes are the sum of its runs' minutes as
// the rows write them (in thousandths), so a total is the sum of the rows
// above it to the last digit, and its rate is its messages over its minutes.
#include "analysis/summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/glyphs.h"
#include "numbers/numbers.h"

namespace tt {

namespace {

// The figures of one period, or of several added together.
struct PeriodFigures {
    long runs = 0;
    double tossed = 0;
    long long thousandths = 0;  // minutes, in thousandths
    bool anyRate = false;       // a run with a rate was added
    float slowest = 0;          // the lowest and highest rate of such runs
    float fastest = 0;
    long unfinished = 0;  // runs that reached no stop field
};

void addRate(PeriodFigures& figures, float rate) {
    if (!figures.anyRate) {
        figures.anyRate = true;
        figures.slowest = rate;
        figures.fastest = rate;
        return;
    }
    figures.slowest = std::min(figures.slowest, rate);
    figures.fastest = std::max(figures.fastest, rate);
}

void addFigures(PeriodFigures& to, const PeriodFigures& from) {
    to.runs += from.runs;
    to.tossed += from.tossed;
    to.thousandths += from.thousandths;
    to.unfinished += from.unfinished;
    if (from.anyRate) {
        addRate(to, from.slowest);
        addRate(to, from.fastest);
    }
}

// A run of the top lists: its rate and how it is named (its ISO date or the
// report's date text, and its start time).
struct RankedRun {
    float rate = 0;
    std::string date;  // code page 437, one column a byte
    std::string start;
};

constexpr std::size_t rankedRuns = 5;

// An unfinished run as the summary shows it, and the run its messages went
// into ("into" empty while none has been reported after it).
struct UnfinishedEntry {
    std::string date;
    std::string start;
    float messages = 0;
    std::string into;
};

struct Summary {
    SummaryBy by = SummaryBy::Day;
    DaySelection selection;
    std::map<long, PeriodFigures> periods;  // by day, first day of the month, or hour
    PeriodFigures undated;                  // the runs without ISO times
    bool anyUndated = false;
    std::vector<RankedRun> slowest;  // at most five, slowest first
    std::vector<RankedRun> fastest;  // at most five, fastest first
    std::vector<UnfinishedEntry> unfinished;
    std::size_t awaitingRun = 0;  // unfinished[awaitingRun...] await the next reported run
    std::optional<DayNumber> firstDay;  // the first and last day of a dated run taken
    std::optional<DayNumber> lastDay;
    long lastKey = 0;                     // the period of the last dated run taken
    PeriodFigures* lastPeriod = nullptr;  // its figures in `periods`, which stay in place
};

Summary summary;

std::optional<DayNumber> unfinishedDay(const UnfinishedRun& run) {
    if (!run.startDay || !isClockTime(run.startTime)) return {};
    return run.startDay;
}

// The period a dated run falls in.
long periodKey(DayNumber day, std::string_view startTime) {
    switch (summary.by) {
        case SummaryBy::Month:
            return monthStart(day);
        case SummaryBy::Hour:
            return clockHour(startTime);
        case SummaryBy::Day:
            break;
    }
    return day;
}

PeriodFigures& periodOf(std::optional<DayNumber> day, std::string_view startTime) {
    if (!day) {
        summary.anyUndated = true;
        return summary.undated;
    }
    summary.firstDay = std::min(summary.firstDay.value_or(*day), *day);
    summary.lastDay = std::max(summary.lastDay.value_or(*day), *day);
    // Runs come mostly in the order of their days: the period of the last
    // run is looked for first.
    const long key = periodKey(*day, startTime);
    if (summary.lastPeriod == nullptr || summary.lastKey != key) {
        summary.lastPeriod = &summary.periods[key];
        summary.lastKey = key;
    }
    return *summary.lastPeriod;
}

long long digitsOf(std::string_view text) {
    long long value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    }
    return text.find('-') != std::string_view::npos ? -value : value;
}

// The minutes as the per-run rows write them, in thousandths.
long long thousandthsOf(float minutes) {
    char picture[16];
    char* end = picture;
    if (writeThousandths(minutes, end)) return digitsOf(std::string_view(picture, end - picture));
    return digitsOf(thousandthsText(minutes));
}

std::string runDate(std::optional<DayNumber> day, std::string_view dateText) {
    if (day) return isoDateText(*day);
    return dateText.empty() ? "no date" : std::string(dateText);
}

std::string runStart(std::string_view startTime) {
    return startTime.empty() ? "no time" : std::string(startTime);
}

// Keeps the five first runs by `before`; an earlier run goes before a later
// one of the same rate. A run is named only when it is kept.
template <class Before>
void rank(std::vector<RankedRun>& list, const ReportedRun& run, Before before) {
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const RankedRun& other) { return before(run.rate, other.rate); });
    if (at == list.end() && list.size() >= rankedRuns) return;
    list.insert(at, RankedRun{run.rate, runDate(run.startDay, run.dateText),
                              runStart(run.startTime)});
    if (list.size() > rankedRuns) list.pop_back();
}

// --- number texts ----------------------------------------------------------------

std::string wholeText(long long value) {
    return std::to_string(value);
}

// A sum of counts: whole, with every digit; a fractional one as briefly as
// it reads back.
std::string sumText(double value) {
    char text[64];
    if (std::floor(value) == value && std::fabs(value) < 1e15) {
        return wholeText(static_cast<long long>(value));
    }
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string thousandthsSumText(long long thousandths) {
    const long long magnitude = thousandths < 0 ? -thousandths : thousandths;
    std::string fraction = std::to_string(magnitude % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return (thousandths < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

bool hasRate(const PeriodFigures& figures) {
    return figures.thousandths != 0;
}

std::string rateText(const PeriodFigures& figures) {
    if (!hasRate(figures)) return {};
    const double rate = figures.tossed * 1000.0 / static_cast<double>(figures.thousandths);
    char text[400];
    const auto end =
        std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

// --- the period rows ----------------------------------------------------------------

struct PeriodRow {
    std::optional<long> key;  // none: the runs without ISO times
    PeriodFigures figures;
};

// Hands `take` every day or month from the first to the last, or every
// hour, then the runs without ISO times; stops when `take` returns false.
// The rows are made one at a time as they are handed on: a log whose dates
// lie years apart has a row for each day between them, and none is kept.
template <class Take>
void walkPeriodRows(Take take) {
    if (summary.by == SummaryBy::Hour) {
        if (!summary.periods.empty() || summary.anyUndated) {
            for (long hour = 0; hour < 24; ++hour) {
                const auto found = summary.periods.find(hour);
                if (!take(PeriodRow{hour, found == summary.periods.end() ? PeriodFigures{}
                                                                         : found->second})) {
                    return;
                }
            }
        }
    } else if (!summary.periods.empty()) {
        auto next = summary.periods.begin();
        const long last = summary.periods.rbegin()->first;
        for (long key = next->first; key <= last;
             key = summary.by == SummaryBy::Month ? nextMonthStart(key) : key + 1) {
            PeriodRow row{key, {}};
            if (next != summary.periods.end() && next->first == key) row.figures = (next++)->second;
            if (!take(row)) return;
        }
    }
    if (summary.anyUndated) take(PeriodRow{std::nullopt, summary.undated});
}

std::string periodText(const PeriodRow& row) {
    if (!row.key) return "no date";
    switch (summary.by) {
        case SummaryBy::Month:
            return isoMonthText(*row.key);
        case SummaryBy::Hour: {
            std::string text = wholeText(*row.key) + ":00";
            return text.size() < 5 ? "0" + text : text;
        }
        case SummaryBy::Day:
            break;
    }
    return isoDateText(*row.key);
}

PeriodFigures totalOf(const std::vector<PeriodRow>& rows) {
    PeriodFigures total;
    for (const PeriodRow& row : rows) addFigures(total, row.figures);
    return total;
}

// The periods with runs and the runs without ISO times: the rows between
// them add nothing.
PeriodFigures totalOfAll() {
    PeriodFigures total;
    for (const auto& [key, figures] : summary.periods) addFigures(total, figures);
    if (summary.anyUndated) addFigures(total, summary.undated);
    return total;
}

// --- the table, for the text and the bulletin ----------------------------------------

constexpr int figureColumns = 7;
constexpr std::string_view figureHeads[figureColumns] = {
    "Runs", "Tossed", "Minutes", "Msg/min", "Slowest", "Fastest", "No stop"};

struct TableLine {
    std::string label;
    std::string cells[figureColumns];
    double tossed = 0;  // for the bar; negative: no bar
};

TableLine tableLine(std::string label, const PeriodFigures& figures, bool withBar) {
    TableLine line;
    line.label = std::move(label);
    line.cells[0] = wholeText(figures.runs);
    line.cells[1] = sumText(figures.tossed);
    line.cells[2] = thousandthsSumText(figures.thousandths);
    line.cells[3] = rateText(figures);
    line.cells[4] = figures.anyRate ? thousandthsText(figures.slowest) : "";
    line.cells[5] = figures.anyRate ? thousandthsText(figures.fastest) : "";
    line.cells[6] = wholeText(figures.unfinished);
    line.tossed = withBar ? figures.tossed : -1;
    return line;
}

struct TableLayout {
    std::size_t labelWidth = 0;
    std::size_t widths[figureColumns] = {};
    std::size_t figuresWidth = 0;  // the label and the figures, with their gaps
    int barColumns = 0;
    double largest = 0;  // the most messages of a period with a bar
};

// Each column as wide as its widest text; the bar takes what the width
// leaves after a blank.
TableLayout layOut(std::string_view labelHead, const std::vector<TableLine>& lines,
                   std::size_t width) {
    TableLayout layout;
    layout.labelWidth = labelHead.size();
    for (int c = 0; c < figureColumns; ++c) layout.widths[c] = figureHeads[c].size();
    for (const TableLine& line : lines) {
        layout.labelWidth = std::max(layout.labelWidth, line.label.size());
        for (int c = 0; c < figureColumns; ++c) {
            layout.widths[c] = std::max(layout.widths[c], line.cells[c].size());
        }
        layout.largest = std::max(layout.largest, line.tossed);
    }
    layout.figuresWidth = layout.labelWidth;
    for (std::size_t w : layout.widths) layout.figuresWidth += 1 + w;
    if (layout.figuresWidth + 2 < width) {
        layout.barColumns = static_cast<int>(width - layout.figuresWidth - 1);
    }
    return layout;
}

std::string padLeft(std::string_view text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

std::string padRight(std::string_view text, std::size_t width) {
    return std::string(text) + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string headText(std::string_view labelHead, const TableLayout& layout) {
    std::string text = padRight(labelHead, layout.labelWidth);
    for (int c = 0; c < figureColumns; ++c) text += " " + padLeft(figureHeads[c], layout.widths[c]);
    return text;
}

std::string figuresText(const TableLine& line, const TableLayout& layout) {
    std::string text = padRight(line.label, layout.labelWidth);
    for (int c = 0; c < figureColumns; ++c) text += " " + padLeft(line.cells[c], layout.widths[c]);
    return text;
}

// The length of a period's bar in `steps` a column, scaled to the largest
// period; a period with messages gets one step at least.
int barSteps(const TableLine& line, const TableLayout& layout, int steps) {
    if (line.tossed <= 0 || layout.largest <= 0 || layout.barColumns <= 0) return 0;
    const double full = static_cast<double>(layout.barColumns) * steps;
    const auto length = static_cast<int>(std::lround(line.tossed / layout.largest * full));
    return std::clamp(length, 1, layout.barColumns * steps);
}

// In eighths of a column: full blocks, then a left block of the eighths left.
std::string utf8Bar(int eighths) {
    std::string bar;
    for (int i = 0; i < eighths / 8; ++i) appendUtf8Glyph(bar, U'\u2588');
    if (eighths % 8 != 0) appendUtf8Glyph(bar, static_cast<char32_t>(0x2590 - eighths % 8));
    return bar;
}

// In halves of a column: code page 437's full block and left half block.
std::string cp437Bar(int halves) {
    std::string bar(static_cast<std::size_t>(halves / 2), '\xDB');
    if (halves % 2 != 0) bar += '\xDD';
    return bar;
}

std::string utf8Text(std::string_view text) {
    std::string out;
    appendGlyphText(out, text);
    return out;
}

std::string labelHead() {
    switch (summary.by) {
        case SummaryBy::Month:
            return "Month";
        case SummaryBy::Hour:
            return "Hour";
        case SummaryBy::Day:
            break;
    }
    return "Day";
}

constexpr std::size_t textWidth = 80;

std::string rangeText(DayNumber first, DayNumber last, std::string (*text)(DayNumber)) {
    return first == last ? text(first) : text(first) + " to " + text(last);
}

std::string titleText() {
    std::string title = "Tossing runs by ";
    title += summary.by == SummaryBy::Day     ? "day"
             : summary.by == SummaryBy::Month ? "month"
                                              : "hour of their start";
    if (summary.firstDay) {
        title += ", " + rangeText(*summary.firstDay, *summary.lastDay,
                                  summary.by == SummaryBy::Month ? isoMonthText : isoDateText);
    }
    return title;
}

std::string noRunsText(std::string (*text)(DayNumber)) {
    const DaySelection& selection = summary.selection;
    if (selection.since && selection.until) {
        return "No tossing runs from " + text(*selection.since) + " to " + text(*selection.until) +
               ".";
    }
    if (selection.since) return "No tossing runs from " + text(*selection.since) + " on.";
    if (selection.until) return "No tossing runs up to " + text(*selection.until) + ".";
    return "No tossing runs in the log.";
}

// A ranked run's line: its date, start time and rate, in code page 437.
std::string rankedLine(const RankedRun& run, std::size_t rateWidth) {
    return padRight(run.date, 10) + " " + padRight(run.start, 8) + " " +
           padLeft(thousandthsText(run.rate), rateWidth);
}

void appendRankedLists(std::string& out) {
    if (summary.slowest.empty()) {
        out += "No run has a rate.\n";
        return;
    }
    std::size_t rateWidth = 7;
    for (const auto* list : {&summary.slowest, &summary.fastest}) {
        for (const RankedRun& run : *list) {
            rateWidth = std::max(rateWidth, thousandthsText(run.rate).size());
        }
    }
    std::vector<std::string> left{padRight("Slowest runs", 20) + padLeft("msg/min", rateWidth)};
    std::vector<std::string> right{padRight("Fastest runs", 20) + padLeft("msg/min", rateWidth)};
    for (const RankedRun& run : summary.slowest) left.push_back(rankedLine(run, rateWidth));
    for (const RankedRun& run : summary.fastest) right.push_back(rankedLine(run, rateWidth));
    std::size_t leftWidth = 0, rightWidth = 0;
    for (const std::string& line : left) leftWidth = std::max(leftWidth, line.size());
    for (const std::string& line : right) rightWidth = std::max(rightWidth, line.size());
    constexpr std::size_t gap = 4;
    if (leftWidth + gap + rightWidth > textWidth) {
        // Too wide side by side: one list after the other.
        for (const std::string& line : left) out += utf8Text(line) + "\n";
        out += "\n";
        for (const std::string& line : right) out += utf8Text(line) + "\n";
        return;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        out += utf8Text(padRight(left[i], leftWidth + gap) + right[i]) + "\n";
    }
}

std::string messagesText(double messages) {
    return sumText(messages) + (messages == 1 ? " message" : " messages");
}

void appendUnfinished(std::string& out) {
    if (summary.unfinished.empty()) {
        out += "Runs that reached no stop field: none\n";
        return;
    }
    out += "Runs that reached no stop field\n";
    for (const UnfinishedEntry& entry : summary.unfinished) {
        std::string line = padRight(entry.date, 10) + " " + padRight(entry.start, 8) + "  ";
        if (entry.messages == 0) {
            line += "no messages";
        } else if (entry.into.empty()) {
            line += messagesText(entry.messages) + ", reported in no run: no stop field follows";
        } else {
            line += messagesText(entry.messages) + ", into the run " + entry.into;
        }
        out += utf8Text(line) + "\n";
    }
}

// --- the bulletin -----------------------------------------------------------------

// The PC's colours as SGR parameters: the foreground's bright half as bold.
std::string sgr(int foreground, int background) {
    constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string text = "\x1B[0;";
    if (foreground >= 8) text += "1;";
    text += "3" + wholeText(ansiOrder[foreground % 8]) + ";4" + wholeText(ansiOrder[background % 8]) +
            "m";
    return text;
}

constexpr std::string_view sgrReset = "\x1B[0m";
constexpr std::string_view bulletinEnd = "\r\n";
// One column short of the screen's 80: a line that fills the last column
// makes many terminals wrap before the line end comes, and show an empty
// line after it.
constexpr std::size_t bulletinWidth = 79;
constexpr std::size_t bulletinInterior = bulletinWidth - 2;
constexpr std::size_t bulletinContent = bulletinInterior - 2;  // a blank either side

// The program's own colours: the banner's box and text, the report's yellow
// on red, its title's yellow.
constexpr int boxColour = 15, textColour = 14, headColour = 15, barColour = 15, red = 4;

std::string edgeLine(char left, char fill, char right) {
    return sgr(boxColour, red) + left + std::string(bulletinInterior, fill) + right +
           std::string(sgrReset) + std::string(bulletinEnd);
}

// A box line with its content in pieces of their own colours; the content
// is cut at the box's edge and padded to it.
struct Piece {
    int colour;
    std::string text;  // code page 437
};

std::string boxLine(const std::vector<Piece>& pieces) {
    std::string line = sgr(boxColour, red) + '\xBA' + ' ';
    std::size_t used = 0;
    for (const Piece& piece : pieces) {
        if (used >= bulletinContent) break;
        const std::string text = piece.text.substr(0, bulletinContent - used);
        line += sgr(piece.colour, red) + text;
        used += text.size();
    }
    line += sgr(boxColour, red) + std::string(bulletinContent - used, ' ') + ' ' + '\xBA';
    return line + std::string(sgrReset) + std::string(bulletinEnd);
}

std::string centred(std::string_view text, std::size_t width) {
    const std::size_t before = text.size() < width ? (width - text.size()) / 2 : 0;
    return std::string(before, ' ') + std::string(text);
}

}  // namespace

std::optional<DayNumber> gatheringDay(const ReportedRun& run) {
    if (!hasIsoTimes(run)) return {};
    return run.startDay;
}

bool selects(const DaySelection& selection, std::optional<DayNumber> day) {
    if (!day) return !selection.since && !selection.until;
    return (!selection.since || *day >= *selection.since) &&
           (!selection.until || *day <= *selection.until);
}

void beginSummary(SummaryBy by, const DaySelection& selection) {
    summary = Summary{};
    summary.by = by;
    summary.selection = selection;
}

bool takeSummaryRun(const ReportedRun& run) {
    if (summary.awaitingRun < summary.unfinished.size()) {
        const std::string into = runDate(run.startDay, run.dateText) + " " +
                                 runStart(run.startTime) + "-" + std::string(run.stopTime);
        for (; summary.awaitingRun < summary.unfinished.size(); ++summary.awaitingRun) {
            summary.unfinished[summary.awaitingRun].into = into;
        }
    }

    const std::optional<DayNumber> day = gatheringDay(run);
    if (!selects(summary.selection, day)) return true;
    PeriodFigures& figures = periodOf(day, run.startTime);
    figures.runs += 1;
    figures.tossed += run.tossed;
    figures.thousandths += thousandthsOf(run.elapsedMinutes);
    if (run.hasRate) {
        addRate(figures, run.rate);
        rank(summary.slowest, run, [](float a, float b) { return a < b; });
        rank(summary.fastest, run, [](float a, float b) { return a > b; });
    }
    return true;
}

void takeSummaryUnfinished(const UnfinishedRun& run) {
    const std::optional<DayNumber> day = unfinishedDay(run);
    if (!selects(summary.selection, day)) return;
    periodOf(day, run.startTime).unfinished += 1;
    summary.unfinished.push_back(
        UnfinishedEntry{runDate(run.startDay, run.dateText), runStart(run.startTime),
                        run.messages, {}});
}

void writeSummaryText(SummaryOutput output) {
    std::string out;
    if (summary.periods.empty() && !summary.anyUndated) {
        out = noRunsText(isoDateText) + "\n";
        output(out);
        return;
    }
    // The columns are as wide as the widest of the periods with runs, the
    // row without dates and the total: a period without a run has the
    // narrowest figures, and its label is as wide as those of the others.
    std::vector<TableLine> widest;
    for (const auto& [key, figures] : summary.periods) {
        widest.push_back(tableLine(periodText(PeriodRow{key, figures}), figures, true));
    }
    if (summary.anyUndated) widest.push_back(tableLine("no date", summary.undated, true));
    const TableLine total = tableLine("Total", totalOfAll(), false);
    widest.push_back(total);
    const TableLayout layout = layOut(labelHead(), widest, textWidth);
    widest.clear();

    out = titleText() + "\n\n";
    out += headText(labelHead(), layout) + "\n";
    bool more = true;
    walkPeriodRows([&](const PeriodRow& row) {
        const TableLine line = tableLine(periodText(row), row.figures, true);
        out += figuresText(line, layout);
        const int eighths = barSteps(line, layout, 8);
        if (eighths > 0) out += " " + utf8Bar(eighths);
        out += "\n";
        if (out.size() >= summaryBlock) {
            more = output(out);
            out.clear();
        }
        return more;
    });
    if (!more) return;
    out += utf8Text(std::string(layout.figuresWidth, '\xC4')) + "\n";
    out += figuresText(total, layout) + "\n\n";
    appendRankedLists(out);
    out += "\n";
    appendUnfinished(out);
    output(out);
}

void writeSummaryRows(FiguresForm form, SummaryOutput output) {
    const std::string_view key = summary.by == SummaryBy::Day     ? "day"
                                 : summary.by == SummaryBy::Month ? "month"
                                                                  : "hour";
    std::string out;
    if (form == FiguresForm::Csv) {
        out.append(key).append(",runs,tossed,elapsed_minutes,rate,slowest_rate,fastest_rate,"
                               "unfinished\n");
    }
    bool more = true;
    walkPeriodRows([&](const PeriodRow& row) {
        const PeriodFigures& f = row.figures;
        const std::string period = row.key ? periodText(row) : "";
        const std::string rate = rateText(f);
        const std::string slowest = f.anyRate ? thousandthsText(f.slowest) : "";
        const std::string fastest = f.anyRate ? thousandthsText(f.fastest) : "";
        if (form == FiguresForm::Csv) {
            if (summary.by == SummaryBy::Hour) {
                if (row.key) out += wholeText(*row.key);
            } else {
                appendCsvText(out, period);
            }
            out += "," + wholeText(f.runs) + "," + sumText(f.tossed) + "," +
                   thousandthsSumText(f.thousandths) + "," + rate + "," + slowest + "," + fastest +
                   "," + wholeText(f.unfinished) + "\n";
        } else {
            auto number = [](const std::string& text) { return text.empty() ? "null" : text; };
            out.append("{\"").append(key).append("\":");
            if (!row.key) {
                out += "null";
            } else if (summary.by == SummaryBy::Hour) {
                out += wholeText(*row.key);
            } else {
                appendJsonText(out, period);
            }
            out += ",\"runs\":" + wholeText(f.runs) + ",\"tossed\":" + sumText(f.tossed) +
                   ",\"elapsed_minutes\":" + thousandthsSumText(f.thousandths) +
                   ",\"rate\":" + number(rate) + ",\"slowest_rate\":" + number(slowest) +
                   ",\"fastest_rate\":" + number(fastest) +
                   ",\"unfinished\":" + wholeText(f.unfinished) + "}\n";
        }
        if (out.size() >= summaryBlock) {
            more = output(out);
            out.clear();
        }
        return more;
    });
    if (more) output(out);
}

namespace {

// The summary as one text, for a caller that keeps it whole.
std::string collected;

bool collect(std::string& block) {
    collected += block;
    return true;
}

}  // namespace

std::string summaryText() {
    collected.clear();
    writeSummaryText(collect);
    return std::exchange(collected, {});
}

std::string summaryRows(FiguresForm form) {
    collected.clear();
    writeSummaryRows(form, collect);
    return std::exchange(collected, {});
}

std::string summaryBulletin() {
    // The dated days only, the last of them that fit.
    std::vector<PeriodRow> rows;
    walkPeriodRows([&rows](const PeriodRow& row) {
        if (!row.key) return true;
        if (rows.size() == static_cast<std::size_t>(bulletinDays)) rows.erase(rows.begin());
        rows.push_back(row);
        return true;
    });

    std::string out = edgeLine('\xC9', '\xCD', '\xBB');
    if (rows.empty()) {
        out += boxLine({{textColour, centred(noRunsText(reportDateText), bulletinContent)}});
        return out + edgeLine('\xC8', '\xCD', '\xBC');
    }
    const DayNumber first = *rows.front().key, last = *rows.back().key;
    const std::string title = "TOSSTIME  Tossing runs " +
                              (first == last ? "of " + reportDateText(first)
                                             : "from " + reportDateText(first) + " to " +
                                                   reportDateText(last));
    out += boxLine({{textColour, centred(title, bulletinContent)}});
    out += edgeLine('\xC7', '\xC4', '\xB6');

    std::vector<TableLine> lines;
    for (const PeriodRow& row : rows) {
        lines.push_back(tableLine(reportDateText(*row.key), row.figures, true));
    }
    const PeriodFigures totals = totalOf(rows);
    const TableLine total = tableLine("Total", totals, false);
    std::vector<TableLine> all = lines;
    all.push_back(total);
    const TableLayout layout = layOut("Date", all, bulletinContent);

    out += boxLine({{headColour, headText("Date", layout)}});
    for (const TableLine& line : lines) {
        const int halves = barSteps(line, layout, 2);
        out += boxLine({{textColour, figuresText(line, layout)},
                        {barColour, halves > 0 ? " " + cp437Bar(halves) : ""}});
    }
    out += edgeLine('\xC7', '\xC4', '\xB6');
    out += boxLine({{headColour, figuresText(total, layout)}});

    // The busiest day: the most messages, the first of them on a tie.
    const PeriodRow* busiest = nullptr;
    for (const PeriodRow& row : rows) {
        if (row.figures.tossed > 0 && (busiest == nullptr || row.figures.tossed > busiest->figures.tossed)) {
            busiest = &row;
        }
    }
    const std::string busy =
        busiest == nullptr
            ? "No messages were tossed on these days."
            : "Busiest day: " + reportDateText(*busiest->key) + ", " +
                  messagesText(busiest->figures.tossed) + " in " +
                  wholeText(busiest->figures.runs) +
                  (busiest->figures.runs == 1 ? " run" : " runs");
    out += boxLine({{textColour, busy}});
    return out + edgeLine('\xC8', '\xCD', '\xBC');
}

}  // namespace tt
