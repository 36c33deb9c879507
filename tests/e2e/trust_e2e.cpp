// Files the operator can trust, through the real program: a name opens its
// own file and never a backup or a sibling beside it, inputs that never end
// are refused or can be broken off, and two saves at once never write over
// each other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "helpers.h"

namespace {

using namespace tt::e2e;
namespace fs = std::filesystem;

const std::string neighbourBytes = "a neighbour the program was never given\r\n";

TEST(TrustEndToEnd, SavingNeverAppendsToABackupBesideTheResults) {
    const std::string expected = demoResults();
    ASSERT_FALSE(expected.empty());
    for (const char* neighbour : {"TOSSTIME.LOG.bak", "tosstime.log.1", "TOSSTIME.LOG~"}) {
        SCOPED_TRACE(neighbour);
        TempDir demo = makeDemoCopy();
        const fs::path dir = demo.path;
        writeFile(dir / neighbour, neighbourBytes);
        HeadlessResult run = runHeadless(demo.path, "3\r4\r");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(readFile(dir / neighbour), neighbourBytes);
        EXPECT_EQ(readFile(dir / "TOSSTIME.LOG"), expected);
    }
}

TEST(TrustEndToEnd, StartUpReadsTheConfigurationAndLogOfTheirOwnNames) {
    TempDir demo = makeDemoCopy();
    const fs::path dir = demo.path;
    const std::string config = readFile(dir / "TOSSTIME.CFG");
    fs::rename(dir / "TOSSTIME.CFG", dir / "tosstime.cfg");
    // Both neighbours come first in byte order and name a log that is not there.
    writeFile(dir / "TOSSTIME.CFG.bak", "C:\\OLD\\\r\nOLD.LOG\r\n");
    writeFile(dir / "WM.LOG.1", "Start Time:  01:00:00  01/01/1990  Mon\r\n");
    HeadlessResult run = runHeadless(demo.path, "3\r4\r");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(dir / "TOSSTIME.LOG"), demoResults());
    EXPECT_EQ(readFile(dir / "tosstime.cfg"), config);
}

TEST(TrustEndToEnd, TheSetupDialogWritesItsOwnFileInTheDirectoryTypedWhole) {
    TempDir top = makeTempDir();
    const fs::path dir = top.path;
    fs::create_directory(dir / "WildmailDirOld");
    fs::create_directory(dir / "WildmailDirectory");
    writeFile(dir / "WildmailDirOld" / "TOSSTIME.CFG", neighbourBytes);
    writeFile(dir / "WildmailDirectory" / "TOSSTIME.CFG.orig", neighbourBytes);
    const std::string answer = dosPath((dir / "WildmailDirectory").string());
    HeadlessResult run = runHeadless(top.path, "C\r" + answer + "\ry\rWM.LOG\ry\r");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(dir / "WildmailDirOld" / "TOSSTIME.CFG"), neighbourBytes);
    EXPECT_EQ(readFile(dir / "WildmailDirectory" / "TOSSTIME.CFG.orig"), neighbourBytes);
    EXPECT_EQ(readFile(dir / "WildmailDirectory" / "TOSSTIME.CFG"),
              crlf({"C:" + answer + "\\", "WM.LOG"}));
}

// Inputs that would never end, or never answer, are refused at once with the
// ending of their case; the program goes on answering.
TEST(TrustEndToEnd, InputsThatAreNoPlainFilesAreRefusedAtOnce) {
    struct Case {
        const char* name;
        bool fifo;      // a FIFO nobody writes to, else a link to /dev/zero
        bool asConfig;  // TOSSTIME.CFG itself, else the log it names
        const char* keys;
        const char* expected;
        int status;
    };
    const Case cases[] = {
        {"FIFO as the log", true, false, "2\r", "Press the ENTER key to return to the menu", 0},
        {"/dev/zero as the log", false, false, "3\r", "Press the ENTER key to return", 0},
        {"FIFO as TOSSTIME.CFG", true, true, "", "Path/File access error in line 0", 255},
        {"/dev/zero as TOSSTIME.CFG", false, true, "", "Path/File access error in line 0", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir demo = makeDemoCopy();
        const fs::path dir = demo.path;
        const fs::path target = dir / (c.asConfig ? "TOSSTIME.CFG" : "WM.LOG");
        fs::remove(target);
        if (c.fifo) {
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", target);
        }
        HeadlessResult run = runHeadless(demo.path, c.keys, "xterm-256color", "C.UTF-8", 5000);
        EXPECT_EQ(run.status, c.status) << run.out;
        if (!c.asConfig) {
            EXPECT_NE(run.out.find("Path/File access error: the Wildmail log file WM.LOG cannot "
                                   "be read."),
                      std::string::npos);
        }
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    }
}

// Waits until the program has read a mebibyte, far more than the demo's
// runs: it scans the part without end.
bool scanningPastTheDemo(Terminal& t) {
    return waitUntil(t, [](Terminal& u) { return bytesReadBy(programId(u)) > (1 << 20); });
}

// Item 2 on a log without end (the demo's runs, then a terabyte of NUL
// bytes that form one field), on the terminal.
TerminalPtr startEndlessScan(const TempDir& demo) {
    makeEndlessLog(fs::path(demo.path) / "WM.LOG");
    Options options;
    options.workDir = demo.path;
    TerminalPtr terminal = startTerminal(options);
    if (!terminal) return terminal;
    EXPECT_TRUE(menuReady(*terminal)) << screenText(*terminal);
    send(*terminal, "2\r");
    // The demo's own runs are reported before the endless part is reached.
    EXPECT_TRUE(waitForText(*terminal, "Tossing rate", 10000)) << screenText(*terminal);
    EXPECT_TRUE(scanningPastTheDemo(*terminal));
    return terminal;
}

TEST(TrustEndToEnd, CtrlCBreaksOffAScanThatNeverEnds) {
    TempDir demo = makeDemoCopy();
    TerminalPtr terminal = startEndlessScan(demo);
    ASSERT_TRUE(terminal);
    Terminal& t = *terminal;
    send(t, "\x03");
    EXPECT_TRUE(waitForText(t, "*Break*", 1000)) << screenText(t);
    EXPECT_TRUE(waitForText(t, keyWaitText, 2000)) << screenText(t);
    ASSERT_TRUE(waitForKeyWait(t));
    send(t, " ");
    EXPECT_EQ(waitExit(t), 0);
}

TEST(TrustEndToEnd, EndSignalsStopAScanThatNeverEnds) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        TempDir demo = makeDemoCopy();
        TerminalPtr terminal = startEndlessScan(demo);
        ASSERT_TRUE(terminal);
        Terminal& t = *terminal;
        const termios before = termiosBefore(t);
        signalProgram(t, signalNumber);
        if (signalNumber == SIGINT) {
            // The interrupt is the operator break.
            EXPECT_TRUE(waitForText(t, "*Break*", 1000)) << screenText(t);
            EXPECT_TRUE(waitForText(t, keyWaitText, 2000));
            ASSERT_TRUE(waitForKeyWait(t));
            send(t, " ");
            EXPECT_EQ(waitExit(t, 1000), 0);
        } else {
            EXPECT_EQ(waitExit(t, 1000), 128 + SIGTERM);
        }
        const termios after = termiosNow(t);
        EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
    }
}

// The first save holds TOSSTIME.LOG for its whole run; a second one meanwhile
// is told so and writes nothing, and the first one's reports stay whole.
// A file size limit set as a shell sets it (ulimit -f), its signal at the
// default: on the full screen the save is a full disk like any other, told,
// taken back to whole reports, and the terminal is given back at the end.
TEST(TrustEndToEnd, AFileSizeLimitIsAFullDiskOnTheFullScreen) {
    TempDir demo = makeDemoCopy();
    const fs::path dir = demo.path;
    Options options;
    options.fileSizeLimit = 2048;
    Session session = startSession(std::move(demo), options);
    Terminal& t = *session.terminal;
    ASSERT_TRUE(waitForText(t, "Enter your selection"));
    send(t, "3\r");
    ASSERT_TRUE(waitForText(t, "Disk full: the results could not all be saved to TOSSTIME.LOG."))
        << screenText(t);
    send(t, "\r");
    ASSERT_TRUE(waitForText(t, "Enter your selection"));
    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
    expectTerminalGivenBack(t);
    const std::string saved = readFile(dir / "TOSSTIME.LOG");
    EXPECT_GT(saved.size(), 1000u);
    EXPECT_LE(saved.size(), 2048u);
    EXPECT_TRUE(wholeDemoReports(saved)) << saved;
    EXPECT_EQ(saved, demoResults().substr(0, saved.size()));
}

TEST(TrustEndToEnd, ASecondSaveAtTheSameTimeIsRefused) {
    const std::string expected = demoResults();
    TempDir demo = makeDemoCopy();
    const fs::path dir = demo.path;
    makeEndlessLog(dir / "WM.LOG");
    Options options;
    options.workDir = demo.path;
    TerminalPtr terminal = startTerminal(options);
    ASSERT_TRUE(terminal);
    Terminal& first = *terminal;
    ASSERT_TRUE(menuReady(first)) << screenText(first);
    send(first, "3\r");
    ASSERT_TRUE(waitForText(first, "Tossing rate", 10000)) << screenText(first);
    ASSERT_TRUE(scanningPastTheDemo(first));

    HeadlessResult second = runHeadless(demo.path, "3\r", "xterm-256color", "C.UTF-8", 10000);
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("Permission denied: TOSSTIME.LOG cannot be opened for appending."),
              std::string::npos)
        << second.out;

    send(first, "\x03");
    ASSERT_TRUE(waitForText(first, keyWaitText, 2000));
    ASSERT_TRUE(waitForKeyWait(first));
    send(first, " ");
    EXPECT_EQ(waitExit(first), 0);
    EXPECT_EQ(readFile(dir / "TOSSTIME.LOG"), expected);
}

}  // namespace
