// The full-screen core both platforms' backends stand on: the wait behind
// the small-window notice with the keys typed meanwhile, a break or a
// hang-up in it, when the display is drawn, and where the cursor goes.
#include "terminal/fullscreen.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "terminal/window_size.h"

namespace {

using tt::Key;
using tt::KeyPress;

// One read of the platform while the notice is shown: the keys it finds,
// and what else comes with them.
struct Read {
    std::vector<Key> keys;
    int rows = 0;  // > 0: the window is resized to rows x columns
    int columns = 0;
    bool breakSignal = false;
    bool endSignal = false;
    bool hangUp = false;
};

struct FakeWindow {
    int rows = 20;
    int columns = 60;
    int notices = 0;
    std::deque<Read> reads;
};

FakeWindow window;
tt::FullScreenCore core;

bool fakeLargeEnough() {
    return tt::windowLargeEnough(window.rows, window.columns);
}

void fakeShowNotice() {
    ++window.notices;
}

bool fakeReadInput(int) {
    if (window.reads.empty()) {
        ADD_FAILURE() << "the notice wait read past the reads of the test";
        tt::endSignal = 15;
        return false;
    }
    const Read read = window.reads.front();
    window.reads.pop_front();
    for (Key key : read.keys) core.pending.push_back(KeyPress{key, 'k'});
    if (read.breakSignal) tt::breakSignal = 1;
    if (read.endSignal) tt::endSignal = 15;
    if (read.hangUp) core.hungUp = true;
    if (read.rows == 0) return false;
    window.rows = read.rows;
    window.columns = read.columns;
    return true;
}

constexpr tt::NoticeCalls fakeCalls{fakeLargeEnough, fakeShowNotice, fakeReadInput};

class FullScreenCore : public tt::testing::ConsoleFixture {
   protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        window = FakeWindow{};
        core = tt::FullScreenCore{};
        tt::backend.interactive = true;
    }

    // The keys a wait then gets without reading, at most `most` of them.
    static std::vector<Key> keysWithoutReading(int most) {
        std::vector<Key> keys;
        KeyPress key;
        while (static_cast<int>(keys.size()) < most && tt::keyWithoutReading(core, key)) {
            keys.push_back(key.key);
        }
        return keys;
    }
};

TEST_F(FullScreenCore, TheNoticeHoldsTheProgramUntilTheWindowIsLargeOrABreakComes) {
    const struct {
        const char* what;
        std::vector<Read> reads;
        bool drawn;             // the screen is drawn once the wait is over
        std::vector<Key> keys;  // what the waits for keys get then, at most three
        bool interactive;       // key waits still take place
        int notices;            // how often the notice was shown
    } cases[] = {
        {"keys kept while the window grows",
         {{{Key::Character, Key::Left}}, {{Key::Enter}, 24, 80}},
         true,
         {Key::Character, Key::Left, Key::Enter},
         true,
         1},
        {"a new size still too small shows the notice again",
         {{{}, 30, 70}, {{Key::Character}, 25, 80}},
         true,
         {Key::Character},
         true,
         2},
        {"a break key throws the keys before it away and ends the program's waits",
         {{{Key::Character}}, {{Key::Break}}},
         false,
         {Key::Break, Key::EndOfInput, Key::EndOfInput},
         false,
         1},
        {"the break signal throws the keys away and ends the program's waits",
         {{{Key::Character}}, {{}, 0, 0, true}},
         false,
         {Key::EndOfInput, Key::EndOfInput, Key::EndOfInput},
         false,
         1},
        {"a break that comes as the window grows is an ordinary key",
         {{{Key::Character, Key::Break}, 24, 80}},
         true,
         {Key::Character, Key::Break},
         true,
         1},
        {"an end signal ends the wait for the caller, the keys kept",
         {{{Key::Character}, 0, 0, false, true}},
         false,
         {Key::Character},
         true,
         1},
        {"a terminal gone ends the wait, and every key after is the end",
         {{{Key::Character}}, {{}, 0, 0, false, false, true}},
         false,
         {Key::Character, Key::Terminate, Key::Terminate},
         true,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        window.reads.assign(c.reads.begin(), c.reads.end());
        EXPECT_EQ(tt::drawingDue(core, fakeCalls, false), c.drawn);
        EXPECT_TRUE(window.reads.empty()) << "reads left over";
        EXPECT_EQ(window.notices, c.notices);
        EXPECT_EQ(tt::backend.interactive, c.interactive);
        EXPECT_TRUE(core.redrawAll) << "after the notice everything is drawn again";
        EXPECT_EQ(keysWithoutReading(3), c.keys);
        TearDown();
    }
}

TEST_F(FullScreenCore, AfterABreakInTheNoticeNothingMoreIsAwaited) {
    window.reads = {{{Key::Break}}};
    ASSERT_FALSE(tt::drawingDue(core, fakeCalls, false));
    tt::printText("more");
    // Neither a larger window nor a key: no notice, no read.
    EXPECT_FALSE(tt::drawingDue(core, fakeCalls, false));
    EXPECT_EQ(window.notices, 1);
}

TEST_F(FullScreenCore, ALargeWindowIsDrawnWhenSomethingChanged) {
    window.rows = 25;
    window.columns = 80;
    EXPECT_TRUE(tt::drawingDue(core, fakeCalls, false)) << "the first present draws";
    tt::markDrawn(core);
    EXPECT_FALSE(tt::drawingDue(core, fakeCalls, false));
    EXPECT_TRUE(tt::drawingDue(core, fakeCalls, true)) << "a blink phase";
    tt::printText("x");
    EXPECT_TRUE(tt::drawingDue(core, fakeCalls, false)) << "the console changed";
    EXPECT_EQ(window.notices, 0);
}

TEST_F(FullScreenCore, TheCursorIsPlacedInTheRowsShown) {
    const struct {
        bool visible, insert;
        int row, column, rows;
        tt::CursorPlace place;
    } cases[] = {
        {true, false, 5, 10, 25, {5, 10, tt::CursorShape::Underline}},
        {true, true, 5, 10, 25, {5, 10, tt::CursorShape::Block}},
        {false, true, 5, 10, 25, {5, 10, tt::CursorShape::Hidden}},
        {true, false, 3, 81, 25, {3, 80, tt::CursorShape::Underline}},  // past the row's end
        {true, false, 25, 1, 25, {25, 1, tt::CursorShape::Underline}},
        {true, false, 25, 1, 24, {24, 1, tt::CursorShape::Hidden}},  // row 25 not shown
    };
    for (const auto& c : cases) {
        tt::console.cursorVisible = c.visible;
        tt::console.insertCursor = c.insert;
        tt::console.row = c.row;
        tt::console.column = c.column;
        const tt::CursorPlace place = tt::cursorPlace(c.rows);
        EXPECT_EQ(place.row, c.place.row) << c.row << "," << c.column << " in " << c.rows;
        EXPECT_EQ(place.column, c.place.column) << c.row << "," << c.column << " in " << c.rows;
        EXPECT_EQ(place.shape, c.place.shape) << c.row << "," << c.column << " in " << c.rows;
    }
}

}  // namespace
