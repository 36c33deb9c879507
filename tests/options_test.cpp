// The command line: each line of arguments and what it is read as, or the
// refusal it gets. Options come in any order; anything the usage text does
// not show is refused whole.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/figures.h"
#include "control/options.h"

namespace {

using tt::FiguresForm;
using tt::Request;

struct LineCase {
    const char* name;
    std::vector<std::string_view> arguments;
    bool slashQuestionMark;  // as on Windows
    Request request;
    FiguresForm form;
    bool allRuns;
    std::optional<std::string> log;
    std::string refusal;  // empty when the line is taken
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr auto csv = FiguresForm::Csv;
constexpr auto json = FiguresForm::Json;
const std::optional<std::string> none;

const LineCase lineCases[] = {
    // Taken.
    {"nothing", {}, false, Request::Menu, csv, false, none, ""},
    {"append", {"--append"}, false, Request::Append, csv, false, none, ""},
    {"append all", {"--append", "--all"}, false, Request::Append, csv, true, none, ""},
    {"all append", {"--all", "--append"}, false, Request::Append, csv, true, none, ""},
    {"csv", {"--csv"}, false, Request::Figures, csv, false, none, ""},
    {"json", {"--json"}, false, Request::Figures, json, false, none, ""},
    {"csv log", {"--csv", "WM.LOG"}, false, Request::Figures, csv, false, "WM.LOG", ""},
    {"log before json", {"WM.LOG", "--json"}, false, Request::Figures, json, false, "WM.LOG", ""},
    {"standard input", {"--csv", "-"}, false, Request::Figures, csv, false, "-", ""},
    {"a log named like an option", {"--json", "--", "--all"}, false, Request::Figures, json, false,
     "--all", ""},
    {"an empty log name", {"--csv", ""}, false, Request::Figures, csv, false, "", ""},
    {"h", {"-h"}, false, Request::Help, csv, false, none, ""},
    {"help", {"--help"}, false, Request::Help, csv, false, none, ""},
    {"slash question mark on Windows", {"/?"}, true, Request::Help, csv, false, none, ""},
    {"V", {"-V"}, false, Request::Version, csv, false, none, ""},
    {"version", {"--version"}, false, Request::Version, csv, false, none, ""},
    {"version on Windows", {"--version"}, true, Request::Version, csv, false, none, ""},

    // Refused: an argument nothing takes.
    {"a bare name", {"foo"}, false, Request::Menu, csv, false, none, "unknown argument 'foo'"},
    {"slash question mark elsewhere", {"/?"}, false, Request::Menu, csv, false, none,
     "unknown argument '/?'"},
    {"a lone dash", {"-"}, false, Request::Menu, csv, false, none, "unknown argument '-'"},
    {"a log for append", {"--append", "/other/WM.LOG"}, false, Request::Menu, csv, false, none,
     "--append takes no argument: '/other/WM.LOG'"},
    {"a name after help", {"--help", "x"}, false, Request::Menu, csv, false, none,
     "--help takes no argument: 'x'"},
    {"a name before version", {"x", "-V"}, false, Request::Menu, csv, false, none,
     "-V takes no argument: 'x'"},
    {"two logs", {"--csv", "a.log", "b.log"}, false, Request::Menu, csv, false, none,
     "--csv takes one log, not more"},

    // Refused: an option the program does not know.
    {"x", {"-x"}, false, Request::Menu, csv, false, none, "unknown option '-x'"},
    {"a long one", {"--appendix"}, false, Request::Menu, csv, false, none,
     "unknown option '--appendix'"},
    {"a short one glued", {"-hV"}, false, Request::Menu, csv, false, none, "unknown option '-hV'"},
    {"an unknown one after a good one", {"--csv", "--tab"}, false, Request::Menu, csv, false, none,
     "unknown option '--tab'"},
    {"a short form with a value", {"-h=1"}, false, Request::Menu, csv, false, none,
     "unknown option '-h=1'"},

    // Refused: options that do not go together.
    {"append csv", {"--append", "--csv"}, false, Request::Menu, csv, false, none,
     "--append and --csv do not go together"},
    {"csv json", {"--csv", "--json"}, false, Request::Menu, csv, false, none,
     "--csv and --json do not go together"},
    {"json append", {"--json", "x.log", "--append"}, false, Request::Menu, csv, false, none,
     "--json and --append do not go together"},
    {"help version", {"-h", "--version"}, false, Request::Menu, csv, false, none,
     "-h and --version do not go together"},
    {"help and slash question mark", {"--help", "/?"}, true, Request::Menu, csv, false, none,
     "--help is given twice"},
    {"all alone", {"--all"}, false, Request::Menu, csv, false, none,
     "--all goes with --append only"},
    {"all with csv", {"--csv", "--all"}, false, Request::Menu, csv, false, none,
     "--all goes with --append only"},
    {"append twice", {"--append", "--append"}, false, Request::Menu, csv, false, none,
     "--append is given twice"},
    {"all twice", {"--append", "--all", "--all"}, false, Request::Menu, csv, false, none,
     "--all is given twice"},

    // Refused: a value where none is taken.
    {"a value for append", {"--append=yes"}, false, Request::Menu, csv, false, none,
     "--append takes no value"},
    {"an empty value for csv", {"--csv=", "WM.LOG"}, false, Request::Menu, csv, false, none,
     "--csv takes no value"},
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, AreTakenOrRefusedWhole) {
    const LineCase& c = GetParam();
    const tt::CommandLine line = tt::readCommandLine(c.arguments, c.slashQuestionMark);
    EXPECT_EQ(line.refusal, c.refusal);
    EXPECT_EQ(line.options.request, c.request);
    EXPECT_EQ(line.options.form, c.form);
    EXPECT_EQ(line.options.allRuns, c.allRuns);
    EXPECT_EQ(line.options.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLines, ::testing::ValuesIn(lineCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
