// The toss-run scanner: the searching screen, then one pass over the Wildmail
// log, field by field, as a two-state machine (looking for a start field,
// inside a run) that counts tossed messages and reports each stop field.
#include "analysis/scanner.h"

#include <algorithm>
#include <cstring>

#include "analysis/report.h"
#include "base/state.h"
#include "console/steps.h"
#include "console/console.h"
#include "files/channels.h"
#include "files/config.h"
#include "numbers/numbers.h"
#include "screens/screens.h"

namespace tt {

TossRun tossRun;
RunTrace runTrace;

namespace {

constexpr int logChannel = 1;

// The prefixes are compared with exactly their own length, blanks and case
// included, so a field shorter than a prefix never matches it.
constexpr std::string_view startPrefix = "Start Time:";
constexpr std::string_view stopPrefix = "Stop Time :";
constexpr std::string_view separatorPrefix = "----------";
constexpr std::string_view tossPrefix = "%    Toss: ";
constexpr std::string_view importedPrefix = "#  Imported NETMAIL";
constexpr std::string_view importedCountPrefix = "#  Imported NETMAIL ";

// A field begins with a prefix: the prefix's length is known where this is
// called, so the comparison is a few words in line rather than a call.
bool hasPrefix(std::string_view field, std::string_view prefix) {
    return field.size() >= prefix.size() &&
           std::memcmp(field.data(), prefix.data(), prefix.size()) == 0;
}

enum class ScanState {
    Searching,  // skipping fields up to the next start field
    InRun,      // counting into tossRun until a separator field
};

// The n characters from the 1-based position p: empty when the field ends
// before p, shorter when it ends before p + n - 1.
std::string_view slice(std::string_view field, std::size_t p, std::size_t n) {
    if (field.size() < p) return {};
    // In range by the test above: no second test, as substr would make.
    return {field.data() + (p - 1), std::min(n, field.size() - (p - 1))};
}

// The year's two characters of a start field stand furthest into a field of
// all that the scanner takes.
constexpr std::size_t yearAt = 32;
constexpr std::size_t yearLength = 2;

// What a scan works out beyond the report's texts, only when a sink takes
// it: the day of a run's start for the reported runs, the texts and day of
// the open run for the unfinished ones. Item 2 and item 3 have no sink and
// pass every start field over with its texts alone.
struct Tracing {
    bool days = false;  // runTrace.startDay for the run sink
    bool openRuns = false;  // openRun's texts and day for the unfinished sink
};

void takeStartField(std::string_view field, std::optional<DayNumber> day) {
    tossRun.startTime.assign(slice(field, 14, 8));
    tossRun.dateText.assign(slice(field, 24, 6));
    tossRun.dateText.append(slice(field, yearAt, yearLength));
    runTrace.startDay = day;
}

// The run of the latest start field, whether the scanner took that field or
// passed over it inside a run: whether it has reached a stop field, and the
// count that stood in tossRun at its start.
struct OpenRun {
    bool open = false;       // a start field has been met since the scan began
    bool stopped = false;    // a stop field came after it
    float countedFrom = 0;   // tossRun.tossed at its start field
    std::string startTime;   // its texts, as the report would take them
    std::string dateText;
    std::optional<DayNumber> startDay;
};

OpenRun openRun;

void openRunAt(std::string_view field, const Tracing& tracing, std::optional<DayNumber> day) {
    openRun.open = true;
    openRun.stopped = false;
    openRun.countedFrom = tossRun.tossed;
    if (tracing.openRuns) {
        openRun.startTime.assign(slice(field, 14, 8));
        openRun.dateText.assign(slice(field, 24, 6));
        openRun.dateText.append(slice(field, yearAt, yearLength));
        openRun.startDay = day;
    }
    runTrace.carried = tossRun.tossed;
}

// The day of a start field, when something of the scan will read it.
std::optional<DayNumber> dayFor(const Tracing& tracing, std::string_view field) {
    if (!tracing.days && !tracing.openRuns) return {};
    return startFieldDay(field);
}

// The open run ends here without a stop field of its own.
void endOpenRun(UnfinishedSink unfinished) {
    if (!openRun.open || openRun.stopped) return;
    openRun.open = false;
    if (unfinished == nullptr) return;
    unfinished(UnfinishedRun{openRun.startTime, openRun.dateText, openRun.startDay,
                             store(double{tossRun.tossed} - openRun.countedFrom)});
}

// A field is read only as far as the scanner looks: its prefixes and the
// texts at fixed positions. The rest of a longer field is passed over
// without being kept, so a log of any shape is scanned in the same memory.
constexpr std::size_t charactersLookedAt = yearAt + yearLength - 1;
static_assert(charactersLookedAt >= importedCountPrefix.size() &&
              charactersLookedAt >= 14 + 8 - 1 && charactersLookedAt >= 12 + 6 - 1);

// The first bytes of the fields each state acts on; every other field is
// read and dropped, and the channel passes such fields over many at a time,
// then gives the next wanted one at once where it lies whole in its buffer.
constexpr FieldStarts fieldStarts(std::string_view bytes) {
    FieldStarts starts{};
    for (char byte : bytes) starts[static_cast<unsigned char>(byte)] = true;
    return starts;
}
constexpr FieldStarts searchingStarts = fieldStarts("S");
constexpr FieldStarts inRunStarts = fieldStarts("S-%#");

void showSearching() {
    setColor(15, 4);
    clearScreen();
    showHeader();
    locate(12, 20);
    setColor(14, 4);
    printLine("Now searching for any tossed messages...");
    pauseLoop(2000);
}

// The data are exhausted: with the screen-only item the operator reads the
// last reports and presses Enter; when saving, the menu returns at once.
void endOfData() {
    if (menuChoice != 2) return;
    setColor(31, 4);
    printLine("");
    inputLine("Press the ENTER key to return to the menu ");
}

}  // namespace

void countField(std::string_view field) {
    if (hasPrefix(field, tossPrefix)) {
        // The range test reads 6 characters, the count only 3 of them: a
        // four-digit figure passes the test but adds its first three digits.
        // A plain count, as a log has, gives both at one reading.
        const std::string_view range = slice(field, 12, 6);
        double count = 0;
        bool counted = false;
        bool inRange = runStep(Step::LogCount, [&] {
            double value = 0;
            counted = plainCountAndFirstThree(range, value, count);
            if (!counted) value = numericValue(range);
            return value < 10000.0 && value > 0.0;
        });
        if (inRange) {
            runStep(Step::LogCount, [&] {
                if (!counted) count = numericValue(slice(field, 12, 3));
                tossRun.tossed = store(count + tossRun.tossed);
            });
            return;
        }
    }
    if (hasPrefix(field, importedCountPrefix)) {
        runStep(Step::LogCount, [] { tossRun.tossed = store(1.0 + tossRun.tossed); });
    }
}

void scanLog(RunSink sink, UnfinishedSink unfinished) {
    openRun = OpenRun{};
    const Tracing tracing{sink != nullptr, unfinished != nullptr};
    showSearching();
    // A log that cannot be opened, or results that cannot be saved, end the
    // analysis: the menu comes back as after the end of the data.
    if (!tryStep(Step::LogOpen, [] { openInput(config.logName, logChannel); })) return;
    setColor(14, 4);
    clearScreen();

    // The end of the data is tested before every read in both states, and a
    // tail of blanks counts as the end: a log that runs out while searching,
    // or that ends in blanks, ends the scan like one that ends inside a run.
    ScanState state = ScanState::Searching;
    for (;;) {
        // The field's text stays where the channel holds it, until the next
        // read or end test.
        const WantedField wanted = readWantedField(
            logChannel, state == ScanState::Searching ? searchingStarts : inRunStarts,
            charactersLookedAt);
        std::string_view view = wanted.text;
        if (!wanted.taken) {
            if (runStep(Step::LogTest, [] { return atEndOfFields(logChannel); })) {
                endOfData();
                return;
            }
            view = runStep(Step::LogRead, [] { return readField(logChannel, charactersLookedAt); });
        }

        // Most fields match no prefix: their first character tells at once.
        if (view.empty()) continue;
        const char first = view.front();
        if (state == ScanState::Searching) {
            if (first == 'S' && hasPrefix(view, startPrefix)) {
                const std::optional<DayNumber> day = dayFor(tracing, view);
                takeStartField(view, day);
                openRunAt(view, tracing, day);
                state = ScanState::InRun;
            }
            continue;
        }

        if (first == 'S' && hasPrefix(view, stopPrefix)) {
            // A stop field does not end the run: counting goes on into the
            // same run until a separator field.
            tossRun.stopTime.assign(slice(view, 14, 8));
            openRun.stopped = true;
            if (!reportRun(sink)) return;
        } else if (first == '-' && hasPrefix(view, separatorPrefix)) {
            endOpenRun(unfinished);
            state = ScanState::Searching;
        } else if (first == 'S' && hasPrefix(view, startPrefix)) {
            // The report keeps the run's first start and passes over this
            // one; the run it begins is one of its own all the same.
            endOpenRun(unfinished);
            openRunAt(view, tracing, dayFor(tracing, view));
        } else if ((first == '%' && hasPrefix(view, tossPrefix)) ||
                   (first == '#' && hasPrefix(view, importedPrefix))) {
            countField(view);
        }
    }
}

bool logStopMayBeUnfinished() {
    return channelOpen(logChannel) && fileEndRead(logChannel);
}

bool logLinesEndInLineFeedOnly() {
    return channelOpen(logChannel) && lineEndsInLineFeedOnly(logChannel);
}

}  // namespace tt
