// The toss-run scanner: the counting rules of one field, the two states over
// small logs (what is reported, what carries over), the ends of the data and
// the screens of the scan.
#include "analysis/scanner.h"

#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "control/trap.h"

namespace analysis_test {
namespace {

using Lines = std::vector<std::string>;

// The reported runs of a results file, one "start|date|stop|count" each.
std::vector<std::string> reportedRuns(const std::string& results) {
    // Only text closed by a CR LF becomes a line. Each find starts 2 bytes past the last match,
    // and an unclosed tail is left out.
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = results.find("\r\n", from)) != std::string::npos; from = end + 2) {
        lines.push_back(results.substr(from, end - from));
    }
    std::vector<std::string> runs;
    // One report takes six lines. Testing i + 6 against the size keeps lines[i + 1] and lines[i +
    // 3] in range, and a results text with no lines gives no runs.
    for (std::size_t i = 0; i + 6 <= lines.size(); i += 6) {
        std::string first = lines[i].substr(14);  // after "Start Time :  "
        // A report with neither time nor date has just " on " after its label. The search then
        // finds position 0 and both parts come out empty, which gives the "||14:20:00|3" form used
        // below.
        std::size_t on = first.rfind(" on ");
        std::string count = lines[i + 3].substr(27);  // after the label
        // The count loses its first and last character: a four-character rest with 57 in the
        // middle becomes substr(1, 2), "57".
        runs.push_back(first.substr(0, on) + "|" + first.substr(on + 4) + "|" +
                       lines[i + 1].substr(14) + "|" + count.substr(1, count.size() - 2));
    }
    // The loop passes over an incomplete last group without a word, so this is what reports it. 13
    // lines, for example, give two runs and a remainder of 1.
    EXPECT_EQ(lines.size() % 6, 0u) << results;
    return runs;
}

const std::string separator(40, '-');
// The time starts at offset 13 and the date at offset 23. Reports drop the century and the
// weekday, so this field is expected back as 14:02:30 and 09/28/92.
const std::string start = "Start Time:  14:02:30  09/28/1992  Mon";
const std::string stop = "Stop Time :  14:12:00";

TEST(CountField, AddsTheCountOfTossAndImportedFields) {
    struct Case {
        const char* field;
        float added;
    };
    // Two limits meet in the toss cases: 9999 passes the range test and 10000 does not, while a
    // passed count is read from three characters only, so 1234 adds 123 and "57 " adds 57. An
    // imported field adds 1 whatever follows, but the blank after NETMAIL must be there.
    const Case cases[] = {
        {"%    Toss: 57 messages to NET999.LOCAL", 57},
        {"%    Toss: 1", 1},
        {"%    Toss: 9999", 999},  // the range test sees 9999, the count 3 characters
        {"%    Toss: 1234", 123},
        {"%    Toss: 2.5 ", 2.5f},
        {"%    Toss: 0", 0},
        {"%    Toss: -5", 0},
        {"%    Toss: 10000", 0},
        {"%    Toss: none", 0},
        {"%    Toss: ", 0},
        {"%    Toss:57", 0},  // the prefix needs its blank
        {"%    toss: 57", 0},
        {"#  Imported NETMAIL", 0},  // enters counting, adds nothing
        {"#  Imported NETMAIL from 1:999/1 to Sysop", 1},
        {"#  Imported NETMAIL ", 1},
        {"#  Imported NETMAILS", 0},
        {"#  Imported ECHOMAIL from 1:999/1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Starting from 100 rather than 0 tells adding from overwriting, and shows that a rejected
        // field leaves the earlier sum alone.
        tt::tossRun.tossed = 100;
        tt::countField(c.field);
        EXPECT_EQ(tt::tossRun.tossed, 100 + c.added);
    }
    // The run is global and outlives the test, so it is put back to its initial state for whatever
    // runs next.
    tt::tossRun = tt::TossRun{};
}

TEST(CountField, SumIsStoredInSinglePrecision) {
    tt::tossRun.tossed = 16777216;  // 2^24: the next whole number is not a float
    tt::countField("#  Imported NETMAIL from 1:999/1");
    // 16777216 + 1 lies halfway between two floats and rounds back to the even one, so the count
    // stands still.
    EXPECT_EQ(tt::tossRun.tossed, 16777216);
    tt::countField("%    Toss: 3");
    // Floats are 2 apart here. 16777219 lies halfway between 16777218 and 16777220 and rounds to
    // the latter, so adding 3 raises the sum by 4.
    EXPECT_EQ(tt::tossRun.tossed, 16777220);
    tt::tossRun = tt::TossRun{};
}

class ScannerTest : public AnalysisTest {};

TEST_F(ScannerTest, RunsAreReportedAsTheStateMachineFindsThem) {
    struct Case {
        const char* name;
        Lines log;
        std::vector<std::string> runs;
        // Not zero when fields were counted after the last report, since only a report clears the
        // sum.
        float left;  // tossed after the scan
    };
    // A start field moves the scan from searching to counting, and a separator moves it back
    // without clearing the sum: 5 before the separator and 2 after it are reported as 7 under the
    // newer start time. A stop field with a sum above zero reports and clears the run, times
    // included, but counting goes on, so a second report has no start time. A stop field with a
    // zero sum changes nothing, and the start time survives for a later one.
    const std::vector<Case> cases = {
        {"one run",
         {separator, start, "%    Toss: 57 messages", stop},
         {"14:02:30|09/28/92|14:12:00|57"},
         0},
        {"toss and imported fields add up",
         {separator, start, "%    Toss: 40", "#  Imported NETMAIL from 1:999/2", "Other line",
          "%    Toss: 16", stop},
         {"14:02:30|09/28/92|14:12:00|57"},
         0},
        {"fields before a start field are not counted",
         {"%    Toss: 30", "#  Imported NETMAIL from 1:999/2", start, "%    Toss: 5", stop},
         {"14:02:30|09/28/92|14:12:00|5"},
         0},
        {"a separator sends the scan back to searching",
         {start, "%    Toss: 5", stop, separator, "%    Toss: 7", stop},
         {"14:02:30|09/28/92|14:12:00|5"},
         0},
        {"second stop field reports what came after the first",
         {start, "%    Toss: 5", stop, "%    Toss: 3", "Stop Time :  14:20:00"},
         {"14:02:30|09/28/92|14:12:00|5", "||14:20:00|3"},
         0},
        {"second stop field with nothing new reports nothing",
         {start, "%    Toss: 5", stop, "Stop Time :  14:20:00"},
         {"14:02:30|09/28/92|14:12:00|5"},
         0},
        {"a stop field with nothing counted keeps the start time",
         {start, stop, "%    Toss: 4", "Stop Time :  14:20:00"},
         {"14:02:30|09/28/92|14:20:00|4"},
         0},
        {"a start field inside a run is ignored",
         {start, "%    Toss: 5", "Start Time:  15:00:00  09/29/1992", "%    Toss: 2", stop},
         {"14:02:30|09/28/92|14:12:00|7"},
         0},
        {"counts of a run without a stop field carry into the next run",
         {separator, start, "%    Toss: 5", separator, "Start Time:  16:00:00  09/28/1992",
          "%    Toss: 2", "Stop Time :  16:01:00"},
         {"16:00:00|09/28/92|16:01:00|7"},
         0},
        {"counts after the last stop field stay in the run",
         {start, "%    Toss: 5", stop, "%    Toss: 9", "#  Imported NETMAIL from 1:999/1"},
         {"14:02:30|09/28/92|14:12:00|5"},
         10},
        {"commas split a line into fields",
         {"Start Time:  14:02:30  09/28/1992,%    Toss: 12 messages,#  Imported NETMAIL from x",
          "Stop Time :  14:12:00,#  Imported NETMAIL from y"},
         {"14:02:30|09/28/92|14:12:00|13"},
         1},
        {"fields longer than a block are read as far as the scan looks",
         {start + std::string(2000, 'x'), "%    Toss: 57" + std::string(600, ' ') + "messages",
          std::string(700, 'y'), "#  Imported NETMAIL " + std::string(1500, '\0') + "from",
          stop + std::string(900, ' ')},
         {"14:02:30|09/28/92|14:12:00|58"},
         0},
        {"blank lines inside a run are passed over",
         {start, "", "   ", "%    Toss: 8", "", stop},
         {"14:02:30|09/28/92|14:12:00|8"},
         0},
        {"a start field in lower case is not recognised",
         {"start time:  14:02:30  09/28/1992", "%    Toss: 8", stop},
         {},
         0},
        {"short start fields give short texts",
         {"Start Time:", "%    Toss: 1", "Stop Time :  14:12", separator,
          "Start Time:  10:00:00  09/28/", "%    Toss: 2", "Stop Time :"},
         {"||14:12|1", "10:00:00|09/28/||2"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sum carries over from one analysis to the next, so without this a case that leaves
        // 10 would add it to the following one.
        tt::tossRun = tt::TossRun{};
        // With the old results gone, the runs read back can only come from this case. Removing a
        // file that does not exist is no error.
        std::filesystem::remove(dir / "TOSSTIME.LOG");
        EXPECT_EQ(reportedRuns(analyseSaving(crlf(c.log))), c.runs);
        // Must follow the analysis above, which leaves the uncounted rest in the global run.
        EXPECT_EQ(tt::tossRun.tossed, c.left);
    }
}

TEST_F(ScannerTest, EveryEndOfTheDataEndsTheScan) {
    // Whether the data run out while searching or inside a run, after a
    // line end, without one, or behind trailing blanks, the scan returns.
    struct Case {
        const char* name;
        std::string log;
        std::size_t reports;
    };
    // A report needs a start field, a count and a stop field in that order. The log without a
    // start field therefore gives 0 although it holds a count and a stop field, and a stop field
    // that ends with the data still gives 1.
    const std::vector<Case> cases = {
        {"an empty log", "", 0},
        {"a log with no start field", crlf({"Wildmail 2.04", "%    Toss: 5", stop}), 0},
        {"a last separator with no start field after it",
         crlf({start, "%    Toss: 5", stop, separator, "Wildmail finished"}), 1},
        {"the end inside a run", crlf({start, "%    Toss: 5", stop}), 1},
        {"no line end after the last field", crlf({start, "%    Toss: 5"}) + stop, 1},
        {"blanks after the last line end, inside a run",
         crlf({start, "%    Toss: 5", stop}) + "   ", 1},
        {"blanks after the last line end, searching", crlf({separator}) + "    ", 0},
        {"an end-of-file byte inside a run", crlf({start, "%    Toss: 5", stop}) + "\x1a" + stop,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tt::tossRun = tt::TossRun{};
        std::filesystem::remove(dir / "TOSSTIME.LOG");
        // Reaching the comparison is half of the test: a scan that missed the end of the data
        // would hang here instead of failing.
        EXPECT_EQ(reportedRuns(analyseSaving(c.log)).size(), c.reports);
    }
}

TEST_F(ScannerTest, CountsWithoutAStopFieldCarryIntoTheNextAnalysis) {
    // Leaves 5 + 1 = 6 in the run. With no stop field, nothing is reported.
    analyseSaving(crlf({start, "%    Toss: 5", "#  Imported NETMAIL from 1:999/1"}));
    EXPECT_EQ(readFile("TOSSTIME.LOG"), "");

    // The run is deliberately not reset between the two analyses.
    std::string results = analyseSaving(crlf(
        {separator, "Start Time:  20:00:00  09/29/1992", "%    Toss: 2", "Stop Time :  20:10:00"}));

    // The count is 6 carried over plus 2 from this log, while the start time is the one of the new
    // log.
    EXPECT_EQ(reportedRuns(results), std::vector<std::string>{"20:00:00|09/29/92|20:10:00|8"});
}

TEST_F(ScannerTest, ScreenOnlyEndsWithTheBlinkingPromptAndWaitsForEnter) {
    writeFile("WM.LOG", crlf({separator, start, "%    Toss: 57", stop}));
    tt::menuChoice = 2;
    // The key has to be queued before the scan, because scanLog waits for it and does not return
    // to the test until then. The empty queue afterwards shows that it was taken.
    typeEnter();

    tt::scanLog();

    EXPECT_TRUE(queuedKeys.empty());
    EXPECT_FALSE(fileExists("TOSSTIME.LOG"));
    // The report from the top left in yellow on red, then after one line
    // end the prompt in blinking bright white on red.
    EXPECT_EQ(screenRow(1), "Start Time :  14:02:30 on 09/28/92");
    EXPECT_EQ(cell(1, 1).fg, 14);
    EXPECT_EQ(cell(1, 1).bg, 4);
    // The report fills rows 1 to 6, its sixth line being blank. The extra line end leaves row 7
    // empty and puts the prompt on row 8.
    EXPECT_EQ(screenRow(6), "");
    EXPECT_EQ(screenRow(7), "");
    EXPECT_EQ(screenRow(8), "Press the ENTER key to return to the menu");
    EXPECT_EQ(cell(8, 1).fg, 15);
    EXPECT_TRUE(cell(8, 1).blink);
    EXPECT_EQ(cell(8, 1).bg, 4);
    EXPECT_EQ(cell(20, 80).bg, 4);  // the whole screen was cleared to red
}

TEST_F(ScannerTest, SearchingScreenComesBeforeTheLogIsOpened) {
    // A log name that cannot be opened stops the analysis at the open, so the
    // searching screen is what stands: white header and yellow message on red.
    tt::config.logName = "";
    typeEnter();

    tt::scanLog();  // the open is given up: back to the menu

    // Rows and columns count from 1, so 33 blanks put the header at column 34, the cell whose
    // colours are checked next.
    EXPECT_EQ(screenRow(2), std::string(33, ' ') + "TOSSTIME.EXE");
    EXPECT_EQ(cell(2, 34).fg, 15);
    EXPECT_EQ(cell(2, 34).bg, 4);
    EXPECT_EQ(screenRow(12), std::string(19, ' ') + "Now searching for any tossed messages...");
    EXPECT_EQ(cell(12, 20).fg, 14);
    EXPECT_EQ(cell(12, 20).bg, 4);
    // The last cell of the screen, far from any text, shows that the red comes from clearing and
    // not from the writing.
    EXPECT_EQ(cell(25, 80).bg, 4);
}

TEST_F(ScannerTest, SavingReturnsWithoutAPrompt) {
    std::string results = analyseSaving(crlf({separator, start, "%    Toss: 57", stop}));

    EXPECT_EQ(reportedRuns(results).size(), 1u);
    EXPECT_EQ(screenRow(1), "Start Time :  14:02:30 on 09/28/92");
    EXPECT_EQ(screenRow(7), "");
    // Six finished report lines leave the cursor at the start of row 7, so neither the extra line
    // end nor the prompt was written.
    EXPECT_EQ(tt::console.row, 7);
    EXPECT_EQ(tt::console.column, 1);
}

}  // namespace
}  // namespace analysis_test
