// How fast the console model takes report lines (each one scrolling the
// text area) and how cheap the step-boundary break check is when nothing
// is pending. Prints its figures; no terminal is involved.
#include <chrono>
#include <cstdio>
#include <string>

#include "console/console.h"

namespace {

using Clock = std::chrono::steady_clock;

bool noPresent() {
    return true;
}
bool noKey(tt::KeyPress&, int) {
    return false;
}
void noBell() {}
void noSleep(int) {}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lines like the report's, written from row 24 so that each one scrolls.
void benchPrintLine() {
    const std::string lines[] = {
        "Started : 01:02:03 on 12-31-92",
        "Stopped : 01:07:33 on 12-31-92",
        "Elapsed : 5.5 minutes",
        "Tossed  : 1234 messages at 224.36 per minute",
        "",
        std::string(80, '=') + "and a text longer than one row, which wraps inside itself",
    };
    tt::resetConsole();
    tt::setColor(14, 4);
    tt::locate(24, 1);
    constexpr long count = 2'000'000;
    Clock::time_point start = Clock::now();
    for (long i = 0; i < count; ++i) tt::printLine(lines[i % 6]);
    double seconds = secondsSince(start);
    std::printf("printLine with scrolling: %.0f lines/s (%.1f ns per line, %ld lines)\n",
                count / seconds, seconds * 1e9 / count, count);
    // Keep the result observable.
    std::string row;
    for (const tt::Cell& cell : tt::console.cells[22]) row.push_back(static_cast<char>(cell.ch));
    std::printf("  row 23 afterwards: \"%.40s\"\n", row.c_str());
}

void benchStepBoundary() {
    tt::resetConsole();
    constexpr long count = 500'000'000;
    Clock::time_point start = Clock::now();
    for (long i = 0; i < count; ++i) tt::stepBoundary();
    double seconds = secondsSince(start);
    std::printf("stepBoundary, nothing pending: %.0f calls/s (%.2f ns per call, %ld calls)\n",
                count / seconds, seconds * 1e9 / count, count);
}

}  // namespace

int main() {
    tt::backend = tt::Backend{noPresent, noKey, noBell, noSleep, false};
    benchPrintLine();
    benchStepBoundary();
    return 0;
}
