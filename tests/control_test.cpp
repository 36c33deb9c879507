// The menu loop's answer checks, quit, the error trap with its retries and
// report, and the operator break, on the model console.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/scanner.h"
#include "base/failure.h"
#include "base/state.h"
#include "console/console.h"
#include "console_fixture.h"
#include "control/append.h"
#include "control/menu.h"
#include "control/program.h"
#include "control/trap.h"
#include "fake_host.h"
#include "files/channels.h"
#include "files/config.h"
#include "outcomes.h"
#include "scratch_dir.h"

namespace {

using tt::testing::endingStatus;

using tt::console;
using tt::testing::installTestBackend;
using tt::testing::keyboard;
using tt::testing::padded;
using tt::testing::rowText;
using tt::testing::typeBytes;

class Control : public tt::testing::ConsoleFixture {
   protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        tt::installTrap();
        tt::config = {"C:\\WC30\\WM\\", "WM.LOG"};
        tt::menuChoice = 0;
        tt::runMode = tt::RunMode::Normal;
    }
    void TearDown() override {
        tt::config = {};
        tt::breakSignal = 0;
        ConsoleFixture::TearDown();
    }
    // Runs the menu until the program ends; its exit status.
    static int runMenu() {
        return endingStatus([] { tt::menuLoop(); });
    }
};

TEST_F(Control, RefusedAnswersRingTheBellAndKeepTheChoice) {
    // Each refused answer rings once; the menu is drawn again every time.
    const char* refused[] = {"\r", "12\r", "1.5\r", "0\r", "5\r", "9\r", "a\r", "-\r"};
    for (const char* answer : refused) {
        SCOPED_TRACE(answer);
        installTestBackend();
        typeBytes(answer);
        EXPECT_EQ(runMenu(), 0);  // the input then ends: as the operator break
        EXPECT_EQ(keyboard.bells, 1);
        EXPECT_EQ(tt::menuChoice, 0);
        EXPECT_EQ(rowText(17).substr(14, 27), "Enter your selection (1-4) ");
    }
}

TEST_F(Control, QuitShowsTheBannerAndTheFarewellOnRow22) {
    typeBytes("  4  \r");  // blanks around the digit are not part of the answer
    EXPECT_EQ(runMenu(), 0);
    EXPECT_EQ(tt::menuChoice, 4);
    EXPECT_EQ(keyboard.bells, 0);
    EXPECT_EQ(rowText(22),
              padded("        Thanks for using my program. Your suggestions are welcomed."));
    EXPECT_EQ(console.cells[21][8].fg, 14);
    EXPECT_EQ(console.cells[21][8].bg, 4);
    EXPECT_EQ(rowText(23), padded(""));
    EXPECT_EQ(rowText(24), padded(""));
    EXPECT_EQ(console.cells[23][0].bg, 4);
    // The banner scrolled up two rows under the farewell line.
    EXPECT_EQ(rowText(1).substr(8, 1), "\xC9");
    tt::testing::expectCursorAt(24, 1);
}

TEST_F(Control, SelectionPromptStandsInLightCyanAndTheAnswerInYellow) {
    typeBytes("7");
    EXPECT_EQ(runMenu(), 0);
    EXPECT_EQ(console.cells[16][14].fg, 11);
    EXPECT_EQ(console.cells[16][14].bg, 2);
    EXPECT_EQ(console.cells[16][41].ch, '7');
    EXPECT_EQ(console.cells[16][41].fg, 14);
    EXPECT_EQ(keyboard.readRow, 17);
    EXPECT_EQ(keyboard.readColumn, 42);
}

TEST_F(Control, BreakAtThePromptEndsWithStatusZero) {
    tt::backend.interactive = true;
    typeBytes("2\x03x");  // Ctrl-C during the entry, then the key for the wait
    EXPECT_EQ(runMenu(), 0);
    EXPECT_EQ(rowText(17).substr(14, 35), "Enter your selection (1-4) 2*Break*");
    EXPECT_EQ(rowText(18), padded("Hit any key to return to system"));
    EXPECT_TRUE(keyboard.keys.empty());
    EXPECT_EQ(tt::menuChoice, 0);
}

// A step failing a number of times with the given code, then succeeding.
struct Flaky {
    tt::FailureCode code;
    int failures;
    int calls = 0;
    void operator()() {
        if (++calls <= failures) tt::raise(code);
    }
};

TEST_F(Control, TrapRetriesOnlyFailuresThatCanGoAway) {
    struct Case {
        tt::FailureCode code;
        int failures;
        int expectedCalls;
        int expectedStatus;  // -1: the step succeeded
    } cases[] = {
        {tt::FailureCode::PermissionDenied, 2, 3, -1},  {tt::FailureCode::DiskNotReady, 4, 5, -1},
        {tt::FailureCode::DeviceIOError, 1000, 5, 255}, {tt::FailureCode::Overflow, 1000, 1, 255},
        {tt::FailureCode::PathNotFound, 1000, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        tt::resetConsole();
        installTestBackend();
        Flaky step{c.code, c.failures};
        const int status =
            endingStatus([&] { tt::runStep(tt::Step::ConfigClose, [&] { step(); }); });
        EXPECT_EQ(step.calls, c.expectedCalls);
        EXPECT_EQ(status, c.expectedStatus);
        EXPECT_EQ(tt::stepTrap, tt::errorTrap);
        // The tries are spaced out even where nobody watches (this backend
        // is not a terminal), so a lock held by another program can go.
        EXPECT_EQ(keyboard.sleptMicroseconds > 0, c.expectedCalls > 1);
    }
}

TEST_F(Control, FailuresThatStayGetTheEndingOfTheirStep) {
    struct Case {
        tt::Step step;
        tt::FailureCode code;
        int expectedCalls;
        const char* message;  // the line shown before the Enter prompt
    } cases[] = {
        {tt::Step::LogOpen, tt::FailureCode::DiskNotReady, 5,
         "Disk not ready: the Wildmail log file WM.LOG cannot be read."},
        {tt::Step::OpenResults, tt::FailureCode::PermissionDenied, 5,
         "Permission denied: TOSSTIME.LOG cannot be opened for appending."},
        {tt::Step::ReportFileLine, tt::FailureCode::DiskFull, 1,
         "Disk full: the results could not all be saved to TOSSTIME.LOG."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        tt::resetConsole();
        installTestBackend();
        typeBytes("\r");
        Flaky step{c.code, 1000};
        // Given up: the caller goes back to the menu.
        EXPECT_FALSE(tt::tryStep(c.step, [&] { step(); }));
        EXPECT_EQ(step.calls, c.expectedCalls);
        EXPECT_EQ(rowText(1), padded(c.message));
        EXPECT_EQ(rowText(2), padded("Press the ENTER key to return to the menu "));
        EXPECT_TRUE(keyboard.keys.empty());  // the Enter was waited for
    }
}

// The close of TOSSTIME.LOG that cannot complete, after the tries of a
// failure that can go away: the message, the Enter, and the close again,
// which finds nothing left open. Only a close that fails even then gets the
// failure report.
TEST_F(Control, CloseThatCannotCompleteIsToldThenGivenUp) {
    struct Case {
        tt::FailureCode code;
        int failures;
        int expectedCalls;
        int expectedStatus;   // -1: the close ended
        const char* message;  // row 1 afterwards; nullptr: nothing told
    } cases[] = {
        {tt::FailureCode::DiskFull, 1, 2, -1,
         "Disk full: the results could not all be saved to TOSSTIME.LOG."},
        {tt::FailureCode::DeviceIOError, 5, 6, -1,
         "Device I/O error: the results could not all be saved to TOSSTIME.LOG."},
        {tt::FailureCode::DeviceIOError, 4, 5, -1, nullptr},  // it went away
        {tt::FailureCode::DiskFull, 1000, 2, 255,
         "Disk full: the results could not all be saved to TOSSTIME.LOG."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.code)) + " x" + std::to_string(c.failures));
        tt::resetConsole();
        installTestBackend();
        typeBytes("\r");
        Flaky close{c.code, c.failures};
        const int status =
            endingStatus([&] { tt::runStep(tt::Step::CloseChannels, [&] { close(); }); });
        EXPECT_EQ(close.calls, c.expectedCalls);
        EXPECT_EQ(status, c.expectedStatus);
        EXPECT_EQ(rowText(1), padded(c.message == nullptr ? "" : c.message));
        // The Enter was waited for only after a message (the waits between
        // tries move typed keys ahead).
        const bool enterLeft = !keyboard.keys.empty() || !console.typeAhead.empty();
        EXPECT_EQ(enterLeft, c.message == nullptr);
        EXPECT_EQ(tt::stepTrap, tt::errorTrap);
    }
}

TEST_F(Control, FailureReportNamesTheMessageAndTheStep) {
    tt::setColor(14, 4);
    tt::clearScreen();
    tt::printText("abc");
    const int status = endingStatus([] {
        tt::runStep(tt::Step::ConfigOpen, [] { tt::raise(tt::FailureCode::PathNotFound); });
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(rowText(1), padded("abc"));
    EXPECT_EQ(rowText(2),
              padded("Path not found in line 0 of module TOSSTIME at address 0003:0001"));
    EXPECT_EQ(console.cells[1][0].fg, 14);
    // Not a terminal: no key wait.
    EXPECT_EQ(rowText(3), padded(""));
}

TEST_F(Control, KeyWaitOnATerminalWaitsForOneKey) {
    tt::backend.interactive = true;
    typeBytes("q");
    const int status = endingStatus(
        [] { tt::runStep(tt::Step::LogRead, [] { tt::raise(tt::FailureCode::DiskMediaError); }); });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(rowText(2),
              padded("Disk-media error in line 0 of module TOSSTIME at address 0004:0003"));
    EXPECT_EQ(rowText(3), padded(""));
    EXPECT_EQ(rowText(4), padded("Hit any key to return to system"));
    EXPECT_TRUE(keyboard.keys.empty());
    tt::testing::expectCursorAt(5, 1);
}

TEST_F(Control, InterruptSignalBreaksAtTheNextStep) {
    tt::raiseBreakSignal();
    bool ran = false;
    const int status = endingStatus([&] { tt::runStep(tt::Step::LogRead, [&] { ran = true; }); });
    EXPECT_FALSE(ran);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rowText(1), padded("*Break*"));
}

// A run from a script: a failure that stays is one line on standard error
// and status 1, never a dialog or a wait for Enter; the tries of a failure
// that can go away are still spaced out.
TEST_F(Control, ScriptFailuresAreOneLineOnStandardError) {
    struct Case {
        tt::Step step;
        tt::FailureCode code;
        int failures;
        int expectedCalls;
        int expectedStatus;  // -1: the step succeeded
        const char* error;   // the whole of standard error
    } cases[] = {
        {tt::Step::ConfigOpen, tt::FailureCode::FileNotFound, 1000, 1, 1,
         "tosstime: File not found: TOSSTIME.CFG cannot be read.\n"},
        {tt::Step::ConfigReadLog, tt::FailureCode::InputPastEnd, 1000, 1, 1,
         "tosstime: Input past end of file: TOSSTIME.CFG cannot be read.\n"},
        {tt::Step::LogOpen, tt::FailureCode::FileNotFound, 1000, 1, 1,
         "tosstime: File not found: the Wildmail log file W?.LOG cannot be read.\n"},
        {tt::Step::OpenResults, tt::FailureCode::PermissionDenied, 1000, 5, 1,
         "tosstime: Permission denied: TOSSTIME.LOG cannot be opened for appending.\n"},
        {tt::Step::OpenResults, tt::FailureCode::PermissionDenied, 2, 3, -1, ""},
        {tt::Step::ReportFileLine, tt::FailureCode::DiskFull, 1000, 1, 1,
         "tosstime: Disk full: the results could not all be saved to TOSSTIME.LOG.\n"},
        {tt::Step::CloseChannels, tt::FailureCode::DeviceIOError, 1000, 5, 1,
         "tosstime: Device I/O error: the results could not all be saved to TOSSTIME.LOG.\n"},
        {tt::Step::ReportCompute, tt::FailureCode::DivisionByZero, 1000, 1, 1,
         "tosstime: Division by zero in line 0 of module TOSSTIME at address 0004:0004\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        tt::resetConsole();
        installTestBackend();
        tt::installTrap(tt::TrapUse::Script);
        // A control byte read from the configuration never reaches the
        // terminal that shows standard error.
        tt::config = {"C:\\WC30\\WM\\", "W\x1b.LOG"};
        typeBytes("\r");
        Flaky step{c.code, c.failures};
        int status = -1;
        ::testing::internal::CaptureStderr();
        status = endingStatus([&] { tt::runStep(c.step, [&] { step(); }); });
        const std::string error = ::testing::internal::GetCapturedStderr();
        tt::installTrap();
        EXPECT_EQ(step.calls, c.expectedCalls);
        EXPECT_EQ(status, c.expectedStatus);
        EXPECT_EQ(error, c.error);
        // Nothing was asked: the Enter is still there (typed ahead by a wait).
        EXPECT_EQ(keyboard.keys.size() + console.typeAhead.size(), 1u);
        EXPECT_EQ(rowText(1), padded(""));
        EXPECT_EQ(keyboard.sleptMicroseconds > 0, c.expectedCalls > 1);
    }
}

// An end signal's status is 128 and its number; a terminal that went away
// without one ends as a hang-up.
TEST_F(Control, EndSignalStatusIsItsNumber) {
    struct Case {
        int signalNumber;
        int status;
    } cases[] = {{15, 143}, {3, 131}, {1, 129}, {0, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signalNumber);
        tt::raiseEndSignal(c.signalNumber);
        const int status = endingStatus([] { throw tt::EndSignal{}; });
        EXPECT_EQ(status, c.status);
    }
    tt::endSignal = 0;
}

TEST_F(Control, TextsForStandardErrorShowControlBytesAsQuestionMarks) {
    EXPECT_EQ(tt::shownText("\x1b]0;x\a"), "?]0;x?");
    EXPECT_EQ(tt::shownText(std::string("a\0b\x7f\x1f ~", 7)), "a?b?? ~");
    EXPECT_EQ(tt::shownText("caf\xc3\xa9 \x82"), "caf\xc3\xa9 \x82");
}

// --- the endings through the menu ------------------------------------------

using tt::HostCall;
using tt::HostStatus;
using tt::testing::HostFault;
using tt::testing::HostFaults;
using tt::testing::readFile;
using tt::testing::crlf;
using tt::testing::writeFile;

using tt::testing::forGood;
using tt::testing::once;
using tt::testing::shortWrite;

// One tossing run, and its report as TOSSTIME.LOG holds it.
std::string logOfRuns(int runs) {
    std::string log;
    for (int run = 0; run < runs; ++run) {
        log += crlf({"----------------------------------------",
                     "Start Time:  14:02:30  09/28/1992  Mon",
                     "%    Toss: 57 messages to FIDO.SYSOPS", "Stop Time :  14:12:00"});
    }
    return log;
}
const std::string report =
    crlf({"Start Time :  14:02:30 on 09/28/92", "Stop Time  :  14:12:00",
          "Elapsed Time (minutes) =   9.500", "Number of messages tossed:  57 ",
          "Tossing rate (msg/min) =   6.000", ""});
const std::string earlier = crlf({"an earlier report"});

// Every ending is reached through a real failure of its step: the menu runs
// in a directory of its own with a Wildmail log and an earlier TOSSTIME.LOG,
// and the host fails where a file must.
class Endings : public Control {
   protected:
    void SetUp() override {
        Control::SetUp();
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-endings-"));
        tt::config = {"C:.\\", "WM.LOG"};
        writeFile("WM.LOG", logOfRuns(1));
        writeFile("TOSSTIME.LOG", earlier);
    }
    void TearDown() override {
        tt::discardAll();
        tt::testing::leaveScratchDir(scratch);
        Control::TearDown();
    }
    // The menu answered with `keys` on the hostile disk until the program
    // ends, and every channel closed as main does it; the exit status.
    static int runMenuOn(std::string_view keys, std::vector<HostFault> faults) {
        typeBytes(keys);
        HostFaults hostile(std::move(faults));
        const int status = runMenu();
        closeAsMainDoes();
        return status;
    }
    static void closeAsMainDoes() {
        try {
            tt::closeAll();
        } catch (const tt::Failure&) {
            tt::discardAll();
        }
    }
    // The whole screen, row after row.
    static std::string screen() {
        std::string text;
        for (int row = 1; row <= 25; ++row) text += rowText(row);
        return text;
    }
    tt::testing::ScratchDir scratch;
};

// Each case runs twice: once the input ends at the notice's Enter prompt,
// which shows what the operator is told; once the Enter is typed and then
// 4, which quits from the menu the item went back to.
TEST_F(Endings, FailuresOfAnAnalysisAreToldAndTheMenuReturns) {
    const char* const back = "Press the ENTER key to return to the menu ";
    struct Case {
        const char* name;
        const char* item;  // the menu answer
        int runs;          // tossing runs in the log
        std::vector<HostFault> faults;
        const char* notice;  // nullptr: nothing told
        std::string results;
    } cases[] = {
        {"results file locked for a moment",
         "3\r",
         1,
         {once(HostCall::Open, HostStatus::Locked), once(HostCall::Open, HostStatus::Locked, 2)},
         nullptr,
         earlier + report},
        {"results file refused",
         "3\r",
         1,
         {forGood(HostCall::Open, HostStatus::AccessDenied)},
         "Path/File access error: TOSSTIME.LOG cannot be opened for appending.",
         earlier},
        {"log refused",
         "2\r",
         1,
         {forGood(HostCall::Open, HostStatus::AccessDenied)},
         "Path/File access error: the Wildmail log file WM.LOG cannot be read.",
         earlier},
        // The fourth report no longer fits into the buffer: its lines write
        // the first three out.
        {"disk full under a report line",
         "3\r",
         4,
         {once(HostCall::Write, HostStatus::DiskFull)},
         "Disk full: the results could not all be saved to TOSSTIME.LOG.",
         earlier},
        {"disk full at the close",
         "3\r",
         1,
         {once(HostCall::Write, HostStatus::DiskFull)},
         "Disk full: the results could not all be saved to TOSSTIME.LOG.",
         earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool answered : {false, true}) {
            SCOPED_TRACE(answered ? "answered" : "not answered");
            tt::resetConsole();
            installTestBackend();
            tt::tossRun = tt::TossRun{};
            writeFile("WM.LOG", logOfRuns(c.runs));
            writeFile("TOSSTIME.LOG", earlier);
            const std::string keys = std::string(c.item) + (answered ? "\r4\r" : "");
            EXPECT_EQ(runMenuOn(c.notice == nullptr ? std::string(c.item) + "4\r" : keys, c.faults),
                      0);
            EXPECT_EQ(readFile("TOSSTIME.LOG"), c.results);
            if (c.notice == nullptr || answered) {
                // Back at the menu, which took the 4.
                EXPECT_EQ(tt::menuChoice, 4);
                EXPECT_EQ(rowText(22).substr(8, 10), "Thanks for");
                EXPECT_EQ(tt::runMode, tt::RunMode::Normal);
            } else {
                EXPECT_NE(screen().find(std::string(c.notice)), std::string::npos) << screen();
                EXPECT_NE(screen().find(std::string(back) + "*Break*"), std::string::npos);
            }
            EXPECT_EQ(keyboard.sleptMicroseconds > 0, c.notice == nullptr);
        }
    }
}

// A full disk whose cut-back is refused: tried again with pauses, and when
// it never succeeds the notice says what the file may now end in.
TEST_F(Endings, ACutBackThatIsRefusedIsTriedAgainThenTold) {
    const char* const back = "Press the ENTER key to return to the menu ";
    const struct {
        const char* name;
        HostFault refusal;
        const char* notice;
        std::string results;
    } cases[] = {
        {"refused once", once(HostCall::Truncate, HostStatus::DeviceError),
         "Disk full: the results could not all be saved to TOSSTIME.LOG.", earlier},
        {"refused for good", forGood(HostCall::Truncate, HostStatus::AccessDenied),
         "Disk full: the results could not all be saved, and TOSSTIME.LOG may end in part of a "
         "report.",
         earlier + report.substr(0, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tt::resetConsole();
        installTestBackend();
        writeFile("TOSSTIME.LOG", earlier);
        EXPECT_EQ(runMenuOn("3\r", {shortWrite(20), c.refusal}), 0);
        EXPECT_EQ(readFile("TOSSTIME.LOG"), c.results);
        // A notice longer than a row runs on into the next.
        const std::string shownScreen = screen();
        EXPECT_NE(shownScreen.find(c.notice), std::string::npos) << shownScreen;
        EXPECT_NE(shownScreen.find(back), std::string::npos);
        EXPECT_GT(keyboard.sleptMicroseconds, 0);
    }
}

// A failure that stays where its step has no ending of its own.
TEST_F(Endings, LogThatCannotBeReadEndsWithTheFailureReport) {
    EXPECT_EQ(runMenuOn("2\r", {forGood(HostCall::Read, HostStatus::DeviceError)}), 255);
    EXPECT_NE(screen().find("Device I/O error in line 0 of module TOSSTIME at address 0004:0002"),
              std::string::npos)
        << screen();
    EXPECT_GT(keyboard.sleptMicroseconds, 0);  // after the spaced-out tries
}

// A missing log: the setup dialog writes the configuration anew and ends
// the program; the results file open meanwhile keeps what it held. A
// failure inside that dialog is not trapped: not even one that can go away
// is tried again.
TEST_F(Endings, MissingLogRunsTheSetupDialogUnderAReportingTrap) {
    std::filesystem::remove("WM.LOG");
    EXPECT_EQ(runMenuOn("3\rC\r.\ry\rNEW.LOG\ry\r", {}), 0);
    EXPECT_EQ(readFile("TOSSTIME.CFG"), crlf({"C:.\\", "NEW.LOG"}));
    EXPECT_EQ(readFile("TOSSTIME.LOG"), earlier);
    EXPECT_EQ(rowText(3).substr(0, 39), "The TOSSTIME.CFG file has been created.");
    EXPECT_EQ(tt::stepTrap, tt::errorTrap);

    std::filesystem::remove("TOSSTIME.CFG");
    tt::resetConsole();
    installTestBackend();
    EXPECT_EQ(runMenuOn("2\rC\r.\ry\rNEW.LOG\ry\r", {forGood(HostCall::Write, HostStatus::Locked)}),
              255);
    EXPECT_NE(screen().find("Permission denied in line 0 of module TOSSTIME at address 0003:0007"),
              std::string::npos)
        << screen();
    EXPECT_EQ(keyboard.sleptMicroseconds, 0);
    EXPECT_FALSE(std::filesystem::exists("TOSSTIME.CFG"));
    // The trap the dialog ran under is gone with it: the menu's is back.
    EXPECT_EQ(tt::stepTrap, tt::errorTrap);
}

// Revising: a directory that cannot take the file is told, the old file
// stays byte for byte, and the dialog asks for the drive again.
TEST_F(Endings, RevisedConfigurationThatCannotBeWrittenAsksForTheDriveAgain) {
    const std::string old = crlf({"C:\\OLD\\", "OLD.LOG"});
    const std::string answers = "1\rC\r.\ry\rNEW.LOG\ry\r";
    writeFile("TOSSTIME.CFG", old);
    EXPECT_EQ(runMenuOn(answers, {once(HostCall::Write, HostStatus::AccessDenied)}), 0);
    EXPECT_NE(screen().find("Path/File access error: TOSSTIME.CFG cannot be written in C:.\\"),
              std::string::npos)
        << screen();
    EXPECT_NE(screen().find("Press the ENTER key to give the drive and path again *Break*"),
              std::string::npos);
    EXPECT_EQ(readFile("TOSSTIME.CFG"), old);

    tt::resetConsole();
    installTestBackend();
    EXPECT_EQ(runMenuOn(answers + "\rC\r.\ry\rNEW.LOG\ry\r4\r",
                        {once(HostCall::Write, HostStatus::AccessDenied)}),
              0);
    EXPECT_EQ(readFile("TOSSTIME.CFG"), crlf({"C:.\\", "NEW.LOG"}));
    EXPECT_EQ(tt::menuChoice, 4);  // the menu came back after the revision
    EXPECT_EQ(tt::runMode, tt::RunMode::Normal);
}

// A run from a script: the one line on standard error and status 1, with
// what could not be saved given up whole.
TEST_F(Endings, ScriptRunsEndWithOneLine) {
    struct Case {
        const char* name;
        bool config;  // TOSSTIME.CFG in the directory
        std::vector<HostFault> faults;
        int status;
        const char* error;
        std::string results;
    } cases[] = {
        {"saved", true, {}, 0, "", earlier + report},
        {"no configuration",
         false,
         {},
         1,
         "tosstime: File not found: TOSSTIME.CFG cannot be read.\n",
         earlier},
        {"disk full at the close",
         true,
         {once(HostCall::Write, HostStatus::DiskFull)},
         1,
         "tosstime: Disk full: the results could not all be saved to TOSSTIME.LOG.\n",
         earlier},
        // The disk takes 20 bytes of the report; cutting them off again is
        // refused once, then every time.
        {"disk full, the cut-back refused once",
         true,
         {shortWrite(20), once(HostCall::Truncate, HostStatus::DeviceError)},
         1,
         "tosstime: Disk full: the results could not all be saved to TOSSTIME.LOG.\n",
         earlier},
        {"disk full, the cut-back refused for good",
         true,
         {shortWrite(20), forGood(HostCall::Truncate, HostStatus::DeviceError)},
         1,
         "tosstime: Disk full: the results could not all be saved, and TOSSTIME.LOG may end in "
         "part of a report.\n",
         earlier + report.substr(0, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tt::resetConsole();
        installTestBackend();
        writeFile("TOSSTIME.LOG", earlier);
        std::filesystem::remove("TOSSTIME.CFG");
        if (c.config) writeFile("TOSSTIME.CFG", crlf({"C:.\\", "WM.LOG"}));
        int status = -1;
        ::testing::internal::CaptureStderr();
        {
            HostFaults hostile(c.faults);
            status = endingStatus([] { tt::appendResults(false); });
            closeAsMainDoes();
        }
        const std::string error = ::testing::internal::GetCapturedStderr();
        tt::installTrap();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile("TOSSTIME.LOG"), c.results);
        EXPECT_FALSE(std::filesystem::exists("TOSSTIME.CFG") && !c.config);
    }
}

}  // namespace
