// tosstime --append: which runs of the log it saves, told by the bytes of
// TOSSTIME.LOG before and after, and how its last report is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/scanner.h"
#include "base/state.h"
#include "console_fixture.h"
#include "control/append.h"
#include "control/trap.h"
#include "fake_host.h"
#include "files/channels.h"
#include "files/config.h"
#include "outcomes.h"
#include "scratch_dir.h"

namespace {

using tt::HostCall;
using tt::HostStatus;
using tt::testing::HostFault;
using tt::testing::HostFaults;
using tt::testing::readFile;
using tt::testing::crlf;
using tt::testing::writeFile;

// Runs of a Wildmail log, and their reports as TOSSTIME.LOG holds them.
struct LogRun {
    // The run's lines with CR LF ends, so that logs can be joined from runs without anything
    // between them.
    std::string log;
    // Ends with an empty line, from the last "" in its list. A report lacking that line does not
    // count as whole.
    std::string report;
};

// 10 messages in the 10 minutes from 01:00 to 01:10 give the rate 1.000. The version and
// errorlevel lines around the run leave no trace in the report.
const LogRun runA{crlf({"----------------------------------------", "Wildmail 2.04",
                     "Start Time:  01:00:00  09/28/1992  Mon",
                     "%    Toss: 10 messages to FIDO.SYSOPS", "Stop Time :  01:10:00",
                     "Wildmail finished, errorlevel 1"}),
               crlf({"Start Time :  01:00:00 on 09/28/92", "Stop Time  :  01:10:00",
                     "Elapsed Time (minutes) =  10.000", "Number of messages tossed:  10 ",
                     "Tossing rate (msg/min) =   1.000", ""})};
// 20 messages in 5 minutes give 4.000. This run has only the four lines that the other runs are
// built on as well, and its stop line is the one that the tests cut short.
const LogRun runB{crlf({"----------------------------------------",
                     "Start Time:  02:00:00  09/28/1992  Mon",
                     "%    Toss: 20 messages to FIDO.SYSOPS", "Stop Time :  02:05:00"}),
               crlf({"Start Time :  02:00:00 on 09/28/92", "Stop Time  :  02:05:00",
                     "Elapsed Time (minutes) =   5.000", "Number of messages tossed:  20 ",
                     "Tossing rate (msg/min) =   4.000", ""})};
// The imported netmail counts as one message beside the 7 tossed: 8 in 4 minutes give 2.000.
const LogRun runC{crlf({"----------------------------------------",
                     "Start Time:  03:00:00  09/29/1992  Tue",
                     "#  Imported NETMAIL from 1:999/1 to Sysop",
                     "%    Toss: 7 messages to NET999.LOCAL", "Stop Time :  03:04:00"}),
               crlf({"Start Time :  03:00:00 on 09/29/92", "Stop Time  :  03:04:00",
                     "Elapsed Time (minutes) =   4.000", "Number of messages tossed:  8 ",
                     "Tossing rate (msg/min) =   2.000", ""})};
// 6 messages in 2 minutes give 3.000. The full-disk test also uses this report as the old content
// of TOSSTIME.LOG, because its log does not contain this run.
const LogRun runD{crlf({"----------------------------------------",
                     "Start Time:  04:00:00  09/29/1992  Tue",
                     "%    Toss: 6 messages to FIDO.SYSOPS", "Stop Time :  04:02:00"}),
               crlf({"Start Time :  04:00:00 on 09/29/92", "Stop Time  :  04:02:00",
                     "Elapsed Time (minutes) =   2.000", "Number of messages tossed:  6 ",
                     "Tossing rate (msg/min) =   3.000", ""})};
// The same start and stop as runA on another day's log: another run.
const LogRun runOther{crlf({"----------------------------------------",
                         "Start Time:  01:00:00  10/28/1992  Wed",
                         "%    Toss: 10 messages to FIDO.SYSOPS", "Stop Time :  01:10:00"}),
                   crlf({"Start Time :  01:00:00 on 10/28/92", "Stop Time  :  01:10:00",
                         "Elapsed Time (minutes) =  10.000", "Number of messages tossed:  10 ",
                         "Tossing rate (msg/min) =   1.000", ""})};
// A quoted start field may carry a CR LF into the date, and so into the
// report's first line.
const LogRun runCrLfInDate{crlf({"----------------------------------------",
                              "\"Start Time:  05:00:00  ab\r\n//1992\"",
                              "%    Toss: 3 messages to FIDO.SYSOPS", "Stop Time :  05:01:00"}),
                        crlf({"Start Time :  05:00:00 on ab\r\n//92", "Stop Time  :  05:01:00",
                              "Elapsed Time (minutes) =   1.000",
                              "Number of messages tossed:  3 ",
                              "Tossing rate (msg/min) =   3.000", ""})};

// Has the separator and version lines that runA also starts with, but no start or stop line, so
// there is no run to find.
const std::string noRuns = crlf({"----------------------------------------", "Wildmail 2.04",
                                 "Scanning 8 conferences for outbound mail"});

// Keeps the order given and repeats a run that is listed twice, which the cases with identical
// runs depend on. The list holds pointers, so the long texts are not copied into it.
std::string logOf(std::initializer_list<const LogRun*> runs) {
    std::string log;
    for (const LogRun* run : runs) log += run->log;
    return log;
}

// The counterpart of logOf: called with the same runs, it gives what saving that whole log adds to
// TOSSTIME.LOG.
std::string reportsOf(std::initializer_list<const LogRun*> runs) {
    std::string reports;
    for (const LogRun* run : runs) reports += run->report;
    return reports;
}

// Takes out each CR, wherever it stands. The text is a copy, so the shared runs keep their CR LF
// ends.
std::string withLineFeedsOnly(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Gives each test a scratch directory of its own with a TOSSTIME.CFG that names WM.LOG. The tests
// write WM.LOG and TOSSTIME.LOG there themselves, call append, and compare the status, the text on
// standard error and the bytes of TOSSTIME.LOG.
class Append : public tt::testing::ConsoleFixture {
   protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        // A fatal failure in a called function ends only that function. The macro also leaves
        // SetUp, before writeFile could put a file into whatever directory is current.
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-append-"));
        writeFile("TOSSTIME.CFG", crlf({"C:.\\", "WM.LOG"}));
        tt::tossRun = tt::TossRun{};
        tt::menuChoice = 0;
        tt::runMode = tt::RunMode::Normal;
    }
    void TearDown() override {
        // Channels go first, while the scratch directory is still the current one; the base class,
        // set up first, is torn down last.
        tt::discardAll();
        tt::installTrap();
        tt::config = {};
        tt::tossRun = tt::TossRun{};
        tt::testing::leaveScratchDir(scratch);
        ConsoleFixture::TearDown();
    }
    // One --append as main runs it: its status, and what it said.
    static int append(bool allRuns, std::string& error, std::vector<HostFault> faults = {}) {
        // A test may call append several times. The console, backend and run totals are set afresh
        // so that each call starts as a new program would, and only the files carry over from one
        // call to the next.
        tt::resetConsole();
        tt::testing::installTestBackend();
        tt::tossRun = tt::TossRun{};
        ::testing::internal::CaptureStderr();
        int status = -1;
        {
            // The faults stay in force to the end of this block, so the closing of the channels
            // below meets them too. An empty list lets the run go through undisturbed.
            HostFaults hostile(std::move(faults));
            // The status is settled here, before closeAll. A write left over for closeAll could
            // fail without changing it, so the tests that expect status 1 for a failure at each
            // write also require that appendResults does its own writing out.
            status = tt::testing::endingStatus([allRuns] { tt::appendResults(allRuns); });
            try {
                // Closing may throw a Failure of its own. It is caught so that the test goes on,
                // and the channels are then discarded so that none stays open for the next call.
                tt::closeAll();
            } catch (const tt::Failure&) {
                tt::discardAll();
            }
        }
        // Fetched after the block, so that anything said while closing is included. The fetch also
        // ends the capture, which has to happen before the next call starts another.
        error = ::testing::internal::GetCapturedStderr();
        return status;
    }
    tt::testing::ScratchDir scratch;
};

// One row of the table: the two files before the run, the option, and what is expected afterwards.
// The name is printed on failure and, with its punctuation replaced, becomes part of the test's
// name.
struct AppendCase {
    const char* name;
    std::string log;                     // WM.LOG
    std::optional<std::string> results;  // TOSSTIME.LOG before; nothing: missing
    // True stands for --all, which saves the log's runs without regard to the last report.
    bool allRuns;
    std::string after;  // TOSSTIME.LOG after
    const char* error;  // standard error
};

// GoogleTest finds this by the argument's type and prints the name for a failing case. It has to
// stay in the same namespace as AppendCase.
void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.name;
}

// Stops inside the date and has no line end. A report added directly behind it would run on in the
// same line, so a CR LF is expected between them.
const std::string cutLine = "Start Time :  02:00:00 on 09/2";

// The cuts are counted from the end. Dropping 5 characters from runB's log removes ":00" and the
// CR LF, leaving "Stop Time :  02:05"; dropping 2 removes the CR LF alone. Dropping 2 from a
// report removes its empty line. The rows use runA and the other strings above, which are
// initialised in order of definition, so the table must stay below them.
const AppendCase appendCases[] = {
    {"a missing TOSSTIME.LOG: every run", logOf({&runA, &runB}), std::nullopt, false,
     reportsOf({&runA, &runB}), ""},
    {"an empty TOSSTIME.LOG: every run", logOf({&runA, &runB}), "", false,
     reportsOf({&runA, &runB}), ""},
    {"the same log again: nothing, and nothing said", logOf({&runA, &runB}),
     reportsOf({&runA, &runB}), false, reportsOf({&runA, &runB}), ""},
    {"the log grown by runs: the new ones", logOf({&runA, &runB, &runC, &runD}),
     reportsOf({&runA, &runB}), false, reportsOf({&runA, &runB, &runC, &runD}), ""},
    {"the log grown by a run still under way: nothing yet",
     logOf({&runA, &runB}) + "Start Time:  03:00:00  09/29/1992  Tue\r\n%    Toss: 7 messages\r\n",
     reportsOf({&runA, &runB}), false, reportsOf({&runA, &runB}), ""},
    {"a stop line still being written at the log's end: its run not yet",
     logOf({&runA}) + runB.log.substr(0, runB.log.size() - 5), reportsOf({&runA}), false,
     reportsOf({&runA}), ""},
    {"a stop line without its line end as the only run: counted, not saved",
     runB.log.substr(0, runB.log.size() - 2), std::nullopt, false, "", ""},
    {"a stop line ended by an end-of-file byte: saved", logOf({&runA}) +
     runB.log.substr(0, runB.log.size() - 2) + "\x1A", reportsOf({&runA}), false,
     reportsOf({&runA, &runB}), ""},
    {"a rotated log: every run", logOf({&runC, &runD}), reportsOf({&runA, &runB}), false,
     reportsOf({&runA, &runB, &runC, &runD}), ""},
    {"a log cut at its front: the rest only", logOf({&runB, &runC, &runD}),
     reportsOf({&runA, &runB}), false, reportsOf({&runA, &runB, &runC, &runD}), ""},
    {"two identical runs: everything after the last one", logOf({&runA, &runB, &runA, &runC}),
     reportsOf({&runA}), false, reportsOf({&runA, &runC}), ""},
    {"two identical runs after the mark: both", logOf({&runB, &runA, &runA, &runC}),
     reportsOf({&runB}), false, reportsOf({&runB, &runA, &runA, &runC}), ""},
    {"the same start and stop on another day: another run", logOf({&runA, &runOther}),
     reportsOf({&runA}), false, reportsOf({&runA, &runOther}), ""},
    {"last written from another log: every run", logOf({&runC, &runD}),
     reportsOf({&runOther}), false, reportsOf({&runOther, &runC, &runD}), ""},
    {"a report cut at a line end is no mark: its run again", logOf({&runA, &runB, &runC}),
     reportsOf({&runA}) + runB.report.substr(0, runB.report.find("Elapsed")), false,
     reportsOf({&runA}) + runB.report.substr(0, runB.report.find("Elapsed")) +
         reportsOf({&runB, &runC}),
     ""},
    {"a report cut inside a line: a line end first, then its run again",
     logOf({&runA, &runB, &runC}), reportsOf({&runA}) + cutLine, false,
     reportsOf({&runA}) + cutLine + "\r\n" + reportsOf({&runB, &runC}), ""},
    {"a report without its empty line is no mark", logOf({&runA, &runB}),
     reportsOf({&runA}) + runB.report.substr(0, runB.report.size() - 2), false,
     reportsOf({&runA}) + runB.report.substr(0, runB.report.size() - 2) +
         reportsOf({&runB}),
     ""},
    {"other text after the last report", logOf({&runA, &runB}),
     reportsOf({&runA}) + "checked by hand\r\n", false,
     reportsOf({&runA}) + "checked by hand\r\n" + reportsOf({&runB}), ""},
    {"an end-of-file byte after the last report is written over", logOf({&runA, &runB}),
     reportsOf({&runA}) + "\x1A", false, reportsOf({&runA, &runB}), ""},
    {"a CR LF in the date of the last report", logOf({&runCrLfInDate, &runA}),
     reportsOf({&runCrLfInDate}), false, reportsOf({&runCrLfInDate, &runA}), ""},
    {"--all: every run, as item 3", logOf({&runA, &runB}), reportsOf({&runA, &runB}), true,
     reportsOf({&runA, &runB, &runA, &runB}), ""},
    {"a log without runs is told", noRuns, reportsOf({&runA}), false, reportsOf({&runA}),
     "tosstime: no tossing run found in WM.LOG\n"},
    {"a log without runs is told with --all too", noRuns, std::nullopt, true, "",
     "tosstime: no tossing run found in WM.LOG\n"},
    {"a log with LF line ends only is told why", withLineFeedsOnly(logOf({&runA, &runB})),
     reportsOf({&runA}), false, reportsOf({&runA}),
     "tosstime: no tossing run found in WM.LOG: its lines end in LF only; the log is read "
     "with CR LF line ends\n"},
};

// Append already derives from GoogleTest's Test class. WithParamInterface adds GetParam alone,
// where TestWithParam would bring in Test a second time.
class AppendRule : public Append, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendRule, SavesOnlyTheRunsTheResultsLack) {
    const AppendCase& c = GetParam();
    writeFile("WM.LOG", c.log);
    // Without a value the file is not created at all, which is a different case from an empty one.
    if (c.results) writeFile("TOSSTIME.LOG", *c.results);
    std::string error;
    // Status 0 is expected throughout the table, also where no run is found and a message says so.
    EXPECT_EQ(append(c.allRuns, error), 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(readFile("TOSSTIME.LOG"), c.after);
    // Once saved, the same log adds nothing more.
    if (!c.allRuns) {
        // The second call finds its mark in what the first one wrote, so this also checks that the
        // new reports can be recognised. With --all a repeat adds the runs again, so those rows
        // are left out.
        const std::string saved = readFile("TOSSTIME.LOG");
        EXPECT_EQ(append(false, error), 0);
        EXPECT_EQ(readFile("TOSSTIME.LOG"), saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Append, AppendRule, ::testing::ValuesIn(appendCases),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores here, and the
                             // names must differ. "--all: every run, as item 3" becomes
                             // "__all__every_run__as_item_3". Two names that differ in punctuation
                             // alone would collide.
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 const char c = *p;
                                 const bool plain = (c >= 'a' && c <= 'z') ||
                                                    (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                                 name += plain ? c : '_';
                             }
                             return name;
                         });

// Old data are read back no further than 16 MiB from the end: a report
// behind more text than that is no mark, and every run is saved.
TEST_F(Append, AReportBehindSixteenMebibytesOfOtherTextIsNoMark) {
    writeFile("WM.LOG", logOf({&runA, &runB}));
    // With its CR LF each line has 80 bytes. The loop stops after 209716 lines, 16777280 bytes,
    // which is 64 more than 16 MiB, so the report in front lies just out of reach.
    const std::string line(78, 'x');
    std::string other;
    while (other.size() <= std::size_t{16} * 1024 * 1024) other += line + "\r\n";
    writeFile("TOSSTIME.LOG", reportsOf({&runA}) + other);
    std::string error;
    EXPECT_EQ(append(false, error), 0);
    EXPECT_EQ(error, "");
    // Compared by their ends: a failed comparison of texts this long would
    // be printed whole.
    const std::string before = reportsOf({&runA}) + other;
    std::string after = readFile("TOSSTIME.LOG");
    // Checked with ASSERT because substr throws when its start lies beyond the end of the text.
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(after.starts_with(before));
    // runA is saved a second time although its report stands at the head of the file.
    EXPECT_EQ(after.substr(before.size()), reportsOf({&runA, &runB}));
    // Within reach, the report is the mark.
    const std::string less =
        reportsOf({&runA}) + other.substr(0, other.size() - (line.size() + 2) * 13000);
    // 13000 lines of 80 bytes fewer leave 15737280 bytes of other text, less than 16 MiB. Now
    // runA's report is found and only runB is new.
    writeFile("TOSSTIME.LOG", less);
    EXPECT_EQ(append(false, error), 0);
    after = readFile("TOSSTIME.LOG");
    ASSERT_GE(after.size(), less.size());
    EXPECT_TRUE(after.starts_with(less));
    EXPECT_EQ(after.substr(less.size()), reportsOf({&runB}));
}

// A cron job that runs while the tosser writes a stop line leaves the run
// for the next one, which saves it once, whole.
TEST_F(Append, ARunWhoseStopLineWasBeingWrittenIsSavedOnceItIsWhole) {
    // Cut by 5 characters, the log ends in "Stop Time :  02:05". That could be read as a stop
    // time, but its line has no end yet.
    writeFile("WM.LOG", logOf({&runA}) + runB.log.substr(0, runB.log.size() - 5));
    std::string error;
    EXPECT_EQ(append(false, error), 0);
    EXPECT_EQ(readFile("TOSSTIME.LOG"), reportsOf({&runA}));
    // The log is now whole and has grown by runC as well. The mark is still runA, so both later
    // runs are due, each once.
    writeFile("WM.LOG", logOf({&runA, &runB, &runC}));
    EXPECT_EQ(append(false, error), 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(readFile("TOSSTIME.LOG"), reportsOf({&runA, &runB, &runC}));
}

// Names from TOSSTIME.CFG are code page 437 bytes: messages carry them in
// UTF-8, each byte as its glyph.
TEST_F(Append, NamesInMessagesAreUtf8) {
    writeFile("TOSSTIME.CFG", crlf({"C:.\\", "M\x81LLER.LOG"}));
    std::string error;
    // This test writes no log file under either name, so opening it fails and the message has to
    // name it. Byte 81h is the u with diaeresis, C3 BC in UTF-8.
    EXPECT_EQ(append(false, error), 1);
    EXPECT_EQ(error,
              "tosstime: File not found: the Wildmail log file M\xC3\xBCLLER.LOG cannot be "
              "read.\n");
    // The literal is split after 9B because the 1 that follows is a hexadecimal digit and would be
    // read as part of the escape. The control byte 01h is expected as a question mark.
    writeFile("TOSSTIME.CFG", crlf({"C:.\\", "\x9B" "1;\x01.LOG"}));
    EXPECT_EQ(append(false, error), 1);
    // 9Bh is a CSI on an 8-bit terminal: it goes out as its glyph.
    EXPECT_EQ(error,
              "tosstime: Bad file name: the Wildmail log file \xC2\xA2" "1;?.LOG cannot be "
              "read.\n");
}

// A read that fails anywhere, from TOSSTIME.CFG to the log's end, including
// the reading back of TOSSTIME.LOG's last report: once, it is tried again
// and the result is the same; for good, nothing is saved. The log is one
// block, so that every read of it begins at a field.
TEST_F(Append, AFailedReadSavesNothingOrTheSame) {
    const std::string log = logOf({&runB, &runC, &runD});
    // If the runs above grow past this size, the log takes more than one block and a failing read
    // could fall inside a field.
    ASSERT_LE(log.size(), 512u);
    writeFile("WM.LOG", log);
    const std::string before = reportsOf({&runA, &runB});
    const std::string after = reportsOf({&runA, &runB, &runC, &runD});
    std::string error;
    writeFile("TOSSTIME.LOG", before);
    // A run without faults comes first: it shows that the expected result is right and gives the
    // number of reads, which bounds the loop below.
    ASSERT_EQ(append(false, error), 0);
    const int reads = tt::testing::hostCalls(HostCall::Read);
    // Guards against a loop that would pass because it tries too few reads or none.
    ASSERT_GT(reads, 3);
    for (int nth = 1; nth <= reads; ++nth) {
        SCOPED_TRACE(nth);
        writeFile("TOSSTIME.LOG", before);
        // With false the fault strikes the nth read only, so a second try succeeds; with true,
        // below, it lasts and trying again does not help.
        EXPECT_EQ(append(false, error, {HostFault{HostCall::Read, nth, HostStatus::DeviceError,
                                                  false, {}}}),
                  0);
        EXPECT_EQ(error, "");
        EXPECT_EQ(readFile("TOSSTIME.LOG"), after);

        // The run before has added two reports, so the old content is put back first.
        writeFile("TOSSTIME.LOG", before);
        EXPECT_EQ(append(false, error, {HostFault{HostCall::Read, nth, HostStatus::DeviceError,
                                                  true, {}}}),
                  1);
        // One line end means one message: the failure is told once, however many tries there were.
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        // rfind from position 0 can match only at the very start. The rest of the message is left
        // open, whichever read has failed.
        EXPECT_EQ(error.rfind("tosstime: Device I/O error: ", 0), 0u) << error;
        EXPECT_EQ(readFile("TOSSTIME.LOG"), before);
    }
}

// A disk that fills at any write keeps whole reports only, in their order.
TEST_F(Append, AFullDiskKeepsWholeReports) {
    std::string log;
    std::string reports;
    // 36 reports, enough to need more than one write, so that a fault can also come after some
    // reports are already on the disk.
    for (int run = 0; run < 12; ++run) {
        for (const LogRun* r : {&runA, &runB, &runC}) {
            log += r->log;
            reports += r->report;
        }
    }
    writeFile("WM.LOG", log);
    std::string error;
    // Written from another log: every run is saved.
    writeFile("TOSSTIME.LOG", runD.report);
    ASSERT_EQ(append(false, error), 0);
    ASSERT_EQ(readFile("TOSSTIME.LOG"), runD.report + reports);
    const int writes = tt::testing::hostCalls(HostCall::Write);
    // With a single write, a fault could not show that earlier reports are kept.
    ASSERT_GT(writes, 1);
    for (int nth = 1; nth <= writes; ++nth) {
        SCOPED_TRACE(nth);
        writeFile("TOSSTIME.LOG", runD.report);
        // The fault strikes once, so a later write would succeed again. The checks below therefore
        // also show that nothing is written behind a gap.
        EXPECT_EQ(append(false, error, {HostFault{HostCall::Write, nth, HostStatus::DiskFull,
                                                  false, {}}}),
                  1);
        EXPECT_EQ(error, "tosstime: Disk full: the results could not all be saved to "
                         "TOSSTIME.LOG.\n");
        const std::string kept = readFile("TOSSTIME.LOG");
        // The old report has to be intact before substr can separate what was added.
        ASSERT_EQ(kept.rfind(runD.report, 0), 0u);
        const std::string added = kept.substr(runD.report.size());
        // What was added must be a beginning of the full output: no report skipped, repeated or
        // out of order.
        EXPECT_EQ(reports.rfind(added, 0), 0u) << "not a beginning of the reports";
        // Either nothing was added or at least one whole report was, from which the next run can
        // find its place.
        EXPECT_EQ(tt::reportMark(added, true).empty(), added.empty());
        // The empty line closes a report, so text ending with it has no report begun and left
        // unfinished at its end.
        EXPECT_TRUE(added.empty() || added.ends_with("\r\n\r\n"));
    }
}

struct MarkCase {
    const char* name;
    std::string data;
    // True when the data begin where the file does. False for a piece from further on, whose first
    // line may have lost its beginning and is no start line unless a line end stands before it.
    bool fromStart;
    // The start and stop lines with their line ends, or empty when no whole report is found.
    std::string mark;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

// Keeps what stands before the figures. For runA that is its first two lines; for runCrLfInDate it
// is three, since the CR LF in the date splits the start line.
std::string markOf(const LogRun& run) {
    const std::size_t elapsed = run.report.find("Elapsed");
    return run.report.substr(0, elapsed);
}

// The cut at 60 bytes falls exactly behind runB's stop line: 36 bytes for the start line and 24
// for the stop line. Both lines of a mark are there, but without the figures the report is not
// whole, so runA's stays the last. With substr(1) the data begin with "tart Time", which is no
// start line. A report with "no rate", from 5 messages in 0 minutes, is still a mark.
const MarkCase markCases[] = {
    {"nothing", "", true, ""},
    {"one report", runA.report, true, markOf(runA)},
    {"the last of two", reportsOf({&runA, &runB}), true, markOf(runB)},
    {"a cut report after the last whole one", runA.report + runB.report.substr(0, 60), true,
     markOf(runA)},
    {"a report whose empty line is missing", runA.report + runB.report.substr(0, 
     runB.report.size() - 2), true, markOf(runA)},
    {"a start line alone before the figures", runA.report.substr(runA.report.find("Stop")),
     true, ""},
    {"the first line of a piece from the middle may be cut", runA.report.substr(1), false, ""},
    {"a piece from the middle beginning at a line", "\r\n" + runA.report, false, markOf(runA)},
    {"a report right at the data's start, read from the middle", runA.report + runB.report,
     false, markOf(runB)},
    {"a CR LF inside the date", runCrLfInDate.report, true, markOf(runCrLfInDate)},
    {"a start line too long for its texts",
     crlf({"Start Time :  01:00:00 on 09/28/92 and more", "Stop Time  :  01:10:00",
           "Elapsed Time (minutes) =  10.000", "Number of messages tossed:  10 ",
           "Tossing rate (msg/min) =   1.000", ""}),
     true, ""},
    {"lines out of order",
     crlf({"Stop Time  :  01:10:00", "Start Time :  01:00:00 on 09/28/92",
           "Elapsed Time (minutes) =  10.000", "Number of messages tossed:  10 ",
           "Tossing rate (msg/min) =   1.000", ""}),
     true, ""},
    {"LF line ends", withLineFeedsOnly(runA.report), true, ""},
    {"a report with no rate", crlf({"Start Time :  10:00:00 on 09/28/92",
                                    "Stop Time  :  10:00:00", "Elapsed Time (minutes) =   0.000",
                                    "Number of messages tossed:  5 ",
                                    "Tossing rate (msg/min) = no rate", ""}),
     true, crlf({"Start Time :  10:00:00 on 09/28/92", "Stop Time  :  10:00:00"})},
};

// Needs neither the scratch directory nor the console, since reportMark is given its data as a
// string.
class Marks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Marks, AreTheLastWholeReportsStartAndStop) {
    const MarkCase& c = GetParam();
    EXPECT_EQ(tt::reportMark(c.data, c.fromStart), c.mark);
}

// Without a name function GoogleTest numbers these cases from 0 in the order of the table; PrintTo
// supplies the readable name when one fails.
INSTANTIATE_TEST_SUITE_P(Append, Marks, ::testing::ValuesIn(markCases));

}  // namespace
