// The summary of an analysis: small logs with their period rows worked out
// by hand, the runs that reached no stop field and where their messages
// went, the totals against the per-run rows, a choice of days against the
// log cut to those days, and the bulletin's bytes.
#include "analysis/summary.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/figures.h"
#include "analysis_fixture.h"

namespace analysis_test {
namespace {

using tt::DaySelection;
using tt::FiguresForm;
using tt::SummaryBy;

const std::string separator(40, '-');

std::string start(const std::string& time, const std::string& date) {
    return "Start Time:  " + time + "  " + date + "  Mon";
}
std::string toss(int count) {
    return "%    Toss: " + std::to_string(count) + " messages to NET999.LOCAL";
}
std::string stop(const std::string& time) {
    return "Stop Time :  " + time;
}

tt::DayNumber day(int year, int month, int dayOfMonth) {
    return *tt::dayOf({year, month, dayOfMonth});
}

std::vector<std::string> lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
        parts.push_back(text.substr(from, at - from));
    }
    if (from < text.size()) parts.push_back(text.substr(from));
    return parts;
}

// The per-run CSV rows of the same analysis, beside the summary.
std::string perRunRows;

bool takeBoth(const tt::ReportedRun& run) {
    tt::appendFigures(perRunRows, FiguresForm::Csv, run);
    return tt::takeSummaryRun(run);
}

class Summaries : public AnalysisTest {
   protected:
    // One analysis of `log` as the figures run makes it, into a summary.
    void summarise(const std::string& log, SummaryBy by, DaySelection selection = {}) {
        tt::closeAll();
        tt::tossRun = tt::TossRun{};
        tt::runTrace = tt::RunTrace{};
        writeFile("WM.LOG", log);
        perRunRows.clear();
        tt::beginSummary(by, selection);
        tt::scanLog(takeBoth, tt::takeSummaryUnfinished);
        tt::closeAll();
    }

    // The summary's period rows under their header.
    static std::vector<std::string> periodRows() {
        std::vector<std::string> rows = lines(tt::summaryRows(FiguresForm::Csv));
        if (!rows.empty()) rows.erase(rows.begin());
        return rows;
    }

    // The last three cells of each per-run row: start_iso, stop_iso, carried.
    static std::vector<std::string> isoAndCarried() {
        std::vector<std::string> tails;
        for (const std::string& row : lines(perRunRows)) {
            std::size_t at = row.size();
            for (int commas = 0; commas < 3; ++commas) at = row.rfind(',', at - 1);
            tails.push_back(row.substr(at + 1));
        }
        return tails;
    }

    // The text's lines under "Runs that reached no stop field".
    static std::vector<std::string> unfinishedLines() {
        const std::vector<std::string> text = lines(tt::summaryText());
        const auto heading = std::find(text.begin(), text.end(), "Runs that reached no stop field");
        if (heading == text.end()) return {};
        return {heading + 1, text.end()};
    }
};

struct SummaryCase {
    const char* name;
    std::vector<std::string> log;
    SummaryBy by;
    std::vector<std::string> rows;        // period,runs,tossed,minutes,rate,slowest,fastest,unfinished
    std::vector<std::string> perRun;      // start_iso,stop_iso,carried of each reported run
    std::vector<std::string> unfinished;  // the text's lines of runs without a stop field
};

std::vector<std::string> hourRows(const std::map<int, std::string>& busy) {
    std::vector<std::string> rows;
    for (int hour = 0; hour < 24; ++hour) {
        const auto found = busy.find(hour);
        rows.push_back(std::to_string(hour) +
                       (found == busy.end() ? ",0,0,0.000,,,,0" : "," + found->second));
    }
    return rows;
}

const std::vector<SummaryCase> summaryCases = {
    {"runs on one day",
     {start("10:00:00", "01/05/2000"), toss(50), stop("10:10:00"), separator,
      start("12:00:00", "01/05/2000"), toss(30), stop("12:05:00")},
     SummaryBy::Day,
     // 80 messages in 15 minutes; the runs' own rates are 5 and 6.
     {"2000-01-05,2,80,15.000,5.333,5.000,6.000,0"},
     {"2000-01-05T10:00:00,2000-01-05T10:10:00,0", "2000-01-05T12:00:00,2000-01-05T12:05:00,0"},
     {}},
    {"across midnight and into the next year, by day",
     {start("23:58:00", "12/31/1999"), toss(12), stop("00:03:30"), separator,
      start("01:00:00", "01/01/2000"), toss(20), stop("01:10:00")},
     SummaryBy::Day,
     // The run across midnight counts on the day it started.
     {"1999-12-31,1,12,5.500,2.182,2.182,2.182,0", "2000-01-01,1,20,10.000,2.000,2.000,2.000,0"},
     {"1999-12-31T23:58:00,2000-01-01T00:03:30,0", "2000-01-01T01:00:00,2000-01-01T01:10:00,0"},
     {}},
    {"across the year, by month",
     {start("23:58:00", "12/31/1999"), toss(12), stop("00:03:30"), separator,
      start("01:00:00", "01/01/2000"), toss(20), stop("01:10:00"), separator,
      start("01:00:00", "03/01/2000"), toss(30), stop("01:10:00")},
     SummaryBy::Month,
     {"1999-12,1,12,5.500,2.182,2.182,2.182,0", "2000-01,1,20,10.000,2.000,2.000,2.000,0",
      "2000-02,0,0,0.000,,,,0", "2000-03,1,30,10.000,3.000,3.000,3.000,0"},
     {"1999-12-31T23:58:00,2000-01-01T00:03:30,0", "2000-01-01T01:00:00,2000-01-01T01:10:00,0",
      "2000-03-01T01:00:00,2000-03-01T01:10:00,0"},
     {}},
    {"a gap of days",
     {start("02:00:00", "09/21/1992"), toss(10), stop("02:10:00"), separator,
      start("02:00:00", "09/24/1992"), toss(20), stop("02:10:00")},
     SummaryBy::Day,
     {"1992-09-21,1,10,10.000,1.000,1.000,1.000,0", "1992-09-22,0,0,0.000,,,,0",
      "1992-09-23,0,0,0.000,,,,0", "1992-09-24,1,20,10.000,2.000,2.000,2.000,0"},
     {"1992-09-21T02:00:00,1992-09-21T02:10:00,0", "1992-09-24T02:00:00,1992-09-24T02:10:00,0"},
     {}},
    {"two-digit years only, across the century",
     {start("02:00:00", "12/31/99"), toss(10), stop("02:10:00"), separator,
      start("02:00:00", "01/01/00"), toss(20), stop("02:10:00")},
     SummaryBy::Day,
     {"1999-12-31,1,10,10.000,1.000,1.000,1.000,0", "2000-01-01,1,20,10.000,2.000,2.000,2.000,0"},
     {"1999-12-31T02:00:00,1999-12-31T02:10:00,0", "2000-01-01T02:00:00,2000-01-01T02:10:00,0"},
     {}},
    {"a run without a stop before a separator",
     {separator, start("01:00:00", "09/21/1992"), toss(10), separator,
      start("02:00:00", "09/21/1992"), toss(5), stop("02:10:00")},
     SummaryBy::Day,
     // The second run is reported with the first one's 10 messages.
     {"1992-09-21,1,15,10.000,1.500,1.500,1.500,1"},
     {"1992-09-21T02:00:00,1992-09-21T02:10:00,10"},
     {"1992-09-21 01:00:00  10 messages, into the run 1992-09-21 02:00:00-02:10:00"}},
    {"a run without a stop before another start field, and one open at the end",
     {start("01:00:00", "09/20/1992"), toss(10), start("02:00:00", "09/21/1992"), toss(5),
      stop("02:10:00"), separator, start("03:00:00", "09/21/1992"), toss(3)},
     SummaryBy::Day,
     // The report keeps the first start: 15 messages from 01:00 to 02:10.
     {"1992-09-20,1,15,70.000,0.214,0.214,0.214,1"},
     {"1992-09-20T01:00:00,1992-09-20T02:10:00,10"},
     {"1992-09-20 01:00:00  10 messages, into the run 1992-09-20 01:00:00-02:10:00"}},
    {"unfinished runs with no messages and with messages no run reported",
     {start("01:00:00", "09/21/1992"), separator, start("02:00:00", "09/22/1992"), toss(4),
      separator, start("03:00:00", "09/23/1992")},
     SummaryBy::Day,
     {"1992-09-21,0,0,0.000,,,,1", "1992-09-22,0,0,0.000,,,,1"},
     {},
     {"1992-09-21 01:00:00  no messages",
      "1992-09-22 02:00:00  4 messages, reported in no run: no stop field follows"}},
    {"a run of no time has no rate",
     {start("10:00:00", "09/21/1992"), toss(5), stop("10:00:00"), separator,
      start("11:00:00", "09/21/1992"), toss(20), stop("11:10:00"), separator,
      start("10:00:00", "09/22/1992"), toss(5), stop("10:00:00")},
     SummaryBy::Day,
     // Its messages count, its minutes are 0, its rate is none.
     {"1992-09-21,2,25,10.000,2.500,2.000,2.000,0", "1992-09-22,1,5,0.000,,,,0"},
     {"1992-09-21T10:00:00,1992-09-21T10:00:00,0", "1992-09-21T11:00:00,1992-09-21T11:10:00,0",
      "1992-09-22T10:00:00,1992-09-22T10:00:00,0"},
     {}},
    {"by the hour of the start, over every day",
     {start("02:00:00", "09/21/1992"), toss(10), stop("02:10:00"), separator,
      start("02:30:00", "09/22/1992"), toss(10), stop("02:35:00"), separator,
      start("23:58:00", "09/22/1992"), toss(12), stop("00:03:30"), separator,
      start("05:00:00", "09/23/1992"), toss(1)},
     SummaryBy::Hour,
     hourRows({{2, "2,20,15.000,1.333,1.000,2.000,0"}, {23, "1,12,5.500,2.182,2.182,2.182,0"}}),
     {"1992-09-21T02:00:00,1992-09-21T02:10:00,0", "1992-09-22T02:30:00,1992-09-22T02:35:00,0",
      "1992-09-22T23:58:00,1992-09-23T00:03:30,0"},
     {}},
    {"runs without ISO times on a row of their own",
     {start("02:00:00", "xx/21/1992"), toss(3), stop("02:10:00"), toss(2), stop("02:20:00"),
      separator, start("03:00:00", "09/21/1992"), toss(10), stop("03:10:00")},
     SummaryBy::Day,
     // The second stop is reported with empty start and date texts.
     {"1992-09-21,1,10,10.000,1.000,1.000,1.000,0", ",2,5,150.000,0.033,0.014,0.300,0"},
     {",,0", ",,0", "1992-09-21T03:00:00,1992-09-21T03:10:00,0"},
     {}},
    {"a log without runs", {separator, "Wildmail finished"}, SummaryBy::Day, {}, {}, {}},
};

TEST_F(Summaries, SmallLogsWorkedOutByHand) {
    for (const SummaryCase& c : summaryCases) {
        SCOPED_TRACE(c.name);
        summarise(crlf(c.log), c.by);
        EXPECT_EQ(periodRows(), c.rows);
        EXPECT_EQ(isoAndCarried(), c.perRun);
        EXPECT_EQ(unfinishedLines(), c.unfinished);
    }
}

TEST_F(Summaries, TheTextLaidOut) {
    summarise(crlf({separator, start("01:00:00", "09/21/1992"), toss(10), separator,
                    start("02:00:00", "09/21/1992"), toss(5), stop("02:10:00"), separator,
                    start("10:00:00", "09/23/1992"), toss(45), stop("10:15:00")}),
              SummaryBy::Day);
    EXPECT_EQ(tt::summaryText(),
              "Tossing runs by day, 1992-09-21 to 1992-09-23\n"
              "\n"
              "Day        Runs Tossed Minutes Msg/min Slowest Fastest No stop\n"
              "1992-09-21    1     15  10.000   1.500   1.500   1.500       1 "
              "\u2588\u2588\u2588\u2588\u2588\u258B\n"
              "1992-09-22    0      0   0.000                               0\n"
              "1992-09-23    1     45  15.000   3.000   3.000   3.000       0 "
              "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
              "\u2588\u2588\u2588\u2588\n"
              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
              "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
              "Total         2     60  25.000   2.400   1.500   3.000       1\n"
              "\n"
              "Slowest runs        msg/min    Fastest runs        msg/min\n"
              "1992-09-21 02:00:00   1.500    1992-09-23 10:00:00   3.000\n"
              "1992-09-23 10:00:00   3.000    1992-09-21 02:00:00   1.500\n"
              "\n"
              "Runs that reached no stop field\n"
              "1992-09-21 01:00:00  10 messages, into the run 1992-09-21 02:00:00-02:10:00\n");
}

// --- the totals and the choice of days ------------------------------------------------

// A log of many runs over some weeks: runs across midnight, of no time at
// all, without a stop (before a separator or another start field), with
// second stops, runs without a date; the days in order with gaps between.
std::string denseLog(std::uint32_t seed, int days, bool carriesAcrossDays) {
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    auto two = [](std::uint32_t n) {
        return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
    };
    auto time = [&] { return two(next(24)) + ":" + two(next(60)) + ":" + two(next(60)); };
    std::vector<std::string> log;
    tt::DayNumber today = day(1999, 12, 20);
    for (int d = 0; d < days; ++d, today += 1 + (next(5) == 0 ? next(4) : 0)) {
        const tt::CivilDate date = tt::civilDateOf(today);
        const std::string dateText =
            two(date.month) + "/" + two(date.day) + "/" + std::to_string(date.year);
        const std::uint32_t runs = next(6);
        for (std::uint32_t run = 0; run < runs; ++run) {
            // Without carries, each day begins a block of its own.
            if (next(5) != 0 || (run == 0 && !carriesAcrossDays)) log.push_back(separator);
            const std::string begin = time();
            log.push_back(start(begin, carriesAcrossDays && next(30) == 0 ? "no/da/te" : dateText));
            for (std::uint32_t n = next(5); n > 0; --n) log.push_back(toss(static_cast<int>(next(300))));
            const bool lastOfDay = run + 1 == runs;
            switch (next(carriesAcrossDays || !lastOfDay ? 8 : 6)) {
                case 0:
                    log.push_back(stop(begin));
                    break;
                case 1:
                    log.push_back(stop(time()));
                    log.push_back(toss(static_cast<int>(1 + next(50))));
                    log.push_back(stop(time()));
                    break;
                case 6:
                    break;  // no stop: the counts carry into the next run
                case 7:
                    log.push_back(separator);
                    break;
                default:
                    log.push_back(stop(time()));
            }
        }
    }
    return crlf(log);
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream in(row + ",");
    for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
    return out;
}

// The words of a text line, the bar's glyphs left out.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string word; in >> word;) {
        if (static_cast<unsigned char>(word[0]) < 0x80) out.push_back(word);
    }
    return out;
}

long long thousandths(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != '.') digits += c;
    }
    return std::stoll(digits);
}

TEST_F(Summaries, TheTotalIsTheSumOfThePerRunRows) {
    for (SummaryBy by : {SummaryBy::Day, SummaryBy::Month, SummaryBy::Hour}) {
        summarise(denseLog(20270103, 60, true), by);
        // The per-run rows: how many, their messages, minutes and rates.
        long runs = 0;
        long long tossed = 0, minutes = 0;
        double slowest = 1e30, fastest = -1;
        for (const std::string& row : lines(perRunRows)) {
            const std::vector<std::string> cell = cells(row);
            ++runs;
            tossed += std::stoll(cell[4]);
            minutes += thousandths(cell[3]);
            if (!cell[5].empty()) {
                slowest = std::min(slowest, std::stod(cell[5]));
                fastest = std::max(fastest, std::stod(cell[5]));
            }
        }
        ASSERT_GT(runs, 100);
        // The period rows add up to the same.
        long periodRuns = 0, unfinished = 0;
        long long periodTossed = 0, periodMinutes = 0;
        for (const std::string& row : periodRows()) {
            const std::vector<std::string> cell = cells(row);
            periodRuns += std::stol(cell[1]);
            periodTossed += std::stoll(cell[2]);
            periodMinutes += thousandths(cell[3]);
            unfinished += std::stol(cell[7]);
        }
        EXPECT_EQ(periodRuns, runs);
        EXPECT_EQ(periodTossed, tossed);
        EXPECT_EQ(periodMinutes, minutes);
        // And so does the text's total row.
        const std::vector<std::string> text = lines(tt::summaryText());
        const auto total = std::find_if(text.begin(), text.end(),
                                        [](const std::string& l) { return l.rfind("Total ", 0) == 0; });
        ASSERT_NE(total, text.end());
        const std::vector<std::string> figures = words(*total);
        ASSERT_EQ(figures.size(), 8u) << *total;
        EXPECT_EQ(std::stol(figures[1]), runs);
        EXPECT_EQ(std::stoll(figures[2]), tossed);
        EXPECT_EQ(thousandths(figures[3]), minutes);
        EXPECT_NEAR(std::stod(figures[4]), static_cast<double>(tossed) * 1000 / minutes, 0.0005);
        EXPECT_EQ(std::stod(figures[5]), slowest);
        EXPECT_EQ(std::stod(figures[6]), fastest);
        EXPECT_EQ(std::stol(figures[7]), unfinished);
        EXPECT_EQ(unfinishedLines().size(), static_cast<std::size_t>(unfinished));
        // Every line within 80 columns: one a character of UTF-8.
        for (const std::string& line : text) {
            const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
            EXPECT_LE(columns, 80) << line;
        }
    }
}

// Keeps the lines of a log whose runs start from `first` to `last`: every
// block from one separator to the next goes with the date of its start.
std::string cutLog(const std::string& log, tt::DayNumber first, tt::DayNumber last) {
    std::string kept;
    std::string block;
    bool keep = false;
    auto flush = [&] {
        if (keep) kept += block;
        block.clear();
        keep = false;
    };
    for (const std::string& line : lines(log, "\r\n")) {
        if (line == separator) flush();
        if (line.rfind("Start Time:", 0) == 0 && block.find("Start Time:") == std::string::npos) {
            const std::optional<tt::DayNumber> d = tt::startFieldDay(line);
            keep = d && *d >= first && *d <= last;
        }
        block += line + "\r\n";
    }
    flush();
    return kept;
}

TEST_F(Summaries, AChoiceOfDaysIsTheLogCutToThem) {
    // No counts carry from one day into the next, so a day's runs are the
    // same in the whole log and in the cut one.
    const std::string log = denseLog(19920921, 40, false);
    const tt::DayNumber first = day(2000, 1, 2), last = day(2000, 1, 20);
    const std::string cut = cutLog(log, first, last);
    ASSERT_LT(cut.size(), log.size() / 2);
    for (SummaryBy by : {SummaryBy::Day, SummaryBy::Month, SummaryBy::Hour}) {
        summarise(log, by, DaySelection{first, last});
        const std::string chosenText = tt::summaryText();
        const std::string chosenRows = tt::summaryRows(FiguresForm::Json);
        summarise(cut, by, DaySelection{first, last});
        EXPECT_NE(chosenText.find("Total"), std::string::npos);
        EXPECT_EQ(chosenText, tt::summaryText());
        EXPECT_EQ(chosenRows, tt::summaryRows(FiguresForm::Json));
    }
    // One bound at a time, and none of the runs in range.
    summarise(log, SummaryBy::Day, DaySelection{first, std::nullopt});
    const std::string fromFirst = tt::summaryText();
    summarise(cutLog(log, first, day(9999, 12, 31)), SummaryBy::Day,
              DaySelection{first, std::nullopt});
    EXPECT_EQ(fromFirst, tt::summaryText());
    summarise(log, SummaryBy::Day, DaySelection{day(1980, 1, 1), day(1980, 1, 2)});
    EXPECT_EQ(tt::summaryText(), "No tossing runs from 1980-01-01 to 1980-01-02.\n");
    EXPECT_EQ(tt::summaryRows(FiguresForm::Csv),
              "day,runs,tossed,elapsed_minutes,rate,slowest_rate,fastest_rate,unfinished\n");
}

// --- the bulletin -------------------------------------------------------------------

// The bulletin's rows with the escapes taken out, each SGR escape checked;
// every other byte is one a code page 437 screen shows, and each row ends
// in CR LF.
std::vector<std::string> bulletinRows(const std::string& bulletin) {
    std::vector<std::string> rows;
    std::string row;
    for (std::size_t at = 0; at < bulletin.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(bulletin[at]);
        if (byte == 0x1B) {
            EXPECT_EQ(bulletin[at + 1], '[') << at;
            std::size_t end = at + 2;
            while (end < bulletin.size() &&
                   ((bulletin[end] >= '0' && bulletin[end] <= '9') || bulletin[end] == ';')) {
                ++end;
            }
            EXPECT_EQ(bulletin[end], 'm') << "not SGR at " << at;
            at = end;
        } else if (byte == '\r') {
            EXPECT_EQ(bulletin[at + 1], '\n') << at;
            rows.push_back(row);
            row.clear();
            ++at;
        } else {
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int{byte} << " at " << at;
            row += static_cast<char>(byte);
        }
    }
    EXPECT_EQ(row, "") << "the last row has no line end";
    return rows;
}

void expectFitsOneScreen(const std::vector<std::string>& rows) {
    EXPECT_LE(rows.size(), 23u);
    for (const std::string& row : rows) EXPECT_LE(row.size(), 80u) << row;
}

// A bulletin row's words as the text's: the box edges and bars left out.
std::vector<std::string> bulletinWords(const std::string& row) {
    std::string text;
    for (char c : row) {
        const unsigned char byte = static_cast<unsigned char>(c);
        text += byte < 0x80 ? c : ' ';
    }
    return words(text);
}

TEST_F(Summaries, TheBulletinReadsBackAsTheText) {
    summarise(denseLog(20270103, 40, true), SummaryBy::Day);
    const std::vector<std::string> rows = bulletinRows(tt::summaryBulletin());
    expectFitsOneScreen(rows);
    ASSERT_EQ(rows.size(), 23u);

    // Its day rows: the last 15 of the text's, dates as the report writes them.
    std::vector<std::vector<std::string>> days;
    for (const std::string& row : rows) {
        const std::vector<std::string> w = bulletinWords(row);
        if (!w.empty() && w[0].size() == 8 && w[0][2] == '/') days.push_back(w);
    }
    ASSERT_EQ(days.size(), static_cast<std::size_t>(tt::bulletinDays));
    std::vector<std::vector<std::string>> textDays;
    for (const std::string& line : lines(tt::summaryText())) {
        if (line.rfind("\u2500", 0) == 0) break;  // the rule above the total
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0].size() != 10 || w[0][4] != '-') continue;
        const tt::CivilDate date{std::stoi(w[0].substr(0, 4)), std::stoi(w[0].substr(5, 2)),
                                 std::stoi(w[0].substr(8, 2))};
        w[0] = tt::reportDateText(*tt::dayOf(date));
        textDays.push_back(w);
    }
    ASSERT_GE(textDays.size(), days.size());
    EXPECT_EQ(days, std::vector<std::vector<std::string>>(textDays.end() - tt::bulletinDays,
                                                          textDays.end()));

    // Its total is the text's total over those days; its busiest day the
    // first with the most messages.
    const std::string firstShown = days.front()[0];
    const tt::DayNumber first = *tt::dayOf({2000 + std::stoi(firstShown.substr(6, 2)) -
                                                (firstShown[6] >= '8' ? 100 : 0),
                                            std::stoi(firstShown.substr(0, 2)),
                                            std::stoi(firstShown.substr(3, 2))});
    const std::vector<std::string> shownTotal = [&] {
        for (const std::string& row : rows) {
            const std::vector<std::string> w = bulletinWords(row);
            if (!w.empty() && w[0] == "Total") return w;
        }
        return std::vector<std::string>{};
    }();
    summarise(denseLog(20270103, 40, true), SummaryBy::Day, DaySelection{first, std::nullopt});
    std::vector<std::string> textTotal;
    for (const std::string& line : lines(tt::summaryText())) {
        if (line.rfind("Total ", 0) == 0) textTotal = words(line);
    }
    EXPECT_EQ(shownTotal, textTotal);
    const auto busiest = std::max_element(days.begin(), days.end(), [](const auto& a, const auto& b) {
        return std::stoll(a[2]) < std::stoll(b[2]);
    });
    const std::string busy = "Busiest day: " + (*busiest)[0] + ", " + (*busiest)[2] +
                             " messages in " + (*busiest)[1] +
                             ((*busiest)[1] == "1" ? " run" : " runs");
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
        return row.find(busy) != std::string::npos;
    })) << busy;
}

TEST_F(Summaries, TheBulletinFitsWhateverTheFigures) {
    // Rates and counts far wider than any real run's, a day without runs and
    // a log without any.
    std::vector<std::string> log = {start("00:00:00", "09/21/1992")};
    for (int i = 0; i < 400; ++i) log.push_back(toss(999));
    log.push_back(stop("00:00:.1"));
    log.push_back(separator);
    log.push_back(start("00:00:00", "09/23/1992"));
    log.push_back(toss(1));
    log.push_back(stop("23:59:59"));
    for (const std::string& text : {crlf(log), crlf({separator, "Wildmail finished"})}) {
        summarise(text, SummaryBy::Day);
        const std::vector<std::string> rows = bulletinRows(tt::summaryBulletin());
        expectFitsOneScreen(rows);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows.front().front(), '\xC9');
        EXPECT_EQ(rows.back().back(), '\xBC');
    }
}


// The blocks a summary was handed on in, and how many more the output takes.
std::vector<std::string> blocks;
int blocksTaken = 0;

bool takeBlock(std::string& block) {
    blocks.push_back(block);
    return static_cast<int>(blocks.size()) < blocksTaken;
}

TEST_F(Summaries, YearsOfDaysAreHandedOnInBlocks) {
    // Two runs twenty years apart: a row for each of the 7305 days between
    // them, more than a block holds in every form. The rows go out as they
    // are made; an output that fails gets nothing more.
    summarise(crlf({start("02:00:00", "01/01/1990"), toss(10), stop("02:10:00"), separator,
                    start("02:00:00", "12/31/2009"), toss(20), stop("02:10:00")}),
              SummaryBy::Day);
    struct Form {
        const char* name;
        void (*write)(tt::SummaryOutput);
        std::string whole;
    };
    const Form forms[] = {
        {"text", tt::writeSummaryText, tt::summaryText()},
        {"csv", [](tt::SummaryOutput output) { tt::writeSummaryRows(FiguresForm::Csv, output); },
         tt::summaryRows(FiguresForm::Csv)},
        {"json", [](tt::SummaryOutput output) { tt::writeSummaryRows(FiguresForm::Json, output); },
         tt::summaryRows(FiguresForm::Json)},
    };
    for (const Form& form : forms) {
        EXPECT_GE(lines(form.whole).size(), 7305u) << form.name;
        blocks.clear();
        blocksTaken = 1000;
        form.write(takeBlock);
        EXPECT_GT(blocks.size(), 1u) << form.name;
        std::string joined;
        for (const std::string& block : blocks) {
            // A block is handed on once it reaches the size: it holds at
            // most one row more.
            EXPECT_LT(block.size(), tt::summaryBlock + 200) << form.name;
            joined += block;
        }
        EXPECT_EQ(joined, form.whole) << form.name;

        blocks.clear();
        blocksTaken = 1;
        form.write(takeBlock);
        EXPECT_EQ(blocks.size(), 1u) << form.name;
    }
}

}  // namespace
}  // namespace analysis_test
