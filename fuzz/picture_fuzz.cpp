// The "###.###" form of values below 1000 is written by a quick path from
// whole thousandths; the general rules must write the same text for every
// value. The input's bytes are read as floats, and around each one the
// values that lie a few steps apart and those nearest to a half thousandth,
// where the two ways of rounding could part.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numbers/numbers.h"

namespace {

void checkSame(float x) {
    if (!std::isfinite(x)) return;  // never stored, so never written
    if (tt::formatPicture(x) != tt::generalPicture(x)) std::abort();
}

void checkAround(float x) {
    float below = x;
    float above = x;
    for (int step = 0; step < 4; ++step) {
        checkSame(below);
        checkSame(above);
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + sizeof(std::uint32_t) <= size; at += sizeof(std::uint32_t)) {
        float x;
        std::memcpy(&x, data + at, sizeof x);
        checkAround(x);
        // The same bits as a count of half thousandths below 1000 and 2000:
        // the values nearest to each half.
        std::uint32_t bits;
        std::memcpy(&bits, data + at, sizeof bits);
        const double halves = static_cast<double>(bits % 4000000u) / 2000.0;
        checkAround(static_cast<float>(halves));
        checkAround(static_cast<float>(-halves));
    }
    return 0;
}
