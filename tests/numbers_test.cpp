// Number reading, the single-precision statement rule, and the plain and
// picture forms, checked against exact decimal expansions of stored values.
#include "numbers/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "base/failure.h"

namespace {

using tt::FailureCode;

// The failure a call raises, or nothing when it returns.
template <typename Call>
std::optional<FailureCode> failureOf(Call call) {
    // Only tt::Failure is caught, so any other exception still reaches the test framework and
    // fails the test. An expected failure that is not raised gives nullopt, which equals no code
    // and fails the comparison.
    try {
        call();
    } catch (const tt::Failure& failure) {
        return failure.code;
    }
    return std::nullopt;
}

// Every digit of a float's exact value, trailing zeros dropped.
std::string exactDecimal(float x) {
    // The smallest single, 2 to the power -149, needs 149 decimals, so 160 show every single in
    // full. FLT_MAX has 39 digits before the point; with sign, point and decimals that makes 201
    // characters, which fit.
    char buffer[256];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, double{x}, std::chars_format::fixed, 160);
    // std::to_chars writes no closing zero byte, so the end of the text has to come from
    // result.ptr.
    std::string text(buffer, result.ptr);
    while (text.back() == '0') text.pop_back();
    // The 160 decimals guarantee a point, and the loop above stops there at the latest. So 1000
    // loses its decimals and then its point, but keeps the zeros that belong to the whole number.
    if (text.back() == '.') text.pop_back();
    return text;
}

// A float read from a text the way the program stores a number it reads.
float storedFrom(const char* text) {
    // The text is rounded twice, first to a double and then to a single, so the result can differ
    // from the same number written as a float literal.
    return tt::store(tt::numericValue(text));
}

// A text and the double it must read as. The tests compare without tolerance, so a result one step
// away fails.
struct ValueCase {
    const char* text;
    double value;
};

// White space is skipped inside the number as well as before it: "5 d 2" reads as 5D2, which is
// 500. The first character that cannot continue the number ends it, so "2.5.1" gives 2.5, and a
// text with no number at its start gives 0 rather than a failure.
TEST(NumericValue, ReadsTheNumberAtTheStartOfAText) {
    const ValueCase cases[] = {
        {"3", 3},        {"12", 12},    {"42 msgs", 42},
        {" 7", 7},       {"07", 7},     {"1 2", 12},
        {"1234 ", 1234}, {"14:", 14},   {"abc", 0},
        {"", 0},         {"- 5", -5},   {"+.5", 0.5},
        {"2.5.1", 2.5},  {"1E3", 1000}, {"5 d 2", 500},
        {"42 Echo", 42}, {"\t\n 8", 8}, {"1\r2\t3\n4", 1234},
        {"-", 0},        {".", 0},      {"+-5", 0},
        {"--5", 0},      {"x12", 0},    {"0.000125", 0.000125},
        {"-.25", -0.25}, {"1,5", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::numericValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// E and D both mark a power of ten, and a mark without digits counts as power 0. A second mark
// ends the number, so "3E2E2" is 300. Zero digits give 0 however large the exponent, so "0E99999"
// must not overflow.
TEST(NumericValue, ExponentMarkCountsWithOrWithoutDigits) {
    const ValueCase cases[] = {
        {"1E", 1},          {"1E+", 1},     {"1e-2", 0.01},        {"1D2", 100},
        {"1d-1", 0.1},      {"2.5E 1", 25}, {"1 E - 2", 0.01},     {".5E1", 5},
        {"E5", 0},          {"0E99999", 0}, {"1E-99999999999", 0}, {"3E2E2", 300},
        {"12.5e+3", 12500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::numericValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(NumericValue, ZeroHasNoSign) {
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the other tests cannot see a stray sign; only
    // signbit shows it. The sign must also go when a tiny negative number underflows to zero.
    EXPECT_FALSE(std::signbit(tt::numericValue("-0")));
    EXPECT_FALSE(std::signbit(tt::numericValue("-1E-400")));
    EXPECT_FALSE(std::signbit(tt::numericValue("-")));
}

TEST(NumericValue, OverflowsOnlyBeyondTheDoubleRange) {
    // The last text has an exponent that is in range by itself; the digits before it carry the
    // value past the limit. Checking the exponent alone would miss it.
    for (const char* text : {"1E400", "-1E400", "1E99999999999999", "1.797693134862315808E308",
                             "1000000000000000000E291"}) {
        EXPECT_EQ(failureOf([&] { tt::numericValue(text); }), FailureCode::Overflow) << text;
    }
    // Just below the point where rounding would leave the range.
    EXPECT_EQ(tt::numericValue("1.797693134862315807E308"), DBL_MAX);
    EXPECT_EQ(tt::numericValue("-1.7976931348623157E308"), -DBL_MAX);
}

TEST(NumericValue, UnderflowGoesToTheNearestValueWithoutFailure) {
    const ValueCase cases[] = {
        {"1E-400", 0},
        {"2E-324", 0},
        {"3E-324", 0x0.0000000000001p-1022},
        {"4.9406564584124654E-324", 0x0.0000000000001p-1022},
        {"2.2250738585072014E-308", DBL_MIN},
        // Either side of half the smallest subnormal, and the largest one.
        {"2.4703282292062327E-324", 0},
        {"2.4703282292062328E-324", 0x0.0000000000001p-1022},
        {"1E-323", 0x0.0000000000002p-1022},
        {"2.2250738585072011E-308", 0x0.fffffffffffffp-1022},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::numericValue(c.text), c.value) << c.text;
    }
}

TEST(NumericValue, RoundsThroughA64BitSignificand) {
    // Each value lies within half a step of a 64-bit significand from a
    // halfway point between two doubles: it first rounds onto that halfway
    // point and then to even, away from the double nearest to the text.
    const ValueCase cases[] = {
        {"4.883729998868925559", 0x1.388f0844e8b6cp+2},   // not ...b6bp+2
        {"25958636029.62086296", 0x1.82d0567f67bc4p+34},  // not ...bc3p+34
        {"842594.0567076111329", 0x1.9b6c41d08c7aep+19},  // not ...7afp+19
        {"8425940567076111329e-13", 0x1.9b6c41d08c7aep+19},
        // The same far beyond the powers of ten a 64-bit significand holds
        // exactly, on both sides.
        {"1478534342184141944E-61", 0x1.a60c04a20b6c2p-143},  // not ...6c1p-143
        {"3178415062499074986E42", 0x1.fa59c99d12b0ap+200},   // not ...b0bp+200
        {"1750275592742343938E274", 0x1.c101211b74e3cp+970},  // not ...e3dp+970
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::numericValue(c.text), c.value) << c.text;
    }
}

TEST(NumericValue, UsesOnlyNineteenSignificantDigits) {
    // The twentieth digit is cut, not rounded: the full text would round to
    // ...86c2p+19.
    EXPECT_EQ(tt::numericValue("1017253.6001550780494"), 0x1.f0b4b334786c1p+19);
    // Cut to 19 digits, 2^53 + 1 lies halfway between two doubles and goes to
    // the even one, whatever the cut digits were.
    EXPECT_EQ(tt::numericValue("9007199254740993.0000000001"), 9007199254740992.0);
    // Leading zeros are not significant, and cut digits before the point
    // still count for its place.
    EXPECT_EQ(tt::numericValue("0000000000000000000000001.5"), 1.5);
    EXPECT_EQ(tt::numericValue("12345678901234567890123"),
              tt::numericValue("1234567890123456789E4"));
    EXPECT_EQ(tt::numericValue("0.000000000000000000000012345678901234567899"),
              tt::numericValue("1234567890123456789E-41"));
}

TEST(NumericValue, LongTextsTakePartWithTheirFirst128Characters) {
    // "1", 127 zeros and a "5": the "5" is character 129 and takes no part.
    const std::string longNumber = "1" + std::string(127, '0') + "5";
    // The 1 and its 127 zeros fill all 128 characters, which is 1E127. Were the 5 read too, the
    // number would have one more place and be ten times as large.
    EXPECT_EQ(tt::numericValue(longNumber), tt::numericValue("1E127"));
    // Leading white space does not count towards the 128 characters.
    EXPECT_EQ(tt::numericValue(std::string(200, ' ') + longNumber), tt::numericValue("1E127"));
    EXPECT_EQ(tt::numericValue(std::string(100, '\t') + "\n" + longNumber),
              tt::numericValue("1E127"));
    // Ignored characters inside the number do count.
    EXPECT_EQ(tt::numericValue("1" + std::string(126, ' ') + "23"), 12);
    // Shorter texts take part whole.
    EXPECT_EQ(tt::numericValue("1" + std::string(125, ' ') + "2"), 12);
    EXPECT_EQ(tt::numericValue("1" + std::string(126, '0')), tt::numericValue("1E126"));
}

// A mark counts only behind a number, with blanks allowed between. The % and & marks want a whole
// number of 16 or 32 bits, @ allows up to four decimals, and # takes a fraction or an exponent.
// Without any digits, as in ".%", there is no number to test and the result is 0.
TEST(NumericValue, TestsTypeMarks) {
    const ValueCase accepted[] = {
        {"5%", 5},
        {"-32768%", -32768},
        {"32767%", 32767},
        {"1 2 %", 12},
        {"%", 0},
        {"-%", 0},
        {".%", 0},
        {"1.5#", 1.5},
        {"1E2#", 100},
        {"1.5!", 1.5},
        {"2147483647&", 2147483647},
        {"-2147483648&", -2147483648.0},
        {"922337203685477.5807@", 922337203685477.5807},
        {"-922337203685477.5808@", -922337203685477.5808},
        {"1.2345@", 1.2345},
        {"1.5x%", 1.5},  // the mark does not follow the number directly
        {"2.5.%", 2.5},
        {"abc&", 0},
    };
    for (const auto& c : accepted) {
        EXPECT_EQ(tt::numericValue(c.text), c.value) << c.text;
    }
    // The spelling counts as well as the value: "1E2%", "0.%" and "1.0&" are whole numbers but
    // contain a point or exponent mark, and "1.00000@" has five decimals although they are all
    // zeros.
    for (const char* text :
         {"1.5%", "40000%", "32768%", "-32769%", "1E2%", "1E%", "0.%", "2147483648&",
          "-2147483649&", "1.0&", "1E1&", "922337203685477.5808@", "-922337203685477.5809@",
          "1.23456@", "1.00000@", "1E2@", "99999999999999999999@", "12345678901234567890%"}) {
        EXPECT_EQ(failureOf([&] { tt::numericValue(text); }), FailureCode::TypeMismatch) << text;
    }
    // A value beyond the double range overflows whatever its mark.
    EXPECT_EQ(failureOf([] { tt::numericValue("1E400#"); }), FailureCode::Overflow);
}

// &H starts hexadecimal digits, and &O or a bare & octal ones. A result that fits 16 bits is read
// as a signed 16-bit number, a larger one as signed 32-bit: &H8000 is -32768, yet &H10000 is
// 65536. Unlike in decimal numbers, a blank ends the digits, so "&H1F 2" is 31.
TEST(NumericValue, ReadsRadixForms) {
    const ValueCase cases[] = {
        {"&H1F", 31},
        {"&hffff", -1},
        {"&17", 15},
        {"&H 1", 0},
        {"&O17", 15},
        {"&o17", 15},
        {"&H7FFF", 32767},
        {"&H8000", -32768},
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},
        {"&H80000000", -2147483648.0},
        {"&177777", -1},
        {"&18", 1},
        {" &H1F", 31},
        {"&H1F 2", 31},
        {"&", 0},
        {"&HG", 0},
        {"&H-1F", 0},                 // a sign is no digit
        {"&H123456789", 0x23456789},  // beyond 32 bits the low 32 bits stay
        {"&H1F%", 31},
        {"&HFFFF%", -1},
        {"&HFFFFFFFF&", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::numericValue(c.text), c.value) << c.text;
    }
    // The value is 65536 and too large for the 16 bits of %, whereas "&HFFFF%" passes because it
    // has already become -1.
    EXPECT_EQ(failureOf([] { tt::numericValue("&H10000%"); }), FailureCode::TypeMismatch);
}

// Adding one half and cutting would fail for 0.49999999999999994, because that sum already rounds
// to 1 in double precision. Halves go to the even neighbour: 28.5 to 28, but 29.5 to 30.
TEST(RoundToWhole, GoesToTheNearestAndHalfwayToEven) {
    const std::pair<double, int> cases[] = {
        {34, 34},
        {28.5, 28},
        {29.5, 30},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {0.49999999999999994, 0},
        {1.5000000000000002, 2},
        {32767.4, 32767},
        {-32768.5, -32768},
        {-32767.6, -32768},
        {-2.5, -2},
        {3.5, 4},
        {495.5, 496},
    };
    for (const auto& [x, expected] : cases) {
        EXPECT_EQ(tt::roundToWhole(x), expected) << x;
    }
    // The range applies to the rounded number, which makes its ends uneven: 32767.5 goes to 32768
    // and overflows, while -32768.5 goes to the even -32768 and still fits.
    for (double x : {32767.5, 32768.0, -32768.6, -32769.0, 1e10, -1e300}) {
        EXPECT_EQ(failureOf([&] { tt::roundToWhole(x); }), FailureCode::Overflow) << x;
    }
}

// Above 16777216 singles are two apart. So 16777217 lies halfway and goes to 16777216, whose
// significand is even, 16777219 goes up to 16777220, and the slightest excess over a half decides
// upwards. Values too small for a single become zero or the smallest single without failure.
TEST(Store, RoundsToNearestEvenSingle) {
    const std::pair<double, float> cases[] = {
        {16777217.0, 16777216.0f},
        {16777219.0, 16777220.0f},
        {16777217.000001, 16777218.0f},
        {double{FLT_MAX}, FLT_MAX},
        {std::nextafter(0x1.ffffffp+127, 0.0), FLT_MAX},
        {1e-50, 0.0f},
        {1e-45, 0x1p-149f},
        {-0x1.8p-150, -0x1p-149f},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(tt::store(value), expected) << value;
    }
    // Halfway between FLT_MAX and the next power of two rounds out of range.
    for (double value : {0x1.ffffffp+127, -0x1.ffffffp+127, 1e39, DBL_MAX}) {
        EXPECT_EQ(failureOf([&] { tt::store(value); }), FailureCode::Overflow) << value;
    }
}

TEST(Store, KeepsTheExactSingleValuesOfReadNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"5.7", "5.69999980926513671875"},
        {"123456.7", "123456.703125"},
        {"0.0005", "0.0005000000237487256526947021484375"},
        {"2.0005", "2.0004999637603759765625"},
        {"999.9995", "999.99951171875"},
        {"0.1", "0.100000001490116119384765625"},
    };
    // Comparing the full expansion shows on which side of the written number the stored one lies.
    // The picture tests below depend on that: 2.0005 is stored low, 0.0005 and 999.9995 high.
    for (const auto& [text, expansion] : cases) {
        EXPECT_EQ(exactDecimal(storedFrom(text)), expansion) << text;
    }
}

TEST(Divide, FailsOnAZeroDivisor) {
    EXPECT_EQ(failureOf([] { tt::divide(57, 0); }), FailureCode::DivisionByZero);
    EXPECT_EQ(failureOf([] { tt::divide(-57, -0.0); }), FailureCode::DivisionByZero);
    // Zero by zero is reported as an overflow, not as a division by zero, so the dividend matters
    // once the divisor is zero.
    EXPECT_EQ(failureOf([] { tt::divide(0, 0); }), FailureCode::Overflow);
    EXPECT_EQ(exactDecimal(tt::store(tt::divide(1, 3))), "0.3333333432674407958984375");
    EXPECT_EQ(tt::divide(0, -5), 0.0);
    // Twice FLT_MAX is well within the range of a double but beyond that of a single, so a
    // quotient can be valid and still fail when it is stored.
    EXPECT_EQ(failureOf([] { tt::store(tt::divide(FLT_MAX, 0.5)); }), FailureCode::Overflow);
}

// The digits form a whole number to be multiplied by ten to the exponent: "25" with -1 is 2.5.
// Trailing zeros move into the exponent, so 1e7 is "1" with 7. Zero is "0" with exponent 0 and
// never negative.
struct DigitsCase {
    float x;
    bool negative;
    const char* digits;
    int exponent;
};

// Sixteen digits are kept, and a half goes to the even digit here, whereas keepDigits below rounds
// halves up. For 2 to the power 60 the last three of nineteen digits, 976, are dropped, which
// raises 846 to 847 and leaves exponent 3.
TEST(DecimalDigits, RoundsTheExactValueToSixteenDigits) {
    const DigitsCase cases[] = {
        {0.0f, false, "0", 0},
        {-0.0f, false, "0", 0},
        {5.7f, false, "5699999809265137", -15},
        {0.0005f, false, "5000000237487257", -19},
        {2.0005f, false, "2000499963760376", -15},
        {16777216.0f, false, "16777216", 0},
        {1e7f, false, "1", 7},
        {-2.5f, true, "25", -1},
        // Exact values of 17 digits ending in 5 lie halfway: to the even neighbour.
        {0x1.000002p+9f, false, "5120000610351562", -13},  // 512.00006103515625
        {0x1.000006p+9f, false, "5120001831054688", -13},  // 512.00018310546875
        {-0x1.fffffep+22f, true, "83886075", -1},          // exact, no rounding
        {0x1p60f, false, "1152921504606847", 3},           // 1152921504606846976
        {1e-10f, false, "1000000013351432", -25},
        {FLT_MAX, false, "3402823466385289", 23},
        {0x1p-149f, false, "1401298464324817", -60},
    };
    for (const auto& c : cases) {
        const tt::DecimalDigits d = tt::decimalDigits(c.x);
        EXPECT_EQ(d.negative, c.negative) << c.x;
        EXPECT_EQ(d.digits, c.digits) << c.x;
        EXPECT_EQ(d.exponent, c.exponent) << c.x;
    }
}

// The field c is the number of leading digits to keep; the kept pair is what the digits and
// exponent must be afterwards.
struct KeepCase {
    const char* digits;
    int exponent;
    int c;
    const char* keptDigits;
    int keptExponent;
};

// Each dropped digit raises the exponent by one, and so does each trailing zero a carry leaves:
// 12951 kept to three digits becomes 130 with exponent 2, then 13 with 3. Keeping no digits can
// still round up to one: 0.0005000000237487257 becomes 1 with -3, which is 0.001.
TEST(KeepDigits, RoundsHalfUpWithCarries) {
    const KeepCase cases[] = {
        {"12345", 0, 7, "12345", 0},  // fewer digits than kept: unchanged
        {"12345", 0, 5, "12345", 0},
        {"12345", 0, 3, "123", 2},
        {"12355", -4, 3, "124", -2},
        {"125", 0, 2, "13", 1},
        {"12951", 0, 3, "13", 3},  // the carry leaves a trailing zero
        {"1995", 0, 3, "2", 3},
        {"9996", -3, 3, "1", 1},  // all kept nines: the next power of ten
        {"99999951171875", -11, 6, "1", 3},
        {"5000000237487257", -19, 0, "1", -3},
        {"4000000189989805", -19, 0, "0", 0},
        {"9", 0, 0, "1", 1},
        {"1201", 0, 2, "12", 2},
        {"5", -5, -1, "0", 0},  // fewer than no digits: zero
    };
    for (const auto& c : cases) {
        tt::DecimalDigits d{false, c.digits, c.exponent};
        // keepDigits changes its argument in place, so each case needs a fresh value.
        tt::keepDigits(d, c.c);
        EXPECT_EQ(d.digits, c.keptDigits) << c.digits << " keeping " << c.c;
        EXPECT_EQ(d.exponent, c.keptExponent) << c.digits << " keeping " << c.c;
    }
}

struct FormCase {
    float x;
    const char* text;
};

TEST(FormatNumber, WritesSignNumberAndOneBlank) {
    const FormCase cases[] = {
        {0, " 0 "},
        {5, " 5 "},
        {42, " 42 "},
        {57, " 57 "},
        {1234, " 1234 "},
        {1000000, " 1000000 "},
        {10000000, " 1E+07 "},
        {2.5f, " 2.5 "},
        {5.7f, " 5.7 "},
        {0.5f, " .5 "},
        {1.0f / 3, " .3333333 "},
        {2.0f / 3, " .6666667 "},
        {123456.7f, " 123456.7 "},
        {12345678, " 1.234568E+07 "},
        {0.0000001f, " .0000001 "},
        {0.00000012f, " 1.2E-07 "},
        {-3, "-3 "},
        {-0.5f, "-.5 "},
        {-0.0f, " 0 "},
        // Carries through all nines.
        {1.9999999f, " 2 "},
        {999999.94f, " 999999.9 "},
        {0.99999994f, " .9999999 "},
        {99999992.0f, " 9.999999E+07 "},
        // Around the ends of the fixed notation.
        {9999999, " 9999999 "},
        {-10000000, "-1E+07 "},
        {std::nextafter(0.0000001f, 0.0f), " 9.999999E-08 "},
        {0.000000099f, " 9.9E-08 "},
        {0.00005f, " .00005 "},
        {FLT_MAX, " 3.402823E+38 "},
        {0x1p-149f, " 1.401298E-45 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::formatNumber(c.x), c.text) << exactDecimal(c.x);
    }
}

TEST(FormatPicture, WritesThreeDecimalsInSevenCharactersOrBehindPercent) {
    const FormCase cases[] = {
        {0, "  0.000"},
        {0.5f, "  0.500"},
        {0.05f, "  0.050"},
        {0.0004f, "  0.000"},
        {0.0005f, "  0.001"},
        {2.0005f, "  2.000"},
        {5.7f, "  5.700"},
        {9.5f, "  9.500"},
        {12.5f, " 12.500"},
        {123.4567f, "123.457"},
        {999.9994f, "999.999"},
        {999.9995f, "%1000.000"},
        {1440, "%1440.000"},
        {9999999, "%9999999.000"},
        {10000000, "% 10.000E+06"},
        {12345678, "% 12.346E+06"},
        {-1.5f, " -1.500"},
        {-0.5f, " -0.500"},
        {-0.0001f, " -0.000"},
        {-99.5f, "-99.500"},
        {-999.5f, "%-999.500"},
        {-1234567, "%-12.346E+05"},
        // Halfway and carry cases on the stored value.
        {9.9995f, " 10.000"},   // stored above the half
        {99.9995f, " 99.999"},  // stored below the half
        {-99.9996f, "%-100.000"},
        {-0.0005f, " -0.001"},
        {-0.0004f, " -0.000"},
        {0.00005f, "  0.000"},
        {-9999999, "%-10.000E+06"},
        {-999999, "%-999999.000"},
        {99999992.0f, "% 10.000E+07"},  // five-digit rounding carries into the exponent
        {0.0000001f, "  0.000"},
        {FLT_MAX, "% 34.028E+37"},
        {0x1p-149f, "  0.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::formatPicture(c.x), c.text) << exactDecimal(c.x);
    }
}

TEST(FormatPicture, RoundsTheStoredValueNotTheWrittenOne) {
    // 2.0005 is stored just below the half, 0.0005 just above.
    EXPECT_EQ(tt::formatPicture(storedFrom("2.0005")), "  2.000");
    EXPECT_EQ(tt::formatPicture(storedFrom("0.0005")), "  0.001");
    EXPECT_EQ(tt::formatPicture(storedFrom("999.9995")), "%1000.000");
    EXPECT_EQ(tt::formatNumber(storedFrom("5.7")), " 5.7 ");
    EXPECT_EQ(tt::formatNumber(storedFrom("123456.7")), " 123456.7 ");
}

}  // namespace
