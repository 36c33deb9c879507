// How long reading a number and writing the two number forms take per call,
// on the kinds of texts and values a log analysis passes through them.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/numbers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 200;

// Keeps the optimiser from dropping the work.
volatile double sink = 0;

double nanosecondsPerCall(Clock::time_point start, std::size_t calls) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
           static_cast<double>(calls);
}

}  // namespace

int main() {
    const std::vector<std::string> texts = {
        "57",   " 12 msgs", "14",      "02",           "30",
        "1",    "123.4567", "-0.0005", "1.234568E+07", "12345678901234567890123",
        "&H1F",
    };
    std::vector<float> values;
    for (int i = 0; i < 5000; ++i) {
        values.push_back(static_cast<float>(i) / 7.0f);
        values.push_back(static_cast<float>(i) * 1234.5f);
    }

    auto start = Clock::now();
    for (int r = 0; r < rounds * 100; ++r) {
        for (const auto& text : texts) sink = sink + tt::numericValue(text);
    }
    std::printf("numericValue   %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * 100 * texts.size()));

    std::size_t length = 0;
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (float x : values) length += tt::formatNumber(x).size();
    }
    std::printf("formatNumber   %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * values.size()));

    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (float x : values) length += tt::formatPicture("###.###", x).size();
    }
    std::printf("formatPicture  %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * values.size()));
    sink = sink + static_cast<double>(length);
    return 0;
}
