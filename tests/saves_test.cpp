// Saves on a hostile disk: whatever host call fails, once or for good, or
// takes fewer bytes than it was given, TOSSTIME.LOG holds its old content
// and then whole reports only, nothing twice, and TOSSTIME.CFG is the old
// file or the new one, never a part of either, with nothing left beside it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/report.h"
#include "analysis_fixture.h"
#include "console/steps.h"
#include "control/program.h"
#include "fake_host.h"
#include "files/channels.h"
#include "files/config.h"

namespace analysis_test {
namespace {

namespace fs = std::filesystem;
using tt::HostCall;
using tt::HostStatus;
using tt::testing::HostFault;
using tt::testing::HostFaults;

const std::string earlier = crlf({"Start Time :  10:00:00 on 09/20/92", "an earlier report"});

// The reports of the two runs that saveResults reports, in that order.
const std::string firstReport = crlf({
    "Start Time :  14:02:30 on 09/28/92",
    "Stop Time  :  14:12:00",
    "Elapsed Time (minutes) =   9.500",
    "Number of messages tossed:  57 ",
    "Tossing rate (msg/min) =   6.000",
    "",
});
const std::string secondReport = crlf({
    "Start Time :  23:58:00 on 09/27/92",
    "Stop Time  :  00:03:30",
    "Elapsed Time (minutes) =   5.500",
    "Number of messages tossed:  12 ",
    "Tossing rate (msg/min) =   2.182",
    "",
});

// The offset just past line `line` (from 1) of a text of CR LF lines.
std::size_t lineEnd(const std::string& text, int line) {
    std::size_t end = 0;
    for (int n = 0; n < line; ++n) end = text.find("\r\n", end) + 2;
    return end;
}

class Saves : public AnalysisTest {
   protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        // The notices of the trap's endings are answered.
        for (int n = 0; n < 50; ++n) typeEnter();
    }
    void TearDown() override {
        tt::discardAll();
        AnalysisTest::TearDown();
    }

    // As menu item 3 and the end of the program do it, on the hostile disk:
    // TOSSTIME.LOG opened for appending, a line of `filler` bytes (unless
    // empty, so that the report lines fall where a row wants them in the
    // buffer), `reports` reports, every channel closed, and, where the trap
    // gave up, the channels closed once more and then discarded as at the
    // end of the program. Gives what TOSSTIME.LOG holds afterwards.
    std::string saveResults(std::size_t filler, int reports, std::vector<HostFault> faults) {
        {
            HostFaults hostile(std::move(faults));
            try {
                tt::runWithEndings([&] {
                    if (tt::tryStep(tt::Step::OpenResults,
                                    [] { tt::openAppend("TOSSTIME.LOG", 2); })) {
                        tt::runMode = tt::RunMode::SavingResults;
                        bool saving = filler == 0 || tt::tryStep(tt::Step::ReportFileLine, [&] {
                                          tt::writeLine(2, std::string(filler, 'x'));
                                      });
                        for (int run = 1; saving && run <= reports; ++run) {
                            if (run % 2 == 1) {
                                setRun("14:02:30", "09/28/92", "14:12:00", 57);
                            } else {
                                setRun("23:58:00", "09/27/92", "00:03:30", 12);
                            }
                            saving = tt::reportRun();
                        }
                        tt::runMode = tt::RunMode::Normal;
                    }
                    tt::runStep(tt::Step::CloseChannels, [] { tt::closeAll(); });
                });
            } catch (const tt::ProgramEnd&) {
            }
            endAsMainDoes();
        }
        tt::runMode = tt::RunMode::Normal;
        return readFile("TOSSTIME.LOG");
    }

    static void setRun(const char* start, const char* date, const char* stop, float tossed) {
        tt::tossRun = tt::TossRun{};
        tt::tossRun.startTime = start;
        tt::tossRun.dateText = date;
        tt::tossRun.stopTime = stop;
        tt::tossRun.tossed = tossed;
    }

    static void endAsMainDoes() {
        try {
            tt::closeAll();
        } catch (const tt::Failure&) {
            tt::discardAll();
        }
    }

    // The names in the test's directory.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }
};

using tt::testing::forGood;
using tt::testing::once;
using tt::testing::shortWrite;

// What a save leaves after the old content.
enum class Kept { Nothing, Filler, Everything };

struct Failing {
    const char* name;
    std::vector<HostFault> faults;  // for a filler line of `filler` bytes
    Kept kept;
};

// The failures each step meets: some go away, a full disk takes part of a
// buffer or nothing, and some stay.
std::vector<Failing> failuresAtTheWriteOut(std::size_t filler) {
    return {
        {"device error once", {once(HostCall::Write, HostStatus::DeviceError)}, Kept::Everything},
        {"not ready twice",
         {once(HostCall::Write, HostStatus::NotReady),
          once(HostCall::Write, HostStatus::NotReady, 2)},
         Kept::Everything},
        {"locked once", {once(HostCall::Write, HostStatus::Locked)}, Kept::Everything},
        {"disk full after the filler line", {shortWrite(filler + 2)}, Kept::Filler},
        {"disk full a byte short of the filler line", {shortWrite(filler + 1)}, Kept::Nothing},
        {"disk full, nothing taken", {once(HostCall::Write, HostStatus::DiskFull)}, Kept::Nothing},
        {"access refused for good",
         {forGood(HostCall::Write, HostStatus::AccessDenied)},
         Kept::Nothing},
        {"device error for good",
         {forGood(HostCall::Write, HostStatus::DeviceError)},
         Kept::Nothing},
    };
}

TEST_F(Saves, EveryStepOfAReportLeavesOldContentThenWholeReports) {
    struct Where {
        const char* name;
        std::size_t filler;  // the length of the filler line, CR LF not counted
    };
    std::vector<Where> steps;
    // Line n of the report is the one whose last byte no longer fits into
    // the buffer, so its write call is the one that writes the buffer out.
    const char* lineNames[] = {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6"};
    for (int line = 1; line <= 6; ++line) {
        steps.push_back(
            {lineNames[line - 1], tt::channelBufferSize - 1 - lineEnd(firstReport, line)});
    }
    steps.push_back({"the close", 10});  // all in the buffer until the close writes it out
    for (const Where& step : steps) {
        for (const Failing& failing : failuresAtTheWriteOut(step.filler)) {
            SCOPED_TRACE(std::string(step.name) + ", " + failing.name);
            writeFile("TOSSTIME.LOG", earlier);
            std::string fillerLine = std::string(step.filler, 'x') + "\r\n";
            std::string expected = earlier;
            if (failing.kept != Kept::Nothing) expected += fillerLine;
            if (failing.kept == Kept::Everything) expected += firstReport;
            EXPECT_EQ(saveResults(step.filler, 1, failing.faults), expected);
            EXPECT_FALSE(tt::channelOpen(2));
        }
    }
}

// A close that the host reports as failed has closed the file all the
// same: what was written stays, and the failure is not passed over (the
// close is not taken as done when it runs again).
TEST_F(Saves, AFailedHostCloseKeepsWhatWasWrittenAndIsNotPassedOver) {
    const std::pair<const char*, HostFault> cases[] = {
        {"device error once", once(HostCall::Close, HostStatus::DeviceError)},
        {"access refused for good", forGood(HostCall::Close, HostStatus::AccessDenied)},
        {"disk full", once(HostCall::Close, HostStatus::DiskFull)},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        writeFile("TOSSTIME.LOG", earlier);
        EXPECT_EQ(saveResults(10, 1, {fault}),
                  earlier + std::string(10, 'x') + "\r\n" + firstReport);
        EXPECT_FALSE(tt::channelOpen(2));
    }
    // The channel itself: the close fails and keeps failing.
    writeFile("TOSSTIME.LOG", earlier);
    tt::openAppend("TOSSTIME.LOG", 2);
    tt::writeLine(2, "Y");
    {
        HostFaults hostile({once(HostCall::Close, HostStatus::DeviceError)});
        EXPECT_THROW(tt::closeChannel(2), tt::Failure);
        EXPECT_TRUE(tt::channelOpen(2));
        EXPECT_THROW(tt::closeChannel(2), tt::Failure);
    }
    tt::discardChannel(2);
    EXPECT_FALSE(tt::channelOpen(2));
    EXPECT_EQ(readFile("TOSSTIME.LOG"), earlier + "Y\r\n");
}

// Two reports in the buffer when the disk fills at the close: the file
// keeps exactly the reports that lie whole in what it took.
TEST_F(Saves, AFullDiskKeepsTheReportsThatLieWholeInTheFile) {
    const std::string fillerLine = std::string(10, 'x') + "\r\n";
    const std::string all = fillerLine + firstReport + secondReport;
    const std::size_t firstEnd = fillerLine.size() + firstReport.size();
    const std::pair<std::size_t, std::string> cases[] = {
        {0, ""},
        {fillerLine.size(), fillerLine},
        {firstEnd - 1, fillerLine},
        {firstEnd, fillerLine + firstReport},
        {all.size() - 1, fillerLine + firstReport},
    };
    for (const auto& [taken, kept] : cases) {
        SCOPED_TRACE(taken);
        writeFile("TOSSTIME.LOG", earlier);
        EXPECT_EQ(saveResults(10, 2, {shortWrite(taken)}), earlier + kept);
    }
}

// The case of a full disk and a next save once space is freed: the half
// report is gone, so the next one is not glued onto it.
TEST_F(Saves, AfterAFullDiskTheNextSaveStartsOnALineOfItsOwn) {
    writeFile("TOSSTIME.LOG", earlier);
    // The buffer is written out in the second report's fourth line.
    const std::size_t filler =
        tt::channelBufferSize - 1 - firstReport.size() - lineEnd(secondReport, 4);
    const std::string fillerLine = std::string(filler, 'x') + "\r\n";
    EXPECT_EQ(saveResults(filler, 2, {shortWrite(fillerLine.size() + firstReport.size() + 40)}),
              earlier + fillerLine + firstReport);
    EXPECT_EQ(saveResults(0, 2, {}),
              earlier + fillerLine + firstReport + firstReport + secondReport);
}

// Old data that end inside a line (a crash mid-write, an edit by hand): the
// next report starts with a line end of its own, which goes with the report
// when it is taken back.
TEST_F(Saves, OldDataEndingInsideALineGetTheirLineEnded) {
    const std::string half = earlier + "Start Time :  19:30:19 on";
    const std::string marked = half + "\x1A" + std::string(20, 'z');  // the 1Ah is written over
    const std::pair<const char*, std::string> olds[] = {{"plain", half}, {"end mark", marked}};
    for (const auto& [name, old] : olds) {
        SCOPED_TRACE(name);
        writeFile("TOSSTIME.LOG", old);
        EXPECT_EQ(saveResults(0, 1, {}), half + "\r\n" + firstReport);
        writeFile("TOSSTIME.LOG", old);
        EXPECT_EQ(saveResults(0, 1, {once(HostCall::Write, HostStatus::DiskFull)}), old);
        writeFile("TOSSTIME.LOG", old);
        EXPECT_EQ(saveResults(0, 1, {shortWrite(30)}), old);
    }
    // An old file that ends in a line end, or has no data at all, gets none.
    writeFile("TOSSTIME.LOG", "\x1A\x1A");
    EXPECT_EQ(saveResults(0, 1, {}), firstReport);
}

// Appending writes over a 1Ah among the last bytes; a report taken back
// puts the old bytes back, the mark and what lies behind it.
TEST_F(Saves, AReportTakenBackPutsBackTheOldTail) {
    const std::string old = "X\r\n\x1A" + std::string(100, 'b');
    const std::pair<const char*, HostFault> failures[] = {
        {"disk full", once(HostCall::Write, HostStatus::DiskFull)},
        {"part of the buffer taken", shortWrite(50)},
        {"refused for good", forGood(HostCall::Write, HostStatus::AccessDenied)},
    };
    for (const auto& [name, fault] : failures) {
        SCOPED_TRACE(name);
        writeFile("TOSSTIME.LOG", old);
        EXPECT_EQ(saveResults(0, 1, {fault}), old);
        // A short line kept whole before the report: the old bytes behind it
        // stay as they were.
        writeFile("TOSSTIME.LOG", old);
        EXPECT_EQ(saveResults(1, 1, {fault}), std::string(name) == "part of the buffer taken"
                                                  ? "X\r\nx\r\n" + old.substr(6)
                                                  : old);
    }
    writeFile("TOSSTIME.LOG", old);
    EXPECT_EQ(saveResults(0, 1, {}), "X\r\n" + firstReport);
}

// The cut-back after a full disk is refused: tried again, it leaves the old
// content (the old bytes written over put back); refused every time, the
// file keeps what the disk took, and the program knows to say so.
TEST_F(Saves, ACutBackThatIsRefusedIsTriedAgain) {
    const std::string old = "X\r\n\x1A" + std::string(100, 'b');
    const std::string all = std::string(10, 'x') + "\r\n" + firstReport + secondReport;
    const std::size_t taken = 14 + firstReport.size() + 40;  // into the second report
    struct Case {
        const char* name;
        std::string before;
        std::vector<HostFault> faults;
        std::string after;
        bool partLeft;
    };
    const Case cases[] = {
        {"cut refused once",
         earlier,
         {shortWrite(taken), once(HostCall::Truncate, HostStatus::DeviceError)},
         earlier + all.substr(0, 12 + firstReport.size()),
         false},
        {"cut refused four times",
         earlier,
         {shortWrite(taken), HostFault{HostCall::Truncate, 1, HostStatus::NotReady, false, {}},
          HostFault{HostCall::Truncate, 2, HostStatus::NotReady, false, {}},
          HostFault{HostCall::Truncate, 3, HostStatus::Locked, false, {}},
          HostFault{HostCall::Truncate, 4, HostStatus::DeviceError, false, {}}},
         earlier + all.substr(0, 12 + firstReport.size()),
         false},
        {"cut refused for good",
         earlier,
         {shortWrite(taken), forGood(HostCall::Truncate, HostStatus::AccessDenied)},
         earlier + all.substr(0, taken),
         true},
        // Appending over an end mark: the old bytes are written back first.
        {"old bytes refused once",
         old,
         {shortWrite(50), HostFault{HostCall::Write, 2, HostStatus::DeviceError, false, {}}},
         "X\r\n" + all.substr(0, 12) + old.substr(15),
         false},
        {"old bytes refused for good",
         old,
         {shortWrite(50), HostFault{HostCall::Write, 2, HostStatus::DeviceError, true, {}}},
         "X\r\n" + all.substr(0, 50) + old.substr(53),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("TOSSTIME.LOG", c.before);
        EXPECT_EQ(saveResults(10, 2, c.faults), c.after);
        EXPECT_EQ(tt::resultsMayEndInPart(), c.partLeft);
        EXPECT_FALSE(tt::channelOpen(2));
    }
    // The next save says nothing of the part the last one left.
    EXPECT_EQ(saveResults(0, 1, {}),
              "X\r\n" + all.substr(0, 50) + old.substr(53) + "\r\n" + firstReport);
    EXPECT_FALSE(tt::resultsMayEndInPart());
}

// The reports of a save reach the disk at its close, once, and a file the
// save made reaches it with its directory's entry. A sync that fails is
// tried again; one that finds the disk full takes the save back whole.
TEST_F(Saves, TheSaveIsPutOnTheDiskOnceAtItsClose) {
    struct Case {
        const char* name;
        bool existed;
        std::vector<HostFault> faults;
        int syncs;  // file and directory syncs asked for
        bool saved;
    };
    const Case cases[] = {
        {"an existing file", true, {}, 1, true},
        {"a file the save makes", false, {}, 2, true},
        {"a sync refused once", true, {once(HostCall::Sync, HostStatus::DeviceError)}, 2, true},
        {"a sync that finds the disk full",
         true,
         {once(HostCall::Sync, HostStatus::DiskFull)},
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("TOSSTIME.LOG");
        if (c.existed) writeFile("TOSSTIME.LOG", earlier);
        const std::string before = c.existed ? earlier : "";
        int syncs = 0;
        {
            HostFaults counting(c.faults);
            // As saveResults, counted here: the hostile disk is this one.
            ASSERT_TRUE(
                tt::tryStep(tt::Step::OpenResults, [] { tt::openAppend("TOSSTIME.LOG", 2); }));
            tt::runMode = tt::RunMode::SavingResults;
            setRun("14:02:30", "09/28/92", "14:12:00", 57);
            EXPECT_TRUE(tt::reportRun());
            EXPECT_EQ(tt::testing::hostCalls(HostCall::Sync),
                      0);  // nothing synced before the close
            tt::runMode = tt::RunMode::Normal;
            tt::runStep(tt::Step::CloseChannels, [] { tt::closeAll(); });
            syncs = tt::testing::hostCalls(HostCall::Sync);
        }
        EXPECT_EQ(syncs, c.syncs);
        EXPECT_EQ(readFile("TOSSTIME.LOG"), c.saved ? before + firstReport : before);
        EXPECT_FALSE(tt::channelOpen(2));
    }
}

// A write call fails after part of it went to the file (a text of a buffer
// or more goes out partly directly): the call runs again and its bytes are
// in the file once, none skipped.
TEST_F(Saves, AWriteCallThatRunsAgainWritesItsBytesOnce) {
    struct Case {
        const char* name;
        std::size_t before;  // bytes already in the buffer
        std::size_t size;    // the text of the call
        int failingWrite;    // the host write that fails once
    };
    const Case cases[] = {
        {"the buffer write-out", 100, 2000, 1},
        {"the direct rest after the buffer went out", 100, 2000, 2},
        {"a text that fills the buffer exactly", 12, 500, 1},
        {"a text of a buffer into an empty one", 0, 512, 1},
        {"the direct rest into an empty buffer", 0, 1500, 2},
    };
    for (const Case& c : cases) {
        for (HostStatus status : {HostStatus::DeviceError, HostStatus::Locked}) {
            SCOPED_TRACE(c.name);
            writeFile("TOSSTIME.LOG", earlier);
            std::string text;
            for (std::size_t n = 0; n < c.size; ++n) text += static_cast<char>('a' + n % 26);
            tt::openAppend("TOSSTIME.LOG", 2);
            tt::writeText(2, std::string(c.before, '.'));
            {
                HostFaults hostile({once(HostCall::Write, status, c.failingWrite)});
                EXPECT_THROW(tt::writeText(2, text), tt::Failure);
                tt::writeText(2, text);
                tt::writeLine(2, "end");
            }
            tt::closeChannel(2);
            EXPECT_EQ(readFile("TOSSTIME.LOG"),
                      earlier + std::string(c.before, '.') + text + "end\r\n");
        }
    }
}

// An unfinished whole is dropped when its channel is closed or discarded,
// also where part of it already went to the file; discarding also drops
// what is buffered and never raises.
TEST_F(Saves, AnUnfinishedWholeIsTakenBackAtTheClose) {
    const std::string big(1000, 'w');
    for (bool discard : {false, true}) {
        for (bool partlyInTheFile : {false, true}) {
            SCOPED_TRACE(std::string(discard ? "discarded" : "closed") +
                         (partlyInTheFile ? ", partly in the file" : ", in the buffer"));
            writeFile("TOSSTIME.LOG", earlier);
            tt::openAppend("TOSSTIME.LOG", 2);
            tt::beginWhole(2);
            tt::writeLine(2, "kept");
            tt::endWhole(2);
            tt::beginWhole(2);
            tt::writeLine(2, partlyInTheFile ? big : "dropped");
            std::string expected = earlier;
            // Discarding keeps only what lies whole in the file already: the
            // first whole went out with the big line.
            if (!discard || partlyInTheFile) expected += "kept\r\n";
            if (discard) {
                tt::discardAll();
            } else {
                tt::closeChannel(2);
            }
            EXPECT_FALSE(tt::channelOpen(2));
            EXPECT_EQ(readFile("TOSSTIME.LOG"), expected);
        }
    }
    // A whole begun again takes back the unfinished one.
    writeFile("TOSSTIME.LOG", earlier);
    tt::openAppend("TOSSTIME.LOG", 2);
    tt::beginWhole(2);
    tt::writeLine(2, big);
    tt::beginWhole(2);
    tt::writeLine(2, "second");
    tt::endWhole(2);
    tt::closeChannel(2);
    EXPECT_EQ(readFile("TOSSTIME.LOG"), earlier + "second\r\n");
}

// --- the configuration -----------------------------------------------------

class ConfigSaves : public Saves {
   protected:
    void SetUp() override {
        Saves::SetUp();
        tt::config = {"C:.\\", "NEW.LOG"};
    }
    // The setup dialog's save while revising, under the trap, and then the
    // end of the program.
    std::string saveRevised(std::vector<HostFault> faults) {
        {
            HostFaults hostile(std::move(faults));
            tt::runMode = tt::RunMode::Revising;
            try {
                tt::runWithEndings([] { tt::saveConfig(tt::Config{"C:.\\", "NEW.LOG"}); });
            } catch (const tt::ProgramEnd&) {
            } catch (const tt::Failure&) {
                // A close that fails again inside the trap's own ending.
            }
            endAsMainDoes();
        }
        tt::runMode = tt::RunMode::Normal;
        return readFile("TOSSTIME.CFG");
    }
    const std::string oldConfig = crlf({"C:\\OLD\\", "OLD.LOG"});
    const std::string newConfig = crlf({"C:.\\", "NEW.LOG"});
};

TEST_F(ConfigSaves, AFailedSaveLeavesTheOldFileByteForByte) {
    // The host calls of a save, in order: the file opened to be held, the
    // new file beside it, the write of both lines at the close, its sync,
    // its close, the rename, the close of the held file.
    struct Step {
        const char* name;
        HostCall call;
        int nth;
        bool newWhenOnce;  // a failure that goes away still gives the new file
    };
    const Step steps[] = {
        {"open of the file", HostCall::Open, 1, true},
        {"open of the new file", HostCall::Open, 2, true},
        {"the lines", HostCall::Write, 1, true},
        {"the sync", HostCall::Sync, 1, true},
        // Closed with an error, the new file is not trusted: the old stays.
        {"the close of the new file", HostCall::Close, 1, false},
        {"the rename", HostCall::Replace, 1, true},
        {"the close of the held file", HostCall::Close, 2, true},
    };
    for (const Step& step : steps) {
        const std::pair<const char*, std::vector<HostFault>> failures[] = {
            {"device error once", {once(step.call, HostStatus::DeviceError, step.nth)}},
            {"disk full", {once(step.call, HostStatus::DiskFull, step.nth)}},
            {"access refused for good",
             {HostFault{step.call, step.nth, HostStatus::AccessDenied, true, {}}}},
        };
        for (const auto& [name, faults] : failures) {
            SCOPED_TRACE(std::string(step.name) + ", " + name);
            writeFile("TOSSTIME.CFG", oldConfig);
#ifndef _WIN32
            fs::permissions("TOSSTIME.CFG",
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
            bool goesAway = std::string(name) == "device error once";
            bool heldClose = step.call == HostCall::Close && step.nth == 2;
            std::string expected =
                (goesAway && step.newWhenOnce) || heldClose ? newConfig : oldConfig;
            EXPECT_EQ(saveRevised(faults), expected);
            EXPECT_EQ(names(), std::set<std::string>{"TOSSTIME.CFG"});
#ifndef _WIN32
            EXPECT_EQ(fs::status("TOSSTIME.CFG").permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
        }
    }
    // A short write: the disk is full.
    writeFile("TOSSTIME.CFG", oldConfig);
    EXPECT_EQ(saveRevised({shortWrite(12)}), oldConfig);
    EXPECT_EQ(names(), std::set<std::string>{"TOSSTIME.CFG"});
}

// A first save that fails leaves nothing, neither under the name nor beside.
TEST_F(ConfigSaves, AFirstSaveThatFailsLeavesNothing) {
    for (HostCall call : {HostCall::Open, HostCall::Write, HostCall::Sync, HostCall::Replace}) {
        SCOPED_TRACE(static_cast<int>(call));
        int nth = call == HostCall::Open ? 2 : 1;  // the new file, once the old name is looked for
        saveRevised({HostFault{call, nth, HostStatus::AccessDenied, true, {}}});
        EXPECT_EQ(names(), std::set<std::string>{});
    }
    EXPECT_EQ(saveRevised({}), newConfig);
    EXPECT_EQ(names(), std::set<std::string>{"TOSSTIME.CFG"});
}

// An end of the program after the first line: the old file stays.
TEST_F(ConfigSaves, ASaveBrokenOffHalfwayLeavesTheOldFile) {
    writeFile("TOSSTIME.CFG", oldConfig);
    tt::openOutput("TOSSTIME.CFG", 2);
    tt::beginWhole(2);
    tt::writeLine(2, "C:\\HALF\\");
    tt::closeAll();
    EXPECT_EQ(readFile("TOSSTIME.CFG"), oldConfig);
    EXPECT_EQ(names(), std::set<std::string>{"TOSSTIME.CFG"});
}

#ifndef _WIN32
// A TOSSTIME.CFG that is a link: the link stays, the file it names is
// replaced with its mode kept, and nothing is left beside either.
TEST_F(ConfigSaves, ALinkedFileIsReplacedThroughTheLink) {
    fs::create_directory("REAL");
    writeFile("REAL/CONFIG.TXT", oldConfig);
    fs::permissions("REAL/CONFIG.TXT",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink("REAL/CONFIG.TXT", "TOSSTIME.CFG");
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        std::vector<HostFault> faults;
        if (fails) faults.push_back(forGood(HostCall::Replace, HostStatus::AccessDenied));
        EXPECT_EQ(saveRevised(faults), fails ? oldConfig : newConfig);
        EXPECT_TRUE(fs::is_symlink("TOSSTIME.CFG"));
        EXPECT_EQ(fs::read_symlink("TOSSTIME.CFG"), "REAL/CONFIG.TXT");
        EXPECT_EQ(fs::status("REAL/CONFIG.TXT").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        EXPECT_EQ(names(), (std::set<std::string>{"REAL", "TOSSTIME.CFG"}));
        EXPECT_EQ(std::distance(fs::directory_iterator("REAL"), fs::directory_iterator()), 1);
    }
}

// --- locks -----------------------------------------------------------------

// The lock call as the file system answers it: the test's refusal, else
// the real one.
int lockRefusal = 0;

// A sync that a signal interrupts this many times (-1: every time), and how
// many syncs were asked of the system.
int syncInterruptions = 0;
int syncCalls = 0;

}  // namespace
}  // namespace analysis_test

extern "C" int flock(int fd, int operation) noexcept {
    if (analysis_test::lockRefusal != 0) {
        errno = analysis_test::lockRefusal;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

extern "C" int fsync(int fd) noexcept {
    ++analysis_test::syncCalls;
    if (analysis_test::syncInterruptions != 0) {
        if (analysis_test::syncInterruptions > 0) --analysis_test::syncInterruptions;
        errno = EINTR;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace analysis_test {
namespace {

// A call a signal interrupts is made again at once, but not without end:
// interrupted every time, it fails as a device error, which the trap tries
// again a few times and then gives up, the reports kept whole.
TEST_F(Saves, AnInterruptedCallIsMadeAgainButNotWithoutEnd) {
    writeFile("TOSSTIME.LOG", earlier);
    syncCalls = 0;
    syncInterruptions = 3;
    EXPECT_EQ(saveResults(0, 1, {}), earlier + firstReport);
    EXPECT_EQ(syncCalls, 4);
    writeFile("TOSSTIME.LOG", earlier);
    syncCalls = 0;
    syncInterruptions = -1;
    EXPECT_EQ(saveResults(0, 1, {}), earlier + firstReport);
    syncInterruptions = 0;
    // Each try of the close a bounded run of calls, and more than one try.
    EXPECT_GT(syncCalls, 32);
    EXPECT_EQ(syncCalls % 32, 0);
    EXPECT_FALSE(tt::channelOpen(2));
}

// Where the file system keeps no locks, the files are written without one;
// only a lock held by another program refuses them.
TEST_F(Saves, FilesAreWrittenWhereTheFileSystemCannotLock) {
    for (int refusal : {ENOLCK, EOPNOTSUPP, ENOTSUP, EINVAL}) {
        SCOPED_TRACE(refusal);
        lockRefusal = refusal;
        writeFile("TOSSTIME.LOG", earlier);
        EXPECT_EQ(saveResults(0, 1, {}), earlier + firstReport);
        tt::config = {"C:.\\", "NEW.LOG"};
        tt::openOutput("TOSSTIME.CFG", 2);
        tt::writeLine(2, "C:.\\");
        tt::closeChannel(2);
        EXPECT_EQ(readFile("TOSSTIME.CFG"), "C:.\\\r\n");
        lockRefusal = 0;
    }
    lockRefusal = EWOULDBLOCK;
    writeFile("TOSSTIME.LOG", earlier);
    for (auto open : {tt::openAppend, tt::openOutput}) {
        try {
            open("TOSSTIME.LOG", 2);
            ADD_FAILURE() << "opened although another program holds the file";
        } catch (const tt::Failure& failure) {
            EXPECT_EQ(failure.code, tt::FailureCode::PermissionDenied);
        }
    }
    EXPECT_FALSE(tt::channelOpen(2));
    lockRefusal = 0;
    EXPECT_EQ(readFile("TOSSTIME.LOG"), earlier);
}
#endif

}  // namespace
}  // namespace analysis_test
