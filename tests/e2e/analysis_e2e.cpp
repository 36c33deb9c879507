// The log analysis through the real program: menu item 2 on the demo log
// (searching screen, reports, the prompt, back to the menu) and item 3 (the
// results file byte for byte, created, then appended, the menu back at once).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "helpers.h"

namespace {

using namespace tt::e2e;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A run across midnight and the 57 messages in 9.5 minutes.
const std::string smallLog = crlf({
    "----------------------------------------",
    "Wildmail 2.04  Nowhere Point BBS, 1:999/999",
    "Start Time:  23:58:00  09/27/1992  Sun",
    "%    Toss: 10 messages to NET999.LOCAL",
    "#  Imported NETMAIL from 1:999/1 to Sysop",
    "#  Imported NETMAIL from 1:999/2 to Sysop",
    "Stop Time :  00:03:30",
    "----------------------------------------",
    "Start Time:  14:02:30  09/28/1992  Mon",
    "%    Toss: 50 messages to FIDO.SYSOPS",
    "%    Toss: 7 messages to CPP.CHAT",
    "Stop Time :  14:12:00",
});

const std::string smallResults = crlf({
    "Start Time :  23:58:00 on 09/27/92",
    "Stop Time  :  00:03:30",
    "Elapsed Time (minutes) =   5.500",
    "Number of messages tossed:  12 ",
    "Tossing rate (msg/min) =   2.182",
    "",
    "Start Time :  14:02:30 on 09/28/92",
    "Stop Time  :  14:12:00",
    "Elapsed Time (minutes) =   9.500",
    "Number of messages tossed:  57 ",
    "Tossing rate (msg/min) =   6.000",
    "",
});

TEST(AnalysisEndToEnd, ScreenOnlyShowsTheReportsAndWaitsForEnter) {
    Session s = startSession();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);

    send(t, "2\r");
    ASSERT_TRUE(waitForRowText(t, 12, searching));
    EXPECT_NE(rowText(t, 2).find("TOSSTIME.EXE"), std::string::npos);
    CellInfo message = cellAt(t, 12, 20);
    EXPECT_EQ(message.text, "N");
    EXPECT_EQ(message.fg, 14);
    EXPECT_EQ(message.bg, 4);

    // The demo log ends with the run of 57 messages in 9.5 minutes; its
    // report stands above the blank row and the blinking prompt, which is
    // shown last.
    ASSERT_TRUE(waitForRowText(t, 24, endPrompt));
    ASSERT_TRUE(waitForKeyWait(t));
    EXPECT_EQ(rowText(t, 17).rfind("Start Time :  14:02:30 on 09/28/92", 0), 0u);
    EXPECT_EQ(rowText(t, 18).rfind("Stop Time  :  14:12:00", 0), 0u);
    EXPECT_EQ(rowText(t, 19).rfind("Elapsed Time (minutes) =   9.500", 0), 0u);
    EXPECT_EQ(rowText(t, 20).rfind("Number of messages tossed:  57 ", 0), 0u);
    EXPECT_EQ(rowText(t, 21).rfind("Tossing rate (msg/min) =   6.000", 0), 0u);
    EXPECT_EQ(rowText(t, 23), std::string(80, ' '));
    CellInfo report = cellAt(t, 17, 1);
    EXPECT_EQ(report.fg, 14);
    EXPECT_EQ(report.bg, 4);
    CellInfo prompt = cellAt(t, 24, 1);
    EXPECT_EQ(prompt.fg, 15);
    EXPECT_EQ(prompt.bg, 4);
    EXPECT_TRUE(prompt.blink);

    send(t, "\r");
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(s.dir.path) / "TOSSTIME.LOG"));

    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
}

TEST(AnalysisEndToEnd, SavingCreatesThenAppendsTheResultsFileAndReturnsAtOnce) {
    TempDir dir = makeTempDir();
    const std::filesystem::path path = dir.path;
    writeFile(path / "TOSSTIME.CFG", "C:\\WC30\\WM\\\r\nWM.LOG\r\n");
    writeFile(path / "WM.LOG", smallLog);
    Session s = startSession(std::move(dir));
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);

    for (int analysis = 1; analysis <= 2; ++analysis) {
        SCOPED_TRACE(analysis);
        send(t, "3\r");
        ASSERT_TRUE(waitForRowText(t, 12, searching));
        // No key is typed: the menu comes back by itself.
        ASSERT_TRUE(menuReady(t)) << screenText(t);
        EXPECT_EQ(screenText(t).find(endPrompt), std::string::npos);

        std::string expected;
        for (int i = 0; i < analysis; ++i) expected += smallResults;
        EXPECT_EQ(readFile(path / "TOSSTIME.LOG"), expected);
    }

    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
}

TEST(AnalysisEndToEnd, SavingTheDemoLogHeadlessReportsEveryRunWithTosses) {
    TempDir dir = makeDemoCopy();
    const std::filesystem::path path = dir.path;
    writeFile(path / "TOSSTIME.LOG", "an earlier analysis\r\n");

    HeadlessResult result = runHeadless(dir.path, "3\r4\r");

    EXPECT_EQ(result.status, 0);
    std::string results = readFile(path / "TOSSTIME.LOG");
    const std::string log = readFile(path / "WM.LOG");
    // Every run of the demo log but the one that found no mail is reported.
    EXPECT_EQ(count(results, "Start Time :  "), count(log, "Start Time:  ") - 1);
    EXPECT_EQ(results.rfind("an earlier analysis\r\nStart Time :  ", 0), 0u);
    EXPECT_TRUE(results.ends_with(smallResults.substr(smallResults.size() - 163)));
}

}  // namespace
