// The setup dialog on the model console: its questions and confirmations,
// the file it writes, its endings, and the failures of writing the file.
#include "files/setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/failure.h"
#include "base/state.h"
#include "console/console.h"
#include "console_fixture.h"
#include "control/program.h"
#include "control/trap.h"
#include "files/channels.h"
#include "files/config.h"
#include "outcomes.h"
#include "scratch_dir.h"

namespace {

using tt::testing::endingStatus;

namespace fs = std::filesystem;
using tt::console;
using tt::testing::installTestBackend;
using tt::testing::keyboard;
using tt::testing::padded;
using tt::testing::rowText;
using tt::testing::typeBytes;

const std::string driveQuestion =
    "Which drive do you have the Wildmail program stored in (C, D, E, etc.)? ";

class SetupDialog : public tt::testing::ConsoleFixture {
   protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        tt::installTrap();
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-setup-"));
        fs::create_directories(scratch.dir / "WC30" / "WM");
        tt::config = {};
        tt::runMode = tt::RunMode::Normal;
    }
    void TearDown() override {
        tt::closeAll();
        tt::runMode = tt::RunMode::Normal;
        tt::config = {};
        tt::testing::leaveScratchDir(scratch);
        ConsoleFixture::TearDown();
    }
    // Runs the dialog as the trap does for a missing file, or as menu item
    // 1 does when revising; the exit status, or -1 when it returned.
    static int run(bool byTheTrap) {
        return endingStatus([&] {
            if (byTheTrap) {
                tt::runStep(tt::Step::ConfigOpen, [] { tt::raise(tt::FailureCode::FileNotFound); });
            } else {
                tt::runMode = tt::RunMode::Revising;
                tt::setupDialog();
            }
        });
    }
    std::string written() const {
        return tt::testing::readFile(scratch.dir / "WC30" / "WM" / "TOSSTIME.CFG");
    }
    static void expectColours(int row, int column, int fg, int bg) {
        EXPECT_EQ(console.cells[row - 1][column - 1].fg, fg) << row << "," << column;
        EXPECT_EQ(console.cells[row - 1][column - 1].bg, bg) << row << "," << column;
    }
    tt::testing::ScratchDir scratch;
};

TEST_F(SetupDialog, FirstRunWritesTheFileAndEndsTheProgram) {
    typeBytes("c\rWC30\\WM\ry\rWM.LOG\rYES\r");
    EXPECT_EQ(run(true), 0);
    EXPECT_EQ(written(), "c:WC30\\WM\\\r\nWM.LOG\r\n");
    EXPECT_EQ(tt::config.dirPath, "c:WC30\\WM\\");
    EXPECT_EQ(rowText(1),
              padded("Now creating the c:WC30\\WM\\TOSSTIME.CFG configuration file. Standby."));
    EXPECT_EQ(rowText(2), padded(""));
    EXPECT_EQ(rowText(3), padded("The TOSSTIME.CFG file has been created. The program will now "
                                 "terminate. If"));
    EXPECT_EQ(rowText(4),
              padded("you have not already copied TOSSTIME.EXE to the c:WC30\\WM\\ subdirectory,"));
    EXPECT_EQ(rowText(5),
              padded("you should do so at this time. Then change to c:WC30\\WM\\ and type"));
    EXPECT_EQ(rowText(7), padded("patience during this initial setup time."));
    expectColours(3, 1, 15, 5);
    expectColours(1, 1, 11, 5);
    tt::testing::expectCursorAt(20, 1);
    EXPECT_EQ(tt::stepTrap, tt::errorTrap);  // the trap is no longer busy
    EXPECT_EQ(keyboard.bells, 0);
}

TEST_F(SetupDialog, DriveAnswerWithAColonWarnsAndStartsOver) {
    tt::backend.interactive = true;  // the warning's pause happens on a terminal only
    keyboard.breakAfterSleeps = 1;   // stop in the warning's pause
    typeBytes("C:\r");
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(keyboard.bells, 1);
    EXPECT_EQ(rowText(14), padded(driveQuestion + "C:"));
    EXPECT_EQ(rowText(15), padded(""));
    EXPECT_EQ(rowText(16), padded("DO NOT ADD THE COLON, JUST THE DRIVE LETTER!"));
    expectColours(16, 1, 15, 4);
    expectColours(14, 73, 14, 5);  // the answer echoed in yellow

    installTestBackend();
    tt::resetConsole();
    typeBytes("C:\r");  // after the pause: the introduction again
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(rowText(1).substr(0, 20), "        TOSSTIME.EXE");
    EXPECT_EQ(rowText(14), padded(driveQuestion + "*Break*"));
}

TEST_F(SetupDialog, PathConfirmationAnswers) {
    const std::string confirm = "Is C:\\WC30\\WM\\ the correct and complete path (Y/N)? ";
    // Not a word: the bell, and only the confirmation again on the next row.
    typeBytes("C\r\\WC30\\WM\ryEs\r");
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(keyboard.bells, 1);
    EXPECT_EQ(rowText(16), padded("On Drive C:, what is the path to the Wildmail *.LOG file"));
    EXPECT_EQ(rowText(17), padded("and the WM.EXE file (such as \\WC30\\WM)? \\WC30\\WM"));
    EXPECT_EQ(rowText(19), padded(confirm + "yEs"));
    EXPECT_EQ(rowText(20), padded(confirm + "*Break*"));

    // A no word: the screen cleared and the drive question on row 1.
    installTestBackend();
    tt::resetConsole();
    typeBytes("C\r\\WC30\\WM\rnO\r");
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(keyboard.bells, 0);
    EXPECT_EQ(rowText(1), padded(driveQuestion + "*Break*"));
    EXPECT_EQ(rowText(2), padded(""));
    expectColours(2, 1, 14, 5);
}

TEST_F(SetupDialog, LogConfirmationAnswers) {
    // Anything but a word: the bell, the screen cleared, the name asked again.
    typeBytes("C\rX\ry\rWM.LOG\rx\r");
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(keyboard.bells, 1);
    EXPECT_EQ(rowText(1),
              padded("What is the c-o-m-p-l-e-t-e name of the Wildmail log file (such as"));
    EXPECT_EQ(rowText(2), padded("WM.LOG or WILDMAIL.LOG or what have you)? *Break*"));
    EXPECT_EQ(rowText(3), padded(""));

    // The confirmation is echoed in light cyan, the name in yellow.
    installTestBackend();
    tt::resetConsole();
    typeBytes("C\rX\ry\rWM.LOG\rmaybe");
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(rowText(4), padded("Is WM.LOG the correct log file name (Y/N)? maybe*Break*"));
    expectColours(4, 44, 11, 5);
    expectColours(2, 43, 14, 5);
}

TEST_F(SetupDialog, ConfirmationWordsCompareByteForByte) {
    struct Case {
        const char* answer;
        int bells;
    } cases[] = {{"y", 0},   {"Y", 0},   {"Yes", 0}, {"yes", 0}, {"yES", 0},  {"YES", 0},
                 {"YeS", 1}, {"yEs", 1}, {"ye", 1},  {"", 1},    {"yes ", 0}, {"yess", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        installTestBackend();
        tt::resetConsole();
        typeBytes(std::string("C\rWC30\\WM\r") + c.answer + "\r");
        EXPECT_EQ(run(false), 0);
        EXPECT_EQ(keyboard.bells, c.bells);
        // A yes word leads on to the log file question.
        EXPECT_EQ(rowText(1).starts_with("What is the c-o-m-p-l-e-t-e"), c.bells == 0);
    }
}

TEST_F(SetupDialog, RevisingRewritesTheFileAndReturns) {
    tt::backend.interactive = true;  // the closing pause happens on a terminal only
    tt::runMode = tt::RunMode::Revising;
    typeBytes("C\rWC30\\WM\\\ry\rNEW.LOG\ry\r");
    EXPECT_EQ(run(false), -1);
    EXPECT_EQ(tt::config.dirPath, "C:WC30\\WM\\\\");  // two backslashes, as typed
    EXPECT_EQ(written(), "C:WC30\\WM\\\\\r\nNEW.LOG\r\n");
    EXPECT_EQ(rowText(12),
              padded(std::string(19, ' ') + "The TOSSTIME.CFG file has been revised."));
    expectColours(1, 1, 15, 5);
    EXPECT_GT(keyboard.sleptMicroseconds, 0);
}

TEST_F(SetupDialog, RevisingIntoAMissingDirectoryAsksForTheDriveAgain) {
    tt::runMode = tt::RunMode::Revising;
    typeBytes("C\rNOWHERE\ry\rWM.LOG\ry\r");
    EXPECT_EQ(run(false), 0);  // the input ends at the notice's Enter
    EXPECT_EQ(rowText(1),
              padded("Now creating the C:NOWHERE\\TOSSTIME.CFG configuration file. Standby."));
    EXPECT_EQ(rowText(2), padded("Path not found: TOSSTIME.CFG cannot be written in C:NOWHERE\\"));
    expectColours(2, 1, 11, 5);

    installTestBackend();
    tt::resetConsole();
    typeBytes("C\rNOWHERE\ry\rWM.LOG\ry\r\rC\rWC30\\WM\ry\rWM.LOG\ry\r");
    EXPECT_EQ(run(false), -1);
    EXPECT_EQ(written(), "C:WC30\\WM\\\r\nWM.LOG\r\n");
    EXPECT_FALSE(tt::channelOpen(1));
    EXPECT_FALSE(tt::channelOpen(2));
}

TEST_F(SetupDialog, ShortConfigurationIsReplacedAsIfItWereMissing) {
    // A TOSSTIME.CFG without its second field counts as missing; the new one
    // may go where the short one stands, the current directory.
    const char* shortFiles[] = {"", "C:\\WC30\\WM\\\r\n", "C:\\WC30\\WM\\\nWM.LOG\n"};
    for (const char* bytes : shortFiles) {
        SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
        installTestBackend();
        tt::resetConsole();
        tt::testing::writeFile("TOSSTIME.CFG", bytes);
        typeBytes("C\r.\ry\rWM.LOG\ry\r");
        const int status = endingStatus([] { tt::loadConfig(); });
        EXPECT_EQ(status, 0);
        tt::closeAll();  // as the end of the program does
        EXPECT_EQ(tt::testing::readFile(scratch.dir / "TOSSTIME.CFG"), "C:.\\\r\nWM.LOG\r\n");
        EXPECT_EQ(rowText(3).substr(0, 39), "The TOSSTIME.CFG file has been created.");
    }
}

TEST_F(SetupDialog, FirstRunIntoAMissingDirectoryEndsWithTheReport) {
    typeBytes("C\rNOWHERE\ry\rWM.LOG\ry\r");
    EXPECT_EQ(run(true), 255);
    EXPECT_EQ(rowText(3),
              padded("Path not found in line 0 of module TOSSTIME at address 0003:0005"));
    EXPECT_FALSE(fs::exists(scratch.dir / "NOWHERE"));
    EXPECT_EQ(tt::stepTrap, tt::errorTrap);  // the trap is no longer busy
}

// The configuration in effect is the one being saved while it is saved, so
// that the trap's notice names its directory, and the one before when the
// save is given up.
TEST_F(SetupDialog, ASaveGivenUpNamesTheNewDirectoryAndKeepsTheOldConfiguration) {
    tt::runMode = tt::RunMode::Revising;
    tt::config = {"C:.\\", "OLD.LOG"};
    typeBytes("\r");  // the notice's Enter
    EXPECT_FALSE(tt::saveConfig({"C:NOSUCH\\", "NEW.LOG"}));
    EXPECT_EQ(rowText(1), padded("Path not found: TOSSTIME.CFG cannot be written in C:NOSUCH\\"));
    EXPECT_EQ(tt::config.dirPath, "C:.\\");
    EXPECT_EQ(tt::config.logName, "OLD.LOG");
    EXPECT_FALSE(fs::exists(scratch.dir / "TOSSTIME.CFG"));
}

}  // namespace
