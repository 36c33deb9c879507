// The figures for other programs: --csv and --json write the values of every
// run one analysis reports, the same runs and values as the report's, and
// tell a failure in one line on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "helpers.h"
#include "script_runner.h"

namespace {

using namespace tt::e2e;
namespace fs = std::filesystem;

const std::string separator = "----------------------------------------";

std::string start(const std::string& time, const std::string& date = "09/28/1992") {
    return "Start Time:  " + time + "  " + date + "  Mon";
}
std::string toss(int count) {
    return "%    Toss: " + std::to_string(count) + " messages to NET999.LOCAL";
}
std::string stop(const std::string& time) {
    return "Stop Time :  " + time;
}

HeadlessResult figures(const std::string& dir, const std::string& option,
                       std::vector<std::string> log = {},
                       ScriptOutput output = ScriptOutput::File) {
    ScriptOptions options;
    options.workDir = dir;
    options.args = {option};
    options.args.insert(options.args.end(), log.begin(), log.end());
    options.output = output;
    return runScript(options);
}

struct LogCase {
    const char* name;
    std::string log;
    const char* csv;   // the rows under the header, in the six columns they always had
    const char* json;  // every line, with the six members they always had
    std::vector<std::string> added;  // start_iso,stop_iso,carried of each row
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string header = "date,start,stop,elapsed_minutes,tossed,rate,start_iso,stop_iso,carried\n";

const LogCase logCases[] = {
    {"the worked example",
     crlf({separator, start("14:02:30"), toss(57), stop("14:12:00")}),
     "09/28/92,14:02:30,14:12:00,9.500,57,6.000\n",
     "{\"date\":\"09/28/92\",\"start\":\"14:02:30\",\"stop\":\"14:12:00\","
     "\"elapsed_minutes\":9.500,\"tossed\":57,\"rate\":6.000}\n",
     {"1992-09-28T14:02:30,1992-09-28T14:12:00,0"}},
    {"no elapsed time, no rate",
     crlf({start("10:00:00"), toss(5), stop("10:00:00")}),
     "09/28/92,10:00:00,10:00:00,0.000,5,\n",
     "{\"date\":\"09/28/92\",\"start\":\"10:00:00\",\"stop\":\"10:00:00\","
     "\"elapsed_minutes\":0.000,\"tossed\":5,\"rate\":null}\n",
     {"1992-09-28T10:00:00,1992-09-28T10:00:00,0"}},
    {"stops earlier than the start lie on the next day, written in full past the picture",
     crlf({start("23:58:00"), toss(12), stop("00:03:30"), separator, start("06:00:00"),
           toss(100), stop("05:00:00")}),
     "09/28/92,23:58:00,00:03:30,5.500,12,2.182\n"
     "09/28/92,06:00:00,05:00:00,1380.000,100,0.072\n",
     "{\"date\":\"09/28/92\",\"start\":\"23:58:00\",\"stop\":\"00:03:30\","
     "\"elapsed_minutes\":5.500,\"tossed\":12,\"rate\":2.182}\n"
     "{\"date\":\"09/28/92\",\"start\":\"06:00:00\",\"stop\":\"05:00:00\","
     "\"elapsed_minutes\":1380.000,\"tossed\":100,\"rate\":0.072}\n",
     {"1992-09-28T23:58:00,1992-09-29T00:03:30,0", "1992-09-28T06:00:00,1992-09-29T05:00:00,0"}},
    {"a rate beyond the picture, and one beyond even its % form",
     crlf({start("09:00:00"), toss(57), stop("09:00:01"), separator, start("00:00:00"),
           toss(999), toss(999), toss(999), toss(999), toss(999), toss(999), toss(999),
           toss(999), toss(999), toss(999), toss(999), toss(999), toss(999), toss(999),
           toss(999), toss(999), toss(999), toss(999), toss(999), toss(999), stop("00:00:.1")}),
     "09/28/92,09:00:00,09:00:01,0.017,57,3423.186\n"
     "09/28/92,00:00:00,00:00:.1,0.002,19980,11988000.000\n",
     "{\"date\":\"09/28/92\",\"start\":\"09:00:00\",\"stop\":\"09:00:01\","
     "\"elapsed_minutes\":0.017,\"tossed\":57,\"rate\":3423.186}\n"
     "{\"date\":\"09/28/92\",\"start\":\"00:00:00\",\"stop\":\"00:00:.1\","
     "\"elapsed_minutes\":0.002,\"tossed\":19980,\"rate\":11988000.000}\n",
     {"1992-09-28T09:00:00,1992-09-28T09:00:01,0", "1992-09-28T00:00:00,,0"}},
    {"counts carried over a run without a stop, and a second stop in one run",
     crlf({separator, start("01:00:00", "09/27/1992"), toss(10), separator,
           start("02:00:00", "09/29/1992"), toss(5), "#  Imported NETMAIL from 1:999/3",
           stop("02:10:00"), toss(2), stop("02:20:00"), separator,
           start("03:00:00"), "%    Toss: 0 messages", stop("03:05:00")}),
     "09/29/92,02:00:00,02:10:00,10.000,16,1.600\n"
     ",,02:20:00,140.000,2,0.014\n",
     "{\"date\":\"09/29/92\",\"start\":\"02:00:00\",\"stop\":\"02:10:00\","
     "\"elapsed_minutes\":10.000,\"tossed\":16,\"rate\":1.600}\n"
     "{\"date\":\"\",\"start\":\"\",\"stop\":\"02:20:00\","
     "\"elapsed_minutes\":140.000,\"tossed\":2,\"rate\":0.014}\n",
     // The first run's 10 messages came before its own start.
     {"1992-09-29T02:00:00,1992-09-29T02:10:00,10", ",,0"}},
    {"texts with a comma, a quote, a backslash, control bytes and code page 437 letters",
     crlf({"\"Start Time:  14,02,30  09/28/1992\"", toss(57), "Stop Time :  14:12:\"0",
           separator, "\"Start Time:  14:02:30  \x81\x94\\\r\n/1992\"", toss(3),
           "Stop Time :  14:1\t\x01\x7F" "0"}),
     "09/28/92,\"14,02,30\",\"14:12:\"\"0\",9.500,57,6.000\n"
     "\"\xC3\xBC\xC3\xB6\\\xE2\x99\xAA\xE2\x97\x99/92\",14:02:30,"
     "\"14:1\xE2\x97\x8B\xE2\x98\xBA\xE2\x8C\x82" "0\",1438.500,3,0.002\n",
     "{\"date\":\"09/28/92\",\"start\":\"14,02,30\",\"stop\":\"14:12:\\\"0\","
     "\"elapsed_minutes\":9.500,\"tossed\":57,\"rate\":6.000}\n"
     "{\"date\":\"\xC3\xBC\xC3\xB6\\\\\xE2\x99\xAA\xE2\x97\x99/92\",\"start\":\"14:02:30\","
     "\"stop\":\"14:1\xE2\x97\x8B\xE2\x98\xBA\xE2\x8C\x82" "0\",\"elapsed_minutes\":1438.500,"
     "\"tossed\":3,\"rate\":0.002}\n",
     {",,0", ",,0"}},
    {"a log without runs", crlf({separator, "Wildmail finished"}), "", "", {}},
    {"a log with LF line ends only", "Start Time:  14:02:30  09/28/1992  Mon\n%    Toss: 57 "
     "messages\nStop Time :  14:12:00\n", "", "", {}},
};

class FiguresOfLogs : public ::testing::TestWithParam<LogCase> {};

// The rows as they were, each with the columns that came after them.
std::string withAdded(const std::string& rows, const std::vector<std::string>& added, bool json) {
    std::string out;
    std::size_t from = 0;
    for (const std::string& cells : added) {
        const std::size_t end = rows.find('\n', from);
        if (end == std::string::npos) return out + "(fewer rows than added columns)";
        if (!json) {
            out += rows.substr(from, end - from) + "," + cells + "\n";
        } else {
            std::vector<std::string> value;
            std::stringstream in(cells + ",");
            for (std::string cell; std::getline(in, cell, ',');) value.push_back(cell);
            auto text = [](const std::string& v) { return v.empty() ? "null" : "\"" + v + "\""; };
            out += rows.substr(from, end - from - 1) + ",\"start_iso\":" + text(value[0]) +
                   ",\"stop_iso\":" + text(value[1]) + ",\"carried\":" + value[2] + "}\n";
        }
        from = end + 1;
    }
    return out;
}

TEST_P(FiguresOfLogs, CsvAndJsonAreTheReportsRuns) {
    const LogCase& c = GetParam();
    TempDir dir = makeTempDir();
    writeFile(fs::path(dir.path) / "log file.txt", c.log);
    // Named as the shell names it: no TOSSTIME.CFG, no DOS name.
    const HeadlessResult csv = figures(dir.path, "--csv", {"log file.txt"});
    // A log that yields no run is told so, and why when its lines end in LF
    // only; the header is written all the same.
    std::string told;
    if (*c.csv == '\0') {
        told = "tosstime: no tossing run found in log file.txt";
        if (c.log.find('\r') == std::string::npos) {
            told += ": its lines end in LF only; the log is read with CR LF line ends";
        }
        told += "\n";
    }
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err, told);
    EXPECT_EQ(csv.out, header + withAdded(c.csv, c.added, false));
    const HeadlessResult json = figures(dir.path, "--json", {dir.path + "/log file.txt"});
    EXPECT_EQ(json.status, 0) << json.err;
    if (!told.empty()) told.replace(told.find("log file.txt"), 12, dir.path + "/log file.txt");
    EXPECT_EQ(json.err, told);
    EXPECT_EQ(json.out, withAdded(c.json, c.added, true));
    // Nothing is written beside the log.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Figures, FiguresOfLogs, ::testing::ValuesIn(logCases));

// --- a hostile log read by a spreadsheet -------------------------------------

// The cells of a CSV text as a strict RFC 4180 reader takes them: a quote
// only at the start of a cell, doubled inside one, a quoted cell ended by a
// comma or the row's end; false for anything else.
bool strictCsvCells(const std::string& text, std::vector<std::vector<std::string>>& rows) {
    rows.clear();
    std::vector<std::string> row;
    std::string cell;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '"') {
            for (++at;; ++at) {
                if (at == text.size()) return false;
                if (text[at] != '"') {
                    cell += text[at];
                } else if (at + 1 < text.size() && text[at + 1] == '"') {
                    cell += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            if (at < text.size() && text[at] != ',' && text[at] != '\n') return false;
        } else {
            for (; at < text.size() && text[at] != ',' && text[at] != '\n'; ++at) {
                if (text[at] == '"' || text[at] == '\r') return false;
                cell += text[at];
            }
        }
        if (at == text.size()) return false;  // every row ends in LF
        row.push_back(cell);
        cell.clear();
        if (text[at++] == '\n') {
            rows.push_back(row);
            row.clear();
        }
    }
    return true;
}

// Start, date and stop texts that a spreadsheet would run as formulas: each
// cell gets a "'" in front and reads as text; JSON keeps the texts as they
// are.
TEST(FiguresForSpreadsheets, NoCellOfAHostileLogBeginsAFormula) {
    const std::string hostile =
        crlf({separator, "Start Time:  =1+2      @SUM(1)/92", toss(1), "Stop Time :  +1:00:00",
              separator, "Start Time:  -1:00:00  =HYPERLINK(\"x\",92)", toss(2), "Stop Time :  @A1",
              separator, "\"Start Time:  \t1:00:00  \r9/28/1992\"", toss(3),
              "Stop Time :  =cmd|' /C calc'!A0", separator, "Start Time:  14:02:30  09/28/1992",
              toss(4), "Stop Time :  14:12:00"});
    TempDir dir = makeTempDir();
    writeFile(fs::path(dir.path) / "WM.LOG", hostile);
    const HeadlessResult csv = figures(dir.path, "--csv", {"WM.LOG"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(strictCsvCells(csv.out, rows)) << csv.out;
    ASSERT_EQ(rows.size(), 5u) << csv.out;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 9u) << csv.out;
        for (const std::string& cell : row) {
            EXPECT_EQ(std::string("=+-@\t\r").find(cell.empty() ? 'x' : cell.front()),
                      std::string::npos)
                << cell;
        }
    }
    EXPECT_EQ(rows[1][0], "'@SUM(192");
    EXPECT_EQ(rows[1][1], "'=1+2    ");
    EXPECT_EQ(rows[1][2], "'+1:00:00");
    EXPECT_EQ(rows[2][0], "'=HYPERNK");
    EXPECT_EQ(rows[2][1], "'-1:00:00");
    EXPECT_EQ(rows[2][2], "'@A1");
    // A tab and a CR are shown as their glyphs, the guard in front all the same.
    EXPECT_EQ(rows[3][0],
              "'\xE2\x99\xAA"
              "9/28/92");
    EXPECT_EQ(rows[3][1],
              "'\xE2\x97\x8B"
              "1:00:00");
    EXPECT_EQ(rows[3][2], "'=cmd|' /");
    EXPECT_EQ(rows[4], (std::vector<std::string>{"09/28/92", "14:02:30", "14:12:00", "9.500", "4",
                                                 "0.421", "1992-09-28T14:02:30",
                                                 "1992-09-28T14:12:00", "0"}));
    // JSON is read by programs, not run: its texts stay as they are.
    const HeadlessResult json = figures(dir.path, "--json", {"WM.LOG"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"date\":\"@SUM(192\",\"start\":\"=1+2    \",\"stop\":\"+1:00:00\""),
              std::string::npos)
        << json.out;
}

// --- the same as the report --------------------------------------------------------

std::vector<std::string> split(const std::string& text, const std::string& end) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
        parts.push_back(text.substr(from, at - from));
    }
    if (from < text.size()) parts.push_back(text.substr(from));
    return parts;
}

std::string after(const std::string& line, const std::string& label) {
    EXPECT_EQ(line.substr(0, label.size()), label);
    return line.substr(std::min(label.size(), line.size()));
}

// A value of the report as the figures write it: the picture's blanks and
// "%" taken off, the plain form's blanks too, "no rate" as nothing.
std::string plainly(std::string text) {
    if (text == "no rate") return "";
    const std::size_t first = text.find_first_not_of(" %");
    text = first == std::string::npos ? "" : text.substr(first);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every six-line report of TOSSTIME.LOG against the CSV row of the same run.
void expectSameRuns(const std::string& results, const std::string& csv) {
    const std::vector<std::string> lines = split(results, "\r\n");
    const std::vector<std::string> rows = split(csv, "\n");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0] + "\n", header);
    ASSERT_EQ(lines.size() % 6, 0u);
    ASSERT_EQ(lines.size() / 6, rows.size() - 1);
    for (std::size_t run = 0; run + 1 < rows.size(); ++run) {
        const std::string* report = &lines[run * 6];
        const std::string first = after(report[0], "Start Time :  ");
        const std::size_t on = first.find(" on ");
        ASSERT_NE(on, std::string::npos) << report[0];
        std::string elapsed = plainly(after(report[2], "Elapsed Time (minutes) = "));
        std::string rate = plainly(after(report[4], "Tossing rate (msg/min) = "));
        const std::vector<std::string> row = split(rows[run + 1] + ",", ",");
        ASSERT_EQ(row.size(), 9u) << rows[run + 1];
        // The picture's scientific form keeps five digits; the row has all.
        for (auto [shown, full] : {std::pair{&elapsed, row[3]}, std::pair{&rate, row[5]}}) {
            if (shown->find('E') == std::string::npos) {
                EXPECT_EQ(*shown, full) << "run " << run;
            } else {
                EXPECT_NEAR(std::stod(*shown), std::stod(full), std::stod(full) * 5e-5);
            }
        }
        EXPECT_EQ(row[0], first.substr(on + 4)) << "run " << run;
        EXPECT_EQ(row[1], first.substr(0, on)) << "run " << run;
        EXPECT_EQ(row[2], after(report[1], "Stop Time  :  ")) << "run " << run;
        EXPECT_EQ(row[4], plainly(after(report[3], "Number of messages tossed: ")));
        EXPECT_EQ(report[5], "");
    }
}

// The runs of a log as --append saves them and as --csv writes them.
void expectSameAsSaved(const std::string& dir) {
    ScriptOptions append;
    append.workDir = dir;
    append.args = {"--append"};
    const HeadlessResult saved = runScript(append, 60000);
    ASSERT_EQ(saved.status, 0) << saved.err;
    ScriptOptions csv;
    csv.workDir = dir;
    csv.args = {"--csv"};
    const HeadlessResult rows = runScript(csv, 60000);
    ASSERT_EQ(rows.status, 0) << rows.err;
    EXPECT_EQ(rows.err, "");
    expectSameRuns(readFile(fs::path(dir) / "TOSSTIME.LOG"), rows.out);
}

TEST(FiguresAsReported, DemoRowsAreTheSavedReports) {
    TempDir dir = makeDemoCopy();
    expectSameAsSaved(dir.path);
}

// Many short runs with times of every kind: across midnight, of no time at
// all, of a second, short and odd time texts, runs without a stop whose
// counts carry over, second stops, imported mail, counts out of range.
std::string denseLog(int runs) {
    std::uint32_t seed = 20260922;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    auto two = [](std::uint32_t n) {
        return std::string(1, static_cast<char>('0' + n / 10)) +
               static_cast<char>('0' + n % 10);
    };
    auto time = [&] {
        switch (next(12)) {
            case 0:
                return std::string("");
            case 1:
                return two(next(24)) + ":" + two(next(60));
            default:
                return two(next(24)) + ":" + two(next(60)) + ":" + two(next(60));
        }
    };
    std::vector<std::string> lines;
    for (int run = 0; run < runs; ++run) {
        if (next(4) != 0) lines.push_back(separator);
        const std::string begin = time();
        lines.push_back(start(begin, two(1 + next(12)) + "/" + two(1 + next(28)) + "/19" +
                                         two(next(100))));
        for (std::uint32_t n = next(6); n > 0; --n) {
            switch (next(5)) {
                case 0:
                    lines.push_back("#  Imported NETMAIL from 1:999/3 to Sysop");
                    break;
                case 1:
                    lines.push_back("%    Toss: " + std::to_string(next(12000)) + " messages");
                    break;
                default:
                    lines.push_back(toss(static_cast<int>(next(400))));
            }
        }
        switch (next(8)) {
            case 0:
                break;  // no stop: the counts carry over
            case 1:
                lines.push_back(stop(begin));
                break;
            case 2:
                lines.push_back(stop(time()));
                lines.push_back(toss(static_cast<int>(1 + next(50))));
                lines.push_back(stop(time()));
                break;
            default:
                lines.push_back(stop(time()));
        }
    }
    return crlf(lines);
}

TEST(FiguresAsReported, DenseLogRowsAreTheSavedReports) {
    TempDir dir = makeTempDir();
    writeFile(fs::path(dir.path) / "TOSSTIME.CFG", "C:\\WM\\\r\nDENSE.LOG\r\n");
    writeFile(fs::path(dir.path) / "DENSE.LOG", denseLog(20000));
    expectSameAsSaved(dir.path);
}

// --- failures ---------------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    ScriptOutput output;
    int status;
    const char* error;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

const FailureCase failureCases[] = {
    {"no TOSSTIME.CFG", {"--csv"}, ScriptOutput::File, 1,
     "tosstime: File not found: TOSSTIME.CFG cannot be read.\n"},
    {"no log", {"--json", "missing.log"}, ScriptOutput::File, 1,
     "tosstime: File not found: the Wildmail log file missing.log cannot be read.\n"},
    {"a directory as the log", {"--csv", "."}, ScriptOutput::File, 1,
     "tosstime: Path/File access error: the Wildmail log file . cannot be read.\n"},
    {"a read error", {"--csv", "/proc/self/mem"}, ScriptOutput::File, 1,
     "tosstime: Device I/O error: the Wildmail log file /proc/self/mem cannot be read.\n"},
    // A summary is written whole or not at all.
    {"no log for the summary", {"--summary=hour", "missing.log"}, ScriptOutput::File, 1,
     "tosstime: File not found: the Wildmail log file missing.log cannot be read.\n"},
    {"a read error in the bulletin", {"--bulletin", "/proc/self/mem"}, ScriptOutput::File, 1,
     "tosstime: Device I/O error: the Wildmail log file /proc/self/mem cannot be read.\n"},
    {"two logs", {"--csv", "a.log", "b.log"}, ScriptOutput::File, 2,
     "tosstime: --csv takes one log, not more; try 'tosstime --help'\n"},
};

class FiguresFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FiguresFailures, OneLineAndTheStatus) {
    const FailureCase& c = GetParam();
    TempDir dir = makeTempDir();
    ScriptOptions options;
    options.workDir = dir.path;
    options.args = c.args;
    options.output = c.output;
    const HeadlessResult run = runScript(options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Figures, FiguresFailures, ::testing::ValuesIn(failureCases));

// A full disk or a closed standard output is a failure, told; a reader
// that stopped reading is not: the program ends by SIGPIPE, silently.
TEST(FiguresOutput, FullOrClosedStandardOutputIsToldABrokenPipeEndsQuietly) {
    const struct {
        ScriptOutput output;
        int status;
        const char* error;
    } cases[] = {
        {ScriptOutput::Full, 1, "tosstime: standard output: No space left on device\n"},
        {ScriptOutput::Closed, 1, "tosstime: standard output: Bad file descriptor\n"},
        {ScriptOutput::BrokenPipe, 128 + SIGPIPE, ""},
    };
    for (const auto& c : cases) {
        for (const char* option : {"--csv", "--json", "--summary", "--bulletin"}) {
            TempDir dir = makeDemoCopy();
            const HeadlessResult run = figures(dir.path, option, {}, c.output);
            EXPECT_EQ(run.status, c.status) << option;
            EXPECT_EQ(run.err, c.error) << option;
        }
    }
}

TEST(FiguresOutput, LongLogEndsAtTheFirstOutputFailure) {
    // Far more rows than one block of output: the run stops at the block
    // that cannot be written instead of reading the rest of the log.
    TempDir dir = makeTempDir();
    writeFile(fs::path(dir.path) / "TOSSTIME.CFG", "C:\\WM\\\r\nDENSE.LOG\r\n");
    writeFile(fs::path(dir.path) / "DENSE.LOG", denseLog(20000));
    const HeadlessResult run = figures(dir.path, "--json", {}, ScriptOutput::Full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tosstime: standard output: No space left on device\n");
    EXPECT_FALSE(fs::exists(fs::path(dir.path) / "TOSSTIME.LOG"));
}

// --- the Windows program ----------------------------------------------------------

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Run only when TOSSTIME_WINDOWS_EXE names the Windows program
// (scripts/test-windows sets it, with TOSSTIME_WINE). The log named by
// TOSSTIME.CFG, named on the command line, and read from standard input as
// "-", a file and a pipe.
TEST(WindowsFigures, DemoFiguresAreTheLinuxBytes) {
    const std::string exe = environment("TOSSTIME_WINDOWS_EXE");
    if (exe.empty()) GTEST_SKIP() << "TOSSTIME_WINDOWS_EXE names no Windows build";
    std::string wine = environment("TOSSTIME_WINE");
    if (wine.empty()) wine = "/usr/lib/wine/wine64";
    const struct {
        const char* log;    // the argument after the option; nullptr for none
        const char* input;  // in front of the program, and after it
        const char* after;
    } ways[] = {{nullptr, "", " < /dev/null"},
                {"WM.LOG", "", " < /dev/null"},
                {"-", "", " < WM.LOG"},
                {"-", "cat WM.LOG | ", ""}};
    for (const char* option : {"--csv", "--json", "--summary", "--bulletin"}) {
        TempDir dir = makeDemoCopy();
        const HeadlessResult linux = figures(dir.path, option);
        ASSERT_EQ(linux.status, 0);
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.input) + (way.log != nullptr ? way.log : "") + way.after);
            const fs::path out = fs::path(dir.path) / "out";
            const fs::path err = fs::path(dir.path) / "err";
            std::string command = "cd " + shellQuoted(dir.path) + " && " + way.input +
                                  "WINEDEBUG=-all " + shellQuoted(wine) + " " + shellQuoted(exe) +
                                  " " + option;
            if (way.log != nullptr) command += std::string(" ") + way.log;
            command += std::string(way.after) + " > " + shellQuoted(out.string()) + " 2> " +
                       shellQuoted(err.string());
            const int status = std::system(command.c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option;
            EXPECT_EQ(readFile(out), linux.out) << option;
            EXPECT_EQ(readFile(err), "") << option;
            fs::remove(out);
            fs::remove(err);
        }
    }
}

}  // namespace
