// Numbers: text to number, the statement rule of exact single precision,
// and the two text forms (plain, and the picture "###.###").
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace tt {

// The value of the number at the start of a text; 0 when there is none.
// Raises Overflow beyond the double range and TypeMismatch for a refused
// type mark.
double numericValue(std::string_view text);

// The nearest whole number, halfway to even; Overflow outside -32768..32767.
std::int16_t roundToWhole(double x);

// Stores the exact result of a statement in a single-precision variable:
// rounded to nearest, ties to even; Overflow when it lies beyond the single
// range.
// In line: every statement of the time arithmetic and the counting ends in
// it.
inline float store(double value) {
    const float stored = static_cast<float>(value);
    // A NaN stays one, and a value beyond the single range becomes infinite.
    if (!std::isfinite(stored)) [[unlikely]] raise(FailureCode::Overflow);
    return stored;
}

// a / b for a statement: DivisionByZero for a non-zero a over zero,
// Overflow for 0 / 0.
double divide(double a, double b);

// The decimal form both text forms are made from.
struct DecimalDigits {
    bool negative = false;
    std::string digits = "0";  // 1..16 digits, no trailing "0" unless the value is 0
    int exponent = 0;          // magnitude = digits * 10^exponent
};

// Up to 16 significant digits of the exact single-precision value.
DecimalDigits decimalDigits(float x);

// Keeps c significant digits, a half going up.
void keepDigits(DecimalDigits& d, int c);

// The plain form: sign position, the number, one trailing blank (" 57 ").
std::string formatNumber(float x);

// The picture form "###.###", the one picture the report uses: 7 characters
// when it fits, else behind "%".
std::string formatPicture(float x);

// The quick paths and the general rules they stand in for, apart, so that
// the fuzz targets and the benchmarks can set each quick path against the
// general one: both must give the same for every input.
//
// A plain whole number of up to eight digits that ends the text, or that
// blanks and then a letter which cannot begin an exponent follow: the time
// parts and counts of a log. Its value is read at once; false for every
// other text.
bool plainWholeNumber(std::string_view text, double& value);
// The same, with the number of its digits.
bool plainWholeNumber(std::string_view text, double& value, std::size_t& digits);
// A plain whole number as plainWholeNumber takes it, and the numeric value
// of the text's first three characters, which follows from it: a toss
// field's count is read from the first three of the characters its range
// test reads. False for every other text.
bool plainCountAndFirstThree(std::string_view text, double& value, double& firstThree);
// The picture form "###.###" of a value whose magnitude rounds to less than
// 1000, written at `out`, which moves on past it; false, and nothing
// written, for every other value. This is formatPicture's quick path: at
// most 9 characters.
bool writeThousandths(float x, char*& out);
// The plain form of a whole value of at most seven digits, written at `out`,
// which moves on past it; false, and nothing written, for every other
// value. This is formatNumber's quick path: at most 9 characters.
bool writeWholeCount(float x, char*& out);
// numericValue by the general rules alone.
double generalNumericValue(std::string_view text);
// The "###.###" form by the general rules alone, without the quick path for
// values below 1000.
std::string generalPicture(float x);
// The plain form by the general rules alone, without the quick path for
// whole values of up to seven digits (the counts of a report).
std::string generalNumber(float x);

}  // namespace tt
