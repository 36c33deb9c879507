// The figures' texts: the report's rounding written plainly, whole counts,
// and texts that every CSV and JSON reader takes back as they were shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dates.h"
#include "analysis/figures.h"

namespace {

using tt::FiguresForm;
using tt::ReportedRun;

TEST(FiguresNumbers, ThousandthsAsThePictureRoundsThem) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {9.499969482421875f, "9.500"},
        {0.016651153564453125f, "0.017"},
        {3423.18603515625f, "3423.186"},  // the picture's %3423.186
        {1440.0f, "1440.000"},
        {9999999.0f, "9999999.000"},
        {10000000.0f, "10000000.000"},  // % 10.000E+06 in the picture
        {12345678.0f, "12345678.000"},
        {-999.5f, "-999.500"},
        {-1234567.0f, "-1234567.000"},
        {-1000000.0625f, "-1000000.063"},  // half a thousandth goes up, as in the picture
        {0.0625f, "0.063"},
        {999.99951171875f, "1000.000"},
        {0.0f, "0.000"},
        {3.4028234663852886e38f, "340282346638528900000000000000000000000.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(tt::thousandthsText(c.value), c.text) << c.value;
}

// Over floats of every size: three decimals, a plain JSON number, and within
// half a thousandth of the value (or of the 16 digits the picture keeps).
TEST(FiguresNumbers, ThousandthsAreNearTheValueEverywhere) {
    std::uint32_t bits = 0x3A000000u;
    for (int i = 0; i < 20000; ++i, bits += 0x00065537u) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        for (float x : {value, -value}) {
            const std::string text = tt::thousandthsText(x);
            const std::size_t point = text.find('.');
            ASSERT_NE(point, std::string::npos) << text;
            EXPECT_EQ(text.size() - point, 4u) << text;
            EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
            EXPECT_TRUE(text.rfind("-0", 0) != 0 || text[2] == '.') << text;  // no leading zero
            const double back = std::stod(text);
            EXPECT_LE(std::fabs(back - x), 0.0005 + std::fabs(x) * 1e-15) << x << " " << text;
        }
    }
}

TEST(FiguresNumbers, CountsWhole) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {57.0f, "57"},       {0.0f, "0"},          {12345678.0f, "12345678"},
        {1e10f, "10000000000"}, {2.5f, "2.5"},     {0.5f, "0.5"},
        {0.1f, "0.1"},       {1234.5678f, "1234.568"}, {-3.0f, "-3"},
    };
    for (const auto& c : cases) EXPECT_EQ(tt::countText(c.value), c.text) << c.value;
}

ReportedRun run(std::string_view date, std::string_view start, std::string_view stop) {
    return ReportedRun{start, date,  stop, 9.499969482421875f, 57.0f, true, 6.000019073486328f,
                       {},    false, 0.0f};
}

// The six columns every row had before the ISO times and the carried count
// came after them: a CSV row's first six cells, a JSON object's first six
// members, each closed as it was.
std::string firstSix(const std::string& row, FiguresForm form) {
    if (form == FiguresForm::Csv) {
        std::size_t at = 0;
        bool quoted = false;
        int commas = 0;
        for (; at < row.size(); ++at) {
            if (row[at] == '"') quoted = !quoted;
            if (row[at] == ',' && !quoted && ++commas == 6) break;
        }
        return row.substr(0, at) + "\n";
    }
    return row.substr(0, row.find(",\"start_iso\":")) + "}\n";
}

TEST(FiguresRows, TextsQuotedAndEscaped) {
    const struct {
        const char* name;
        ReportedRun run;
        const char* csv;
        const char* json;
    } cases[] = {
        {"plain", run("09/28/92", "14:02:30", "14:12:00"),
         "09/28/92,14:02:30,14:12:00,9.500,57,6.000\n",
         R"({"date":"09/28/92","start":"14:02:30","stop":"14:12:00",)"
         R"("elapsed_minutes":9.500,"tossed":57,"rate":6.000})" "\n"},
        {"empty texts, no rate", ReportedRun{"", "", "", 0.0f, 5.0f, false, 0.0f, {}, false, 0.0f},
         ",,,0.000,5,\n",
         R"({"date":"","start":"","stop":"","elapsed_minutes":0.000,"tossed":5,"rate":null})" "\n"},
        {"comma and quote", run("09,28", "a\"b", "\\"),
         "\"09,28\",\"a\"\"b\",\\,9.500,57,6.000\n",
         R"({"date":"09,28","start":"a\"b","stop":"\\","elapsed_minutes":9.500,)"
         R"("tossed":57,"rate":6.000})" "\n"},
        // Control bytes as their glyphs (NUL a blank, TAB a circle, CR a note,
        // LF an inverse circle, 7Fh a house), and the field quoted.
        {"control bytes", run(std::string_view("\0\t\r\n\x7F", 5), "\x1B", "\x81"),
         "\" \xE2\x97\x8B\xE2\x99\xAA\xE2\x97\x99\xE2\x8C\x82\",\"\xE2\x86\x90\",\xC3\xBC,"
         "9.500,57,6.000\n",
         "{\"date\":\" \xE2\x97\x8B\xE2\x99\xAA\xE2\x97\x99\xE2\x8C\x82\",\"start\":\"\xE2\x86\x90\","
         "\"stop\":\"\xC3\xBC\",\"elapsed_minutes\":9.500,\"tossed\":57,\"rate\":6.000}\n"},
        // A text a spreadsheet would run gets a "'" in front, inside the
        // quotes where it is quoted; JSON keeps it.
        {"formula openers", run("=1+2", "+1", "-1"), "'=1+2,'+1,'-1,9.500,57,6.000\n",
         R"({"date":"=1+2","start":"+1","stop":"-1","elapsed_minutes":9.500,)"
         R"("tossed":57,"rate":6.000})" "\n"},
        {"formula openers quoted", run("@a,b", "\t1", "\r2"),
         "\"'@a,b\",\"'\xE2\x97\x8B" "1\",\"'\xE2\x99\xAA" "2\",9.500,57,6.000\n",
         "{\"date\":\"@a,b\",\"start\":\"\xE2\x97\x8B" "1\",\"stop\":\"\xE2\x99\xAA" "2\","
         "\"elapsed_minutes\":9.500,\"tossed\":57,\"rate\":6.000}\n"},
        {"openers further in", run("1=2", " -1", "a@b"), "1=2, -1,a@b,9.500,57,6.000\n",
         R"({"date":"1=2","start":" -1","stop":"a@b","elapsed_minutes":9.500,)"
         R"("tossed":57,"rate":6.000})" "\n"},
    };
    for (const auto& c : cases) {
        std::string csv, json;
        tt::appendFigures(csv, FiguresForm::Csv, c.run);
        tt::appendFigures(json, FiguresForm::Json, c.run);
        EXPECT_EQ(firstSix(csv, FiguresForm::Csv), c.csv) << c.name;
        EXPECT_EQ(firstSix(json, FiguresForm::Json), c.json) << c.name;
        // None of these has a date: no ISO times, nothing carried.
        EXPECT_EQ(csv.substr(csv.size() - 5), ",,,0\n") << c.name;
        const std::string noIso = R"(,"start_iso":null,"stop_iso":null,"carried":0})" "\n";
        EXPECT_EQ(json.substr(json.size() - noIso.size()), noIso) << c.name;
    }
    EXPECT_EQ(tt::figuresHeader(FiguresForm::Csv),
              "date,start,stop,elapsed_minutes,tossed,rate,start_iso,stop_iso,carried\n");
    EXPECT_EQ(tt::figuresHeader(FiguresForm::Json), "");
}

// The ISO times: the start field's date with the start time, the stop on
// the next day when the report puts it there, and none where a time is no
// clock time or the start field had no date.
TEST(FiguresRows, IsoTimesAndTheCarriedCount) {
    const tt::DayNumber day = *tt::dayOf({1999, 12, 31});
    const struct {
        const char* name;
        ReportedRun run;
        const char* csvEnd;   // the last three cells
        const char* jsonEnd;  // the last three members
    } cases[] = {
        {"on one day", {"23:58:00", "12/31/99", "23:59:30", 1.5f, 3.0f, true, 2.0f, day, false, 0.0f},
         "1999-12-31T23:58:00,1999-12-31T23:59:30,0",
         R"("start_iso":"1999-12-31T23:58:00","stop_iso":"1999-12-31T23:59:30","carried":0)"},
        {"across midnight and the year",
         {"23:58:00", "12/31/99", "00:03:30", 5.5f, 12.0f, true, 2.18f, day, true, 7.0f},
         "1999-12-31T23:58:00,2000-01-01T00:03:30,7",
         R"("start_iso":"1999-12-31T23:58:00","stop_iso":"2000-01-01T00:03:30","carried":7)"},
        {"a stop that is no clock time",
         {"23:58:00", "12/31/99", "00:03", 5.5f, 12.0f, true, 2.18f, day, true, 2.5f},
         "1999-12-31T23:58:00,,2.5", R"("start_iso":"1999-12-31T23:58:00","stop_iso":null,"carried":2.5)"},
        {"a start that is no clock time",
         {"23:58:0", "12/31/99", "00:03:30", 5.5f, 12.0f, true, 2.18f, day, true, 0.0f}, ",,0",
         R"("start_iso":null,"stop_iso":null,"carried":0)"},
        {"a start of 24 hours",
         {"24:00:00", "12/31/99", "00:03:30", 5.5f, 12.0f, true, 2.18f, day, true, 0.0f}, ",,0",
         R"("start_iso":null,"stop_iso":null,"carried":0)"},
    };
    for (const auto& c : cases) {
        std::string csv, json;
        tt::appendFigures(csv, FiguresForm::Csv, c.run);
        tt::appendFigures(json, FiguresForm::Json, c.run);
        EXPECT_EQ(csv.substr(firstSix(csv, FiguresForm::Csv).size()), std::string(c.csvEnd) + "\n")
            << c.name;
        EXPECT_EQ(json.substr(firstSix(json, FiguresForm::Json).size() - 2),
                  "," + std::string(c.jsonEnd) + "}\n")
            << c.name;
    }
}

// The ISO dates of runs that come a day apart, then back and forth between
// days 64 and 128 days apart, the way a long log and a log of many years
// ask for them: each row has its own start's date, as the dates' own rules
// write it.
TEST(FiguresRows, IsoDatesOfManyDaysAreEachTheirOwn) {
    const tt::DayNumber first = *tt::dayOf({1992, 9, 21});
    std::vector<tt::DayNumber> days;
    for (tt::DayNumber day = first; day < first + 200; ++day) days.push_back(day);
    for (int turn = 0; turn < 10; ++turn) {
        for (const tt::DayNumber apart : {0, 64, 128}) days.push_back(first + apart);
    }
    for (const tt::DayNumber day : days) {
        const ReportedRun run{"10:00:00", "09/21/92", "10:05:00", 5.0f, 5.0f, true,
                              1.0f,       day,        false,      0.0f};
        std::string csv;
        tt::appendFigures(csv, FiguresForm::Csv, run);
        const std::string date = tt::isoDateText(day);
        EXPECT_NE(csv.find("," + date + "T10:00:00," + date + "T10:05:00,"), std::string::npos)
            << csv;
    }
}

}  // namespace
