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

// One command line and the whole outcome expected of it. A refused row still fills in request,
// form, allRuns and log, since the test compares these for refused lines too; the values there are
// Menu, csv, false and none.
struct LineCase {
    // Also becomes the last part of the test's name, with other characters turned into
    // underscores. Two rows whose names differ only in such characters, as "csv log" and "csv-log"
    // would, collide, and GoogleTest stops on duplicate names.
    const char* name;
    // The arguments alone, without a program name in front. The views point at string literals, so
    // they stay valid however often a row is copied.
    std::vector<std::string_view> arguments;
    // Handed to the reader as its second argument, so both behaviours are tested on any platform:
    // "/?" asks for help when this is true and is an unknown argument when it is false.
    bool slashQuestionMark;  // as on Windows
    Request request;
    // Stays csv in rows that name no form, so csv here does not show that --csv was typed.
    FiguresForm form;
    bool allRuns;
    // No value means that no log was named. An empty string is a different result: {"--csv", ""}
    // is taken, with "" as the log's name.
    std::optional<std::string> log;
    std::string refusal;  // empty when the line is taken
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr auto csv = FiguresForm::Csv;
constexpr auto json = FiguresForm::Json;
// Defined ahead of the table because its rows copy it while they are initialised, and objects in
// one source file are initialised from top to bottom.
const std::optional<std::string> none;

// The refused rows also fix how a message is worded. It quotes options as typed, so -h is not
// turned into --help, yet two spellings of one option count as a repeat: "--help" with "/?" gives
// "--help is given twice". A stray name is blamed on the request even when it comes first, as in
// "x" before "-V". After "--" an argument is a name, so {"--json", "--", "--all"} reads a log
// called "--all".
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

// Runs once for each row of lineCases. The EXPECT checks go on after a mismatch, so one run shows
// every field in which a row differs.
TEST_P(CommandLines, AreTakenOrRefusedWhole) {
    const LineCase& c = GetParam();
    const tt::CommandLine line = tt::readCommandLine(c.arguments, c.slashQuestionMark);
    // The full message is compared, so a change of wording in the reader needs the same change in
    // the table. Lines that are taken must give an empty one.
    EXPECT_EQ(line.refusal, c.refusal);
    // For a refused line this shows that nothing read before the fault remains: {"--csv", "--tab"}
    // must give Menu, although --csv alone gives Figures.
    EXPECT_EQ(line.options.request, c.request);
    EXPECT_EQ(line.options.form, c.form);
    EXPECT_EQ(line.options.allRuns, c.allRuns);
    EXPECT_EQ(line.options.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLines, ::testing::ValuesIn(lineCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names, so "append all" becomes "append_all". The cast is
                                 // needed because std::isalnum is undefined for negative values,
                                 // which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace

namespace {

// The summary, the bulletin and the choice of days.
struct SummaryLineCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Request request;
    // Tells a typed form from the default one: "--summary" expects false with csv, while "--csv"
    // before "--summary=month" expects true with the same csv.
    bool formNamed;
    FiguresForm form;
    // Day is expected for a bare --summary and also for requests that gather nothing, such as
    // --csv or --bulletin.
    tt::SummaryBy by;
    // Compared after asTyped, so a day counted from today is written as 1000000 plus its offset.
    std::optional<tt::DayNumber> since;  // as typed: a day, or an offset from today
    std::optional<tt::DayNumber> until;
    std::string refusal;
};

void PrintTo(const SummaryLineCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr auto day = tt::SummaryBy::Day;
const std::optional<tt::DayNumber> noDay;
// The result is dereferenced unchecked, so the date must be one that dayOf accepts. Like noDay,
// these two days must be defined before the table that copies them.
const tt::DayNumber sep21 = *tt::dayOf({1992, 9, 21});
const tt::DayNumber sep28 = *tt::dayOf({1992, 9, 28});

// Here --csv and --json play two parts: alone they make the request Figures, but beside --summary
// they only choose its form, in either order. A day may follow its option after "=" or as the next
// argument; the row with --since and --until uses both ways. For a date that cannot be read the
// message repeats the typed text, as with 1992-02-30, a day the calendar does not have.
const SummaryLineCase summaryLineCases[] = {
    {"summary", {"--summary"}, Request::Summary, false, csv, day, noDay, noDay, ""},
    {"summary by month", {"--summary=month"}, Request::Summary, false, csv, tt::SummaryBy::Month,
     noDay, noDay, ""},
    {"summary by hour of a log", {"WM.LOG", "--summary=hour"}, Request::Summary, false, csv,
     tt::SummaryBy::Hour, noDay, noDay, ""},
    {"summary as json", {"--summary=day", "--json"}, Request::Summary, true, json, day, noDay,
     noDay, ""},
    {"csv then summary", {"--csv", "--summary=month"}, Request::Summary, true, csv,
     tt::SummaryBy::Month, noDay, noDay, ""},
    {"bulletin", {"--bulletin", "-"}, Request::Bulletin, false, csv, day, noDay, noDay, ""},
    {"csv since and until", {"--csv", "--since=1992-09-21", "--until", "1992-09-28"},
     Request::Figures, true, csv, day, sep21, sep28, ""},
    {"summary since today", {"--since=today", "--summary"}, Request::Summary, false, csv, day,
     1000000, noDay, ""},
    {"bulletin until yesterday", {"--bulletin", "--until=yesterday"}, Request::Bulletin, false,
     csv, day, noDay, 1000000 - 1, ""},

    {"a week", {"--summary=week"}, Request::Menu, false, csv, day, noDay, noDay,
     "--summary takes day, month or hour, not 'week'"},
    {"an empty gathering", {"--summary=", "--csv"}, Request::Menu, false, csv, day, noDay, noDay,
     "--summary= needs a value"},
    {"summary twice", {"--summary", "--summary=hour"}, Request::Menu, false, csv, day, noDay,
     noDay, "--summary is given twice"},
    {"summary and bulletin", {"--summary", "--bulletin"}, Request::Menu, false, csv, day, noDay,
     noDay, "--summary and --bulletin do not go together"},
    {"summary as csv and json", {"--summary", "--csv", "--json"}, Request::Menu, false, csv,
     day, noDay, noDay, "--csv and --json do not go together"},
    {"json, summary, csv", {"--json", "--summary=hour", "--csv"}, Request::Menu, false, csv, day,
     noDay, noDay, "--json and --csv do not go together"},
    {"summary and append", {"--append", "--summary"}, Request::Menu, false, csv, day, noDay,
     noDay, "--append and --summary do not go together"},
    {"a date in the report's form", {"--csv", "--since=09/21/92"}, Request::Menu, false, csv,
     day, noDay, noDay, "--since takes a date as 1992-09-21, today or yesterday, not '09/21/92'"},
    {"a day that is none", {"--summary", "--until=1992-02-30"}, Request::Menu, false, csv, day,
     noDay, noDay, "--until takes a date as 1992-09-21, today or yesterday, not '1992-02-30'"},
    {"no date", {"--summary", "--since"}, Request::Menu, false, csv, day, noDay, noDay,
     "--since needs a value"},
    {"since for the menu", {"--since=today"}, Request::Menu, false, csv, day, noDay, noDay,
     "--since goes with --csv or --json or --summary or --bulletin only"},
    {"until with append", {"--append", "--until=today"}, Request::Menu, false, csv, day, noDay,
     noDay, "--until goes with --csv or --json or --summary or --bulletin only"},
    {"a value for bulletin", {"--bulletin=day"}, Request::Menu, false, csv, day, noDay, noDay,
     "--bulletin takes no value"},
    {"two logs for the summary", {"--summary", "a", "b"}, Request::Menu, false, csv, day, noDay,
     noDay, "--summary takes one log, not more"},
};

// A day as typed: the day itself, or today and yesterday as offsets from
// today, 1000000 days apart from any real day.
std::optional<tt::DayNumber> asTyped(const std::optional<tt::DateChoice>& choice) {
    // Keeps an option that was not given apart from every day, including one numbered 0.
    if (!choice) return {};
    // Today has offset 0 and becomes 1000000; yesterday has -1 and becomes 999999. No clock is
    // read, so the expected values hold on whatever day the tests run. The same 1000000 stands in
    // the table's rows, and both must change together.
    return choice->fromToday ? choice->day + 1000000 : choice->day;
}

// A fixture of its own, because TestWithParam is bound to one row type.
class SummaryCommandLines : public ::testing::TestWithParam<SummaryLineCase> {};

TEST_P(SummaryCommandLines, AreTakenOrRefusedWhole) {
    const SummaryLineCase& c = GetParam();
    // Every row is read with "/?" switched off as a request for help; lineCases covers both
    // settings.
    const tt::CommandLine line = tt::readCommandLine(c.arguments, false);
    EXPECT_EQ(line.refusal, c.refusal);
    EXPECT_EQ(line.options.request, c.request);
    EXPECT_EQ(line.options.formNamed, c.formNamed);
    EXPECT_EQ(line.options.form, c.form);
    EXPECT_EQ(line.options.summaryBy, c.by);
    // Two empty optionals compare equal, so rows with noDay require that the option left no day
    // behind, also after a refusal such as "--since=today" without a request.
    EXPECT_EQ(asTyped(line.options.since), c.since);
    EXPECT_EQ(asTyped(line.options.until), c.until);
}

// The prefix Options can be used again because the suite name differs. Row names need to be unique
// only within this table.
INSTANTIATE_TEST_SUITE_P(Options, SummaryCommandLines, ::testing::ValuesIn(summaryLineCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
