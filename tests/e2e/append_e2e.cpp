// The program in scripts and cron, end to end: --append run again and again
// saves every run once, also many at a time on a growing log; a reader that
// stops reading ends it quietly; "-" reads the log from standard input; a
// log that yields nothing is told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "helpers.h"
#include "script_runner.h"

namespace {

using namespace tt::e2e;
namespace fs = std::filesystem;

// A log of `runs` tossing runs, each of its own start and stop time.
std::string logOfRuns(int from, int to) {
    std::string log;
    char line[64];
    for (int run = from; run < to; ++run) {
        const int day = 1 + run / 600;
        const int hour = run / 60 % 10;
        const int minute = run % 60;
        log += "----------------------------------------\r\nWildmail 2.04\r\n";
        std::snprintf(line, sizeof line, "Start Time:  %02d:%02d:00  01/%02d/1993  Fri\r\n", hour,
                      minute, day);
        log += line;
        std::snprintf(line, sizeof line, "%%    Toss: %d messages to FIDO.SYSOPS\r\n", 1 + run % 50);
        log += line;
        std::snprintf(line, sizeof line, "Stop Time :  %02d:%02d:30\r\n", hour, minute);
        log += line;
        log += "Wildmail finished, errorlevel 1\r\n";
    }
    return log;
}

std::size_t reportCount(const std::string& results) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = results.find("Start Time :  ", at)) != std::string::npos; ++at) {
        ++count;
    }
    return count;
}

HeadlessResult runIn(const std::string& dir, std::vector<std::string> args,
                     std::string input = "") {
    ScriptOptions options;
    options.workDir = dir;
    options.args = std::move(args);
    options.input = std::move(input);
    return runScript(options);
}

// What --append --all writes from the log into an empty TOSSTIME.LOG: every
// run once, as item 3 saves them.
std::string everyRunOnce(const std::string& log) {
    TempDir dir = makeTempDir();
    writeFile(fs::path(dir.path) / "TOSSTIME.CFG", "C:\\WM\\\r\nWM.LOG\r\n");
    writeFile(fs::path(dir.path) / "WM.LOG", log);
    const HeadlessResult all = runIn(dir.path, {"--append", "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    return readFile(fs::path(dir.path) / "TOSSTIME.LOG");
}

// The cron line of the README, hour after hour, on the demo.
TEST(AppendEndToEnd, TheDemoTwiceHoldsEachRunOnceAndANewRunIsAdded) {
    TempDir demo = makeDemoCopy();
    const fs::path results = fs::path(demo.path) / "TOSSTIME.LOG";
    for (int hour = 0; hour < 2; ++hour) {
        const HeadlessResult run = runIn(demo.path, {"--append"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(readFile(results), demoResults());
    EXPECT_EQ(reportCount(readFile(results)), 32u);

    const fs::path log = fs::path(demo.path) / "WM.LOG";
    writeFile(log, readFile(log) + logOfRuns(0, 1));
    EXPECT_EQ(runIn(demo.path, {"--append"}).status, 0);
    const std::string grown = readFile(results);
    EXPECT_EQ(reportCount(grown), 33u);
    EXPECT_EQ(grown.substr(0, demoResults().size()), demoResults());
    EXPECT_EQ(grown.substr(demoResults().size()),
              crlf({"Start Time :  00:00:00 on 01/01/93", "Stop Time  :  00:00:30",
                    "Elapsed Time (minutes) =   0.500", "Number of messages tossed:  1 ",
                    "Tossing rate (msg/min) =   2.000", ""}));

    // --all saves every run again, as menu item 3 does.
    EXPECT_EQ(runIn(demo.path, {"--append", "--all"}).status, 0);
    EXPECT_EQ(reportCount(readFile(results)), 33u + 33u);
}

// Twenty cron jobs at once while Wildmail adds runs: each run ends up in
// TOSSTIME.LOG once. A job that finds the file held past its tries is
// refused and saves nothing; the next one catches up.
TEST(AppendEndToEnd, ManyAtOnceOnAGrowingLogSaveEveryRunOnce) {
    TempDir dir = makeTempDir();
    const fs::path log = fs::path(dir.path) / "WM.LOG";
    writeFile(fs::path(dir.path) / "TOSSTIME.CFG", "C:\\WM\\\r\nWM.LOG\r\n");
    constexpr int firstRuns = 100;
    constexpr int lastRuns = 300;
    writeFile(log, logOfRuns(0, firstRuns));
    // The log grows by whole runs: each new version takes the old one's
    // place at once, so that no reader meets a line half written.
    std::atomic<bool> growing{true};
    std::thread wildmail([&] {
        for (int runs = firstRuns + 5; runs <= lastRuns; runs += 5) {
            const fs::path next = fs::path(dir.path) / "WM.NEW";
            writeFile(next, logOfRuns(0, runs));
            fs::rename(next, log);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        growing = false;
    });
    std::vector<ScriptChild> jobs;
    ScriptOptions options;
    options.workDir = dir.path;
    options.args = {"--append"};
    for (int job = 0; job < 20; ++job) jobs.push_back(startScript(options));
    for (ScriptChild& job : jobs) {
        const HeadlessResult run = finishScript(job, 30000);
        EXPECT_TRUE(run.status == 0 ||
                    (run.status == 1 &&
                     run.err == "tosstime: Permission denied: TOSSTIME.LOG cannot be opened for "
                                "appending.\n"))
            << run.status << " " << run.err;
    }
    wildmail.join();
    ASSERT_FALSE(growing);
    const HeadlessResult last = runIn(dir.path, {"--append"});
    EXPECT_EQ(last.status, 0) << last.err;
    const std::string results = readFile(fs::path(dir.path) / "TOSSTIME.LOG");
    EXPECT_EQ(reportCount(results), static_cast<std::size_t>(lastRuns));
    EXPECT_EQ(results, everyRunOnce(logOfRuns(0, lastRuns)));
}

// Each command line for scripts and what it comes to.
TEST(AppendEndToEnd, ArgumentsTakenAndRefused) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* error;
        bool saves;
    } cases[] = {
        {{"--append"}, 0, "", true},
        {{"--all", "--append"}, 0, "", true},
        {{"--append", "WM.LOG"}, 2,
         "tosstime: --append takes no argument: 'WM.LOG'; try 'tosstime --help'\n", false},
        {{"--append", "--csv"}, 2,
         "tosstime: --append and --csv do not go together; try 'tosstime --help'\n", false},
        {{"--csv", "--append"}, 2,
         "tosstime: --csv and --append do not go together; try 'tosstime --help'\n", false},
        {{"--json", "--csv"}, 2,
         "tosstime: --json and --csv do not go together; try 'tosstime --help'\n", false},
        {{"--csv", "--all"}, 2, "tosstime: --all goes with --append only; try 'tosstime --help'\n",
         false},
        {{"--append", "--append"}, 2, "tosstime: --append is given twice; try 'tosstime --help'\n",
         false},
        {{"--append=yes"}, 2, "tosstime: --append takes no value; try 'tosstime --help'\n", false},
        {{"--appnd"}, 2, "tosstime: unknown option '--appnd'; try 'tosstime --help'\n", false},
        {{"--csv", "WM.LOG", "WM.LOG"}, 2,
         "tosstime: --csv takes one log, not more; try 'tosstime --help'\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        TempDir demo = makeDemoCopy();
        const HeadlessResult run = runIn(demo.path, c.args, "4\r");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
        const fs::path results = fs::path(demo.path) / "TOSSTIME.LOG";
        if (c.saves) {
            EXPECT_EQ(readFile(results), demoResults());
        } else {
            EXPECT_FALSE(fs::exists(results));
        }
    }
}

// --- a reader that stops ----------------------------------------------------

// A pipe nobody reads: the answer, the figures or the last screen end the
// program by SIGPIPE, with nothing said; what was to be saved is saved.
TEST(ReaderGone, EndsTheProgramQuietly) {
    const struct {
        std::vector<std::string> args;
        const char* input;
    } cases[] = {{{"--version"}, ""}, {{"--help"}, ""}, {{"--csv"}, ""}, {{"--json", "WM.LOG"}, ""},
                 {{}, "3\r4\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "the screen" : c.args[0]);
        TempDir demo = makeDemoCopy();
        ScriptOptions options;
        options.workDir = demo.path;
        options.args = c.args;
        options.input = c.input;
        options.output = ScriptOutput::BrokenPipe;
        const HeadlessResult run = runScript(options);
        EXPECT_EQ(run.status, 128 + SIGPIPE);
        EXPECT_EQ(run.err, "");
        const fs::path results = fs::path(demo.path) / "TOSSTIME.LOG";
        if (c.args.empty()) {
            EXPECT_EQ(readFile(results), demoResults());
        }
    }
}

// Runs `command` with /bin/sh in `dir`, SIGPIPE at its default as in a
// user's shell; the shell's exit status.
int shell(const std::string& dir, const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TOSSTIME", TOSSTIME_BINARY, 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return exitStatusOf(status);
}

TEST(ReaderGone, HeadOfALongLogIsQuiet) {
    TempDir dir = makeTempDir();
    writeFile(fs::path(dir.path) / "BIG.LOG", logOfRuns(0, 6000));
    for (const char* option : {"--csv", "--json"}) {
        SCOPED_TRACE(option);
        ASSERT_EQ(shell(dir.path, std::string("{ \"$TOSSTIME\" ") + option +
                                      " BIG.LOG 2>err; echo $? >status; } | head -1 >out"),
                  0);
        EXPECT_EQ(readFile(fs::path(dir.path) / "status"), "141\n");
        EXPECT_EQ(readFile(fs::path(dir.path) / "err"), "");
        const std::string out = readFile(fs::path(dir.path) / "out");
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    }
}

// --- standard input as the log ---------------------------------------------------

TEST(StandardInput, FromAPipeOrAFileIsTheLogFile) {
    TempDir dir = makeTempDir();
    const std::string log = logOfRuns(0, 3000);  // far more than one pipe's buffer
    writeFile(fs::path(dir.path) / "WM.LOG", log);
    for (const char* option : {"--csv", "--json"}) {
        SCOPED_TRACE(option);
        const HeadlessResult named = runIn(dir.path, {option, "WM.LOG"});
        ASSERT_EQ(named.status, 0) << named.err;

        const HeadlessResult fromFile = runIn(dir.path, {option, "-"}, log);
        EXPECT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_EQ(fromFile.out, named.out);
        EXPECT_EQ(fromFile.err, "");

        ScriptOptions options;
        options.workDir = dir.path;
        options.args = {"-", option};  // in any order
        options.inputKeptOpen = true;
        ScriptChild child = startScript(options);
        std::thread feeder([&] {
            // A pipe gives what it has: the log in uneven pieces.
            for (std::size_t at = 0; at < log.size();) {
                const std::size_t piece = std::min<std::size_t>(log.size() - at, 100 + at % 777);
                const ssize_t n = write(child.input, log.data() + at, piece);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            closeInput(child);
        });
        const HeadlessResult piped = finishScript(child, 30000);
        feeder.join();
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, named.out);
        EXPECT_EQ(piped.err, "");
    }
}

TEST(StandardInput, EmptyIsALogWithoutRunsATerminalIsRefused) {
    TempDir dir = makeTempDir();
    const HeadlessResult empty = runIn(dir.path, {"--csv", "-"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "date,start,stop,elapsed_minutes,tossed,rate,start_iso,stop_iso,carried\n");
    EXPECT_EQ(empty.err, "tosstime: no tossing run found in (standard input)\n");

    Options options;
    options.args = {"--json", "-"};
    options.errorsApart = true;
    Session session = startSession(makeTempDir(), options);
    ASSERT_TRUE(session.terminal);
    EXPECT_EQ(waitExit(*session.terminal), 1);
    EXPECT_EQ(errorOutput(*session.terminal),
              "tosstime: standard input is a terminal, not a log; pipe the log in, or name it\n");
    // Nothing was drawn on the terminal, and no file was written.
    EXPECT_EQ(output(*session.terminal), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(session.dir.path), fs::directory_iterator()), 0);
}

// --- a log that yields nothing ------------------------------------------------

TEST(NoRun, IsToldWithTheReasonForLineFeedLineEnds) {
    TempDir dir = makeDemoCopy();
    const fs::path log = fs::path(dir.path) / "WM.LOG";
    std::string unix = readFile(log);
    std::erase(unix, '\r');
    writeFile(fs::path(dir.path) / "UNIX.LOG", unix);
    const std::string why = ": its lines end in LF only; the log is read with CR LF line ends";
    const HeadlessResult csv = runIn(dir.path, {"--csv", "UNIX.LOG"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "date,start,stop,elapsed_minutes,tossed,rate,start_iso,stop_iso,carried\n");
    EXPECT_EQ(csv.err, "tosstime: no tossing run found in UNIX.LOG" + why + "\n");

    // A compressed log named by mistake: no reason to give.
    writeFile(fs::path(dir.path) / "WM.LOG.gz", std::string("\x1f\x8b\x08\x00\x00\x00", 6));
    const HeadlessResult gz = runIn(dir.path, {"--json", "WM.LOG.gz"});
    EXPECT_EQ(gz.status, 0);
    EXPECT_EQ(gz.out, "");
    EXPECT_EQ(gz.err, "tosstime: no tossing run found in WM.LOG.gz\n");

    // --append: the same, once the log holds no run at all.
    writeFile(fs::path(dir.path) / "TOSSTIME.CFG", "C:\\WM\\\r\nUNIX.LOG\r\n");
    const HeadlessResult append = runIn(dir.path, {"--append"});
    EXPECT_EQ(append.status, 0);
    EXPECT_EQ(append.err, "tosstime: no tossing run found in UNIX.LOG" + why + "\n");
    EXPECT_EQ(readFile(fs::path(dir.path) / "TOSSTIME.LOG"), "");
}

// A name from TOSSTIME.CFG in code page 437 (ü is 81h) reaches standard
// error in UTF-8.
TEST(NoRun, NamesFromTheConfigurationAreUtf8) {
    TempDir dir = makeTempDir();
    writeFile(fs::path(dir.path) / "TOSSTIME.CFG", "C:\\WM\\\r\nM\x81LLER.LOG\r\n");
    const HeadlessResult missing = runIn(dir.path, {"--csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "tosstime: File not found: the Wildmail log file M\xC3\xBCLLER.LOG cannot be "
              "read.\n");
    writeFile(fs::path(dir.path) / "M\xC3\xBCLLER.LOG", "Wildmail 2.04\r\n");
    const HeadlessResult empty = runIn(dir.path, {"--append"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.err, "tosstime: no tossing run found in M\xC3\xBCLLER.LOG\n");
}

}  // namespace
