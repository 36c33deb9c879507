// The full-screen core both platforms' backends stand on: the notice of a
// window too small and the keys held back behind it, a break or a hang-up
// there, when the display is drawn, and where the cursor goes. Nothing of it
// waits.
#include "terminal/fullscreen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace {

using tt::Key;
using tt::KeyPress;

class FullScreenCore : public tt::testing::ConsoleFixture {
   protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        core = tt::FullScreenCore{};
    }

    // The keys waits then get without reading, at most `most` of them.
    std::vector<Key> keysWithoutReading(bool largeEnough, int most) {
        std::vector<Key> keys;
        KeyPress key;
        while (static_cast<int>(keys.size()) < most &&
               tt::keyWithoutReading(core, largeEnough, key)) {
            keys.push_back(key.key);
        }
        return keys;
    }

    void read(std::initializer_list<Key> keys) {
        for (Key key : keys) core.pending.push_back(KeyPress{key, 'k'});
    }

    tt::FullScreenCore core;
};

int notices = 0;

void countNotice() {
    ++notices;
}

// Whether the screen is to be drawn, and the notices shown meanwhile.
bool due(tt::FullScreenCore& core, bool largeEnough, bool otherChange = false) {
    return tt::drawingDue(core, largeEnough, otherChange, countNotice);
}

TEST_F(FullScreenCore, ASmallWindowShowsTheNoticeOnceForEachSize) {
    notices = 0;
    EXPECT_FALSE(due(core, false));
    EXPECT_EQ(notices, 1);
    tt::printText("x");
    EXPECT_FALSE(due(core, false, true));
    EXPECT_EQ(notices, 1) << "the notice stands";
    tt::windowResized(core);
    EXPECT_FALSE(due(core, false));
    EXPECT_EQ(notices, 2) << "another size";
    EXPECT_FALSE(due(core, false));
    EXPECT_EQ(notices, 2);
    // Large enough at last: the whole screen, then only what changes.
    EXPECT_TRUE(due(core, true));
    EXPECT_TRUE(core.redrawAll);
    tt::markDrawn(core);
    EXPECT_FALSE(due(core, true));
    EXPECT_FALSE(due(core, false)) << "small again";
    EXPECT_EQ(notices, 3);
    EXPECT_TRUE(due(core, true));
    EXPECT_TRUE(core.redrawAll) << "after the notice everything is drawn again";
}

TEST_F(FullScreenCore, ALargeWindowIsDrawnWhenSomethingChanged) {
    notices = 0;
    EXPECT_TRUE(due(core, true)) << "the first present draws";
    tt::markDrawn(core);
    EXPECT_FALSE(due(core, true));
    EXPECT_TRUE(due(core, true, true)) << "a blink phase";
    tt::printText("x");
    EXPECT_TRUE(due(core, true)) << "the console changed";
    tt::markDrawn(core);
    tt::windowResized(core);
    EXPECT_TRUE(due(core, true)) << "a new size";
    EXPECT_TRUE(core.redrawAll);
    EXPECT_EQ(notices, 0);
}

TEST_F(FullScreenCore, KeysWaitBehindTheNoticeButABreakOrAHangUp) {
    const struct {
        const char* what;
        std::vector<Key> read;
        bool hangUp;
        std::vector<Key> small;  // what waits get while the window is too small
        std::vector<Key> large;  // and then once it is large enough, at most three
    } cases[] = {
        {"keys are kept for a larger window",
         {Key::Character, Key::Left, Key::Enter},
         false,
         {},
         {Key::Character, Key::Left, Key::Enter}},
        {"a break comes at once and throws the keys before it away",
         {Key::Character, Key::Break, Key::Character},
         false,
         {Key::Break},
         {}},
        {"a terminal gone comes at once, and every key after is the end",
         {Key::Character},
         true,
         {Key::Terminate, Key::Terminate},
         {Key::Character, Key::Terminate, Key::Terminate}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core = tt::FullScreenCore{};
        for (Key key : c.read) core.pending.push_back(KeyPress{key, 'k'});
        core.hungUp = c.hangUp;
        EXPECT_EQ(keysWithoutReading(false, 2), c.small);
        EXPECT_EQ(keysWithoutReading(true, 3), c.large);
    }
}

TEST_F(FullScreenCore, ABreakInALargeWindowIsAKeyInItsTurn) {
    read({Key::Character, Key::Break});
    EXPECT_EQ(keysWithoutReading(true, 3), (std::vector<Key>{Key::Character, Key::Break}));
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
