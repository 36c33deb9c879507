// The report's screen lines over arbitrary runs and cursor places: a line
// shown whole must leave the screen and the cursor exactly as its pieces
// printed one by one do, each with printText and the last with printLine.
//
// Input: two bytes place the cursor, one sets the colour, one the count;
// then the start time, the date and the stop time, each a length byte and
// that many bytes (up to the 8 characters the scanner keeps).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/report.h"
#include "analysis/scanner.h"
#include "base/failure.h"
#include "base/state.h"
#include "console/console.h"
#include "numbers/numbers.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

struct Start {
    int row, column, foreground, background;
};

void placeCursor(const Start& start) {
    tt::resetConsole();
    tt::setColor(start.foreground, start.background);
    tt::locate(start.row, start.column);
}

// The run the report was handed, as its reader sees it.
tt::ReportedRun reported;
bool wasReported = false;

bool takeRun(const tt::ReportedRun& run) {
    reported = run;
    wasReported = true;
    return true;
}

std::string takeText(const std::uint8_t*& data, const std::uint8_t* end) {
    if (data == end) return {};
    std::size_t length = *data++ % 9;
    if (length > static_cast<std::size_t>(end - data))
        length = static_cast<std::size_t>(end - data);
    std::string text(reinterpret_cast<const char*>(data), length);
    data += length;
    return text;
}

struct Screen {
    tt::Cell cells[tt::screenRows][tt::screenColumns];
    int row, column;
};

Screen snapshot() {
    Screen s{};
    for (int row = 0; row < tt::screenRows; ++row) {
        for (int column = 0; column < tt::screenColumns; ++column) {
            s.cells[row][column] = tt::console.cells[row][column];
        }
    }
    s.row = tt::console.row;
    s.column = tt::console.column;
    return s;
}

bool sameScreen(const Screen& a, const Screen& b) {
    for (int row = 0; row < tt::screenRows; ++row) {
        for (int column = 0; column < tt::screenColumns; ++column) {
            const tt::Cell& x = a.cells[row][column];
            const tt::Cell& y = b.cells[row][column];
            if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg || x.blink != y.blink) return false;
        }
    }
    return a.row == b.row && a.column == b.column;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t* end = data + size;
    const Start start{data[0] % tt::screenRows + 1, data[1] % tt::screenColumns + 1, data[2] % 32,
                      (data[2] >> 5) % 8};
    const float tossed = static_cast<float>(data[3] % 200 + 1);
    data += 4;
    const std::string startTime = takeText(data, end);
    const std::string dateText = takeText(data, end);
    const std::string stopTime = takeText(data, end);

    tt::runMode = tt::RunMode::Normal;
    const auto setRun = [&] {
        tt::tossRun.startTime = startTime;
        tt::tossRun.dateText = dateText;
        tt::tossRun.stopTime = stopTime;
        tt::tossRun.tossed = tossed;
        tt::tossRun.elapsedMinutes = 0;
    };
    // The figures as a reader is handed them; a run for a reader draws
    // nothing, so the screen is taken from a second report with no reader.
    wasReported = false;
    setRun();
    try {
        check(tt::reportRun(takeRun));
    } catch (const tt::Failure&) {
        // A time text the number rules refuse: the report fails before any
        // line is shown.
        check(!wasReported);
        return 0;
    }
    check(wasReported);
    setRun();
    placeCursor(start);
    check(tt::reportRun());
    const Screen shown = snapshot();

    // The same lines in their pieces.
    placeCursor(start);
    tt::printText("Start Time :  " + startTime);
    tt::printText(" on ");
    tt::printLine(dateText);
    tt::printLine("Stop Time  :  " + stopTime);
    tt::printText("Elapsed Time (minutes) = ");
    tt::printLine(tt::formatPicture(reported.elapsedMinutes));
    tt::printText("Number of messages tossed: ");
    tt::printLine(tt::formatNumber(reported.tossed));
    tt::printText("Tossing rate (msg/min) = ");
    tt::printLine(reported.hasRate ? tt::formatPicture(reported.rate) : "no rate");
    tt::printLine("");
    check(sameScreen(shown, snapshot()));
    return 0;
}
