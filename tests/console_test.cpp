// Tests of the console model: where texts land, line ends and scrolling,
// the control codes, the line editor and its screen keeping, the text item
// rule, type-ahead and the break paths.
#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console_fixture.h"
#include "control/program.h"
#include "outcomes.h"

using namespace tt;
using namespace tt::testing;
using namespace std::literals;

namespace {

using Keys = std::vector<KeyPress>;

// Decodes bytes through keyFromByte as typeBytes() does, but returns the keys instead of queueing
// them, so that case tables can hold them. A sequence with a zero byte needs a string_view
// literal, since a plain literal would end there.
Keys typed(std::string_view bytes) {
    Keys keys;
    for (char byte : bytes) keys.push_back(keyFromByte(static_cast<unsigned char>(byte)));
    return keys;
}

// Adds a key that is named rather than typed as a byte, as in typed("abc") + Key::Home. Its code
// is 0.
Keys operator+(Keys keys, Key key) {
    keys.push_back(KeyPress{key, 0});
    return keys;
}

Keys operator+(Keys keys, const Keys& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// Appends to what is already queued. installTestBackend() empties the queue, so it has to run
// before this, not after.
void queue(const Keys& keys) {
    keyboard.keys.insert(keyboard.keys.end(), keys.begin(), keys.end());
}

// Puts the cursor on (row, column); column 81 is reached the only way it
// can be, by writing into column 80.
void placeCursor(int row, int column) {
    // The '#' left in column 80 is also a marker: tests look for it to see that the cell was not
    // overwritten.
    if (column == 81) {
        locate(row, 80);
        printText("#");
    } else {
        locate(row, column);
    }
}

// Eighty characters from column 1 fit exactly, so no line end follows: even rows 24 and 25 are
// filled without a scroll, and the cursor is left in column 81.
void fillRow(int row, char ch) {
    locate(row, 1);
    printText(std::string(80, ch));
}

// Runs `body` as the program runs a step: a break or an end signal that the
// console raises in it gets the program's ending. Reports whether the
// program ended.
template <class Body>
bool endsProgram(Body&& body) {
    return tt::testing::endingStatus(body) != -1;
}

// Ten labels, each padded to 8 columns, fill the 80 columns exactly.
const std::string labelRow =
    "1       2       3       4       5       6       7       8       9       10      ";

// --- writing texts ------------------------------------------------------------

using ConsoleOutput = ConsoleFixture;

// Columns run from 1 to 81, where 81 means that column 80 has been written and the line end is
// still pending. For the empty text, row and firstColumn are not checked.
struct FitCase {
    int column;       // cursor column before printText
    int length;       // length of the text
    int row;          // row of the text's first character
    int firstColumn;  // column of the text's first character
    int endRow;       // cursor afterwards
    int endColumn;
};

// A text stays on its row if column + length - 1 is at most 80. From column 61, 20 characters end
// at 80 and stay; from 70 they would end at 89, so the text starts at row 6, column 1 and leaves
// the cursor in column 21. With 85 characters from column 2 the text moves to row 6 first and then
// wraps, ending at row 7, column 6.
TEST_F(ConsoleOutput, FitRuleMovesATextThatDoesNotFitToTheNextRow) {
    // clang-format off
    const FitCase cases[] = {
        {61, 20, 5, 61, 5, 81},  // fills the row exactly
        {70, 20, 6, 1, 6, 21},   // one short of room
        {80, 1, 5, 80, 5, 81},   // the last cell
        {80, 2, 6, 1, 6, 3},
        {81, 1, 6, 1, 6, 2},     // no room at all
        {1, 85, 5, 1, 6, 6},     // only a text longer than a row wraps in itself
        {2, 85, 6, 1, 7, 6},
        {81, 0, 5, 81, 5, 81},   // the empty text makes no line end
    };
    // clang-format on
    for (const FitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << ", length " << c.length);
        resetConsole();
        placeCursor(5, c.column);
        std::string text(c.length, 'b');
        // Only the first character is an 'A', so finding it proves where the text begins and not
        // just that some of it is there.
        if (!text.empty()) text[0] = 'A';
        printText(text);
        if (!text.empty()) {
            EXPECT_EQ(console.cells[c.row - 1][c.firstColumn - 1].ch, 'A');
        }
        expectCursorAt(c.endRow, c.endColumn);
        // A text moved to the next row leaves the rest of its row alone.
        if (c.row == 6) {
            // Column 81 has no cell, so the check looks at column 80 instead, where placeCursor()
            // wrote its '#'.
            EXPECT_EQ(rowText(5)[std::min(c.column, 80) - 1], c.column == 81 ? '#' : ' ');
        }
    }
}

// After 80 characters the cursor waits in column 81 instead of moving on. The line end then takes
// it to row 4; had it already wrapped, row 4 would stay empty and "y" would land on row 5.
TEST_F(ConsoleOutput, LineOfEightyCharactersLeavesNoEmptyRow) {
    std::string line(80, 'x');
    locate(3, 1);
    printLine(line);
    EXPECT_EQ(rowText(3), line);
    expectCursorAt(4, 1);
    printText("y");
    EXPECT_EQ(rowText(4), padded("y"));
}

// The 81 characters start in column 1, where the fit rule does not move a text, so the wrap
// happens inside it.
TEST_F(ConsoleOutput, EightyFirstCharacterGoesToColumnOneOfTheNextRow) {
    std::string line(80, 'x');
    locate(3, 1);
    printText(line + "z");
    EXPECT_EQ(rowText(3), line);
    EXPECT_EQ(rowText(4), padded("z"));
    expectCursorAt(4, 2);
}

// Rows hold the letters A to Y, so a row's letter tells where it came from. After one scroll row 1
// shows 'B', and row 23 shows what was row 24: "new" over the first three of its X's.
TEST_F(ConsoleOutput, LineEndOnRowTwentyFourScrollsAndKeepsRowTwentyFive) {
    for (int row = 1; row <= 25; ++row) fillRow(row, static_cast<char>('A' + row - 1));
    setColor(15, 4);
    locate(24, 1);
    printLine("new");
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(rowText(row), std::string(80, static_cast<char>('A' + row))) << "row " << row;
    }
    EXPECT_EQ(rowText(23), "new" + std::string(77, 'X'));
    EXPECT_EQ(rowText(24), padded(""));
    // The row scrolled in takes the colours set at that moment, while row 25 keeps those it was
    // written in.
    EXPECT_EQ(console.cells[23][0].fg, 15);
    EXPECT_EQ(console.cells[23][79].bg, 4);
    EXPECT_EQ(rowText(25), std::string(80, 'Y'));
    EXPECT_EQ(console.cells[24][0].bg, 0);
    expectCursorAt(24, 1);

    // A line end on row 25 comes back into the scrolling area.
    locate(25, 3);
    // This line end scrolls rows 1 to 24 as well, which is why "new" is now on row 22 instead of
    // 23. The 'z' stays where it was written on row 25.
    printLine("z");
    EXPECT_EQ(rowText(25).substr(0, 4), "YYzY");
    EXPECT_EQ(rowText(22), "new" + std::string(77, 'X'));
    expectCursorAt(24, 1);
}

TEST_F(ConsoleOutput, LongRunsOfScrollingKeepEveryRowInOrder) {
    // Far more line ends than the scrolling area has rows, so the ring of
    // rows it is kept in goes round many times.
    fillRow(25, 'Y');
    for (int line = 1; line <= 1000; ++line) printLine("line " + std::to_string(line));
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(rowText(row), padded("line " + std::to_string(977 + row))) << "row " << row;
    }
    EXPECT_EQ(rowText(24), padded(""));
    EXPECT_EQ(rowText(25), std::string(80, 'Y'));
    // Clearing has to blank the rows that are visible now, wherever the scrolling has left the
    // window on the storage.
    clearScreen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rowText(row), padded("")) << "row " << row;
}

// Everything the screen shows, the cursor and the bells rung, as one text.
std::string screenState() {
    std::string state;
    for (int row = 0; row < screenRows; ++row) {
        for (const Cell& cell : console.cells[row]) {
            state += static_cast<char>(cell.ch);
            state += static_cast<char>(cell.fg + 16 * cell.bg + (cell.blink ? 128 : 0));
        }
    }
    return state + "@" + std::to_string(console.row) + "," + std::to_string(console.column) +
           " bells " + std::to_string(keyboard.bells);
}

// A line is its text and a line end, whatever the text holds and wherever
// the cursor stands: the quick way in of a line that begins a row and fits
// on it must leave the screen as the text written and then a line end do.
TEST_F(ConsoleOutput, APrintedLineIsItsTextAndThenALineEnd) {
    const std::string eighty =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh";
    const std::string texts[] = {
        "",
        "a",
        eighty.substr(0, 15),
        eighty.substr(0, 16),
        eighty.substr(0, 17),
        eighty.substr(0, 31),
        eighty.substr(0, 33),
        eighty.substr(0, 79),
        eighty,
        "Start Time :  02:20:37 on 09/21/92",
        "\xb3\xc4\xda\xff glyphs",
        "\tleads with a tab",
        "a tab\tinside",
        eighty.substr(0, 20) + "\tafter the first sixteen",
        "ends in a CR\r",
        "a CR\rinside",
        "a bell\x07rings",
        "cursor\x1c\x1c\x1d\x1e"
        "and\x1f"
        "moves",
        "a form\x0c feed",
        "an LF\ninside",
        eighty.substr(0, 79) + "\t",
        "\x0b home",
    };
    struct Place {
        int row, column;
    };
    const Place places[] = {{1, 1}, {12, 1}, {23, 1}, {24, 1}, {25, 1}, {24, 40}, {10, 81}};
    for (const Place& place : places) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(::testing::Message() << "row " << place.row << ", column " << place.column
                                              << ", text \"" << text << "\"");
            auto shown = [&](bool asOneLine) {
                installTestBackend();
                resetConsole();
                for (int row = 1; row <= 25; ++row) fillRow(row, static_cast<char>('A' + row - 1));
                setColor(14, 1);
                placeCursor(place.row, place.column);
                static_cast<void>(rowText(1));  // the cells are read, and so built
                if (asOneLine) {
                    printLine(text);
                } else {
                    printText(text);
                    printLine("");
                }
                return screenState();
            };
            EXPECT_EQ(shown(true), shown(false));
        }
    }
}

// The cells are built from the model's rows when read: every kind of change
// must show in the next read, also when the cells were read just before it.
struct ChangeCase {
    const char* name;
    void (*arrange)();
    void (*change)();
    int row;               // the row the change shows on
    std::string expected;  // its text, blanks up to column 80 added
    int background;        // the background of its first cell
};

TEST_F(ConsoleOutput, EveryChangeShowsInTheCellsReadAfterIt) {
    const ChangeCase cases[] = {
        {"a text", [] { locate(5, 1); }, [] { printText("abc"); }, 5, "abc", 0},
        {"a text in new colours", [] { locate(5, 1); },
         [] {
             setColor(14, 2);
             printText("abc");
         },
         5, "abc", 2},
        {"a glyph by itself (tab)", [] { printText("ab"); }, [] { printText("\tc"); }, 1,
         "ab      c", 0},
        {"a scroll",
         [] {
             locate(24, 1);
             printText("last");
         },
         [] {
             setColor(7, 5);
             printLine("");
         },
         24, "", 5},
        {"the row scrolled up",
         [] {
             locate(24, 1);
             printText("last");
         },
         [] { printLine(""); }, 23, "last", 0},
        {"a clear",
         [] { printText("gone"); },
         [] {
             setColor(15, 4);
             clearScreen();
         },
         1, "", 4},
        {"a form feed in a text", [] { printText("gone"); }, [] { printText("\fnew"); }, 1, "new", 0},
        {"an entry's echo",
         [] {
             locate(7, 1);
             typeBytes("typed\r");
         },
         [] { inputLine("? "); }, 7, "? typed", 0},
        {"the key labels hidden",
         [] {
             typeBytes("\x14\r");
             inputLine("");
         },
         [] { hideKeyLine(); }, 25, "", 0},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetConsole();
        c.arrange();
        static_cast<void>(rowText(c.row));  // the cells are read, and so built
        c.change();
        EXPECT_EQ(rowText(c.row), padded(c.expected));
        EXPECT_EQ(console.cells[c.row - 1][0].bg, c.background);
    }
}

// Foreground 31 is 16 + 15: the 16 turns blinking on and the remaining 15 is the colour stored in
// the cell.
TEST_F(ConsoleOutput, ClearScreenBlanksEveryCellInTheCurrentColours) {
    for (int row = 1; row <= 25; ++row) fillRow(row, 'q');
    setColor(31, 4);
    clearScreen();
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& cell = console.cells[row][column];
            ASSERT_EQ(cell.ch, ' ') << row + 1 << "," << column + 1;
            ASSERT_EQ(cell.fg, 15);
            ASSERT_EQ(cell.bg, 4);
            ASSERT_TRUE(cell.blink);
        }
    }
    expectCursorAt(1, 1);
}

// Colours are stored with each cell when it is written, so the last setColor() must not reach back
// to "a" and "b". Foreground 27 is 16 + 11, a blinking 11.
TEST_F(ConsoleOutput, WrittenCellsKeepTheColoursOfTheirMoment) {
    setColor(14, 2);
    printText("a");
    setColor(27, 5);
    printText("b");
    setColor(7, 0);
    EXPECT_EQ(console.cells[0][0].fg, 14);
    EXPECT_EQ(console.cells[0][0].bg, 2);
    EXPECT_FALSE(console.cells[0][0].blink);
    EXPECT_EQ(console.cells[0][1].fg, 11);
    EXPECT_EQ(console.cells[0][1].bg, 5);
    EXPECT_TRUE(console.cells[0][1].blink);
}

// As in FitCase, a column of 81 stands for a filled row whose line end is still pending.
struct CodeCase {
    int row, column;  // cursor before the code
    unsigned char code;
    int endRow, endColumn;
};

// Tab stops are at columns 1, 9, 17 and so on, so a tab from 12 goes to 17, and one from 81 first
// moves to the next row and ends in column 9. The cursor moves of codes 28 to 31 do not scroll:
// they stop at the edges of rows 1 to 24 and keep row 25 to itself. For them column 81 counts as
// 80, so left from 81 gives 79.
TEST_F(ConsoleOutput, ControlCodesMoveTheCursorAndShowNoGlyph) {
    // clang-format off
    const CodeCase cases[] = {
        {5, 1, 9, 5, 9},      {5, 9, 9, 5, 17},     {5, 12, 9, 5, 17},   {5, 80, 9, 5, 81},
        {5, 81, 9, 6, 9},     {5, 10, 10, 6, 1},    {5, 10, 13, 6, 1},   {5, 10, 11, 1, 1},
        {5, 10, 28, 5, 11},   {5, 80, 28, 6, 1},    {24, 80, 28, 24, 80}, {25, 80, 28, 25, 80},
        {24, 81, 28, 24, 80}, {5, 10, 29, 5, 9},    {5, 1, 29, 4, 80},   {1, 1, 29, 1, 1},
        {25, 1, 29, 25, 1},   {5, 81, 29, 5, 79},   {5, 10, 30, 4, 10},  {1, 10, 30, 1, 10},
        {25, 10, 30, 25, 10}, {5, 10, 31, 6, 10},   {24, 10, 31, 24, 10}, {25, 10, 31, 25, 10},
        {5, 81, 30, 4, 80},   {5, 81, 31, 6, 80},   {5, 10, 7, 5, 10},
    };
    // clang-format on
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "code " << int(c.code) << " at " << c.row << "," << c.column);
        resetConsole();
        // The backend is installed once for the whole test, so the bell count would otherwise
        // carry over from one case to the next.
        keyboard.bells = 0;
        // With every cell a dot, any blank found afterwards was written by the code under test.
        for (int row = 1; row <= 25; ++row) fillRow(row, '.');
        // Column 81 is reached by writing into column 80; from column 1 the
        // fit rule does not move the code on to the next row.
        if (c.column == 81) {
            locate(c.row, 1);
            printText(std::string(80, '#') + static_cast<char>(c.code));
        } else {
            locate(c.row, c.column);
            printText(std::string(1, static_cast<char>(c.code)));
        }
        expectCursorAt(c.endRow, c.endColumn);
        EXPECT_EQ(keyboard.bells, c.code == 7 ? 1 : 0);
        int written = 0;
        for (int row = 1; row <= 25; ++row) {
            for (char ch : rowText(row)) written += ch == ' ';
        }
        // A tab writes blanks up to the stop; nothing else changes a cell.
        int blanks = 0;
        // A tab from 12 to 17 blanks 5 cells. One from column 81 blanks columns 1 to 8 of the next
        // row, which is its end column 9 minus 1.
        if (c.code == 9) blanks = c.endRow == c.row ? c.endColumn - c.column : c.endColumn - 1;
        EXPECT_EQ(written, blanks);
    }
}

// The clearing uses the current colours and sends the cursor home, so the "a" that follows in the
// same text lands at row 1, column 1.
TEST_F(ConsoleOutput, FormFeedClearsTheScreen) {
    fillRow(3, 'x');
    setColor(15, 1);
    locate(3, 40);
    // The literal is in two parts because a hex escape takes in every hex digit after it, and "a"
    // is one. Other literals below are split before letters such as b, c and d for the same
    // reason.
    printText(
        "\x0c"
        "a");
    EXPECT_EQ(rowText(1), padded("a"));
    EXPECT_EQ(rowText(3), padded(""));
    EXPECT_EQ(console.cells[2][5].bg, 1);
}

// The braces build the string from single characters, so the zero byte counts as one of its eight
// codes. Each takes one cell, and even backspace (8) and escape (27) do not move the cursor back
// or vanish.
TEST_F(ConsoleOutput, OtherCodesAreShownAsGlyphs) {
    const std::string codes = {'\x00', '\x01', '\x06', '\x08', '\x0e', '\x1b', '\x7f', '\xff'};
    locate(2, 1);
    printText(codes);
    EXPECT_EQ(rowText(2).substr(0, codes.size()), codes);
    expectCursorAt(2, static_cast<int>(codes.size()) + 1);
}

// The unchanged generation shows that ringing the bell does not count as a change of the screen.
TEST_F(ConsoleOutput, BeepRingsWithoutTouchingTheScreen) {
    locate(7, 7);
    unsigned long generation = console.generation;
    beep();
    EXPECT_EQ(keyboard.bells, 1);
    EXPECT_EQ(console.generation, generation);
    expectCursorAt(7, 7);
}

// The entry reads 'x' from the type-ahead, then the key that shows the label line, then Enter. The
// reset therefore has a label line to hide and row 25 to blank, besides the colours and the text.
TEST_F(ConsoleOutput, ResetGoesBackToTheStartState) {
    setColor(14, 4);
    printText("abc");
    console.typeAhead.push_back(KeyPress{Key::Character, 'x'});
    typeKey(Key::ToggleKeyLine);
    typeKey(Key::Enter);
    inputLine("");
    resetConsole();
    EXPECT_EQ(console.foreground, 7);
    EXPECT_EQ(console.background, 0);
    EXPECT_FALSE(console.keyLineShown);
    EXPECT_TRUE(console.typeAhead.empty());
    EXPECT_EQ(rowText(1), padded(""));
    EXPECT_EQ(rowText(25), padded(""));
    expectCursorAt(1, 1);
}

// --- the label line -----------------------------------------------------------

using ConsoleKeyLine = ConsoleFixture;

// The toggle byte takes no part in the text, so the entry returns "ab". The labels are drawn, and
// later blanked, in the colours current at the time of the key.
TEST_F(ConsoleKeyLine, CtrlTShowsAndHidesTheLabelsDuringAnEntry) {
    setColor(14, 2);
    locate(5, 1);
    typeBytes(
        "a\x14"
        "b\r");
    EXPECT_EQ(inputLine(""), "ab");
    EXPECT_TRUE(console.keyLineShown);
    EXPECT_EQ(rowText(25), labelRow);
    EXPECT_EQ(console.cells[24][72].fg, 14);
    EXPECT_EQ(console.cells[24][79].bg, 2);

    setColor(7, 5);
    typeBytes("\x14\r");
    EXPECT_EQ(inputLine(""), "");
    EXPECT_FALSE(console.keyLineShown);
    EXPECT_EQ(rowText(25), padded(""));
    EXPECT_EQ(console.cells[24][0].bg, 5);
}

// Clearing draws the labels again in the new colours. While they are shown, row 25 is barred:
// locate(25, 1) is dropped and the cursor stays at row 1, column 1, where the clearing had put it.
TEST_F(ConsoleKeyLine, ShownLabelsSurviveClearScreenAndBarRowTwentyFive) {
    typeBytes("\x14\r");
    inputLine("");
    setColor(15, 4);
    clearScreen();
    EXPECT_EQ(rowText(25), labelRow);
    EXPECT_EQ(console.cells[24][0].bg, 4);
    locate(25, 1);
    expectCursorAt(1, 1);
    locate(24, 80);
    expectCursorAt(24, 80);

    locate(10, 10);
    // Blanking row 25 must not move the cursor, and afterwards locate() may go to that row again.
    hideKeyLine();
    EXPECT_EQ(rowText(25), padded(""));
    expectCursorAt(10, 10);
    locate(25, 1);
    expectCursorAt(25, 1);
}

// Row 25 may hold ordinary text while the labels are off, so hiding them again must not blank it.
TEST_F(ConsoleKeyLine, HidingAHiddenLineChangesNothing) {
    fillRow(25, 'k');
    hideKeyLine();
    EXPECT_EQ(rowText(25), std::string(80, 'k'));
}

// --- the text item of a typed line --------------------------------------------

struct ItemCase {
    const char* typed;
    bool accepted;
    const char* value;
};

// Blanks, tabs and line feeds before the item are skipped, but only blanks are cut from the end of
// an unquoted one, so "x\t" keeps its tab. A quote counts only as the first character of the item;
// it protects commas and blanks, and may be left unclosed. A comma outside quotes, or text after
// the closing quote, refuses the line.
TEST(TakeTextItem, TurnsATypedLineIntoOneText) {
    const ItemCase cases[] = {
        {"  abc  ", true, "abc"},
        {"\"  abc  \"", true, "  abc  "},
        {"\"ab,c\"", true, "ab,c"},
        {"a,b", false, ""},
        {"\"ab\"c", false, ""},
        {"\"abc", true, "abc"},
        {"\" ab ", true, " ab "},
        {"ab\"c", true, "ab\"c"},
        {"", true, ""},
        {"    ", true, ""},
        {"\t\n x", true, "x"},
        {"x\t", true, "x\t"},
        {"a b  c ", true, "a b  c"},
        {"\"ab\" \t\n", true, "ab"},
        {"\"\"", true, ""},
        {"ab,", false, ""},
        {",", false, ""},
        {"\"a\",b", false, ""},
        {"1", true, "1"},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // The starting text makes sure that an accepted empty line really stores an empty value.
        std::string value = "unchanged";
        bool accepted = takeTextItem(c.typed, value);
        EXPECT_EQ(accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// --- the line editor ----------------------------------------------------------

using ConsoleEntry = ConsoleFixture;

// The shown text is compared with the whole row, padded with blanks, so a cell left over from an
// earlier state of the entry fails the case.
struct EditCase {
    const char* name;
    Keys keys;          // before Enter
    const char* shown;  // row 5 from column 1 after the entry
    int cursorColumn;   // where the cursor stood when Enter came
    int bells;
};

TEST_F(ConsoleEntry, EditingKeysChangeTextAndPosition) {
    const EditCase cases[] = {
        {"typing", typed("abc"), "abc", 4, 0},
        {"overwrite", typed("abc") + Key::Home + typed("X"), "Xbc", 2, 0},
        {"insert", typed("abc") + Key::Home + Key::Insert + typed("X"), "Xabc", 2, 0},
        {"insert twice", typed("abc\x0b\x12\x12X"), "Xbc", 2, 0},
        {"left ends insert", typed("abc") + Key::Insert + Key::Left + typed("X"), "abX", 4, 0},
        {"home ends insert",
         typed("abc\x12\x0b"
               "X"),
         "Xbc", 2, 0},
        {"backspace", typed("abc") + Key::Left + Key::Backspace, "ac", 2, 0},
        {"backspace at 0", typed("abc") + Key::Home + Key::Backspace, "bc", 1, 0},
        {"backspace empty", typed("\x08"), "", 1, 0},
        {"ctrl-h and del byte", typed("abcd\x08\x7f"), "ab", 3, 0},
        {"delete", typed("abc") + Key::Home + Key::Delete, "bc", 1, 0},
        {"delete at end", typed("abc") + Key::Delete, "abc", 4, 0},
        {"esc",
         typed("abc\x1b"
               "d"),
         "d", 2, 0},
        {"ctrl-u", typed("abc\x15"), "", 1, 0},
        {"erase to end", typed("abcdef\x1d\x1d\x1d\x05"), "abc", 4, 0},
        {"erase to end at 0", typed("abc\x0b\x05"), "", 1, 0},
        {"right", typed("abc\x0b\x1cX"), "aXc", 3, 0},
        {"right at end types a blank",
         typed("ab\x1c"
               "c"),
         "ab c", 5, 0},
        {"left at 0", typed("ab\x0b\x1dX"), "Xb", 2, 0},
        {"end",
         typed("abc\x0b\x0e"
               "d"),
         "abcd", 5, 0},
        {"word left", typed("one; two\x02X"), "one; Xwo", 7, 0},
        {"word left over gap", typed("one; two\x1d\x1d\x1d\x02X"), "Xne; two", 2, 0},
        {"word left at 0", typed("ab\x0b\x02X"), "Xb", 2, 0},
        {"word right", typed("one; two\x0b\x06X"), "one; Xwo", 7, 0},
        {"word right to end", typed("one two\x0b\x06\x06X"), "one twoX", 9, 0},
        {"word right from gap", typed("a-.b\x0b\x1c\x06X"), "a-.X", 5, 0},
        {"tab from 0", typed("\tx"), "        x", 10, 0},
        {"tab from 3", typed("abc\tx"), "abc     x", 10, 0},
        {"tab from 8", typed("12345678\tx"), "12345678        x", 18, 0},
        {"tab overwrites", typed("abcdefghij\x0b\t"), "        ij", 9, 0},
        {"ctrl-j does nothing", typed("a\nb"), "ab", 3, 0},
        {"ctrl-j ends insert", typed("abc\x0b\x12\nX"), "Xbc", 2, 0},
        {"function keys do nothing", typed("a") + Key::Ignored + typed("b"), "ab", 3, 0},
        {"function keys keep insert", typed("abc\x0b\x12") + Key::Ignored + typed("X"), "Xabc", 2,
         0},
        {"refused keys ring",
         typed("a\x07\x0c\x1e\x1f\x00"
               "b"sv) +
             Key::Refused,
         "ab", 3, 6},
        {"typing codes", typed("\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"),
         "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 12, 0},
        {"typing bytes above 7Fh", typed("\x80\xe9\xff"), "\x80\xe9\xff", 4, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetConsole();
        installTestBackend();
        locate(5, 1);
        queue(c.keys + Key::Enter);
        EXPECT_FALSE(endsProgram([] { inputLine(""); }));
        EXPECT_EQ(rowText(5), padded(c.shown));
        EXPECT_EQ(keyboard.readRow, 5);
        EXPECT_EQ(keyboard.readColumn, c.cursorColumn);
        EXPECT_EQ(keyboard.bells, c.bells);
        EXPECT_TRUE(keyboard.keys.empty());
    }
}

// The two leading blanks are dropped from the value but stay on the screen: they take columns 20
// and 21, so "a" stands in column 22, which is index 21.
TEST_F(ConsoleEntry, ReturnsTheItemAndEndsWithALineEnd) {
    setColor(14, 2);
    locate(7, 20);
    typeBytes("  abc  \r");
    EXPECT_EQ(inputLine(""), "abc");
    expectCursorAt(8, 1);
    EXPECT_FALSE(console.cursorVisible);
    EXPECT_EQ(console.cells[6][21].ch, 'a');
    EXPECT_EQ(console.cells[6][21].fg, 14);
    EXPECT_EQ(console.cells[6][21].bg, 2);
    EXPECT_GE(keyboard.presents, 1);
}

// Columns 70 to 80 hold the first 11 of the prompt's 15 characters. printText() would have moved
// all of it to row 5. The "x" directly after " log" shows that no question mark or blank is added.
TEST_F(ConsoleEntry, PromptIsWrittenWithoutFitRuleOrAdditions) {
    locate(4, 70);
    typeBytes("x\r");
    EXPECT_EQ(inputLine("Name of the log"), "x");
    EXPECT_EQ(rowText(4).substr(69), "Name of the");
    EXPECT_EQ(rowText(5), padded(" logx"));
}

// The cursor shape is noted when Enter is read, so it tells the insert flag the earlier keys left
// behind. Typing keeps the flag on, moving right ends it, and after the entry the shape is back to
// normal.
TEST_F(ConsoleEntry, InsertCursorFollowsTheInsertFlag) {
    struct Probe {
        Keys keys;
        bool insertAtLastRead;
    };
    const Probe probes[] = {
        {typed("a"), false},
        {typed("a\x12"), true},
        {typed("a\x12\x12"), false},
        {typed("a\x12") + Key::Right, false},
        {typed("a\x12"
               "b"),
         true},
    };
    for (const Probe& probe : probes) {
        resetConsole();
        installTestBackend();
        queue(probe.keys + Key::Enter);
        inputLine("");
        EXPECT_TRUE(keyboard.readCursorVisible);
        EXPECT_EQ(keyboard.readInsertCursor, probe.insertAtLastRead);
        EXPECT_FALSE(console.insertCursor);
    }
}

// The limit is 255 characters, and one more rings the bell without ending the entry. From row 5,
// column 1 they fill rows 5 to 7 with 240 and put the other 15 on row 8.
TEST_F(ConsoleEntry, TheTwoHundredFiftySixthCharacterIsRefused) {
    locate(5, 1);
    typeBytes(std::string(256, 'a') + "\r");
    std::string value = inputLine("");
    EXPECT_EQ(value, std::string(255, 'a'));
    EXPECT_EQ(keyboard.bells, 1);
    EXPECT_EQ(rowText(8), padded(std::string(15, 'a')));
    EXPECT_EQ(rowText(9), padded(""));

    // Full: inserting and Right at the end are refused; overwriting is not.
    installTestBackend();
    // Right at the end would add a blank and rings once; after Home and Insert the "c" rings a
    // second time. With insert off again, "d" replaces position 0 and the tab overwrites positions
    // 1 to 7, so the length stays 1 + 7 + 247 = 255.
    typeBytes(std::string(255, 'b') +
              "\x1c\x0b\x12"
              "c\x12"
              "d\t\r");
    value = inputLine("");
    EXPECT_EQ(value, "d" + std::string(7, ' ') + std::string(247, 'b'));
    EXPECT_EQ(keyboard.bells, 2);
}

// The quote and 253 letters make 254 characters, and the next tab stop is at 256. The first blank
// becomes character 255 and the second is refused, with one bell although the tab did not reach
// its stop.
TEST_F(ConsoleEntry, TabStopsAtTheFirstRefusedBlank) {
    // An opening quote keeps the blank at the end of the value.
    typeBytes("\"" + std::string(253, 'a') + "\t\r");
    EXPECT_EQ(inputLine(""), std::string(253, 'a') + " ");
    EXPECT_EQ(keyboard.bells, 1);
}

// --- keeping the screen in step with a long entry -------------------------------

TEST_F(ConsoleEntry, PromptEndingAtColumnEightyStartsTheEntryOnTheNextRow) {
    // The dots show which cells of row 6 get written. The ten characters of the prompt fill
    // columns 71 to 80, and the entry has to go on at row 6, column 1 without leaving a row empty.
    fillRow(6, '.');
    locate(5, 71);
    typeBytes("ab\r");
    EXPECT_EQ(inputLine("0123456789"), "ab");
    EXPECT_EQ(rowText(5).substr(70), "0123456789");
    EXPECT_EQ(rowText(6), "ab" + std::string(78, '.'));
    expectCursorAt(7, 1);
}

TEST_F(ConsoleEntry, EntryWrapsAtColumnEightyAndScrollsOnRowTwentyFour) {
    // Rows 22 and 23 are markers for counting scrolls: both end up two rows higher.
    fillRow(22, '.');
    fillRow(23, '-');
    locate(24, 75);
    typeBytes("abcdef\r");
    inputLine("");
    // The sixth character filled column 80: the cursor went on to row 24,
    // which scrolled, with a blank under it; Enter's line end scrolled again.
    EXPECT_EQ(keyboard.readRow, 24);
    EXPECT_EQ(keyboard.readColumn, 1);
    EXPECT_EQ(rowText(20), std::string(80, '.'));
    EXPECT_EQ(rowText(21), std::string(80, '-'));
    EXPECT_EQ(rowText(22), std::string(74, ' ') + "abcdef");
    EXPECT_EQ(rowText(23), padded(""));
    expectCursorAt(24, 1);
}

TEST_F(ConsoleEntry, CursorComingToColumnEightyOneShowsTheCellUnderIt) {
    fillRow(6, '.');
    fillRow(8, '.');
    locate(5, 75);
    // The sixth letter fills column 80, so the cursor moves on to row 6 and writes a blank over
    // the dot there. Home then takes the cursor back, but the blank stays.
    typeBytes("abcdef\x0b\r");
    inputLine("");
    EXPECT_EQ(rowText(6), " " + std::string(79, '.'));

    // Moving onto a row the text already covers writes nothing new.
    locate(7, 75);
    // The "g" already stands on row 8. End puts the cursor after it and Left puts it on it, and
    // neither may blank a cell.
    typeBytes("abcdefg\x0b\x0e\x1d\r");
    inputLine("");
    EXPECT_EQ(rowText(8), "g" + std::string(79, '.'));
}

// Six letters fit in columns 75 to 80. The wrap scrolls the screen once, so the entry's start is
// now on row 23 and the other four letters are on row 24. Going left from column 5, the fourth
// step reaches column 1 and the fifth crosses back to row 23, column 80.
TEST_F(ConsoleEntry, CursorMovesAcrossTheWrapBothWays) {
    struct Move {
        Keys keys;
        int row, column;  // cursor when Enter came
    };
    const Move moves[] = {
        {typed("abcdefghij"), 24, 5},
        {typed("abcdefghij\x0b"), 23, 75},
        {typed("abcdefghij\x1d\x1d\x1d\x1d"), 24, 1},
        {typed("abcdefghij\x1d\x1d\x1d\x1d\x1d"), 23, 80},
        {typed("abcdefghij\x0b\x1c\x1c\x1c\x1c\x1c\x1c"), 24, 1},
        {typed("abcdefghij\x0b\x0e"), 24, 5},
    };
    for (const Move& move : moves) {
        resetConsole();
        installTestBackend();
        locate(24, 75);
        queue(move.keys + Key::Enter);
        inputLine("");
        EXPECT_EQ(keyboard.readRow, move.row);
        EXPECT_EQ(keyboard.readColumn, move.column);
    }
}

TEST_F(ConsoleEntry, ChangesAreRedrawnAcrossTheWrapAndLeftoversBlanked) {
    fillRow(6, '.');
    locate(5, 75);
    typeBytes("abcdefghij\x0b");
    // No byte decodes to Delete, since 127 is Backspace, so the key is queued by name.
    typeKey(Key::Delete);
    typeKey(Key::Delete);
    typeBytes("\x12XYZ\r");
    EXPECT_EQ(inputLine(""), "XYZcdefghij");
    // Deleting "a" and "b" leaves 8 letters and inserting three makes 11: six on row 5 and five on
    // row 6. Every letter after the change has to be drawn again, across the row end as well.
    EXPECT_EQ(rowText(5).substr(74), "XYZcde");
    EXPECT_EQ(rowText(6), "fghij" + std::string(75, '.'));

    // Erasing blanks exactly the cells the text covered.
    installTestBackend();
    fillRow(8, '.');
    fillRow(9, '.');
    locate(8, 75);
    typeBytes("abcdefghij\x1b\r");
    EXPECT_EQ(inputLine(""), "");
    // The ten letters had covered six cells on row 8 and four on row 9. The dots around them must
    // survive.
    EXPECT_EQ(rowText(8), std::string(74, '.') + "      ");
    EXPECT_EQ(rowText(9), "    " + std::string(76, '.'));
}

TEST_F(ConsoleEntry, EnterLeavesTheCursorWhereItStoodBeforeTheLineEnd) {
    locate(5, 75);
    // Enter is pressed with the cursor back at the start. The value is still the whole line,
    // because Enter does not cut the text at the cursor.
    typeBytes("abcdefghij\x0b\r");
    EXPECT_EQ(inputLine(""), "abcdefghij");
    // The line end comes from row 5, so the next output covers the entry's
    // second row.
    expectCursorAt(6, 1);
}

TEST_F(ConsoleEntry, EntryStartedOnRowTwentyFiveWrapsIntoTheScrollingArea) {
    fillRow(24, '.');
    locate(25, 78);
    // "abc" fills the end of row 25. The wrap goes up to row 24 after a scroll, not to a row
    // below, so "de" starts there, and Home has to find its way back to row 25.
    typeBytes("abcde\x0b\r");
    EXPECT_EQ(inputLine(""), "abcde");
    // Row 25 stays put while the wrap and then Enter's line end scroll.
    EXPECT_EQ(rowText(25).substr(77), "abc");
    EXPECT_EQ(rowText(22), std::string(80, '.'));
    EXPECT_EQ(rowText(23), padded("de"));
    EXPECT_EQ(keyboard.readRow, 25);
    EXPECT_EQ(keyboard.readColumn, 78);
}

// One character fits in column 80 and the other 254 need three full rows and 14 cells. Reaching
// each of those four rows scrolls once, so the entry's first row goes from 24 to 20 and is still
// visible for Home.
TEST_F(ConsoleEntry, LongestEntryFromColumnEightyStaysOnTheScreen) {
    locate(24, 80);
    typeBytes(std::string(255, 'w') + "\x0b\r");
    EXPECT_EQ(inputLine(""), std::string(255, 'w'));
    // Four scrolls took the entry's first cell up to row 20.
    EXPECT_EQ(keyboard.readRow, 20);
    EXPECT_EQ(keyboard.readColumn, 80);
    EXPECT_EQ(rowText(20).substr(79), "w");
    for (int row = 21; row <= 23; ++row) EXPECT_EQ(rowText(row), std::string(80, 'w'));
    EXPECT_EQ(rowText(24), padded(std::string(14, 'w')));
}

// --- refused entries ------------------------------------------------------------

struct RedoCase {
    // The rows are those after the accepted second entry, with every scroll on the way already
    // counted.
    int startRow;
    int entryRow;         // where the refused entry stands afterwards
    int messageRow;       // "Redo from start"
    int secondRow;        // the prompt and the new entry
    bool passedRowBlank;  // the passed-over row scrolled in rather than kept
};

// From row 10 nothing scrolls: the entry stays on 10, row 11 is passed over, the message is on 12
// and the new prompt on 13. From row 24 there are four line ends and four scrolls, so the refused
// entry ends on row 20. From row 22 only the last two line ends scroll, which also ends on row 20
// but carries the dots of the passed row along.
TEST_F(ConsoleEntry, RefusedEntryIsAskedAgainBelowRedoFromStart) {
    // Near the bottom every line end scrolls, the accepted entry's own too.
    const RedoCase cases[] = {
        {10, 10, 12, 13, false}, {24, 20, 22, 23, true}, {22, 20, 22, 23, false}};
    for (const RedoCase& c : cases) {
        SCOPED_TRACE(c.startRow);
        resetConsole();
        installTestBackend();
        if (c.startRow < 24) fillRow(c.startRow + 1, '.');
        locate(c.startRow, 1);
        typeBytes(
            "a,b\r"
            "ok\r");
        EXPECT_EQ(inputLine("P>"), "ok");
        EXPECT_EQ(rowText(c.entryRow), padded("P>a,b"));
        // The row after the refused entry is passed over.
        EXPECT_EQ(rowText(c.entryRow + 1), c.passedRowBlank ? padded("") : std::string(80, '.'));
        EXPECT_EQ(rowText(c.messageRow), padded("Redo from start"));
        EXPECT_EQ(rowText(c.secondRow), padded("P>ok"));
        // A refused line is answered with the message alone, without a bell.
        EXPECT_EQ(keyboard.bells, 0);
    }
}

// --- keys typed ahead and the break -------------------------------------------

TEST_F(ConsoleEntry, KeysTypedBeforeTheEntryWaitForIt) {
    typeBytes("xy\r");
    // A single call need not look at the keyboard, so this repeats until the queue has been read.
    // The upper bound lets a failing test end instead of running on.
    for (long i = 0; i < 100000000 && !keyboard.keys.empty(); ++i) checkBreak();
    ASSERT_TRUE(keyboard.keys.empty());
    ASSERT_EQ(console.typeAhead.size(), 3u);
    // Keys picked up between entries are stored, not shown. The echo comes with the entry that
    // uses them.
    EXPECT_EQ(rowText(1), padded(""));
    typeBytes("zz\r");
    EXPECT_EQ(inputLine(""), "xy");
    // The first entry was satisfied from the type-ahead up to its Enter, so the second line is
    // still with the backend.
    EXPECT_EQ(keyboard.keys.size(), 3u);
    EXPECT_EQ(inputLine(""), "zz");
}

// The boundaries between two looks at the clock follow how fast boundaries
// come: a scan of a log in memory looks seldom, and one that waits on a
// slow disk at every block still looks every few milliseconds, so that a
// key typed meanwhile is taken up as soon as the screen is brought up to
// date.
TEST_F(ConsoleEntry, TheLooksAtTheClockFollowHowSoonTheyCome) {
    for (int look = 0; look < 64; ++look) checkBreak();
    EXPECT_EQ(boundariesBetweenLooks, mostBoundariesPerLook);
    EXPECT_EQ(boundariesBeforeLook, mostBoundariesPerLook);
    for (int look = 0; look < 16; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        checkBreak();
    }
    EXPECT_EQ(boundariesBetweenLooks, fewestBoundariesPerLook);
    EXPECT_EQ(boundariesBeforeLook, fewestBoundariesPerLook);
    resetConsole();
    EXPECT_EQ(boundariesBetweenLooks, boundariesPerLook);
}

// The stored keys type "a" and go back to its start, then "b" from the backend overwrites it. The
// result is one letter.
TEST_F(ConsoleEntry, TypeAheadComesBeforeTheBackendKeys) {
    console.typeAhead.push_back(KeyPress{Key::Character, 'a'});
    console.typeAhead.push_back(KeyPress{Key::Home, 0});
    typeBytes("b\r");
    EXPECT_EQ(inputLine(""), "b");
}

TEST_F(ConsoleEntry, EndlessEndOfInputIsKeptOnceAndEndsTheNextEntry) {
    // Unlike testReadKey(), this one reports the end of input to polls too, as an input that has
    // ended for good would.
    backend.readKey = [](KeyPress& key, int) {
        key = KeyPress{Key::EndOfInput, 0};
        return true;
    };
    // Keeps polling for a while: however many polls that allows, the end
    // of input is queued once.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) checkBreak();
    ASSERT_EQ(console.typeAhead.size(), 1u);
    EXPECT_EQ(console.typeAhead.front().key, Key::EndOfInput);
    EXPECT_TRUE(endsProgram([] { inputLine(""); }));
}

struct BreakCase {
    const char* name;
    void (*arrange)();  // "abc", Home, then the break in its own way
};

TEST_F(ConsoleEntry, BreakDuringAnEntryWritesBreakAfterTheText) {
    const BreakCase cases[] = {
        {"break key", [] { queue(typed("abc\x0b") + Key::Break); }},
        {"ctrl-c byte", [] { typeBytes("abc\x0b\x03"); }},
        {"end of input", [] { typeBytes("abc\x0b"); }},
        {"typed ahead",
         [] {
             for (KeyPress key : typed("abc\x0b") + Key::Break) console.typeAhead.push_back(key);
             typeBytes("zzz\r");
         }},
        {"signal while waiting",
         [] {
             typeBytes("abc\x0b");
             backend.readKey = [](KeyPress& key, int wait) {
                 if (!keyboard.keys.empty()) return testReadKey(key, wait);
                 raiseBreakSignal();
                 return false;
             };
         }},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetConsole();
        installTestBackend();
        locate(5, 78);
        c.arrange();
        EXPECT_TRUE(endsProgram([] { inputLine(""); }));
        EXPECT_EQ(rowText(5).substr(77), "abc");
        EXPECT_EQ(rowText(6), padded("*Break*"));
        EXPECT_FALSE(console.cursorVisible);
        EXPECT_TRUE(console.typeAhead.empty());
        EXPECT_EQ(breakSignal, 0);
    }
}

// Terminate ends the program as a break does, but writes no "*Break*": row 6 stays blank.
TEST_F(ConsoleEntry, TerminateEndsTheEntryWithoutText) {
    locate(5, 1);
    typeBytes("abc");
    typeKey(Key::Terminate);
    EXPECT_TRUE(endsProgram([] { inputLine(""); }));
    EXPECT_EQ(rowText(5), padded("abc"));
    EXPECT_EQ(rowText(6), padded(""));
    EXPECT_FALSE(console.cursorVisible);
}

// --- step boundaries, pauses and the key wait -------------------------------------

using ConsoleBreak = ConsoleFixture;

TEST_F(ConsoleBreak, CheckBreakActsOnSignalsAtOnce) {
    locate(3, 1);
    printText("x");
    raiseBreakSignal();
    EXPECT_TRUE(endsProgram([] { checkBreak(); }));
    EXPECT_EQ(rowText(3), padded("x*Break*"));
    EXPECT_EQ(breakSignal, 0);

    resetConsole();
    raiseEndSignal(15);
    EXPECT_TRUE(endsProgram([] { checkBreak(); }));
    EXPECT_EQ(rowText(1), padded(""));
}

// The Ctrl-C stands behind two ordinary keys. The polling has to read past them to find it, and
// the break then throws away the "ab" it had stored.
TEST_F(ConsoleBreak, CheckBreakFindsCtrlCTypedMeanwhile) {
    typeBytes(
        "ab\x03"
        "cd");
    bool ended = false;
    // As in the type-ahead test, many calls may pass before the keyboard is polled, and the bound
    // keeps a failure from hanging.
    for (long i = 0; i < 100000000 && !ended; ++i) ended = endsProgram([] { checkBreak(); });
    EXPECT_TRUE(ended);
    EXPECT_EQ(rowText(1), padded("*Break*"));
    EXPECT_TRUE(console.typeAhead.empty());
    EXPECT_GE(keyboard.presents, 1);
}

// Enough calls that polls are likely to be among them. A poll of the empty queue finds nothing, so
// no end of input may be stored.
TEST_F(ConsoleBreak, CheckBreakWithNothingPendingReturns) {
    for (int i = 0; i < 100000; ++i) checkBreak();
    EXPECT_TRUE(console.typeAhead.empty());
    EXPECT_EQ(rowText(1), padded(""));
}

TEST_F(ConsoleBreak, PauseGrowsWithTheCountAndPresentsFirst) {
    // The test backend is headless by default, and there a pause does not sleep.
    backend.interactive = true;
    pauseLoop(1000);
    long forThousand = keyboard.sleptMicroseconds;
    EXPECT_GE(keyboard.presents, 1);
    EXPECT_GT(forThousand, 0);
    // More than one sleep shows that the pause is cut into slices, which is what lets it notice a
    // break on the way.
    EXPECT_GT(keyboard.sleeps, 1);
    keyboard.sleptMicroseconds = 0;
    pauseLoop(4000);
    // The time is proportional to the count: 4000 takes four times as long as 1000, and 0 takes
    // none.
    EXPECT_EQ(keyboard.sleptMicroseconds, 4 * forThousand);
    keyboard.sleptMicroseconds = 0;
    pauseLoop(0);
    EXPECT_EQ(keyboard.sleptMicroseconds, 0);
}

TEST_F(ConsoleBreak, BreakIsNoticedWhilePausing) {
    backend.interactive = true;
    // The third sleep raises the signal, as if the operator had pressed the break key in the
    // middle of the pause.
    keyboard.breakAfterSleeps = 3;
    EXPECT_TRUE(endsProgram([] { pauseLoop(4000); }));
    // Three slices of the pause, then the short one of the key wait that a
    // break on a terminal ends with.
    EXPECT_EQ(keyboard.sleeps, 4);
    EXPECT_EQ(rowText(1), padded("*Break*"));
    EXPECT_EQ(rowText(2), padded("Hit any key to return to system"));
}

TEST_F(ConsoleBreak, CtrlCTypedDuringAPauseEndsIt) {
    backend.interactive = true;
    typeBytes("\x03");
    EXPECT_TRUE(endsProgram([] { pauseLoop(4000); }));
    // Some slices may pass before the pause looks at the keyboard, so the test sets a limit rather
    // than an exact number.
    EXPECT_LT(keyboard.sleeps, 200);
    EXPECT_EQ(rowText(1), padded("*Break*"));
}

// Headless, nobody sees the screen a pause holds: it is not waited out, but
// the screen is still brought up to date and a break still ends the program.
TEST_F(ConsoleBreak, HeadlessPauseDoesNotSleep) {
    // No sleep at all is allowed here, but the present still has to happen.
    pauseLoop(4000);
    EXPECT_EQ(keyboard.sleeps, 0);
    EXPECT_EQ(keyboard.sleptMicroseconds, 0);
    EXPECT_GE(keyboard.presents, 1);

    typeBytes("\x03");
    EXPECT_TRUE(endsProgram([] { pauseLoop(4000); }));
    EXPECT_EQ(keyboard.sleeps, 0);
    EXPECT_EQ(rowText(1), padded("*Break*"));
}

// The wait between two tries of a step is for the failure, not for the
// operator: it happens headless too.
TEST_F(ConsoleBreak, WaitLoopSleepsHeadlessToo) {
    // Shows that the backend is headless and that pauseLoop() adds nothing, so the time counted
    // below is that of waitLoop() alone.
    pauseLoop(1000);
    EXPECT_EQ(keyboard.sleptMicroseconds, 0);
    waitLoop(1000);
    EXPECT_GT(keyboard.sleeps, 1);
    const long forThousand = keyboard.sleptMicroseconds;
    EXPECT_GT(forThousand, 0);
    keyboard.sleptMicroseconds = 0;
    waitLoop(4000);
    EXPECT_EQ(keyboard.sleptMicroseconds, 4 * forThousand);
}

TEST_F(ConsoleBreak, WaitAnyKeyDiscardsTypedKeysAndWaitsForOne) {
    // Static, so that the lambda can count without a capture. It is set to 0 on every run because
    // its value would survive a repeated test.
    static int waits;
    waits = 0;
    console.typeAhead.push_back(KeyPress{Key::Character, 'a'});
    typeBytes("bc");
    backend.readKey = [](KeyPress& key, int wait) {
        // Polls without a wait drain the queued "b" and "c". Real waits come back empty three
        // times, and the fourth delivers a key.
        if (wait == 0) return testReadKey(key, 0);
        if (++waits < 4) return false;  // nothing typed within the wait
        key = KeyPress{Key::Break, 0};
        return true;
    };
    // Any key ends this wait, even Break, which here neither ends the program nor writes
    // "*Break*".
    waitAnyKey();
    EXPECT_EQ(waits, 4);
    EXPECT_TRUE(console.typeAhead.empty());
    EXPECT_TRUE(keyboard.keys.empty());
    EXPECT_GE(keyboard.presents, 1);
    EXPECT_EQ(rowText(1), padded(""));
}

TEST_F(ConsoleBreak, WaitAnyKeyEndsWhenInputHasEnded) {
    backend.readKey = [](KeyPress& key, int) {
        key = KeyPress{Key::EndOfInput, 0};
        return true;
    };
    waitAnyKey();
    raiseBreakSignal();
    backend.readKey = [](KeyPress&, int) { return false; };
    waitAnyKey();
    EXPECT_EQ(breakSignal, 0);
}

}  // namespace
