// The setup dialog and the endings of failures through the real program:
// the first run with every kind of answer, revising from the menu, a missing
// log during an analysis, and each failure that ends or returns instead of
// being tried again for ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "harness.h"
#include "helpers.h"

namespace {

namespace fs = std::filesystem;
using namespace tt::e2e;

// Types one answer once its question is on the screen and the program
// waits for it.
void answer(Terminal& t, const char* question, const std::string& text) {
    ASSERT_TRUE(waitForText(t, question)) << screenText(t);
    ASSERT_TRUE(waitForKeyWait(t)) << screenText(t);
    send(t, text + "\r");
}

TEST(SetupEndToEnd, FirstRunThroughEveryKindOfAnswer) {
    TempDir target = makeDosNamedDir();
    Session s = startSession(makeTempDir());
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;

    // A drive with a colon: the bell, the warning, the introduction again.
    ASSERT_TRUE(waitForRowText(t, 14, driveQuestion)) << screenText(t);
    ASSERT_TRUE(waitForText(t, "you erroneous information."));
    ASSERT_TRUE(waitForKeyWait(t));
    int bells = bellCount(t);
    send(t, "C:\r");
    ASSERT_TRUE(waitForRowText(t, 16, "DO NOT ADD THE COLON, JUST THE DRIVE LETTER!"));
    EXPECT_EQ(bellCount(t), bells + 1);
    EXPECT_EQ(cellAt(t, 16, 1).fg, 15);
    EXPECT_EQ(cellAt(t, 16, 1).bg, 4);
    // After the pause the screen is cleared and the introduction comes back,
    // the cursor waiting after the drive question.
    const auto askedAgain = [](Terminal& u) {
        return rowText(u, 16) == std::string(80, ' ') &&
               rowText(u, 14).find(driveQuestion) != std::string::npos && cursor(u).row == 14 &&
               cursor(u).column == 73;
    };
    ASSERT_TRUE(waitUntil(t, askedAgain, 8000)) << screenText(t);
    EXPECT_TRUE(rowText(t, 7).starts_with("        TOSSTIME.EXE will now prompt you"));

    // yEs is no word: the bell and the confirmation again on the next row.
    send(t, "C\r");
    answer(t, "and the WM.EXE file", dosPath(target.path));
    const std::string confirm = "Is C:" + dosPath(target.path) + "\\ the correct and complete path";
    ASSERT_TRUE(waitForRowText(t, 19, confirm)) << screenText(t);
    ASSERT_TRUE(waitForKeyWait(t));
    bells = bellCount(t);
    send(t, "yEs\r");
    ASSERT_TRUE(waitForRowText(t, 20, confirm)) << screenText(t);
    EXPECT_EQ(bellCount(t), bells + 1);

    // nO: the screen cleared, the drive question on row 1.
    ASSERT_TRUE(waitForKeyWait(t));
    send(t, "nO\r");
    ASSERT_TRUE(waitForRowText(t, 1, driveQuestion)) << screenText(t);
    EXPECT_EQ(rowText(t, 2), std::string(80, ' '));
    ASSERT_TRUE(waitForKeyWait(t));
    send(t, "C\r");
    answer(t, "and the WM.EXE file", dosPath(target.path));
    answer(t, "the correct and complete path", "y");

    // x to the log file confirmation: the bell, the name asked again.
    answer(t, "What is the c-o-m-p-l-e-t-e name", "WM.LOG");
    ASSERT_TRUE(waitForRowText(t, 4, "Is WM.LOG the correct log file name (Y/N)? "));
    ASSERT_TRUE(waitForKeyWait(t));
    bells = bellCount(t);
    send(t, "x\r");
    ASSERT_TRUE(waitForRowText(t, 2, "WM.LOG or WILDMAIL.LOG or what have you)?"));
    ASSERT_TRUE(waitForKeyWait(t));
    EXPECT_EQ(bellCount(t), bells + 1);
    EXPECT_EQ(rowText(t, 4), std::string(80, ' '));
    send(t, "WM.LOG\r");
    answer(t, "the correct log file name", "YES");

    EXPECT_EQ(waitExit(t), 0);
    const std::string dirPath = "C:" + dosPath(target.path) + "\\";
    EXPECT_EQ(readFile(fs::path(target.path) / "TOSSTIME.CFG"), dirPath + "\r\nWM.LOG\r\n");
    EXPECT_EQ(rowText(t, 1).substr(0, 17 + dirPath.size() + 12),
              "Now creating the " + dirPath + "TOSSTIME.CFG");
    EXPECT_TRUE(rowText(t, 3).starts_with("The TOSSTIME.CFG file has been created."));
    EXPECT_EQ(cellAt(t, 3, 1).bg, 5);
    EXPECT_EQ(cursor(t).row, 20);
    EXPECT_EQ(cursor(t).column, 1);
    EXPECT_FALSE(fs::exists(fs::path(s.dir.path) / "TOSSTIME.CFG"));
}

TEST(SetupEndToEnd, RevisingFromTheMenuReturnsToTheNewDirectory) {
    TempDir demo = makeDemoCopy();
    TempDir target = makeDosNamedDir();
    const std::string before = readFile(fs::path(demo.path) / "TOSSTIME.CFG");
    Session s = startSession(std::move(demo));
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    answer(t, menuPrompt, "1");
    answer(t, driveQuestion, "c");
    answer(t, "and the WM.EXE file", dosPath(target.path));
    answer(t, "the correct and complete path", "Y");
    answer(t, "What is the c-o-m-p-l-e-t-e name", "WM.LOG");
    answer(t, "the correct log file name", "yes");
    ASSERT_TRUE(waitForRowText(t, 12, "                   The TOSSTIME.CFG file has been revised."))
        << screenText(t);
    ASSERT_TRUE(waitForRowText(t, 17, menuPrompt, 8000)) << screenText(t);
    const std::string dirPath = "c:" + dosPath(target.path) + "\\";
    EXPECT_TRUE(rowText(t, 12).find("to TOSSTIME.LOG in " + dirPath) != std::string::npos)
        << rowText(t, 12);
    EXPECT_EQ(readFile(fs::path(target.path) / "TOSSTIME.CFG"), dirPath + "\r\nWM.LOG\r\n");
    EXPECT_EQ(readFile(fs::path(s.dir.path) / "TOSSTIME.CFG"), before);
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
}

TEST(SetupEndToEnd, MissingLogDuringSavingWritesTheConfigurationOnly) {
    TempDir demo = makeDemoCopy();
    TempDir target = makeDosNamedDir();
    fs::remove(fs::path(demo.path) / "WM.LOG");
    const std::string earlier = "Start Time :  01:00:00 on 09/20/92\r\n";
    writeFile(fs::path(demo.path) / "TOSSTIME.LOG", earlier);
    Session s = startSession(std::move(demo));
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    answer(t, menuPrompt, "3");
    ASSERT_TRUE(waitForText(t, searching));
    answer(t, driveQuestion, "C");
    answer(t, "and the WM.EXE file", dosPath(target.path));
    answer(t, "the correct and complete path", "y");
    answer(t, "What is the c-o-m-p-l-e-t-e name", "WM.LOG");
    answer(t, "the correct log file name", "y");
    EXPECT_EQ(waitExit(t), 0);
    EXPECT_EQ(readFile(fs::path(target.path) / "TOSSTIME.CFG"),
              "C:" + dosPath(target.path) + "\\\r\nWM.LOG\r\n");
    EXPECT_EQ(readFile(fs::path(s.dir.path) / "TOSSTIME.LOG"), earlier);
}

TEST(SetupEndToEnd, FirstRunIntoAMissingDirectoryEndsWithTheReport) {
    Session s = startSession(makeTempDir());
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    answer(t, driveQuestion, "C");
    answer(t, "and the WM.EXE file", "\\NOWHERE\\AT\\ALL");
    answer(t, "the correct and complete path", "y");
    answer(t, "What is the c-o-m-p-l-e-t-e name", "WM.LOG");
    answer(t, "the correct log file name", "y");
    ASSERT_TRUE(waitForText(t, keyWaitText)) << screenText(t);
    EXPECT_TRUE(
        rowText(t, 3).starts_with("Path not found in line 0 of module TOSSTIME at address "))
        << screenText(t);
    ASSERT_TRUE(waitForKeyWait(t));
    send(t, " ");
    EXPECT_EQ(waitExit(t), 255);
}

// The endings, run from a script: the input stops where the program waits
// for Enter after its message, so the last screen shows that message (the
// end of the input then ends the program as the break does).
struct Ending {
    const char* name;
    const char* config;  // TOSSTIME.CFG, or nullptr for the demo's own
    const char* keys;
    const char* expected;    // on the last screen
    bool resultsDirectory;   // TOSSTIME.LOG is a directory
    bool resultsOnFullDisk;  // TOSSTIME.LOG leads to a device that is always full
};

TEST(SetupEndToEnd, EveryEndingComesToAnEnd) {
    const Ending endings[] = {
        {"config with one field", "C:\\WC30\\WM\\\r\n", "", driveQuestion, false, false},
        {"empty config", "", "", driveQuestion, false, false},
        {"item 1 into a missing directory", nullptr, "1\rC\r\\NOWHERE\ry\rWM.LOG\ry\r",
         "Path not found: TOSSTIME.CFG cannot be written in C:\\NOWHERE\\", false, false},
        {"item 1 onto another drive", nullptr, "1\rQ\r\\WC30\ry\rWM.LOG\ry\r",
         "Device unavailable: TOSSTIME.CFG cannot be written in Q:\\WC30\\", false, false},
        {"item 1, the message then the drive again", nullptr, "1\rC\r\\NOWHERE\ry\rWM.LOG\ry\r\r",
         driveQuestion, false, false},
        {"empty log name", "C:\\WC30\\WM\\\r\n\r\n", "2\r",
         "Bad file name or number: the Wildmail log file  cannot be read.", false, false},
        {"log in a missing directory", "C:\\WC30\\WM\\\r\nNOWHERE\\WM.LOG\r\n", "2\r",
         "Path not found: the Wildmail log file NOWHERE\\WM.LOG cannot be read.", false, false},
        {"log on another drive", "C:\\WC30\\WM\\\r\nD:WM.LOG\r\n", "2\r",
         "Device unavailable: the Wildmail log file D:WM.LOG cannot be read.", false, false},
        {"log name with a wildcard", "C:\\WC30\\WM\\\r\nW*.LOG\r\n", "3\r",
         "Bad file name: the Wildmail log file W*.LOG cannot be read.", false, false},
        {"log that is a directory", "C:\\WC30\\WM\\\r\nSUBDIR\r\n", "2\r",
         "Path/File access error: the Wildmail log file SUBDIR cannot be read.", false, false},
        {"results file refused", nullptr, "3\r",
         "Path/File access error: TOSSTIME.LOG cannot be opened for appending.", true, false},
        {"results on a full disk", nullptr, "3\r",
         "Disk full: the results could not all be saved to TOSSTIME.LOG.", false, true},
        {"back at the menu after the message", "C:\\WC30\\WM\\\r\nD:WM.LOG\r\n", "2\r\r",
         menuPrompt, false, false},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        TempDir demo = makeDemoCopy();
        const fs::path dir = demo.path;
        fs::create_directory(dir / "SUBDIR");
        if (e.config != nullptr) writeFile(dir / "TOSSTIME.CFG", e.config);
        if (e.resultsDirectory) fs::create_directory(dir / "TOSSTIME.LOG");
        if (e.resultsOnFullDisk) fs::create_symlink("/dev/full", dir / "TOSSTIME.LOG");
        const std::string config = readFile(dir / "TOSSTIME.CFG");

        HeadlessResult result = runHeadless(demo.path, e.keys);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(e.expected), std::string::npos) << result.out;
        EXPECT_EQ(readFile(dir / "TOSSTIME.CFG"), config);
    }
}

}  // namespace
