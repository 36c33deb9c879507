// The command line: --help and --version answer on standard output and end,
// anything else is refused on standard error, and no argument runs the
// program as before. Every case runs in a copy of the demo with "4" typed,
// so an argument that was not taken shows up as a normal run that quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "script_runner.h"
#include "version.h"

namespace {

using namespace tt::e2e;

enum class Stream { Out, Err };

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    Stream stream;                       // where the answer goes; the other stays empty
    std::vector<std::string> fragments;  // each must appear in that stream
    int status;
};

const std::string helpFragments[] = {"Usage: tosstime [--append [--all] | -h | --help | -V | --version]",
                                     "Wildmail directory", "TOSSTIME.CFG",
                                     "printf '3\\r4\\r' | tosstime", "tosstime(1)"};

const ArgumentCase argumentCases[] = {
    {"none", {}, Stream::Out, {"Thanks for using my program."}, 0},
    {"h", {"-h"}, Stream::Out, {std::begin(helpFragments), std::end(helpFragments)}, 0},
    {"help", {"--help"}, Stream::Out, {std::begin(helpFragments), std::end(helpFragments)}, 0},
    {"V", {"-V"}, Stream::Out, {"tosstime " TOSSTIME_VERSION "\n"}, 0},
    {"version", {"--version"}, Stream::Out, {"tosstime " TOSSTIME_VERSION "\n"}, 0},
    {"x", {"-x"}, Stream::Err, {"tosstime: unknown option '-x'", "--help"}, 2},
    {"foo", {"foo"}, Stream::Err, {"tosstime: unknown argument 'foo'", "--help"}, 2},
    {"append_a_log", {"--append", "/other/WM.LOG"}, Stream::Err,
     {"tosstime: --append takes no argument: '/other/WM.LOG'; try 'tosstime --help'"}, 2},
    {"append_csv", {"--append", "--csv"}, Stream::Err,
     {"tosstime: --append and --csv do not go together; try 'tosstime --help'"}, 2},
    {"csv_json", {"--csv", "--json"}, Stream::Err,
     {"tosstime: --csv and --json do not go together; try 'tosstime --help'"}, 2},
    {"all_alone", {"--all"}, Stream::Err,
     {"tosstime: --all goes with --append only; try 'tosstime --help'"}, 2},
    {"help_version", {"--version", "--help"}, Stream::Err,
     {"tosstime: --version and --help do not go together"}, 2},
};

// Test names already say which case it is; gtest would print the bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AnswerOnTheirStreamWithTheirStatus) {
    const ArgumentCase& c = GetParam();
    TempDir demo = makeDemoCopy();
    ScriptOptions options;
    options.workDir = demo.path;
    options.args = c.arguments;
    options.input = "4\r";
    const HeadlessResult run = runScript(options);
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
        // A refused line does nothing at all.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(demo.path) / "TOSSTIME.LOG"));
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Arguments, ::testing::ValuesIn(argumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
