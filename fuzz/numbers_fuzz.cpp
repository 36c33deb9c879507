// Feeds arbitrary bytes to the number reader and the two number forms; each
// form must keep its shape and read back to the value it was made from, and
// the quick reading of plain whole numbers (and of a toss field's count
// beside it) must give exactly what the general rules give.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "numbers/numbers.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Reads a form back; a leading "%" only says the picture overflowed.
double readBack(std::string_view text) {
    if (!text.empty() && text.front() == '%') text.remove_prefix(1);
    return tt::numericValue(text);
}

void checkPlainForm(float x) {
    const std::string text = tt::formatNumber(x);
    // Whole counts take a quick path: the general rules write the same.
    check(text == tt::generalNumber(x));
    check(text.size() >= 3 && text.size() <= 14);
    check(text.front() == (x < 0.0f ? '-' : ' '));
    check(text.back() == ' ');
    // Seven significant digits, a half going up.
    const double back = readBack(text);
    check(std::fabs(back - double{x}) <= 5.0001e-7 * std::fabs(double{x}));
}

void checkPictureForm(float x) {
    const std::string text = tt::formatPicture(x);
    check(text.size() >= 7 && text.size() <= 12);
    check(text.back() != ' ');
    // Only a negative value has a "-": the exponents of this form are never negative.
    check((x < 0.0f) == (text.find('-') != std::string::npos));
    const double back = readBack(text);
    const double error = std::fabs(back - double{x});
    if (text.front() != '%') {
        check(text.size() == 7);
        check(error <= 0.0005 + 1e-12 * std::fabs(double{x}));
    } else if (text.find('E') != std::string::npos) {
        check(text.size() == 12);
        check(error <= 5.0001e-5 * std::fabs(double{x}));
    } else {
        check(text.size() >= 9);
        check(error <= 0.0005 + 1e-12 * std::fabs(double{x}));
    }
}

void checkForms(float x) {
    if (!std::isfinite(x)) return;  // never stored, so never written
    checkPlainForm(x);
    checkPictureForm(x);
}

// Where the quick path takes a text, the general rules read the same value.
void checkQuickReading(std::string_view text) {
    double quick = 0;
    if (!tt::plainWholeNumber(text, quick)) return;
    double general = 0;
    try {
        general = tt::generalNumericValue(text);
    } catch (const tt::Failure&) {
        check(false);
    }
    check(std::memcmp(&quick, &general, sizeof quick) == 0);

    // A toss field's count from the same reading: the general value of the
    // first three characters.
    double value = 0;
    double firstThree = 0;
    check(tt::plainCountAndFirstThree(text, value, firstThree));
    check(std::memcmp(&value, &quick, sizeof value) == 0);
    double generalThree = 0;
    try {
        generalThree = tt::generalNumericValue(text.substr(0, 3));
    } catch (const tt::Failure&) {
        check(false);
    }
    check(std::memcmp(&firstThree, &generalThree, sizeof firstThree) == 0);
}

// The input's bytes as the texts the quick path is made for: digits, blanks
// and letters, exponent letters among them.
std::string asNumberText(std::string_view bytes) {
    constexpr std::string_view alphabet = "0123456789 0123456789  AaDdEexZ%!.-+&";
    std::string text;
    for (char byte : bytes) text += alphabet[static_cast<unsigned char>(byte) % alphabet.size()];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkQuickReading(text);
    checkQuickReading(asNumberText(text));
    try {
        const double value = tt::numericValue(text);
        check(std::isfinite(value));
        checkForms(tt::store(value));
    } catch (const tt::Failure& failure) {
        check(failure.code == tt::FailureCode::Overflow ||
              failure.code == tt::FailureCode::TypeMismatch);
    }
    if (size >= sizeof(float)) {
        float x;
        std::memcpy(&x, data, sizeof x);
        checkForms(x);
    }
    return 0;
}
