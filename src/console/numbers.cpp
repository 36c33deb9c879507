// Numbers: reading a number from a text, storing statement results in
// single precision, and writing the plain and the "###.###" picture forms.
#include "console/numbers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <charconv>
#include <cmath>

#include "control/failure.h"

namespace tt {

namespace {

// Texts this long or longer are cut to this many characters once their
// leading white space is gone.
constexpr std::size_t maxNumberText = 128;

// Significant mantissa digits that take part in the value; later ones only
// move the point.
constexpr int maxSignificantDigits = 19;

// An exponent this large already puts every value far beyond the double
// range or below its smallest step; larger exponent texts are held here.
constexpr int exponentCap = 100000;

bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters the decimal form passes over wherever they stand.
bool isIgnored(char c) {
    return isLeadingSpace(c) || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isTypeMark(char c) {
    return c == '#' || c == '!' || c == '%' || c == '&' || c == '@';
}

// Reads the decimal form one significant character at a time.
struct DecimalReader {
    std::string_view text;
    std::size_t pos = 0;

    // The next character that is not ignored, or 0 at the end.
    char peek() {
        while (pos < text.size() && isIgnored(text[pos])) ++pos;
        return pos < text.size() ? text[pos] : '\0';
    }
    void advance() { ++pos; }
};

// What the decimal form found, kept for the value and for the type mark.
struct DecimalNumber {
    bool negative = false;
    bool anyDigit = false;  // a mantissa digit was read
    bool hasPoint = false;  // the mantissa has a point
    bool hasExponentMark = false;
    int fractionDigits = 0;    // digits written after the point
    int significantCount = 0;  // digits collected in `significand`, 0..19
    std::uint64_t significand = 0;
    int pointShift = 0;  // power of ten the point puts on `significand`
    int exponent = 0;    // written exponent, held within +-exponentCap
};

DecimalNumber readDecimal(DecimalReader& in) {
    DecimalNumber n;
    char c = in.peek();
    if (c == '+' || c == '-') {
        n.negative = c == '-';
        in.advance();
    }
    for (c = in.peek(); isDigit(c) || (c == '.' && !n.hasPoint); c = in.peek()) {
        in.advance();
        if (c == '.') {
            n.hasPoint = true;
            continue;
        }
        n.anyDigit = true;
        if (n.hasPoint) ++n.fractionDigits;
        if (n.significantCount == 0 && c == '0') {
            if (n.hasPoint) --n.pointShift;
        } else if (n.significantCount < maxSignificantDigits) {
            n.significand = n.significand * 10 + static_cast<unsigned>(c - '0');
            ++n.significantCount;
            if (n.hasPoint) --n.pointShift;
        } else if (!n.hasPoint) {
            ++n.pointShift;  // a cut digit before the point still counts for its place
        }
    }
    c = upper(in.peek());
    if (c == 'E' || c == 'D') {
        n.hasExponentMark = true;
        in.advance();
        bool negativeExponent = false;
        c = in.peek();
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            in.advance();
        }
        for (c = in.peek(); isDigit(c); c = in.peek()) {
            in.advance();
            if (n.exponent < exponentCap) n.exponent = n.exponent * 10 + (c - '0');
        }
        if (negativeExponent) n.exponent = -n.exponent;
    }
    return n;
}

// Whether a whole number written with no point and no exponent mark lies
// within -limit-1 .. limit.
bool wholeWithin(const DecimalNumber& n, std::uint64_t limit) {
    if (n.hasPoint || n.hasExponentMark) return false;
    if (n.pointShift > 0) return false;  // more than 19 significant digits
    return n.significand <= (n.negative ? limit + 1 : limit);
}

// The "@" mark: no exponent mark, at most four decimals, and ten thousand
// times the value within the signed 64-bit range.
bool fitsScaledBy10000(const DecimalNumber& n) {
    if (n.hasExponentMark || n.fractionDigits > 4) return false;
    const std::uint64_t limit = n.negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t scaled = n.significand;
    if (scaled == 0) return true;
    for (int i = n.pointShift + 4; i > 0; --i) {
        if (scaled > limit / 10) return false;
        scaled *= 10;
    }
    return scaled <= limit;
}

void checkDecimalMark(char mark, const DecimalNumber& n) {
    bool accepted = true;
    switch (mark) {
        case '%':
            accepted = !n.anyDigit || wholeWithin(n, 32767);
            break;
        case '&':
            accepted = wholeWithin(n, 2147483647);
            break;
        case '@':
            accepted = fitsScaledBy10000(n);
            break;
        default:
            break;  // "#" and "!" take any number
    }
    if (!accepted) raise(FailureCode::TypeMismatch);
}

static_assert(std::numeric_limits<long double>::digits == 64,
              "numbers are formed with a 64-bit significand");

constexpr int maxExactPower = 27;

constexpr auto exactPowersOfTen = [] {
    std::array<long double, maxExactPower + 1> powers{};
    long double power = 1;
    for (long double& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The collected digits times their power of ten, formed with a 64-bit
// significand and then rounded to double.
double decimalValue(const DecimalNumber& n) {
    if (n.significand == 0) return 0.0;
    const int power = n.pointShift + n.exponent;
    // The significand has 1 to 19 digits, so its magnitude is below 10^19.
    if (power > 330) raise(FailureCode::Overflow);
    if (power < -360) return 0.0;
    // Up to 10^27 the power of ten is exact with a 64-bit significand, and so
    // is the significand: one multiplication or division then rounds the
    // exact value once, as reading the digits would.
    if (power >= -maxExactPower && power <= maxExactPower) {
        const long double scale = exactPowersOfTen[power < 0 ? -power : power];
        const long double significand = static_cast<long double>(n.significand);
        const long double wide = power < 0 ? significand / scale : significand * scale;
        const double value = static_cast<double>(wide);
        return n.negative ? -value : value;
    }
    // Integer texts only, so the reading does not depend on the locale. Within
    // those bounds the value is well inside the extended range, so the reading
    // cannot fail.
    const std::string text = std::to_string(n.significand) + "e" + std::to_string(power);
    long double wide = 0;
    std::from_chars(text.data(), text.data() + text.size(), wide);
    const double value = static_cast<double>(wide);
    if (std::isinf(value)) raise(FailureCode::Overflow);
    if (value == 0.0) return 0.0;  // no negative zero out of an underflow
    return n.negative ? -value : value;
}

// &H, &O and bare & numbers. `pos` stands just after the "&".
double readRadix(std::string_view text, std::size_t pos) {
    unsigned base = 8;
    if (pos < text.size() && upper(text[pos]) == 'H') {
        base = 16;
        ++pos;
    } else if (pos < text.size() && upper(text[pos]) == 'O') {
        ++pos;
    }
    // Digits beyond 32 bits push the high ones out: the value is the low 32
    // bits of what was written.
    std::uint32_t v = 0;
    bool beyond16Bits = false;  // the written value reached 65536
    for (; pos < text.size(); ++pos) {
        const char c = upper(text[pos]);
        unsigned digit = 0;
        if (isDigit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            break;
        }
        if (digit >= base) break;
        v = v * base + digit;
        if (v >= 65536) beyond16Bits = true;
    }
    std::int32_t value = static_cast<std::int32_t>(v);
    if (!beyond16Bits && v >= 32768) value -= 65536;
    if (pos < text.size() && text[pos] == '%' && (value < -32768 || value > 32767)) {
        raise(FailureCode::TypeMismatch);
    }
    return value;
}

}  // namespace

double numericValue(std::string_view text) {
    if (text.size() >= maxNumberText) {
        std::size_t start = 0;
        while (start < text.size() && isLeadingSpace(text[start])) ++start;
        text = text.substr(start, maxNumberText);
    }
    std::size_t pos = 0;
    while (pos < text.size() && isLeadingSpace(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '&') return readRadix(text, pos + 1);

    DecimalReader in{text, pos};
    const DecimalNumber n = readDecimal(in);
    const char mark = in.peek();
    if (isTypeMark(mark)) checkDecimalMark(mark, n);
    return decimalValue(n);
}

double floorValue(double x) {
    return std::floor(x);
}

std::int16_t roundToWhole(double x) {
    const double below = std::floor(x);
    const double fraction = x - below;  // exact for every double
    double whole = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) whole = below + 1.0;
    if (!(whole >= -32768.0 && whole <= 32767.0)) raise(FailureCode::Overflow);
    return static_cast<std::int16_t>(whole);
}

float store(double value) {
    if (std::isnan(value)) raise(FailureCode::Overflow);
    const float stored = static_cast<float>(value);
    if (std::isinf(stored)) raise(FailureCode::Overflow);
    return stored;
}

double divide(double a, double b) {
    if (b == 0.0) raise(a == 0.0 ? FailureCode::Overflow : FailureCode::DivisionByZero);
    return a / b;
}

DecimalDigits decimalDigits(float x) {
    DecimalDigits d;
    if (x == 0.0f) return d;
    d.negative = x < 0.0f;
    // Sixteen significant digits, correctly rounded from the exact binary
    // value: "d.ddddddddddddddde+XX".
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(double{x}),
                                      std::chars_format::scientific, 15);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t mark = text.find('e');
    d.digits.assign(1, text[0]);
    d.digits.append(text.substr(2, mark - 2));
    int exponent = 0;
    std::from_chars(text.data() + mark + (text[mark + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    d.exponent = exponent - 15;
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

// Below one kept digit the first digit alone decides between the next power
// of ten and zero; below none the result is zero.
void keepDigits(DecimalDigits& d, int c) {
    const int count = static_cast<int>(d.digits.size());
    if (c >= count) return;
    if (c <= 0) {
        const bool roundsUp = c == 0 && d.digits[0] >= '5';
        d.exponent += count;
        d.digits.assign(1, roundsUp ? '1' : '0');
        if (!roundsUp) d.exponent = 0;
        return;
    }
    const bool roundsUp = d.digits[static_cast<std::size_t>(c)] >= '5';
    d.digits.resize(static_cast<std::size_t>(c));
    d.exponent += count - c;
    if (roundsUp) {
        while (!d.digits.empty() && d.digits.back() == '9') {
            d.digits.pop_back();
            ++d.exponent;
        }
        if (d.digits.empty()) {
            d.digits.assign(1, '1');
        } else {
            ++d.digits.back();
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
}

namespace {

// The digit of d that stands for 10^power; "0" where d has none.
char digitAt(const DecimalDigits& d, int power) {
    const int count = static_cast<int>(d.digits.size());
    const int index = d.exponent + count - 1 - power;
    return (index >= 0 && index < count) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// The exponent with its sign and at least two digits: "+07", "-08".
std::string exponentText(int exponent) {
    const int magnitude = exponent < 0 ? -exponent : exponent;
    char buffer[16];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    std::string text(1, exponent < 0 ? '-' : '+');
    if (magnitude < 10) text += '0';
    return text.append(buffer, end);
}

}  // namespace

std::string formatNumber(float x) {
    DecimalDigits d = decimalDigits(x);
    keepDigits(d, 7);
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    const int k = e + n;
    std::string body;
    if (e >= -7 && e <= 7 && k <= 7) {
        if (e >= 0) {
            body = d.digits + std::string(static_cast<std::size_t>(e), '0');
        } else if (k >= 1) {
            body.append(d.digits, 0, static_cast<std::size_t>(k));
            body.push_back('.');
            body.append(d.digits, static_cast<std::size_t>(k));
        } else {
            body.push_back('.');
            body.append(static_cast<std::size_t>(-k), '0');
            body.append(d.digits);
        }
    } else {
        body.push_back(d.digits[0]);
        if (n > 1) {
            body.push_back('.');
            body.append(d.digits, 1);
        }
        body.push_back('E');
        body.append(exponentText(k - 1));
    }
    return (x < 0.0f ? "-" : " ") + body + " ";
}

// Only the picture "###.###" is in use: three places before the point and
// three after, seven characters wide.
std::string formatPicture(std::string_view /*picture*/, float x) {
    DecimalDigits d = decimalDigits(x);
    // Three decimals are e + n + 3 significant digits; fewer than none is zero.
    keepDigits(d, d.exponent + static_cast<int>(d.digits.size()) + 3);
    const bool zero = d.digits == "0";
    const int m = zero ? 0 : std::max(0, d.exponent + static_cast<int>(d.digits.size()));
    const int s = x < 0.0f ? 1 : 0;
    const std::string sign = s ? "-" : "";

    std::string whole;
    for (int power = m - 1; power >= 0; --power) whole += digitAt(d, power);
    const std::string decimals{digitAt(d, -1), digitAt(d, -2), digitAt(d, -3)};

    if (m + s <= 3) {
        if (m >= 1)
            return std::string(static_cast<std::size_t>(3 - m - s), ' ') + sign + whole + "." +
                   decimals;
        return std::string(static_cast<std::size_t>(2 - s), ' ') + sign + "0." + decimals;
    }
    if (m + s <= 7) return "%" + sign + whole + "." + decimals;

    // Five significant digits as "dd.ddd" with the exponent of that mantissa.
    keepDigits(d, 5);
    const int top = d.exponent + static_cast<int>(d.digits.size()) - 1;  // power of the first digit
    const std::string mantissa{digitAt(d, top),     digitAt(d, top - 1), '.',
                               digitAt(d, top - 2), digitAt(d, top - 3), digitAt(d, top - 4)};
    return std::string("%") + (s ? "-" : " ") + mantissa + "E" + exponentText(top - 1);
}

}  // namespace tt
