// Writes what the number code makes of a large fixed table of inputs, so that
// two builds of the program (another processor, another compiler, another
// C++ library) can be compared byte for byte: every text read, every value
// stored, every division, and both text forms of every float in the table.
// It also writes a dense Wildmail log whose reports go through every step of
// the report's arithmetic. The inputs come from a fixed seed and from integer
// arithmetic alone, so every build makes the same table.
//   number_table numbers FILE   the number table
//   number_table log FILE       the dense log
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "numbers/numbers.h"

namespace {

// splitmix64: the same numbers everywhere, unlike the library's distributions.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
};

std::string hex(std::uint64_t v, int digits) {
    static const char* const hexDigits = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        text[static_cast<std::size_t>(i)] = hexDigits[v & 15];
    return text;
}

std::string bitsOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return hex(bits, 16);
}

std::string bitsOf(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return hex(bits, 8);
}

float floatFromBits(std::uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

double doubleFromBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A text with every byte outside the printable ASCII range as \xNN.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '\\') {
            out += "\\x" + hex(byte, 2);
        } else {
            out += c;
        }
    }
    return out;
}

std::string failureText(const tt::Failure& failure) {
    return "failure " + std::to_string(static_cast<int>(failure.code));
}

struct Table {
    std::ofstream& out;
    long lines = 0;
    void line(const std::string& text) {
        out << text << '\n';
        ++lines;
    }
};

// Both text forms and the decimal digits of one float, and the digits kept
// at a few counts as the forms keep them.
void writeForms(Table& table, float x) {
    if (!std::isfinite(x)) return;
    const tt::DecimalDigits d = tt::decimalDigits(x);
    std::string text = "F " + bitsOf(x) + " [" + tt::formatNumber(x) + "] [" +
                       tt::formatPicture(x) + "] " + (d.negative ? "-" : "+") +
                       d.digits + "e" + std::to_string(d.exponent);
    for (const int c : {0, 5, 7, d.exponent + static_cast<int>(d.digits.size()) + 3}) {
        tt::DecimalDigits kept = d;
        tt::keepDigits(kept, c);
        text += " " + kept.digits + "e" + std::to_string(kept.exponent);
    }
    table.line(text);
}

// A text read as the program reads it, the value stored as the program
// stores it, and the forms of what was stored.
void writeReading(Table& table, std::string_view text) {
    std::string line = "V [" + escaped(text) + "] ";
    double value = 0;
    try {
        value = tt::numericValue(text);
    } catch (const tt::Failure& failure) {
        table.line(line + failureText(failure));
        return;
    }
    line += bitsOf(value);
    try {
        const float stored = tt::store(value);
        table.line(line + " " + bitsOf(stored));
        writeForms(table, stored);
    } catch (const tt::Failure& failure) {
        table.line(line + " " + failureText(failure));
    }
}

// --- texts -----------------------------------------------------------------

const char* const fixedTexts[] = {
    "3",
    "12",
    "42 msgs",
    " 7",
    "07",
    "1 2",
    "1234 ",
    "14:",
    "abc",
    "",
    "- 5",
    "+.5",
    "2.5.1",
    "1E3",
    "5 d 2",
    "42 Echo",
    "&H1F",
    "&hffff",
    "&17",
    "&H 1",
    "5%",
    "1.5%",
    "40000%",
    "1E400",
    "1E-400",
    "-",
    ".",
    "+-5",
    "1E",
    "1E+",
    "1e-2",
    "1D2",
    "1d-1",
    "2.5E 1",
    "1 E - 2",
    ".5E1",
    "E5",
    "0E99999",
    "1E-99999999999",
    "3E2E2",
    "12.5e+3",
    "-0",
    "-1E-400",
    "1E99999999999999",
    "1.797693134862315808E308",
    "1000000000000000000E291",
    "1.797693134862315807E308",
    "-1.7976931348623157E308",
    "2E-324",
    "3E-324",
    "4.9406564584124654E-324",
    "2.4703282292062327E-324",
    "2.4703282292062328E-324",
    "2.2250738585072014E-308",
    "2.2250738585072011E-308",
    "4.883729998868925559",
    "25958636029.62086296",
    "842594.0567076111329",
    "8425940567076111329e-13",
    "1017253.6001550780494",
    "0000000000000000000000001.5",
    "12345678901234567890123",
    "0.000000000000000000000012345678901234567899",
    "-32768%",
    "32767%",
    "1 2 %",
    "%",
    "-%",
    ".%",
    "1.5#",
    "1E2#",
    "1.5!",
    "2147483647&",
    "-2147483648&",
    "922337203685477.5807@",
    "-922337203685477.5808@",
    "1.2345@",
    "1.5x%",
    "2.5.%",
    "abc&",
    "32768%",
    "-32769%",
    "1E2%",
    "1E%",
    "0.%",
    "2147483648&",
    "-2147483649&",
    "1.0&",
    "1E1&",
    "922337203685477.5808@",
    "1.23456@",
    "1E2@",
    "99999999999999999999@",
    "12345678901234567890%",
    "&O17",
    "&H7FFF",
    "&H8000",
    "&H10000",
    "&HFFFFFFFF",
    "&H80000000",
    "&177777",
    "&18",
    "&",
    "&HG",
    "&H-1F",
    "&H123456789",
    "&H10000%",
    "5.7",
    "123456.7",
    "0.0005",
    "2.0005",
    "999.9995",
    "0.1",
    "999.9994",
    "9999999",
    "10000000",
    "12345678",
    "-1234567",
    "0.0000001",
    "0.00000012",
    "1E27",
    "1E28",
    "1E-27",
    "1E-28",
    "9999999999999999999E27",
    "9999999999999999999E-27",
    "1E308",
    "1E309",
    "1E-323",
    "1E-324",
    "1E-360",
    "1E-361",
    "1E330",
    "1E331",
    "18446744073709551615",
    "18446744073709551616",
    "9223372036854775807",
    "9223372036854775808",
    "9007199254740993",
    "9007199254740993.0000000001",
};

// A decimal text: sign, digits with or without a point, an exponent part,
// blanks between, a type mark behind.
std::string decimalText(Random& random) {
    std::string text;
    auto blank = [&] {
        if (random.chance(8)) text += " \t\n\r"[random.below(4)];
    };
    blank();
    if (random.chance(30)) text += random.chance(50) ? '-' : '+';
    blank();
    const int digitCount = random.between(0, 25);
    const int point = random.chance(60) ? random.between(0, digitCount) : -1;
    for (int i = 0; i <= digitCount; ++i) {
        if (i == point) text += '.';
        if (i == digitCount) break;
        text += static_cast<char>(
            '0' + (i == 0 && random.chance(80) ? random.between(1, 9) : random.below(10)));
        blank();
    }
    if (random.chance(60)) {
        text += "EeDd"[random.below(4)];
        blank();
        const int sign = random.below(3);
        if (sign == 1) text += '-';
        if (sign == 2) text += '+';
        int exponent = random.chance(70) ? random.below(40) : random.below(420);
        if (random.chance(2)) exponent = random.below(2000000000);
        if (exponent > 0 || random.chance(80)) text += std::to_string(exponent);
    }
    if (random.chance(15)) text += "#!%&@"[random.below(5)];
    if (random.chance(10)) text += " msgs";
    return text;
}

// 19 random significant digits and a power of ten in the double range and
// a little beyond.
std::string scientificText(Random& random) {
    std::uint64_t digits = random.next() % 10000000000000000000ULL;
    if (digits < 1000000000000000000ULL) digits += 1000000000000000000ULL;
    return std::to_string(digits) + "E" + std::to_string(random.between(-360, 330));
}

// The exact decimal expansion of a non-negative double, as digits and the
// power of ten of the last one.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal exactDecimal(double x) {
    // Every double at or above 2^-80 is exact with 140 decimals.
    char buffer[512];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 140);
    Decimal d;
    for (const char* p = buffer; p < result.ptr; ++p) {
        if (*p != '.') d.digits += *p;
    }
    d.exponent = -140;
    return d;
}

// a + b for two expansions with the same exponent.
std::string addDigits(const std::string& a, const std::string& b) {
    std::string sum;
    int carry = 0;
    for (std::size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        int digit = carry;
        if (i < a.size()) digit += a[a.size() - 1 - i] - '0';
        if (i < b.size()) digit += b[b.size() - 1 - i] - '0';
        sum.insert(sum.begin(), static_cast<char>('0' + digit % 10));
        carry = digit / 10;
    }
    return sum;
}

// Texts of 19 to 21 significant digits around the point halfway between a
// double and the next one up: the values where forming the number with a
// 64-bit significand first and then rounding to double decides the result.
void halfwayTexts(Random& random, std::vector<std::string>& texts) {
    // Halfway points down to 2^-80, where 140 decimals still hold them exactly.
    const int binaryExponent = random.between(-27, 200);
    const std::uint64_t mantissa = (std::uint64_t{1} << 52) | (random.next() >> 12);
    const double low = std::ldexp(static_cast<double>(mantissa), binaryExponent - 52);
    const double halfStep = std::ldexp(1.0, binaryExponent - 53);
    const Decimal a = exactDecimal(low), b = exactDecimal(halfStep);
    const std::string sum = addDigits(a.digits, b.digits);
    const std::size_t first = sum.find_first_not_of('0');
    if (first == std::string::npos) return;
    const std::string significant = sum.substr(first);
    // The power of ten of the first significant digit.
    const int top = a.exponent + static_cast<int>(sum.size() - 1 - first);
    for (const int count : {19, 20, 21}) {
        if (significant.size() < static_cast<std::size_t>(count)) continue;
        texts.push_back(significant.substr(0, static_cast<std::size_t>(count)) + "E" +
                        std::to_string(top - (count - 1)));
    }
    // One unit more in the 19th digit: the other side of the halfway point.
    if (significant.size() >= 19) {
        texts.push_back(addDigits(significant.substr(0, 19), "1") + "E" + std::to_string(top - 18));
    }
}

std::string radixText(Random& random) {
    std::string text = "&";
    const int form = random.below(3);
    if (form == 1) text += random.chance(50) ? 'H' : 'h';
    if (form == 2) text += random.chance(50) ? 'O' : 'o';
    const char* digits = form == 1 ? "0123456789abcdefABCDEF" : "01234567";
    const int count = form == 1 ? 22 : 8;
    for (int n = random.between(0, 12); n > 0; --n) text += digits[random.below(count)];
    if (random.chance(20)) text += "%& G9"[random.below(5)];
    return text;
}

std::string byteSoup(Random& random) {
    static const char alphabet[] = "0123456789..++--eEdD &HhOo%#!@\t\r\nabcxyz:,\xb3\xff";
    std::string text;
    for (int n = random.between(0, 40); n > 0; --n)
        text += alphabet[random.below(sizeof alphabet - 1)];
    return text;
}

std::string longText(Random& random) {
    std::string text(static_cast<std::size_t>(random.between(0, 150)), ' ');
    if (random.chance(30)) text += '\t';
    for (int n = random.between(100, 160); n > 0; --n) {
        text += random.chance(10) ? ' ' : static_cast<char>('0' + random.below(10));
    }
    if (random.chance(50)) text += "E-" + std::to_string(random.below(200));
    return text;
}

// --- floats ----------------------------------------------------------------

// The float nearest to a decimal text, by the C++ library's own reading,
// which is correctly rounded wherever it runs (unlike pow).
float floatOf(const std::string& text) {
    float x = 0;
    std::from_chars(text.data(), text.data() + text.size(), x);
    return x;
}

void writeFloats(Table& table, Random& random) {
    for (const double v : {0.0,
                           -0.0,
                           5.0,
                           42.0,
                           57.0,
                           1234.0,
                           1000000.0,
                           10000000.0,
                           2.5,
                           5.7,
                           0.5,
                           1.0 / 3.0,
                           2.0 / 3.0,
                           123456.7,
                           12345678.0,
                           0.0000001,
                           0.00000012,
                           -3.0,
                           -0.5,
                           0.05,
                           0.0004,
                           0.0005,
                           2.0005,
                           9.5,
                           12.5,
                           123.4567,
                           999.9994,
                           999.9995,
                           1440.0,
                           9999999.0,
                           -1.5,
                           -0.0001,
                           -99.5,
                           -999.5,
                           -1234567.0,
                           6.000019073486328125,
                           9.499969482421875,
                           3423.186}) {
        writeForms(table, static_cast<float>(v));
    }
    // Every float bit pattern, spread evenly, and at random.
    for (std::uint64_t bits = 0; bits < 0x100000000ULL; bits += 0x10001ULL * 7) {
        writeForms(table, floatFromBits(static_cast<std::uint32_t>(bits)));
    }
    for (int i = 0; i < 60000; ++i)
        writeForms(table, floatFromBits(static_cast<std::uint32_t>(random.next())));
    // Whole thousandths and the halves between them, with their neighbours:
    // where the picture's rounding turns.
    for (int i = 0; i < 20000; ++i) {
        const int thousandths = random.chance(50) ? random.below(1000000) : random.below(20000000);
        const double exact = (thousandths + (random.chance(70) ? 0.5 : 0.0)) / 1000.0;
        float x = static_cast<float>(exact);
        if (random.chance(30)) x = -x;
        for (int step = random.below(3); step > 0; --step) x = std::nextafter(x, 0.0f);
        for (int step = random.below(3); step > 0; --step) x = std::nextafter(x, 1e30f);
        writeForms(table, x);
    }
    // Powers of ten and their neighbours, and seven-digit values and the
    // halves between them in every decade.
    for (int e = -45; e <= 38; ++e) {
        const float power = floatOf("1e" + std::to_string(e));
        writeForms(table, power);
        writeForms(table, std::nextafter(power, 0.0f));
        writeForms(table, std::nextafter(power, 1e38f));
        for (int i = 0; i < 40; ++i) {
            const std::string digits = std::to_string(random.between(1000000, 9999999));
            const std::string exponent = "e" + std::to_string(e);
            writeForms(table, floatOf(digits.substr(0, 1) + "." + digits.substr(1) + exponent));
            writeForms(table,
                       floatOf(digits.substr(0, 1) + "." + digits.substr(1) + "5" + exponent));
        }
    }
    for (int i = 0; i < 20000; ++i) writeForms(table, static_cast<float>(random.below(100000000)));
}

// --- arithmetic -------------------------------------------------------------

void writeArithmetic(Table& table, Random& random) {
    for (int i = 0; i < 40000; ++i) {
        double value;
        switch (random.below(4)) {
            case 0:
                value = doubleFromBits(random.next());
                break;
            case 1: {
                const std::uint64_t whole = random.next() >> 11;
                value = std::ldexp(static_cast<double>(whole), random.between(-210, 80));
                break;
            }
            case 2: {  // the halves between two floats and next to them
                const float f =
                    floatFromBits(static_cast<std::uint32_t>(random.next()) & 0x7fffffffU);
                value = (double{f} +
                         double{std::nextafter(f, std::numeric_limits<float>::infinity())}) /
                        2;
                if (random.chance(50))
                    value = std::nextafter(value, random.chance(50) ? 0.0 : 1e300);
                break;
            }
            default:
                value = (random.next() % 200000000) / 1000.0 - 100000.0;
                break;
        }
        if (std::isnan(value)) continue;
        std::string line = "S " + bitsOf(value) + " ";
        try {
            line += bitsOf(tt::store(value));
        } catch (const tt::Failure& failure) {
            line += failureText(failure);
        }
        line += " " + bitsOf(std::floor(value)) + " ";
        try {
            line += std::to_string(tt::roundToWhole(value));
        } catch (const tt::Failure& failure) {
            line += failureText(failure);
        }
        table.line(line);
    }
    // Divisions of stored values, as the report divides: by 60, a count by
    // minutes, anything by anything.
    for (int i = 0; i < 40000; ++i) {
        float a, b;
        switch (random.below(3)) {
            case 0:
                a = static_cast<float>(random.below(100000));
                if (random.chance(50)) a /= 60.0f;
                b = 60.0f;
                break;
            case 1:
                a = static_cast<float>(random.between(1, 20000));
                b = static_cast<float>(random.below(1440000)) / 1000.0f;
                break;
            default:
                a = floatFromBits(static_cast<std::uint32_t>(random.next()));
                b = random.chance(5) ? 0.0f
                                     : floatFromBits(static_cast<std::uint32_t>(random.next()));
                break;
        }
        if (!std::isfinite(a) || !std::isfinite(b)) continue;
        std::string line = "D " + bitsOf(a) + " " + bitsOf(b) + " ";
        try {
            const float quotient = tt::store(tt::divide(a, b));
            line += bitsOf(quotient) + " [" + tt::formatPicture(quotient) + "] " +
                    bitsOf(tt::store(tt::divide(quotient, 60.0f) + double{b}));
        } catch (const tt::Failure& failure) {
            line += failureText(failure);
        }
        table.line(line);
    }
}

void writeNumbers(Table& table) {
    Random random{20261224};
    for (const char* text : fixedTexts) writeReading(table, text);
    for (int i = 0; i < 60000; ++i) writeReading(table, decimalText(random));
    for (int i = 0; i < 20000; ++i) writeReading(table, scientificText(random));
    std::vector<std::string> halfway;
    for (int i = 0; i < 10000; ++i) halfwayTexts(random, halfway);
    for (const std::string& text : halfway) writeReading(table, text);
    for (int i = 0; i < 5000; ++i) writeReading(table, radixText(random));
    for (int i = 0; i < 20000; ++i) writeReading(table, byteSoup(random));
    for (int i = 0; i < 2000; ++i) writeReading(table, longText(random));
    writeFloats(table, random);
    writeArithmetic(table, random);
}

// --- the dense log ------------------------------------------------------------

std::string twoDigits(int n) {
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// Three two-digit parts below the given limits with a separator between
// them; one statement per part, as the order of the operands of one
// expression is the compiler's.
std::string parts(Random& random, int firstLimit, int otherLimit, char separator) {
    std::string text = twoDigits(random.below(firstLimit));
    text += separator;
    text += twoDigits(random.below(otherLimit));
    text += separator;
    text += twoDigits(random.below(otherLimit));
    return text;
}

// A time text: mostly a clock time, now and then a short, empty or odd one.
std::string timeText(Random& random) {
    const int kind = random.below(100);
    const std::string clock = parts(random, 24, 60, ':');
    if (kind < 85) return clock;
    if (kind < 88) return "";
    if (kind < 92) return clock.substr(0, static_cast<std::size_t>(random.between(1, 7)));
    if (kind < 96) return parts(random, 100, 100, ':');
    return " " + parts(random, 24, 60, '.') + " 5";
}

void writeLog(std::ofstream& out) {
    Random random{19920928};
    auto line = [&](const std::string& text) { out << text << "\r\n"; };
    for (int run = 0; run < 20000; ++run) {
        if (run == 0 || random.chance(90)) line(std::string(66, '-'));
        line("Wildmail 2.04  Nowhere Point BBS, 1:999/999");
        const std::string start = timeText(random);
        const std::string month = twoDigits(random.between(1, 12));
        const std::string day = twoDigits(random.between(1, 28));
        line("Start Time:  " + start + std::string(start.size() < 8 ? 8 - start.size() : 0, ' ') +
             "  " + month + "/" + day + "/1992  Mon");
        for (int toss = random.below(12); toss > 0; --toss) {
            const int kind = random.below(100);
            if (kind < 70) {
                line("%    Toss: " + std::to_string(random.between(1, 999)) +
                     " messages to CPP.CHAT");
            } else if (kind < 80) {
                line("#  Imported NETMAIL from 1:999/3 to Sysop");
            } else if (kind < 85) {
                const int whole = random.below(10);
                line("%    Toss: " + std::to_string(whole) + "." +
                     std::to_string(random.below(10)) + " messages");
            } else if (kind < 90) {
                line("%    Toss: " + std::to_string(random.between(1000, 99999)) + " messages");
            } else if (kind < 93 && random.chance(1)) {
                for (int n = random.between(100, 3000); n > 0; --n) line("%    Toss: 999 messages");
            } else {
                line("Unpacking 7607331C.PKT from 1:999/2, 25831 bytes");
            }
        }
        // A count beyond seven digits, written in the scientific form.
        if (run == 10000) {
            for (int n = 0; n < 12000; ++n) line("%    Toss: 999 messages");
        }
        if (random.chance(2)) {
            line("Stop Time :  " + start);  // no time elapsed: no rate
        } else if (random.chance(97)) {
            line("Stop Time :  " + timeText(random));
        }
        if (random.chance(5)) line("Stop Time :  " + timeText(random));
        line("Wildmail finished, errorlevel 1");
        line("");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "numbers") != 0 && std::strcmp(argv[1], "log") != 0)) {
        std::fprintf(stderr, "usage: number_table numbers|log FILE\n");
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    if (!out) {
        std::fprintf(stderr, "number_table: cannot write %s\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "log") == 0) {
        writeLog(out);
    } else {
        Table table{out};
        writeNumbers(table);
        std::fprintf(stderr, "number_table: %ld lines\n", table.lines);
    }
    out.close();
    return out ? 0 : 1;
}
