// The command line: --help and --version answer on standard output and end,
// anything else is refused on standard error, and no argument runs the
// program as before. Every case runs in a copy of the demo with "4" typed,
// so an argument that was not taken shows up as a normal run that quits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "version.h"

namespace {

using namespace tt::e2e;

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs the program with these arguments in `workDir`, its standard input
// read from `input` and its output and error gathered in files, away from
// any terminal.
RunResult runWith(const std::vector<std::string>& arguments, const std::string& workDir,
                  const std::string& input) {
    const std::string inPath = workDir + "/stdin.txt", outPath = workDir + "/stdout.txt",
                      errPath = workDir + "/stderr.txt";
    writeFile(inPath, input);
    std::vector<std::string> args{TOSSTIME_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8",
                                 "LC_ALL=C.UTF-8"};
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(TOSSTIME_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    RunResult run;
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

enum class Stream { Out, Err };

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    Stream stream;                       // where the answer goes; the other stays empty
    std::vector<std::string> fragments;  // each must appear in that stream
    int status;
};

const std::string helpFragments[] = {"Usage: tosstime [--append | -h | --help | -V | --version]",
                                     "Wildmail directory", "TOSSTIME.CFG",
                                     "printf '3\\r4\\r' | tosstime", "tosstime(1)"};

const ArgumentCase argumentCases[] = {
    {"none", {}, Stream::Out, {"Thanks for using my program."}, 0},
    {"h", {"-h"}, Stream::Out, {std::begin(helpFragments), std::end(helpFragments)}, 0},
    {"help", {"--help"}, Stream::Out, {std::begin(helpFragments), std::end(helpFragments)}, 0},
    {"V", {"-V"}, Stream::Out, {"tosstime " TOSSTIME_VERSION "\n"}, 0},
    {"version", {"--version"}, Stream::Out, {"tosstime " TOSSTIME_VERSION "\n"}, 0},
    {"x", {"-x"}, Stream::Err, {"tosstime: unknown argument '-x'", "--help"}, 2},
    {"foo", {"foo"}, Stream::Err, {"tosstime: unknown argument 'foo'", "--help"}, 2},
};

// Test names already say which case it is; gtest would print the bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AnswerOnTheirStreamWithTheirStatus) {
    const ArgumentCase& c = GetParam();
    TempDir demo = makeDemoCopy();
    const RunResult run = runWith(c.arguments, demo.path, "4\r");
    EXPECT_EQ(run.status, c.status) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    const std::string& answer = c.stream == Stream::Out ? run.out : run.err;
    const std::string& other = c.stream == Stream::Out ? run.err : run.out;
    for (const std::string& fragment : c.fragments) {
        EXPECT_NE(answer.find(fragment), std::string::npos)
            << "missing \"" << fragment << "\" in:\n"
            << answer;
    }
    EXPECT_EQ(other, "");
    if (c.stream == Stream::Err) {
        // One line: the refusal and where to look, nothing of the program.
        EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1) << answer;
        EXPECT_EQ(answer.back(), '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Arguments, ::testing::ValuesIn(argumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
