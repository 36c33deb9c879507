// Runs from scripts and cron: --append saves the results with no screen and
// tells by its status and one line on standard error whether every report
// was saved; output that cannot be written is reported; an argument is
// echoed without its control bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "harness.h"
#include "helpers.h"
#include "script_runner.h"

namespace {

using namespace tt::e2e;
namespace fs = std::filesystem;

const std::string earlierResults = "Start Time :  01:02:03 on 09/20/92\r\n\r\n";

// A lock held by another program on TOSSTIME.LOG for as long as this lives.
struct HeldLock {
    int fd = -1;
    explicit HeldLock(const fs::path& file) {
        fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() {
        if (fd >= 0) close(fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

struct AppendCase {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;  // the directory's state before the run
    std::function<void(ScriptOptions&)> adjust;        // how the run is started
    int status;
    const char* error;  // the whole of standard error
    // What TOSSTIME.LOG holds afterwards, given what it held before.
    std::function<bool(const std::string& before, const std::string& after)> results;
};

void nothing(const fs::path&) {}
void plain(ScriptOptions&) {}
bool unchanged(const std::string& before, const std::string& after) {
    return after == before;
}

void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.name;
}

const AppendCase appendCases[] = {
    {"Success", nothing, plain, 0, "",
     [](const std::string&, const std::string& after) { return after == demoResults(); }},
    {"SuccessAppends", [](const fs::path& dir) { writeFile(dir / "TOSSTIME.LOG", earlierResults); },
     plain, 0, "",
     [](const std::string& before, const std::string& after) {
         return after == before + demoResults();
     }},
    // No setup dialog, which would wait for answers nobody gives.
    {"NoConfiguration", [](const fs::path& dir) { fs::remove(dir / "TOSSTIME.CFG"); }, plain, 1,
     "tosstime: File not found: TOSSTIME.CFG cannot be read.\n", unchanged},
    {"NoLog", [](const fs::path& dir) { fs::remove(dir / "WM.LOG"); }, plain, 1,
     "tosstime: File not found: the Wildmail log file WM.LOG cannot be read.\n", unchanged},
    {"LogIsADirectory",
     [](const fs::path& dir) {
         fs::remove(dir / "WM.LOG");
         fs::create_directory(dir / "WM.LOG");
     },
     plain, 1, "tosstime: Path/File access error: the Wildmail log file WM.LOG cannot be read.\n",
     unchanged},
    {"ResultsFileIsADirectory",
     [](const fs::path& dir) { fs::create_directory(dir / "TOSSTIME.LOG"); }, plain, 1,
     "tosstime: Path/File access error: TOSSTIME.LOG cannot be opened for appending.\n", unchanged},
    // A full disk: the reports that fit stay, whole; the one cut is taken back.
    {"DiskFull", nothing, [](ScriptOptions& o) { o.fileSizeLimit = 1024; }, 1,
     "tosstime: Disk full: the results could not all be saved to TOSSTIME.LOG.\n",
     [](const std::string&, const std::string& after) {
         return after.size() <= 1024 && wholeDemoReports(after);
     }},
};

class Append : public ::testing::TestWithParam<AppendCase> {};

TEST_P(Append, StatusAndOneLineTellTheOutcome) {
    const AppendCase& c = GetParam();
    TempDir demo = makeDemoCopy();
    const fs::path dir = demo.path;
    c.prepare(dir);
    const fs::path results = dir / "TOSSTIME.LOG";
    const std::string before = fs::is_regular_file(results) ? readFile(results) : "";
    const std::string configBefore = readFile(dir / "TOSSTIME.CFG");
    ScriptOptions options;
    options.workDir = demo.path;
    options.args = {"--append"};
    options.input = "1\r";  // never read: an answer here would start a dialog
    c.adjust(options);
    const HeadlessResult run = runScript(options);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
    if (!fs::is_directory(results)) {
        const std::string after = readFile(results);
        EXPECT_TRUE(c.results(before, after)) << after.size() << " bytes:\n" << after;
    }
    EXPECT_EQ(readFile(dir / "TOSSTIME.CFG"), configBefore);
}

INSTANTIATE_TEST_SUITE_P(Script, Append, ::testing::ValuesIn(appendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program holds TOSSTIME.LOG: the tries are spaced out, then the
// refusal is told and nothing is written.
TEST(Script, AppendToALockedResultsFileIsRefused) {
    TempDir demo = makeDemoCopy();
    const fs::path results = fs::path(demo.path) / "TOSSTIME.LOG";
    writeFile(results, earlierResults);
    HeldLock lock(results);
    ScriptOptions options;
    options.workDir = demo.path;
    options.args = {"--append"};
    const HeadlessResult run = runScript(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tosstime: Permission denied: TOSSTIME.LOG cannot be opened for appending.\n");
    EXPECT_EQ(readFile(results), earlierResults);
}

// A device error on every write-out: tried again, then told; the file keeps
// whole reports only.
TEST(Script, AppendThatCannotWriteOutKeepsWholeReports) {
    if (!blockWritesCanFail()) GTEST_SKIP() << "no seccomp filter on this system";
    TempDir demo = makeDemoCopy();
    ScriptOptions options;
    options.workDir = demo.path;
    options.args = {"--append"};
    options.blockWritesBeforeFailure = 1;
    const HeadlessResult run = runScript(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tosstime: Device I/O error: the results could not all be saved to TOSSTIME.LOG.\n");
    const std::string after = readFile(fs::path(demo.path) / "TOSSTIME.LOG");
    EXPECT_TRUE(wholeDemoReports(after)) << after;
}

// Without standard error a failure's line has nowhere to go, and it must not
// end up in a file the program has open.
TEST(Script, AppendWithoutStandardErrorWritesNoMessageIntoTheResults) {
    TempDir demo = makeDemoCopy();
    fs::remove(fs::path(demo.path) / "WM.LOG");
    ScriptOptions options;
    options.workDir = demo.path;
    options.args = {"--append"};
    options.errorsClosed = true;
    const HeadlessResult run = runScript(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(fs::path(demo.path) / "TOSSTIME.LOG"), "");
}

struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    const char* input;
    ScriptOutput output;
    const char* error;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

const OutputCase outputCases[] = {
    {"HelpToAFullDisk",
     {"--help"},
     "",
     ScriptOutput::Full,
     "tosstime: standard output: No space left on device\n"},
    {"VersionWithoutOutput",
     {"-V"},
     "",
     ScriptOutput::Closed,
     "tosstime: standard output: Bad file descriptor\n"},
    {"ScreenToAFullDisk",
     {},
     "4\r",
     ScriptOutput::Full,
     "tosstime: standard output: No space left on device\n"},
    {"ScreenWithoutOutput",
     {},
     "3\r4\r",
     ScriptOutput::Closed,
     "tosstime: standard output: Bad file descriptor\n"},
};

class Output : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Output, ThatCannotBeWrittenIsReported) {
    const OutputCase& c = GetParam();
    TempDir demo = makeDemoCopy();
    ScriptOptions options;
    options.workDir = demo.path;
    options.args = c.args;
    options.input = c.input;
    options.output = c.output;
    const HeadlessResult run = runScript(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    // The screen never lands in a file the program had open instead.
    const fs::path results = fs::path(demo.path) / "TOSSTIME.LOG";
    if (fs::exists(results)) {
        EXPECT_EQ(readFile(results), demoResults());
    }
}

INSTANTIATE_TEST_SUITE_P(Script, Output, ::testing::ValuesIn(outputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Script, UnknownArgumentIsEchoedWithoutItsControlBytes) {
    struct Case {
        std::string argument;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1b]0;x\a", "?]0;x?"},
        {"a\tb\nc\rd", "a?b?c?d"},
        {"del\x7f", "del?"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // a UTF-8 letter is no control
    };
    TempDir demo = makeDemoCopy();
    for (const Case& c : cases) {
        ScriptOptions options;
        options.workDir = demo.path;
        options.args = {c.argument};
        const HeadlessResult run = runScript(options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "tosstime: unknown argument '" + c.shown + "'; try 'tosstime --help'\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
