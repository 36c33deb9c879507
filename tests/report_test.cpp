// The toss-run report: the single-precision time arithmetic, the six lines
// in TOSSTIME.LOG and on the screen, the guard and the clearing of the run.
#include "analysis/report.h"

#include <string>
#include <vector>

#include "analysis_fixture.h"

namespace analysis_test {
namespace {

class ReportTest : public AnalysisTest {
   protected:
    static void setRun(const std::string& start, const std::string& date, const std::string& stop,
                       float tossed) {
        tt::tossRun.startTime = start;
        tt::tossRun.dateText = date;
        tt::tossRun.stopTime = stop;
        tt::tossRun.tossed = tossed;
    }

    // One report while saving; returns TOSSTIME.LOG afterwards.
    std::string reportSaving() {
        tt::openAppend("TOSSTIME.LOG", 2);
        tt::runMode = tt::RunMode::SavingResults;
        tt::reportRun();
        tt::runMode = tt::RunMode::Normal;
        tt::closeAll();
        return readFile("TOSSTIME.LOG");
    }

    static std::vector<std::string> fileLines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos;
             from = end + 2) {
            lines.push_back(text.substr(from, end - from));
        }
        EXPECT_EQ(from, text.size()) << "the file does not end with CR LF";
        return lines;
    }
};

TEST_F(ReportTest, WorkedExampleAppendsSixLinesAndShowsThem) {
    const std::string earlier = "an earlier report\r\n";
    writeFile("TOSSTIME.LOG", earlier);
    tt::setColor(11, 5);
    setRun("14:02:30", "09/28/92", "14:12:00", 57);

    std::string results = reportSaving();

    const std::vector<std::string> lines = {
        "Start Time :  14:02:30 on 09/28/92", "Stop Time  :  14:12:00",
        "Elapsed Time (minutes) =   9.500",   "Number of messages tossed:  57 ",
        "Tossing rate (msg/min) =   6.000",   "",
    };
    EXPECT_EQ(results.size(), earlier.size() + 163);
    EXPECT_EQ(results, earlier + crlf(lines));

    // The same lines on the screen, from the cursor, in the caller's colours.
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(screenRow(row), shown(lines[row - 1])) << row;
    EXPECT_EQ(cell(1, 1).fg, 11);
    EXPECT_EQ(cell(1, 1).bg, 5);
    EXPECT_EQ(tt::console.row, 7);
    EXPECT_EQ(tt::console.column, 1);

    EXPECT_EQ(tt::tossRun.tossed, 0);
    EXPECT_EQ(tt::tossRun.elapsedMinutes, 0);
    EXPECT_EQ(tt::tossRun.startTime, "");
    EXPECT_EQ(tt::tossRun.dateText, "");
    EXPECT_EQ(tt::tossRun.stopTime, "");
}

TEST_F(ReportTest, ElapsedMinutesAndRateAtTheEdges) {
    struct Case {
        std::string start, stop;
        float tossed;
        std::string elapsedLine, rateLine;
    };
    const std::vector<Case> cases = {
        {"14:02:30", "14:12:00", 57, "Elapsed Time (minutes) =   9.500",
         "Tossing rate (msg/min) =   6.000"},
        // One second: the hours stored in single precision make it 0.016651...
        // minutes; in double precision the rate would be 3420.000.
        {"09:00:00", "09:00:01", 57, "Elapsed Time (minutes) =   0.017",
         "Tossing rate (msg/min) = %3423.186"},
        // The minutes 8 / 60 and 9 / 60 stored in single precision before they
        // become hours; kept in double precision the rate would be 3420.001.
        {"00:00:08", "00:00:09", 57, "Elapsed Time (minutes) =   0.017",
         "Tossing rate (msg/min) = %3419.999"},
        // Across midnight the stop hours plus 24 are stored in single
        // precision; kept in double precision the rate would be 57.003.
        {"23:59:01", "00:00:01", 57, "Elapsed Time (minutes) =   1.000",
         "Tossing rate (msg/min) =  57.001"},
        {"23:58:00", "00:03:30", 12, "Elapsed Time (minutes) =   5.500",
         "Tossing rate (msg/min) =   2.182"},
        {"06:00:00", "05:00:00", 100, "Elapsed Time (minutes) = %1380.000",
         "Tossing rate (msg/min) =   0.072"},
        {"00:00:00", "23:59:59", 1, "Elapsed Time (minutes) = %1439.983",
         "Tossing rate (msg/min) =   0.001"},
        {"", "14:12:00", 57, "Elapsed Time (minutes) = 852.000",
         "Tossing rate (msg/min) =   0.067"},
        {"14:02:30", "", 57, "Elapsed Time (minutes) = 597.500",
         "Tossing rate (msg/min) =   0.095"},
        // no time passed: no rate, and the report goes on
        {"10:00:00", "10:00:00", 5, "Elapsed Time (minutes) =   0.000",
         "Tossing rate (msg/min) = no rate"},
        {"", "", 3, "Elapsed Time (minutes) =   0.000", "Tossing rate (msg/min) = no rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " to " + c.stop);
        std::filesystem::remove(dir / "TOSSTIME.LOG");
        tt::resetConsole();
        setRun(c.start, "09/28/92", c.stop, c.tossed);

        std::vector<std::string> lines = fileLines(reportSaving());

        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[2], c.elapsedLine);
        EXPECT_EQ(lines[4], c.rateLine);
        EXPECT_EQ(lines[5], "");
        for (int row = 1; row <= 6; ++row) EXPECT_EQ(screenRow(row), shown(lines[row - 1])) << row;
        EXPECT_EQ(tt::tossRun.tossed, 0);
    }
}

TEST_F(ReportTest, FractionalCountKeepsItsPlainForm) {
    setRun("14:02:30", "09/28/92", "14:12:00", 2.5f);
    std::vector<std::string> lines = fileLines(reportSaving());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "Number of messages tossed:  2.5 ");
}

TEST_F(ReportTest, NothingTossedReportsNothingAndKeepsTheRun) {
    writeFile("TOSSTIME.LOG", "kept\r\n");
    setRun("14:02:30", "09/28/92", "14:12:00", 0);
    const unsigned long generation = tt::console.generation;

    EXPECT_EQ(reportSaving(), "kept\r\n");

    EXPECT_EQ(tt::console.generation, generation);
    EXPECT_EQ(screenRow(1), "");
    EXPECT_EQ(tt::tossRun.startTime, "14:02:30");
    EXPECT_EQ(tt::tossRun.dateText, "09/28/92");
    EXPECT_EQ(tt::tossRun.stopTime, "14:12:00");
}

TEST_F(ReportTest, ScreenOnlyLeavesTheResultsFileAlone) {
    setRun("23:58:00", "09/27/92", "00:03:30", 12);
    tt::runMode = tt::RunMode::Normal;

    tt::reportRun();

    EXPECT_FALSE(fileExists("TOSSTIME.LOG"));
    EXPECT_EQ(screenRow(1), "Start Time :  23:58:00 on 09/27/92");
    EXPECT_EQ(screenRow(2), "Stop Time  :  00:03:30");
    EXPECT_EQ(screenRow(3), "Elapsed Time (minutes) =   5.500");
    EXPECT_EQ(screenRow(4), "Number of messages tossed:  12");
    EXPECT_EQ(screenRow(5), "Tossing rate (msg/min) =   2.182");
    EXPECT_EQ(tt::console.row, 7);
    EXPECT_EQ(tt::tossRun.tossed, 0);
}

// A run handed to a sink is not drawn on the screen nobody sees: the sink
// has the run, the run is cleared all the same, and TOSSTIME.LOG still gets
// its six lines when saving.
TEST_F(ReportTest, ARunForASinkIsNotDrawn) {
    static std::vector<std::string> taken;
    taken.clear();
    const tt::RunSink sink = [](const tt::ReportedRun& run) {
        taken.push_back(std::string(run.startTime) + "-" + std::string(run.stopTime) + " " +
                        std::to_string(run.tossed) + " " + std::to_string(run.rate));
        return true;
    };
    setRun("14:02:30", "09/28/92", "14:12:00", 57);

    tt::openAppend("TOSSTIME.LOG", 2);
    tt::runMode = tt::RunMode::SavingResults;
    EXPECT_TRUE(tt::reportRun(sink));
    tt::runMode = tt::RunMode::Normal;
    tt::closeAll();

    EXPECT_EQ(taken, std::vector<std::string>{"14:02:30-14:12:00 57.000000 6.000019"});
    EXPECT_EQ(fileLines(readFile("TOSSTIME.LOG")).size(), 6u);
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(screenRow(row), "") << row;
    EXPECT_EQ(tt::console.row, 1);
    EXPECT_EQ(tt::tossRun.tossed, 0);
    EXPECT_EQ(tt::tossRun.startTime, "");
}

TEST_F(ReportTest, ReportsBelowTheLastRowScrollTheScreen) {
    // Five reports of six lines from row 1: the last one ends on row 23 and
    // the text area has scrolled up by six rows.
    for (int run = 1; run <= 5; ++run) {
        setRun("14:02:30", "09/2" + std::to_string(run) + "/92", "14:12:00", 57);
        tt::reportRun();
    }
    EXPECT_EQ(screenRow(18), "Start Time :  14:02:30 on 09/25/92");
    EXPECT_EQ(screenRow(22), "Tossing rate (msg/min) =   6.000");
    EXPECT_EQ(screenRow(12), "Start Time :  14:02:30 on 09/24/92");
    EXPECT_EQ(screenRow(1), "Stop Time  :  14:12:00");
    EXPECT_EQ(tt::console.row, 24);
}

}  // namespace
}  // namespace analysis_test
