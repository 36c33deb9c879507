// The fixed screens cell by cell: the banner's box, the centred header and
// the menu with the configured directory laid out by the fit rule.
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console_fixture.h"
#include "files/config.h"
#include "version.h"

namespace {

using tt::console;
using tt::testing::padded;
using tt::testing::rowText;

// The banner and header tests give this line the columns 26 to 48 and 28 to 50, which is 23
// characters. The fixed parts take 19 of them, so those ranges hold only while TOSSTIME_VERSION is
// a string literal of four characters.
const std::string versionLine = "Version " TOSSTIME_VERSION " - 09/27/92";

class Screens : public tt::testing::ConsoleFixture {
   protected:
    // The configuration is global, so it is emptied here and nothing a test leaves in it reaches
    // the next one.
    void TearDown() override {
        tt::config = {};
        ConsoleFixture::TearDown();
    }
    // Rows and columns count from 1 as on the screen, with `last` included, while the cells count
    // from 0: row 5, column 31 is cells[4][30].
    static void expectColours(int row, int first, int last, int fg, int bg) {
        for (int column = first; column <= last; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
            EXPECT_EQ(console.cells[row - 1][column - 1].fg, fg);
            EXPECT_EQ(console.cells[row - 1][column - 1].bg, bg);
        }
    }
};

TEST_F(Screens, BannerIsABoxOfTwentyLinesOnRed) {
    tt::backend.interactive = true;  // its pause is waited out on a terminal only
    tt::showBanner();
    // Eight blanks, a corner, 56 line characters and a corner put the box in columns 9 to 66. The
    // bytes are the double-line glyphs of code page 437.
    const std::string top = "        \xC9" + std::string(56, '\xCD') + "\xBB";
    const std::string bottom = "        \xC8" + std::string(56, '\xCD') + "\xBC";
    const std::string blank = "        \xBA" + std::string(56, ' ') + "\xBA";
    EXPECT_EQ(rowText(1), padded(""));
    EXPECT_EQ(rowText(2), padded(""));
    EXPECT_EQ(rowText(3), padded(top));
    EXPECT_EQ(rowText(22), padded(bottom));
    for (int row : {4, 7, 9, 17, 19}) EXPECT_EQ(rowText(row), padded(blank)) << "row " << row;
    EXPECT_EQ(rowText(21), padded("        \xBA  with Wildmail versions 2.02, 2.03 or 2.04."
                                  "            \xBA"));
    for (int row = 3; row <= 22; ++row) {
        SCOPED_TRACE(row);
        std::string text = rowText(row);
        EXPECT_NE(text[8], ' ');   // the left edge in column 9
        EXPECT_NE(text[65], ' ');  // the right edge in column 66
        EXPECT_EQ(text.find_first_not_of(' ', 66), std::string::npos);
    }
    // Positions in the row's text count from 0, so 30 here is column 31, where the colour check of
    // the title begins.
    EXPECT_EQ(rowText(5).substr(30, 12), "TOSSTIME.EXE");
    EXPECT_EQ(rowText(6).substr(25, versionLine.size()), versionLine);
    EXPECT_EQ(rowText(8).substr(35, 2), "by");
    EXPECT_EQ(rowText(14).substr(24, 7), "Voice: ");
    EXPECT_EQ(rowText(15).substr(24, 5), "BBS: ");
    EXPECT_EQ(rowText(16).substr(24, 6), "Fido: ");
    expectColours(5, 31, 42, 14, 4);
    // The title's yellow must end with its last letter: the rest of the row, right edge included,
    // is back in 15.
    expectColours(5, 43, 66, 15, 4);
    expectColours(6, 26, 48, 12, 4);
    expectColours(24, 1, 80, 15, 4);
    expectColours(25, 1, 80, 15, 4);
    tt::testing::expectCursorAt(24, 1);
    EXPECT_EQ(console.foreground, 15);
    EXPECT_EQ(console.background, 4);
    EXPECT_GT(tt::testing::keyboard.sleptMicroseconds, 0);  // its pause
}

// Both starts agree with column 40 less half the length: 12 characters give 34, and 23 give 28.5,
// where the tie goes to the even 28.
TEST_F(Screens, HeaderCentresTitleAndVersionWithHalvesToEven) {
    tt::setColor(15, 4);
    tt::clearScreen();
    tt::showHeader();
    EXPECT_EQ(rowText(2), padded(std::string(33, ' ') + "TOSSTIME.EXE"));
    EXPECT_EQ(rowText(3), padded(std::string(27, ' ') + versionLine));
    expectColours(3, 28, 50, 15, 4);
    tt::testing::expectCursorAt(4, 1);
}

TEST_F(Screens, MenuShowsTheItemsAndTheDirectory) {
    tt::showMenu("C:\\WC30\\WM\\");
    EXPECT_EQ(rowText(6),
              padded(std::string(14, ' ') + "1.  Revise the TOSSTIME.CFG configuration file"));
    EXPECT_EQ(rowText(8), padded(std::string(14, ' ') +
                                 "2.  Analyze the Wildmail log file and display results"));
    EXPECT_EQ(rowText(9), padded(std::string(18, ' ') + "on the screen only."));
    EXPECT_EQ(rowText(11),
              padded(std::string(14, ' ') + "3.  Analyze the Wildmail log file and save results"));
    EXPECT_EQ(rowText(12), padded(std::string(18, ' ') + "to TOSSTIME.LOG in C:\\WC30\\WM\\"));
    EXPECT_EQ(rowText(14), padded(std::string(14, ' ') + "4.  Quit the TOSSTIME program."));
    // Only the extent of the note is checked, columns 3 to 74, so its wording can change as long
    // as both ends stay filled.
    std::string note = rowText(22);
    EXPECT_EQ(note.substr(0, 2), "  ");
    EXPECT_NE(note[2], ' ');
    EXPECT_NE(note[73], ' ');
    EXPECT_EQ(note.substr(74), "      ");
    expectColours(22, 3, 74, 6, 2);
    expectColours(2, 34, 45, 14, 2);
    expectColours(6, 15, 60, 15, 2);
    // These rows must stay blank yet carry the menu's colours, which shows that the whole screen
    // was cleared to them. A line added to the menu has to leave this list.
    for (int row : {1, 4, 5, 7, 10, 13, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25}) {
        EXPECT_EQ(rowText(row), padded("")) << "row " << row;
        expectColours(row, 1, 80, 14, 2);
    }
    tt::testing::expectCursorAt(23, 1);
    EXPECT_EQ(console.foreground, 11);
    EXPECT_EQ(console.background, 2);
}

TEST_F(Screens, MenuDirectoryFollowsTheFitRule) {
    struct Case {
        int length;
        int row;  // where the directory starts
        int column;
    } cases[] = {{43, 12, 38}, {44, 13, 1}, {0, 12, 38}};
    // The console is not reset between the cases, so each menu must also wipe the one before: the
    // 43 letters of the first case may not remain on row 12 in the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string dirPath(c.length, 'D');
        tt::showMenu(dirPath);
        if (c.length == 0) {
            EXPECT_EQ(rowText(12), padded(std::string(18, ' ') + "to TOSSTIME.LOG in "));
            continue;
        }
        std::string row = rowText(c.row);
        EXPECT_EQ(row.substr(c.column - 1, c.length), dirPath);
        if (c.row == 13) {
            EXPECT_EQ(rowText(12), padded(std::string(18, ' ') + "to TOSSTIME.LOG in "));
        }
    }
}

}  // namespace
