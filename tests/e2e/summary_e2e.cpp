// The summary, the bulletin and the choice of days from the command line:
// the demo's days with their totals, the bulletin's bytes, days read on the
// local clock of the time zone TZ names, and a date that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "helpers.h"
#include "script_runner.h"

namespace {

using namespace tt::e2e;
namespace fs = std::filesystem;

// Runs the program once with dir as its working directory, so a bare name such as WM.LOG is looked
// up there. Both vectors are taken by value and moved on; environment holds NAME=value entries and
// may be left out. Standard input keeps its default, so a test that pipes a log fills in
// ScriptOptions itself.
HeadlessResult run(const std::string& dir, std::vector<std::string> args,
                   std::vector<std::string> environment = {}) {
    ScriptOptions options;
    options.workDir = dir;
    options.args = std::move(args);
    options.environment = std::move(environment);
    return runScript(options);
}

TEST(Summary, TheDemosDaysWithTheirTotals) {
    TempDir demo = makeDemoCopy();
    const HeadlessResult summary = run(demo.path, {"--summary"});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.err, "");
    // rfind from position 0 can match at index 0 only, which makes this a test of the beginning of
    // the output.
    EXPECT_EQ(summary.out.rfind("Tossing runs by day, 1992-09-21 to 1992-09-28\n", 0), 0u)
        << summary.out;
    // The leading line end ties each row to the start of a line. The total's rate is all messages
    // over all minutes, 5564 / 276.164 = 20.147, not the mean of the daily rates.
    for (const char* row : {"\n1992-09-21    4    607  29.783  20.381   3.511  75.750       0 ",
                            "\n1992-09-26    4   1264  32.499  38.894  21.982 116.346       0 ",
                            "\n1992-09-28    2    105  23.233   4.519   3.495   6.000       0 ",
                            "\nTotal        32   5564 276.164  20.147   0.470 164.248       0\n",
                            "\nRuns that reached no stop field: none\n"}) {
        EXPECT_NE(summary.out.find(row), std::string::npos) << row << "\n" << summary.out;
    }
    // The log named, in any order of the options, and its period rows.
    const HeadlessResult named = run(demo.path, {"WM.LOG", "--summary=day"});
    // The first run named no log and no period, so equal output shows that WM.LOG is the demo's
    // default log and day the default period.
    EXPECT_EQ(named.out, summary.out);
    const HeadlessResult months = run(demo.path, {"--summary=month", "--json", "WM.LOG"});
    EXPECT_EQ(months.status, 0) << months.err;
    // All runs lie in one month, so the one object carries the same figures as the Total row
    // above.
    EXPECT_EQ(months.out,
              "{\"month\":\"1992-09\",\"runs\":32,\"tossed\":5564,\"elapsed_minutes\":276.164,"
              "\"rate\":20.147,\"slowest_rate\":0.470,\"fastest_rate\":164.248,\"unfinished\":0}\n");
    // Nothing is written beside the log.
    EXPECT_FALSE(fs::exists(fs::path(demo.path) / "TOSSTIME.LOG"));
}

TEST(Summary, StandardInputAsTheLog) {
    TempDir demo = makeDemoCopy();
    const std::string log = readFile(fs::path(demo.path) / "WM.LOG");
    // Only the first list spells out its type: the element type of the outer list can't be deduced
    // from bare braces.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--summary"}, {"--summary=hour", "--csv"}, {"--bulletin"},
          {"--json", "--since=1992-09-27"}}) {
        // The log's name goes onto a copy, so args can still be used below with "-" in its place.
        const HeadlessResult named = run(demo.path, [&] {
            auto a = args;
            a.push_back("WM.LOG");
            return a;
        }());
        ScriptOptions options;
        options.workDir = demo.path;
        options.args = args;
        options.args.push_back("-");
        options.input = log;
        const HeadlessResult piped = runScript(options);
        EXPECT_EQ(piped.status, 0) << args[0] << ": " << piped.err;
        EXPECT_EQ(piped.err, "");
        // Without this, two empty outputs would pass the comparison below.
        EXPECT_FALSE(named.out.empty()) << args[0];
        EXPECT_EQ(piped.out, named.out) << args[0];
    }
}

TEST(Summary, NoRunChosenIsNoRunInTheLog) {
    TempDir demo = makeDemoCopy();
    // The log has runs, none of those days: nothing to tell beside the rows.
    const HeadlessResult none = run(demo.path, {"--csv", "--since=2030-01-01"});
    EXPECT_EQ(none.status, 0);
    // The header is written even when no row follows it.
    EXPECT_EQ(none.out, "date,start,stop,elapsed_minutes,tossed,rate,start_iso,stop_iso,carried\n");
    EXPECT_EQ(none.err, "");
    const HeadlessResult summary = run(demo.path, {"--summary", "--until=1992-09-20"});
    EXPECT_EQ(summary.out, "No tossing runs up to 1992-09-20.\n");
    EXPECT_EQ(summary.err, "");
    // A log without a run says so on standard error too.
    writeFile(fs::path(demo.path) / "EMPTY.LOG", crlf({"----------", "Wildmail finished"}));
    const HeadlessResult empty = run(demo.path, {"--summary", "EMPTY.LOG"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "No tossing runs in the log.\n");
    EXPECT_NE(empty.err.find("no tossing run found in EMPTY.LOG"), std::string::npos) << empty.err;
}

TEST(Summary, TheBulletinIsCodePage437AndColourEscapes) {
    TempDir demo = makeDemoCopy();
    const HeadlessResult bulletin = run(demo.path, {"--bulletin", "--since=1992-09-22"});
    EXPECT_EQ(bulletin.status, 0) << bulletin.err;
    int rows = 0;
    std::size_t column = 0;
    // Walks the bytes as a terminal would: an escape takes no column, a CR LF pair ends a row, and
    // any other byte fills one column.
    for (std::size_t at = 0; at < bulletin.out.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(bulletin.out[at]);
        if (byte == 0x1B) {
            // Looks for the end of the parameters, starting after Esc and "[". With ESC[1;33m at
            // 10 the search starts at 12 and stops on the "m" at 16; the loop's own step then goes
            // on to 17.
            const std::size_t end = bulletin.out.find_first_not_of("0123456789;", at + 2);
            ASSERT_EQ(bulletin.out.substr(at + 1, 1), "[");
            ASSERT_EQ(bulletin.out[end], 'm') << at;
            at = end;
        } else if (byte == '\r') {
            ASSERT_EQ(bulletin.out[at + 1], '\n');
            ++at;
            ++rows;
            EXPECT_LE(column, 80u);
            column = 0;
        } else {
            // Bytes from 0x80 up pass, being glyphs in code page 437. A line feed without its
            // carriage return ends up here and fails.
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int{byte};
            ++column;
        }
    }
    // Seven days and the eight rows around them.
    EXPECT_EQ(rows, 15);
    EXPECT_NE(bulletin.out.find("Busiest day: 09/26/92, 1264 messages in 4 runs"), std::string::npos);
    EXPECT_EQ(bulletin.out.find("09/21/92"), std::string::npos);
}

// Today as the program sees it in a time zone, 26 hours apart from the
// other: the runs of the log are yesterday, today and tomorrow there.
class TimeZone {
   public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset then makes the C library take up the new zone, since localtime_r need not read TZ
    // itself.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        // An empty optional means TZ was not set at all, which differs from TZ set to an empty
        // string, so it is removed again.
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would put the old zone back a second time, possibly while another zone is in use.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

   private:
    std::optional<std::string> saved;
};

// Formats the local date some days away from now. A step of 86400 seconds is a whole calendar day
// here because the zones used have no summer time.
std::string localDate(int daysFromToday, const char* form) {
    const std::time_t when = std::time(nullptr) + daysFromToday * 86400L;
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, form, &local);
    return text;
}

TEST(Summary, TodayAndYesterdayOnTheLocalClock) {
    // In TZ the sign counts westward: EAST-14 is 14 hours ahead of UTC, WEST+12 is 12 hours
    // behind.
    for (const char* zone : {"EAST-14", "WEST+12"}) {
        TimeZone timeZone(zone);
        TempDir dir = makeTempDir();
        std::vector<std::string> log;
        // One run a day at the same hour, 10 messages in 10 minutes, hence the 10.000 minutes and
        // the rate of 1.000 expected below.
        for (int d = -1; d <= 1; ++d) {
            log.insert(log.end(), {"----------", "Start Time:  10:00:00  " + localDate(d, "%m/%d/%Y"),
                                   "%    Toss: 10 messages", "Stop Time :  10:10:00"});
        }
        writeFile(fs::path(dir.path) / "WM.LOG", crlf(log));
        const std::string before = localDate(0, "%F");
        const std::vector<std::string> tz = {std::string("TZ=") + zone};
        const HeadlessResult today = run(dir.path, {"--csv", "--since=today", "WM.LOG"}, tz);
        // The two options also cover both spellings, the value as the next argument and after an
        // equals sign.
        const HeadlessResult yesterday =
            run(dir.path, {"--json", "--since", "yesterday", "--until=yesterday", "WM.LOG"}, tz);
        // The program works out today for itself, so a date that changed during the runs would
        // make the expected rows wrong.
        if (localDate(0, "%F") != before) GTEST_SKIP() << "midnight passed during the test";
        EXPECT_EQ(today.status, 0) << today.err;
        const std::string header =
            "date,start,stop,elapsed_minutes,tossed,rate,start_iso,stop_iso,carried\n";
        std::string rows;
        // --since=today sets no upper end, so tomorrow's run is listed as well.
        for (int d = 0; d <= 1; ++d) {
            const std::string iso = localDate(d, "%F");
            rows += localDate(d, "%m/%d/%y") + ",10:00:00,10:10:00,10.000,10,1.000," + iso +
                    "T10:00:00," + iso + "T10:10:00,0\n";
        }
        EXPECT_EQ(today.out, header + rows) << zone;
        EXPECT_EQ(yesterday.status, 0) << yesterday.err;
        EXPECT_NE(yesterday.out.find("\"start_iso\":\"" + localDate(-1, "%F") + "T10:00:00\""),
                  std::string::npos)
            << zone << "\n" << yesterday.out;
        // One line is one object: --until=yesterday keeps out the runs of today and tomorrow.
        EXPECT_EQ(std::count(yesterday.out.begin(), yesterday.out.end(), '\n'), 1) << zone;
    }
}

TEST(Summary, ADateThatCannotBeReadIsRefused) {
    TempDir demo = makeDemoCopy();
    // In turn: a date in the log's own form, a month out of range, an unknown period, and a valid
    // date without an output option to go with it.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--csv", "--since=09/21/92"},
         "tosstime: --since takes a date as 1992-09-21, today or yesterday, not '09/21/92'; try "
         "'tosstime --help'\n"},
        {{"--bulletin", "--until=1992-13-01"},
         "tosstime: --until takes a date as 1992-09-21, today or yesterday, not '1992-13-01'; try "
         "'tosstime --help'\n"},
        {{"--summary=week"},
         "tosstime: --summary takes day, month or hour, not 'week'; try 'tosstime --help'\n"},
        {{"--since=today"},
         "tosstime: --since goes with --csv or --json or --summary or --bulletin only; try "
         "'tosstime --help'\n"},
    };
    for (const auto& c : cases) {
        const HeadlessResult refused = run(demo.path, c.args);
        // A refusal exits with 2 and leaves standard output empty, so a script can't take the
        // message for data.
        EXPECT_EQ(refused.status, 2) << c.args[0];
        EXPECT_EQ(refused.err, c.error);
        EXPECT_EQ(refused.out, "");
    }
}

}  // namespace
