// The text mode for terminals that cannot show the full screen: what the
// operator has been shown is not shown again, what scrolled away between two
// waits is shown all the same, and the end of the keys ends the program
// without a key wait nobody can answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace tt::e2e {
namespace {

constexpr const char* menuQuestion = "Enter your selection (1-4)";
constexpr const char* keyWaitText = "Hit any key to return to system";

Session startTextMode(TempDir dir = makeDemoCopy()) {
    Options options;
    options.term = "dumb";
    options.errorsApart = true;  // the terminal-type warning apart from the screens
    return startSession(std::move(dir), options);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(TextMode, TheQuitScreenIsShownOnce) {
    Session s = startTextMode();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(waitForText(t, menuQuestion)) << screenText(t);
    clearOutput(t);
    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
    // The banner at its pause, then only the farewell below it.
    EXPECT_EQ(count(output(t), "Version "), 1u) << output(t);
    EXPECT_EQ(count(output(t), "Thanks for using my program."), 1u) << output(t);
    const std::size_t banner = output(t).find("Version ");
    const std::size_t farewell = output(t).find("Thanks for using my program.");
    EXPECT_LT(banner, farewell) << output(t);
}

// Ctrl-D at a terminal in text mode ends its input: a break without the key
// wait, as when a script's keys run out.
TEST(TextMode, EndOfTheKeysIsABreakWithoutAKeyWait) {
    Session s = startTextMode();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(waitForText(t, menuQuestion)) << screenText(t);
    send(t, "\x04");
    EXPECT_EQ(waitExit(t), 0);
    EXPECT_NE(output(t).find("*Break*"), std::string::npos) << output(t);
    EXPECT_EQ(output(t).find(keyWaitText), std::string::npos) << output(t);
}

// A month of runs scrolls ten screens' worth of reports past before the
// key wait: the transcript holds each report once, whole, in the order of
// the log, and then the key wait.
TEST(TextMode, EveryReportOfALongLogIsShownOnceInOrder) {
    TempDir dir = makeDemoCopy();
    constexpr int runs = 40;
    std::vector<std::string> log;
    std::string reports;  // as the terminal shows them: CR LF after each line
    for (int run = 0; run < runs; ++run) {
        char start[16], stop[16], tossed[48], rate[48];
        std::snprintf(start, sizeof start, "%02d:%02d:00", run / 2, run % 2 * 30);
        std::snprintf(stop, sizeof stop, "%02d:%02d:00", run / 2, run % 2 * 30 + 10);
        std::snprintf(tossed, sizeof tossed, "%%    Toss: %d messages to CPP.CHAT", 100 + run);
        log.insert(log.end(), {"------------------------------------------------------------------",
                               "Wildmail 2.04  Nowhere Point BBS, 1:999/999",
                               std::string("Start Time:  ") + start + "  10/01/1992  Thu", tossed,
                               std::string("Stop Time :  ") + stop});
        std::snprintf(rate, sizeof rate, "Tossing rate (msg/min) =  %d.%d00", 10 + run / 10,
                      run % 10);
        reports += std::string("Start Time :  ") + start + " on 10/01/92\r\n" +
                   "Stop Time  :  " + stop + "\r\n" + "Elapsed Time (minutes) =  10.000\r\n" +
                   "Number of messages tossed:  " + std::to_string(100 + run) + "\r\n" + rate +
                   "\r\n\r\n";
    }
    writeFile(std::filesystem::path(dir.path) / "WM.LOG", crlf(log));
    Session s = startTextMode(std::move(dir));
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(waitForText(t, menuQuestion)) << screenText(t);
    send(t, "2\r");
    const std::string endPrompt = "Press the ENTER key to return to the menu";
    ASSERT_TRUE(waitUntil(
        t, [&](Terminal& u) { return output(u).find(endPrompt) != std::string::npos; }, 20000))
        << output(t);
    send(t, "\r4\r");
    EXPECT_EQ(waitExit(t), 0);
    const std::string& text = output(t);
    const std::size_t first = text.find("Start Time :  ");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.substr(first, reports.size() + 2 + endPrompt.size()),
              reports + "\r\n" + endPrompt);
    // Nothing of the reports comes again: not before them, nor with the
    // menu after the key wait.
    EXPECT_EQ(count(text, "Start Time :  "), static_cast<std::size_t>(runs));
    EXPECT_EQ(count(text, endPrompt), 1u);
}

}  // namespace
}  // namespace tt::e2e
