// The window the full screen needs, and the notice that a smaller window
// shows instead: broken between words to fit however narrow the window is.
#include "terminal/window_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowSize, TwentyFourRowsAndEightyColumnsAreEnough) {
    const struct {
        int rows, columns;
        bool enough;
        int shown;  // rows of the screen shown in it
    } cases[] = {
        {24, 80, true, 24},  {25, 80, true, 25},  {30, 100, true, 25},
        {23, 80, false, 24}, {24, 79, false, 24}, {1, 1, false, 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::windowLargeEnough(c.rows, c.columns), c.enough) << c.columns << "x" << c.rows;
        EXPECT_EQ(tt::shownRows(c.rows), c.shown) << c.columns << "x" << c.rows;
    }
}

TEST(WindowSize, TheNoticeFitsTheWindow) {
    using Lines = std::vector<std::string>;
    const struct {
        int width;
        Lines lines;
    } cases[] = {
        {79, {"TOSSTIME needs a window of 80 columns by 24 rows", "Ctrl-C ends the program"}},
        {48, {"TOSSTIME needs a window of 80 columns by 24 rows", "Ctrl-C ends the program"}},
        {47, {"TOSSTIME needs a window of 80 columns by 24", "rows", "Ctrl-C ends the program"}},
        {20,
         {"TOSSTIME needs a", "window of 80 columns", "by 24 rows", "Ctrl-C ends the", "program"}},
        {6,
         {"TOSSTI", "ME", "needs", "a", "window", "of 80", "column", "s by", "24", "rows", "Ctrl-C",
          "ends", "the", "progra", "m"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tt::smallWindowNotice(c.width), c.lines) << "width " << c.width;
    }
}

}  // namespace
