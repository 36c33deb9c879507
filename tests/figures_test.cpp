// The figures' texts: the report's rounding written plainly, whole counts,
// and texts that every CSV and JSON reader takes back as they were shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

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
    return ReportedRun{start, date, stop, 9.499969482421875f, 57.0f, true, 6.000019073486328f};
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
        {"empty texts, no rate", ReportedRun{"", "", "", 0.0f, 5.0f, false, 0.0f}, ",,,0.000,5,\n",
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
        EXPECT_EQ(csv, c.csv) << c.name;
        EXPECT_EQ(json, c.json) << c.name;
    }
    EXPECT_EQ(tt::figuresHeader(FiguresForm::Csv), "date,start,stop,elapsed_minutes,tossed,rate\n");
    EXPECT_EQ(tt::figuresHeader(FiguresForm::Json), "");
}

}  // namespace
