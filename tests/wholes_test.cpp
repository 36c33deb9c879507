// An end of the program never leaves half a file behind: whenever a break or
// an end signal arrives during a save, TOSSTIME.CFG holds the old or the new
// configuration and TOSSTIME.LOG its old content plus whole reports.
#include <gtest/gtest.h>

#include <string>

#include "analysis_fixture.h"
#include "base/ends.h"
#include "console/steps.h"
#include "files/config.h"

namespace {

using analysis_test::crlf;
using analysis_test::readFile;
using analysis_test::writeFile;

// A signal that arrives just before the step boundary numbered `arrival`
// (counted from 1): before the first, or while the keyboard is polled at
// the look of the boundary before it, to which the boundaries count down.
// The break check then acts on it as on a real one, at the first boundary
// that may look.
bool signalAtLook(tt::KeyPress& key, int waitMilliseconds) {
    // The count is out only at the look of the boundary the test chose.
    if (waitMilliseconds == 0 && tt::boundariesBeforeLook == 0) {
        tt::raiseEndSignal(15);
        return false;
    }
    return analysis_test::readQueuedKey(key, waitMilliseconds);
}

class WholeFiles : public analysis_test::AnalysisTest {
   protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        tt::backend.readKey = signalAtLook;
    }
    void TearDown() override {
        tt::endSignal = 0;
        AnalysisTest::TearDown();
    }

    // Runs `body` with the signal at each boundary in turn, as the program's
    // end would (every channel closed afterwards), and hands each outcome to
    // `check`. Stops once the signal came after the whole body.
    template <class Arrange, class Body, class Check>
    void signalAtEveryBoundary(Arrange arrange, Body body, Check check) {
        for (unsigned arrival = 1;; ++arrival) {
            SCOPED_TRACE(arrival);
            arrange();
            // The look is due at once: the keyboard is polled at the first
            // boundary whose count is out.
            tt::resetConsole();
            if (arrival == 1) {
                tt::raiseEndSignal(15);
            } else {
                tt::boundariesBeforeLook = static_cast<int>(arrival) - 2;
            }
            bool ended = false;
            try {
                body();
            } catch (const tt::EndSignal&) {
                ended = true;
            }
            tt::endSignal = 0;
            tt::closeAll();
            check(ended);
            if (!ended) break;
            ASSERT_LT(arrival, 1000u);
        }
    }
};

TEST_F(WholeFiles, TheConfigurationIsTheOldOrTheNewOne) {
    // The directory of the test, the DOS way.
    std::string here = "C:\\" + dir.relative_path().string() + "\\";
    for (char& c : here) c = c == '/' ? '\\' : c;
    const std::string oldConfig = crlf({"C:\\OLD\\", "OLD.LOG"});
    const std::string newConfig = crlf({here, "WM.LOG"});
    signalAtEveryBoundary(
        [&] {
            writeFile("TOSSTIME.CFG", oldConfig);
            tt::config = {"C:\\OLD\\", "OLD.LOG"};
        },
        [&] {
            tt::saveConfig({here, "WM.LOG"});
            // The step after the save, where a signal held back is acted on.
            tt::runStep(tt::Step::MenuAnswer, [] {});
        },
        [&](bool) {
            std::string now = readFile("TOSSTIME.CFG");
            EXPECT_TRUE(now == oldConfig || now == newConfig) << now;
        });
}

TEST_F(WholeFiles, TheResultsGainOnlyWholeReports) {
    const std::string log = crlf({
        "----------------------------------------",
        "Start Time:  14:02:30  09/28/1992  Mon",
        "%    Toss: 50 messages to FIDO.SYSOPS",
        "Stop Time :  14:12:00",
        "----------------------------------------",
        "Start Time:  15:00:00  09/28/1992  Mon",
        "%    Toss: 7 messages to CPP.CHAT",
        "Stop Time :  15:03:30",
    });
    const std::string old = crlf({"an earlier report"});
    const std::string reports = crlf({
        "Start Time :  14:02:30 on 09/28/92",
        "Stop Time  :  14:12:00",
        "Elapsed Time (minutes) =   9.500",
        "Number of messages tossed:  50 ",
        "Tossing rate (msg/min) =   5.263",
        "",
        "Start Time :  15:00:00 on 09/28/92",
        "Stop Time  :  15:03:30",
        "Elapsed Time (minutes) =   3.500",
        "Number of messages tossed:  7 ",
        "Tossing rate (msg/min) =   2.000",
        "",
    });
    const std::size_t oneReport = reports.find("Start Time :  15");
    signalAtEveryBoundary([&] { writeFile("TOSSTIME.LOG", old); },
                          [&] {
                              tt::tossRun = tt::TossRun{};
                              analyseSaving(log);
                          },
                          [&](bool ended) {
                              std::string now = readFile("TOSSTIME.LOG");
                              bool whole = now == old ||
                                           now == old + reports.substr(0, oneReport) ||
                                           now == old + reports;
                              EXPECT_TRUE(whole) << now;
                              if (!ended) {
                                  EXPECT_EQ(now, old + reports);
                              }
                          });
}

}  // namespace
