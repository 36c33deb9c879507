// Numbers: reading a number from a text, storing statement results in
// single precision, and writing the plain and the "###.###" picture forms.
#include "numbers/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/failure.h"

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

// Whole numbers of up to 1024 bits, in 32-bit limbs so that every product
// is a 32x32->64-bit one, the same on every processor. They hold the exact
// values the number reading and the decimal digits need: a 19-digit
// significand times 5^330 or shifted past 5^360, and every float's exact
// decimal value.
struct BigNumber {
    static constexpr int capacity = 32;
    std::uint32_t limbs[capacity];  // lowest first
    int size = 0;                   // limbs in use; the top one is not 0
};

BigNumber bigNumberOf(std::uint64_t v) {
    BigNumber n;
    for (; v != 0; v >>= 32) n.limbs[n.size++] = static_cast<std::uint32_t>(v);
    return n;
}

void multiplySmall(BigNumber& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.limbs[i]} * factor + carry;
        n.limbs[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.limbs[n.size++] = static_cast<std::uint32_t>(carry);
}

// 5^k for k = 0..13, the powers of five that fit a limb.
constexpr std::uint32_t smallPowersOfFive[] = {
    1,     5,      25,      125,     625,      3125,      15625,
    78125, 390625, 1953125, 9765625, 48828125, 244140625, 1220703125,
};
constexpr int mostFivesInALimb = 13;

void multiplyByPowerOfFive(BigNumber& n, int power) {
    for (; power >= mostFivesInALimb; power -= mostFivesInALimb) {
        multiplySmall(n, smallPowersOfFive[mostFivesInALimb]);
    }
    if (power > 0) multiplySmall(n, smallPowersOfFive[power]);
}

void shiftLeft(BigNumber& n, int bits) {
    if (n.size == 0) return;
    const int limbShift = bits / 32;
    const int bitShift = bits % 32;
    int size = n.size + limbShift;
    if (bitShift != 0) {
        n.limbs[size] = 0;
        for (int i = n.size - 1; i >= 0; --i) {
            n.limbs[i + limbShift + 1] |= n.limbs[i] >> (32 - bitShift);
            n.limbs[i + limbShift] = n.limbs[i] << bitShift;
        }
        ++size;
    } else {
        for (int i = n.size - 1; i >= 0; --i) n.limbs[i + limbShift] = n.limbs[i];
    }
    for (int i = 0; i < limbShift; ++i) n.limbs[i] = 0;
    n.size = size;
    while (n.size > 0 && n.limbs[n.size - 1] == 0) --n.size;
}

int bitLength(const BigNumber& n) {
    return n.size == 0 ? 0
                       : 32 * (n.size - 1) + static_cast<int>(std::bit_width(n.limbs[n.size - 1]));
}

bool bitAt(const BigNumber& n, int position) {
    const int limb = position / 32;
    return limb < n.size && ((n.limbs[limb] >> (position % 32)) & 1) != 0;
}

// Whether any bit below `position` is set.
bool anyBitBelow(const BigNumber& n, int position) {
    for (int i = 0; i < position / 32 && i < n.size; ++i) {
        if (n.limbs[i] != 0) return true;
    }
    const int limb = position / 32;
    const int bits = position % 32;
    return bits != 0 && limb < n.size && (n.limbs[limb] & ((std::uint32_t{1} << bits) - 1)) != 0;
}

// The 64 bits from `low` upwards.
std::uint64_t bitsFrom(const BigNumber& n, int low) {
    const int limb = low / 32;
    const int shift = low % 32;
    auto at = [&](int i) -> std::uint64_t { return i < n.size ? n.limbs[i] : 0; };
    std::uint64_t bits = (at(limb) | at(limb + 1) << 32) >> shift;
    if (shift != 0) bits |= at(limb + 2) << (64 - shift);
    return bits;
}

// n /= divisor; returns the remainder.
std::uint32_t divideSmall(BigNumber& n, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = n.size - 1; i >= 0; --i) {
        const std::uint64_t part = (remainder << 32) | n.limbs[i];
        n.limbs[i] = static_cast<std::uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (n.size > 0 && n.limbs[n.size - 1] == 0) --n.size;
    return static_cast<std::uint32_t>(remainder);
}

// A value with a 64-bit significand, as a statement's intermediate results
// carry it: significand * 2^exponent, the top bit of the significand set.
struct Extended {
    std::uint64_t significand;
    int exponent;
};

// The top 64 bits of a whole number above 0, times 2^exponent, rounded to
// nearest with ties to even: the bits below them decide, and `inexact` says
// that something below the whole number's last bit was cut off already.
Extended roundToExtended(const BigNumber& n, int exponent, bool inexact) {
    const int length = bitLength(n);
    if (length <= 64) {
        const std::uint64_t whole = bitsFrom(n, 0);
        return {whole << (64 - length), exponent - (64 - length)};
    }
    const int low = length - 64;
    Extended e{bitsFrom(n, low), exponent + low};
    const bool roundBit = bitAt(n, low - 1);
    const bool beyondHalf = inexact || anyBitBelow(n, low - 1);
    if (roundBit && (beyondHalf || (e.significand & 1) != 0)) {
        if (++e.significand == 0) {
            e.significand = std::uint64_t{1} << 63;
            ++e.exponent;
        }
    }
    return e;
}

// significand * 10^power with a 64-bit significand, rounded once from the
// exact value.
Extended extendedDecimal(std::uint64_t significand, int power) {
    BigNumber n = bigNumberOf(significand);
    if (power >= 0) {
        // significand * 5^power * 2^power
        multiplyByPowerOfFive(n, power);
        return roundToExtended(n, power, false);
    }
    // significand / (5^m * 2^m) is (significand * 2^k / 5^m) * 2^(-k-m). With
    // k this large the quotient has at least 66 bits, one to round by and one
    // more, and what the division leaves only says that it was inexact.
    // 2.322 is a little above log2(5), so k never comes out too small.
    const int m = -power;
    const int k = 67 - static_cast<int>(std::bit_width(significand)) + (m * 2322 + 999) / 1000;
    shiftLeft(n, k);
    bool inexact = false;
    for (int left = m; left > 0; left -= mostFivesInALimb) {
        const int fives = std::min(left, mostFivesInALimb);
        inexact = divideSmall(n, smallPowersOfFive[fives]) != 0 || inexact;
    }
    return roundToExtended(n, -k - m, inexact);
}

// The nearest double to an extended value, ties to even, down into the
// subnormal range; Overflow beyond the double range.
double nearestDouble(Extended e) {
    // A normal double keeps the top 53 of the 64 bits; below the normal range
    // its last bit stands for 2^-1074.
    int dropped = 11;
    if (e.exponent + 63 < -1022) dropped = -1074 - e.exponent;
    std::uint64_t kept = 0;
    if (dropped == 64) {
        kept = e.significand > (std::uint64_t{1} << 63) ? 1 : 0;  // the half itself goes to 0
    } else if (dropped < 64) {
        kept = e.significand >> dropped;
        const std::uint64_t rest = e.significand & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    }
    if (kept == 0) return 0.0;
    const int exponent = e.exponent + dropped;
    if (exponent + static_cast<int>(std::bit_width(kept)) > 1024) raise(FailureCode::Overflow);
    return std::ldexp(static_cast<double>(kept), exponent);
}

// The collected digits times their power of ten, formed with a 64-bit
// significand and then rounded to double.
double decimalValue(const DecimalNumber& n) {
    if (n.significand == 0) return 0.0;
    const int power = n.pointShift + n.exponent;
    // The significand has 1 to 19 digits, so its magnitude is below 10^19.
    if (power > 330) raise(FailureCode::Overflow);
    if (power < -360) return 0.0;
    const double value = nearestDouble(extendedDecimal(n.significand, power));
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

bool plainWholeNumber(std::string_view text, double& value) {
    std::size_t digits = 0;
    return plainWholeNumber(text, value, digits);
}

bool plainWholeNumber(std::string_view text, double& value, std::size_t& digits) {
    // One digit more than a plain number may have, to tell that it has more.
    constexpr std::size_t mostDigits = 8;
    const std::size_t looked = std::min(text.size(), mostDigits + 1);
    std::uint32_t whole = 0;  // nine digits at the most: within 32 bits
    digits = 0;
    for (; digits < looked; ++digits) {
        const unsigned digit = static_cast<unsigned char>(text[digits]) - unsigned{'0'};
        if (digit > 9) break;
        whole = whole * 10 + digit;
    }
    if (digits == 0 || digits > mostDigits) return false;
    value = whole;  // exact: eight digits fit a double's significand
    std::size_t next = digits;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next == text.size()) return true;
    const char c = text[next];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return next > digits && letter && c != 'E' && c != 'e' && c != 'D' && c != 'd';
}

bool plainCountAndFirstThree(std::string_view text, double& value, double& firstThree) {
    std::size_t digits = 0;
    if (!plainWholeNumber(text, value, digits)) return false;
    // Three digits or more: the first three are a plain number that ends
    // its text. Fewer: the first three characters are those digits and what
    // follows them, blanks or blanks and a letter, as plain as the whole.
    firstThree = digits < 3 ? value
                            : (text[0] - '0') * 100.0 + (text[1] - '0') * 10.0 + (text[2] - '0');
    return true;
}

double numericValue(std::string_view text) {
    if (double plain; plainWholeNumber(text, plain)) return plain;
    return generalNumericValue(text);
}

// Out of line: the quick reading above then needs none of the registers
// the general rules use.
[[gnu::noinline]] double generalNumericValue(std::string_view text) {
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

std::int16_t roundToWhole(double x) {
    const double below = std::floor(x);
    const double fraction = x - below;  // exact for every double
    double whole = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) whole = below + 1.0;
    if (!(whole >= -32768.0 && whole <= 32767.0)) raise(FailureCode::Overflow);
    return static_cast<std::int16_t>(whole);
}

double divide(double a, double b) {
    if (b == 0.0) raise(a == 0.0 ? FailureCode::Overflow : FailureCode::DivisionByZero);
    return a / b;
}

namespace {

constexpr int maxDigits = 16;

// The digits of a DecimalDigits in a fixed buffer, so that writing a number
// makes no temporary texts.
struct DigitBuffer {
    char digits[maxDigits];  // digits[0..count)
    int count = 0;           // 1..16
    int exponent = 0;        // magnitude = digits * 10^exponent
};

constexpr std::uint64_t tenToThe16 = 10000000000000000ULL;

// 5^p for p = 0..27, the powers of five a 64-bit integer holds.
constexpr int maxFivePower = 27;
constexpr auto powersOfFive = [] {
    std::array<std::uint64_t, maxFivePower + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// Sets the digits of a whole number below 10^16 and drops its trailing zeros.
void setDigits(DigitBuffer& d, std::uint64_t whole, int exponent) {
    while (whole % 10 == 0) {
        whole /= 10;
        ++exponent;
    }
    char reversed[maxDigits];
    int count = 0;
    for (; whole != 0; whole /= 10) reversed[count++] = static_cast<char>('0' + whole % 10);
    for (int i = 0; i < count; ++i) d.digits[i] = reversed[count - 1 - i];
    d.count = count;
    d.exponent = exponent;
}

// Sixteen digits of a whole number of 17 to 20 digits times 10^exponent,
// rounded to nearest with ties to even.
void roundedDigits(DigitBuffer& d, std::uint64_t whole, int exponent) {
    std::uint64_t divisor = 10;
    int dropped = 1;
    for (; whole / divisor >= tenToThe16; divisor *= 10) ++dropped;
    std::uint64_t kept = whole / divisor;
    const std::uint64_t rest = whole % divisor;
    const std::uint64_t half = divisor / 2;
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    setDigits(d, kept, exponent + dropped);
}

// The same for a whole number of any length: its decimal digits, nine at a
// time from the lowest, then the first sixteen rounded by the rest.
void roundedDigits(DigitBuffer& d, BigNumber n, int exponent) {
    constexpr std::uint32_t billion = 1000000000;
    std::uint32_t groups[BigNumber::capacity * 32 / 29 + 1];  // 2^29 < 10^9
    int groupCount = 0;
    while (n.size != 0) groups[groupCount++] = divideSmall(n, billion);
    char text[sizeof groups / sizeof groups[0] * 9];
    int length = 0;
    for (int g = groupCount - 1; g >= 0; --g) {
        char nine[9];
        std::uint32_t group = groups[g];
        for (int i = 8; i >= 0; --i, group /= 10) nine[i] = static_cast<char>('0' + group % 10);
        int first = 0;
        if (g == groupCount - 1) {
            while (first < 8 && nine[first] == '0') ++first;
        }
        for (int i = first; i < 9; ++i) text[length++] = nine[i];
    }
    const int keptCount = std::min(length, maxDigits);
    std::uint64_t kept = 0;
    for (int i = 0; i < keptCount; ++i)
        kept = kept * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (length > maxDigits) {
        const char next = text[maxDigits];
        bool restAfterNext = false;
        for (int i = maxDigits + 1; i < length && !restAfterNext; ++i)
            restAfterNext = text[i] != '0';
        if (next > '5' || (next == '5' && (restAfterNext || (kept & 1) != 0))) ++kept;
    }
    setDigits(d, kept, exponent + (length - keptCount));
}

// The exact magnitude of a non-zero x rounded to 16 significant digits, ties
// to even. A float is m * 2^q with m below 2^24; for q < 0 its exact decimal
// value is m * 5^-q * 10^q, a whole number times a power of ten. Where that
// whole number (or m * 2^q itself) fits 64 bits, plain integers round it;
// every other float goes through the wide whole numbers.
void exactDigits(DigitBuffer& d, float x) {
    // Infinities and NaNs are never stored (store raises Overflow); should one
    // arrive, it is written as the largest float rather than converted blindly.
    const double magnitude =
        std::isfinite(x) ? std::fabs(double{x}) : double{std::numeric_limits<float>::max()};
    int q = 0;
    const double fraction = std::frexp(magnitude, &q);  // magnitude = fraction * 2^q
    std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    q -= 24;
    while ((m & 1) == 0) {
        m >>= 1;
        ++q;
    }
    BigNumber exact = bigNumberOf(m);
    if (q >= 0) {
        if (q < 40 && (m << q) < tenToThe16) {
            setDigits(d, m << q, 0);
            return;
        }
        shiftLeft(exact, q);
        roundedDigits(d, exact, 0);
        return;
    }
    const int p = -q;
    if (p <= maxFivePower && m <= std::numeric_limits<std::uint64_t>::max() /
                                      powersOfFive[static_cast<std::size_t>(p)]) {
        const std::uint64_t whole = m * powersOfFive[static_cast<std::size_t>(p)];
        if (whole < tenToThe16) {
            setDigits(d, whole, q);
        } else {
            roundedDigits(d, whole, q);
        }
        return;
    }
    multiplyByPowerOfFive(exact, p);
    roundedDigits(d, exact, q);
}

// Keeps c significant digits, a half going up, of a digit text of `count`
// digits; the text never grows.
void keepIn(char* digits, int& count, int& exponent, int c) {
    if (c >= count) return;
    if (c <= 0) {
        // Below one kept digit the first digit alone decides between the next
        // power of ten and zero; below none the result is zero.
        const bool roundsUp = c == 0 && digits[0] >= '5';
        exponent = roundsUp ? exponent + count : 0;
        digits[0] = roundsUp ? '1' : '0';
        count = 1;
        return;
    }
    const bool roundsUp = digits[c] >= '5';
    exponent += count - c;
    count = c;
    if (roundsUp) {
        while (count > 0 && digits[count - 1] == '9') {
            --count;
            ++exponent;
        }
        if (count == 0) {
            digits[0] = '1';
            count = 1;
        } else {
            ++digits[count - 1];
        }
    }
    while (count > 1 && digits[count - 1] == '0') {
        --count;
        ++exponent;
    }
}

void keepIn(DigitBuffer& d, int c) {
    keepIn(d.digits, d.count, d.exponent, c);
}

// The digit of d that stands for 10^power; "0" where d has none.
char digitAt(const DigitBuffer& d, int power) {
    const int index = d.exponent + d.count - 1 - power;
    return (index >= 0 && index < d.count) ? d.digits[index] : '0';
}

// Writes the exponent with its sign and at least two digits ("+07", "-08")
// and returns the end of what it wrote.
char* putExponent(char* out, int exponent) {
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
}

char* putZeros(char* out, int n) {
    for (; n > 0; --n) *out++ = '0';
    return out;
}

char* putDigits(char* out, const char* digits, int n) {
    for (int i = 0; i < n; ++i) *out++ = digits[i];
    return out;
}

// The 16 digits both text forms start from: "0" for zero.
DigitBuffer formDigits(float x) {
    DigitBuffer d;
    if (x == 0.0f) {
        d.digits[0] = '0';
        d.count = 1;
    } else {
        exactDigits(d, x);
    }
    return d;
}

}  // namespace

DecimalDigits decimalDigits(float x) {
    DecimalDigits d;
    if (x == 0.0f) return d;
    d.negative = x < 0.0f;
    DigitBuffer buffer;
    exactDigits(buffer, x);
    d.digits.assign(buffer.digits, static_cast<std::size_t>(buffer.count));
    d.exponent = buffer.exponent;
    return d;
}

void keepDigits(DecimalDigits& d, int c) {
    int count = static_cast<int>(d.digits.size());
    keepIn(d.digits.data(), count, d.exponent, c);
    d.digits.resize(static_cast<std::size_t>(count));
}

// The plain form of a whole value of at most seven digits: its digits are
// the seven significant ones as they stand, so the sign position, the
// digits and the blank are all there is. False for every other value, which
// the general path writes.
bool writeWholeCount(float x, char*& out) {
    const float magnitude = std::fabs(x);
    if (!(magnitude <= 9999999.0f) || magnitude != std::floor(magnitude)) return false;
    char digits[8];
    char* first = digits + sizeof digits;
    auto whole = static_cast<std::uint32_t>(magnitude);
    do {
        *--first = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    *out++ = x < 0.0f ? '-' : ' ';
    for (; first != digits + sizeof digits; ++first) *out++ = *first;
    *out++ = ' ';
    return true;
}

std::string formatNumber(float x) {
    char text[24];
    char* out = text;
    if (writeWholeCount(x, out)) return std::string(text, out);
    return generalNumber(x);
}

std::string generalNumber(float x) {
    DigitBuffer d = formDigits(x);
    keepIn(d, 7);
    const int n = d.count;
    const int e = d.exponent;
    const int k = e + n;
    char text[24];
    char* out = text;
    *out++ = x < 0.0f ? '-' : ' ';
    if (e >= -7 && e <= 7 && k <= 7) {
        if (e >= 0) {
            out = putZeros(putDigits(out, d.digits, n), e);
        } else if (k >= 1) {
            out = putDigits(out, d.digits, k);
            *out++ = '.';
            out = putDigits(out, d.digits + k, n - k);
        } else {
            *out++ = '.';
            out = putDigits(putZeros(out, -k), d.digits, n);
        }
    } else {
        *out++ = d.digits[0];
        if (n > 1) {
            *out++ = '.';
            out = putDigits(out, d.digits + 1, n - 1);
        }
        *out++ = 'E';
        out = putExponent(out, k - 1);
    }
    *out++ = ' ';
    return std::string(text, out);
}

// The picture form of a value whose magnitude rounds to less than 1000,
// written from its whole thousandths; false for every other value, which
// the general path writes. The magnitude times 1000 is exact in double (24
// significant bits times 10), and so is its part after the point, so the
// half that goes up is the exact value's half. The general path rounds to 16
// significant digits first, but that moves a value by far less than the
// distance from a half thousandth of any float below 1000 that is not
// exactly on one, so both come to the same thousandths.
bool writeThousandths(float x, char*& out) {
    const float magnitude = std::fabs(x);
    if (!(magnitude < 1000.0f)) return false;  // NaN too
    // Half up, as a half added and the sum cut: the sum is exact for every
    // value near a half thousandth (none has bits below 2^-31, and the sum
    // is below 2^20), and below the first half it stays below 1.
    const auto thousandths = static_cast<std::uint32_t>(double{magnitude} * 1000.0 + 0.5);
    if (thousandths >= 1000000) return false;

    const std::uint32_t whole = thousandths / 1000;
    const std::uint32_t fraction = thousandths % 1000;
    const int m = whole >= 100 ? 3 : whole >= 10 ? 2 : whole >= 1 ? 1 : 0;
    const int s = x < 0.0f ? 1 : 0;
    if (m + s > 3) {
        *out++ = '%';
    } else {
        for (int blanks = (m >= 1 ? 3 - m : 2) - s; blanks > 0; --blanks) *out++ = ' ';
    }
    if (s) *out++ = '-';
    if (m == 0) *out++ = '0';
    if (m >= 3) *out++ = static_cast<char>('0' + whole / 100);
    if (m >= 2) *out++ = static_cast<char>('0' + whole / 10 % 10);
    if (m >= 1) *out++ = static_cast<char>('0' + whole % 10);
    *out++ = '.';
    *out++ = static_cast<char>('0' + fraction / 100);
    *out++ = static_cast<char>('0' + fraction / 10 % 10);
    *out++ = static_cast<char>('0' + fraction % 10);
    return true;
}

// Only the picture "###.###" is in use: three places before the point and
// three after, seven characters wide.
std::string formatPicture(float x) {
    char text[24];
    char* out = text;
    if (writeThousandths(x, out)) return std::string(text, out);
    return generalPicture(x);
}

std::string generalPicture(float x) {
    char text[24];
    char* out = text;
    DigitBuffer d = formDigits(x);
    // Three decimals are e + n + 3 significant digits; fewer than none is zero.
    keepIn(d, d.exponent + d.count + 3);
    const bool zero = d.count == 1 && d.digits[0] == '0';
    const int m = zero ? 0 : std::max(0, d.exponent + d.count);
    const int s = x < 0.0f ? 1 : 0;

    if (m + s <= 7) {
        if (m + s > 3) {
            *out++ = '%';
        } else {
            for (int blanks = (m >= 1 ? 3 - m : 2) - s; blanks > 0; --blanks) *out++ = ' ';
        }
        if (s) *out++ = '-';
        if (m == 0) *out++ = '0';
        for (int power = m - 1; power >= 0; --power) *out++ = digitAt(d, power);
        *out++ = '.';
        for (int power = -1; power >= -3; --power) *out++ = digitAt(d, power);
        return std::string(text, out);
    }

    // Five significant digits as "dd.ddd" with the exponent of that mantissa.
    keepIn(d, 5);
    const int top = d.exponent + d.count - 1;  // power of the first digit
    *out++ = '%';
    *out++ = s ? '-' : ' ';
    *out++ = digitAt(d, top);
    *out++ = digitAt(d, top - 1);
    *out++ = '.';
    for (int power = top - 2; power >= top - 4; --power) *out++ = digitAt(d, power);
    *out++ = 'E';
    out = putExponent(out, top - 1);
    return std::string(text, out);
}

}  // namespace tt
