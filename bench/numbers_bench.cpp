// How long reading a number and writing the two number forms take per call.
// The inputs are the kinds of texts and values a log analysis passes through
// them, drawn at random from a varied set (fixed seed) and far more of them
// than a branch predictor remembers, so that the branches are not all warm.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "numbers/numbers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t inputCount = 1 << 17;
constexpr int rounds = 20;

// Keeps the optimiser from dropping the work.
volatile double sink = 0;

double nanosecondsPerCall(Clock::time_point start, std::size_t calls) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
           static_cast<double>(calls);
}

// The hours of hh:mm:ss as the report forms them, one stored statement at a time.
float hoursOf(int seconds) {
    const float minutes = tt::store(seconds % 60 / 60.0 + seconds / 60 % 60);
    return tt::store(minutes / 60.0 + seconds / 3600);
}

}  // namespace

int main() {
    std::mt19937 random(12345);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    // Field slices as the scanner hands them over: counts, time parts, and
    // now and then something odd.
    const std::vector<std::string> oddTexts = {"",     "abc", "-3", "12.5",  "1.5E+07",
                                               "&H1F", "  7", "0",  "99999", "1D-3"};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < inputCount; ++i) {
        switch (below(4)) {
            case 0:
                texts.push_back(std::to_string(below(2000) + 1) + " mes");
                break;
            case 1:
                texts.push_back(std::to_string(below(10)) + std::to_string(below(10)));
                break;
            case 2:
                texts.push_back(std::to_string(below(60)));
                break;
            default:
                texts.push_back(oddTexts[static_cast<std::size_t>(below(10))]);
        }
    }

    // Elapsed minutes and rates as runs give them, counts, and the odd value
    // that takes another branch: large, tiny, negative.
    std::vector<float> pictureValues;
    std::vector<float> plainValues;
    for (std::size_t i = 0; i < inputCount; ++i) {
        const int start = below(86400);
        const int stop = below(4) == 0 ? below(86400) : (start + below(3600)) % 86400;
        float startHours = hoursOf(start);
        float stopHours = hoursOf(stop);
        if (stopHours < startHours) stopHours = tt::store(double{stopHours} + 24.0);
        const float elapsed = tt::store((double{stopHours} - startHours) * 60.0);
        const float tossed = static_cast<float>(below(3) == 0 ? below(10000) : below(100) + 1);
        switch (below(8)) {
            case 0:
                pictureValues.push_back(static_cast<float>(below(1000000)) * 1.37f);
                break;
            case 1:
                pictureValues.push_back(-static_cast<float>(below(100000)) / 977.0f);
                break;
            case 2:
            case 3:
            case 4:
                pictureValues.push_back(elapsed);
                break;
            default:
                pictureValues.push_back(elapsed == 0 ? 0 : tt::store(tossed / double{elapsed}));
        }
        switch (below(8)) {
            case 0:
                plainValues.push_back(static_cast<float>(below(100000000)) * 3.1f);
                break;
            case 1:
                plainValues.push_back(static_cast<float>(below(1000)) / 8.0f);
                break;
            default:
                plainValues.push_back(tossed);
        }
    }

    std::printf("per call, %zu varied inputs in random order, %d rounds\n", inputCount, rounds);
    auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const auto& text : texts) sink = sink + tt::numericValue(text);
    }
    std::printf("  numericValue            %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * texts.size()));

    // The general reading alone, without the quick path for plain whole
    // numbers: what that quick path saves.
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const auto& text : texts) sink = sink + tt::generalNumericValue(text);
    }
    std::printf("  general reading alone   %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * texts.size()));

    std::size_t length = 0;
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (float x : plainValues) length += tt::formatNumber(x).size();
    }
    std::printf("  formatNumber            %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * plainValues.size()));

    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (float x : pictureValues) length += tt::formatPicture(x).size();
    }
    std::printf("  formatPicture ###.###   %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * pictureValues.size()));
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (float x : pictureValues) length += tt::generalPicture(x).size();
    }
    std::printf("  general picture alone   %8.1f ns/call\n",
                nanosecondsPerCall(start, static_cast<std::size_t>(rounds) * pictureValues.size()));
    sink = sink + static_cast<double>(length);
    return 0;
}
