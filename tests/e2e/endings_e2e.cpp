// How the program ends when something outside it ends it: a signal while the
// trap waits between two tries of a failed write, SIGQUIT, a terminal that
// is closed, a signal that comes with the end of the input. Every such end
// closes the files with whole reports only and gives the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "helpers.h"
#include "script_runner.h"

namespace {

using namespace tt::e2e;
namespace fs = std::filesystem;

std::string signalName(int signalNumber) {
    return "signal " + std::to_string(signalNumber);
}

// The write-out of TOSSTIME.LOG's full buffer fails with a device error,
// which can go away: the trap pauses before the next try, and the signal
// comes in that pause.
TEST(EndingsEndToEnd, SignalWhileTheTrapWaitsLeavesWholeReports) {
    if (!blockWritesCanFail()) GTEST_SKIP() << "no seccomp filter on this system";
    struct Case {
        std::vector<std::string> args;
        const char* input;
        int signalNumber;
        int status;
    };
    const Case cases[] = {
        {{}, "3\r4\r", SIGTERM, 128 + SIGTERM},
        {{}, "3\r4\r", SIGHUP, 128 + SIGHUP},
        {{}, "3\r4\r", SIGQUIT, 128 + SIGQUIT},
        {{}, "3\r4\r", SIGINT, 0},  // the operator break
        {{"--append"}, "", SIGTERM, 128 + SIGTERM},
        {{"--append"}, "", SIGINT, 128 + SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(signalName(c.signalNumber) + (c.args.empty() ? "" : " " + c.args[0]));
        TempDir demo = makeDemoCopy();
        ScriptOptions options;
        options.workDir = demo.path;
        options.args = c.args;
        options.input = c.input;
        options.blockWritesBeforeFailure = 1;
        ScriptChild child = startScript(options);
        ASSERT_TRUE(waitUntilPausing(child)) << "the write-out never failed";
        kill(child.pid, c.signalNumber);
        const HeadlessResult run = finishScript(child);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string saved = readFile(fs::path(demo.path) / "TOSSTIME.LOG");
        EXPECT_TRUE(wholeDemoReports(saved)) << saved.size() << " bytes:\n" << saved;
    }
}

// SIGQUIT at the menu, on the full screen and in the text mode of a poor
// terminal, where Ctrl-\ sends it.
TEST(EndingsEndToEnd, QuitSignalAtTheMenuEndsWith131) {
    struct Case {
        const char* term;
        bool typed;  // Ctrl-\ typed, else sent with kill
    };
    for (const Case c : {Case{"xterm-256color", false}, Case{"dumb", false}, Case{"dumb", true}}) {
        SCOPED_TRACE(std::string(c.term) + (c.typed ? ", typed" : ", sent"));
        Session s = startDemo(c.term, true);  // the text mode's warning kept off the screen
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        ASSERT_TRUE(waitForText(t, menuPrompt)) << screenText(t);
        ASSERT_TRUE(waitForKeyWait(t));
        if (c.typed) {
            send(t, "\x1c");
        } else {
            signalProgram(t, SIGQUIT);
        }
        EXPECT_EQ(waitExit(t), 128 + SIGQUIT);
        expectTerminalGivenBack(t);
    }
}

// Waits until the write-outs of TOSSTIME.LOG have reached `size` bytes.
bool resultsReach(const fs::path& results, std::uintmax_t size, Terminal& t) {
    return waitUntil(
        t,
        [&](Terminal&) {
            std::error_code error;
            return fs::file_size(results, error) >= size && !error;
        },
        10000);
}

// SIGQUIT while item 3 scans on past the demo's runs (a log that holds the
// demo's runs and then a terabyte of nothing), on the full screen and in the
// text mode: every report of the demo is saved, whole.
TEST(EndingsEndToEnd, QuitSignalDuringASaveKeepsEveryWholeReport) {
    const std::uintmax_t lastWriteOut =
        demoResults().size() / 512 * 512;  // the reports' bytes up to the last full buffer
    for (const char* term : {"xterm-256color", "dumb"}) {
        SCOPED_TRACE(term);
        TempDir demo = makeDemoCopy();
        const fs::path dir = demo.path;
        makeEndlessLog(dir / "WM.LOG");
        Options options;
        options.term = term;
        options.errorsApart = true;
        Session s = startSession(std::move(demo), options);
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        ASSERT_TRUE(waitForText(t, menuPrompt)) << screenText(t);
        send(t, "3\r");
        ASSERT_TRUE(resultsReach(dir / "TOSSTIME.LOG", lastWriteOut, t)) << screenText(t);
        signalProgram(t, SIGQUIT);
        EXPECT_EQ(waitExit(t), 128 + SIGQUIT);
        expectTerminalGivenBack(t);
        EXPECT_EQ(readFile(dir / "TOSSTIME.LOG"), demoResults());
    }
}

// Closing the terminal window: the hang-up's status whatever the mode.
TEST(EndingsEndToEnd, ClosedTerminalEndsWith129InEveryMode) {
    for (const char* term : {"xterm-256color", "dumb"}) {
        SCOPED_TRACE(term);
        Session s = startDemo(term, true);
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        ASSERT_TRUE(waitForText(t, menuPrompt)) << screenText(t);
        ASSERT_TRUE(waitForKeyWait(t));
        hangUp(t);
        EXPECT_EQ(waitExit(t), 128 + SIGHUP);
    }
}

// A signal and the end of the input at the same moment: the signal decides,
// the end of the input is no break. The program is stopped while both
// arrive, so they are there together when it goes on.
TEST(EndingsEndToEnd, SignalWithTheEndOfInputEndsAsTheSignal) {
    for (int signalNumber : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalName(signalNumber));
        TempDir demo = makeDemoCopy();
        ScriptOptions options;
        options.workDir = demo.path;
        options.inputKeptOpen = true;
        ScriptChild child = startScript(options);
        ASSERT_TRUE(waitUntilReadingInput(child)) << "the menu's question never came";
        kill(child.pid, SIGSTOP);
        int waitStatus = 0;
        ASSERT_EQ(waitpid(child.pid, &waitStatus, WUNTRACED), child.pid);
        ASSERT_TRUE(WIFSTOPPED(waitStatus));
        kill(child.pid, signalNumber);
        closeInput(child);
        kill(child.pid, SIGCONT);
        const HeadlessResult run = finishScript(child);
        EXPECT_EQ(run.status, 128 + signalNumber) << run.out;
        EXPECT_EQ(run.out.find("*Break*"), std::string::npos) << run.out;
    }
}

}  // namespace
