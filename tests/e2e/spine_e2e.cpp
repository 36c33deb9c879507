// The real program on a pseudo-terminal: banner, menu, refused answers, the
// quit screen, the operator break, the terminal given back afterwards, an
// 8-colour terminal, a small window, and the headless run from a script.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "helpers.h"
#include "version.h"

namespace {

using namespace tt::e2e;

// PC colours used by the screens.
constexpr int brown = 6, lightRed = 12, lightCyan = 11, yellow = 14, white = 15;
constexpr int green = 2, red = 4;

void expectBlankRow(Terminal& t, int row, int bg) {
    if (row > windowRows()) return;  // a window of 24 rows has no row 25 to look at
    EXPECT_EQ(rowText(t, row), std::string(80, ' ')) << "row " << row;
    for (int column : {1, 40, 80}) {
        EXPECT_EQ(cellAt(t, row, column).bg, bg) << "row " << row << " column " << column;
    }
}

std::string configuredDirectory(const std::string& dir) {
    std::ifstream config(dir + "/TOSSTIME.CFG", std::ios::binary);
    std::string line;
    std::getline(config, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void expectMenu(Terminal& t, const std::string& dirPath) {
    for (const Piece& piece : menuPieces()) expectPiece(t, piece);
    const Piece pieces[] = {
        {3, 28, "Version " TOSSTIME_VERSION " - 09/27/92", yellow, green},
        {12, 19, "to TOSSTIME.LOG in " + dirPath, white, green},
    };
    for (const Piece& piece : pieces) expectPiece(t, piece);
    EXPECT_EQ(cellAt(t, 22, 3).fg, brown);
    EXPECT_EQ(cellAt(t, 22, 3).bg, green);
    for (int row : {1, 4, 5, 7, 10, 13, 15, 16, 18, 19, 20, 21, 23, 24, 25}) {
        expectBlankRow(t, row, green);
    }
    const CursorInfo at = cursor(t);
    EXPECT_EQ(at.row, promptRow);
    EXPECT_EQ(at.column, entryColumn);
    EXPECT_TRUE(at.visible);
}

TEST(Spine, BannerThenMenuInTheirColours) {
    Session s = startDemo();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    const Piece banner[] = {
        {3, 9, "╔════════════════════════════════════════════════════════╗", white, red},
        {5, 9, "║", white, red},
        {5, 31, "TOSSTIME.EXE", yellow, red},
        {5, 66, "║", white, red},
        {6, 26, "Version " TOSSTIME_VERSION " - 09/27/92", lightRed, red},
        {8, 9, "║                          by                            ║", white, red},
        {22, 9, "╚════════════════════════════════════════════════════════╝", white, red},
    };
    // The banner is shown whole for its pause, the cursor hidden.
    const auto bannerShown = [&](Terminal& u) {
        for (const Piece& piece : banner) {
            if (!shows(u, piece)) return false;
        }
        return !cursor(u).visible;
    };
    EXPECT_TRUE(waitUntil(t, bannerShown)) << screenText(t);
    for (const Piece& piece : banner) expectPiece(t, piece);
    EXPECT_FALSE(cursor(t).visible);

    ASSERT_TRUE(menuReady(t)) << screenText(t);
    expectMenu(t, configuredDirectory(s.dir.path));
    // The entry's cursor is an underline (its shape may come in a write of
    // its own after the cursor is shown); Ins makes it a block.
    EXPECT_TRUE(waitUntil(t, [](Terminal& u) { return cursor(u).shape == 2; }));
    EXPECT_EQ(cursor(t).shape, 2);
    send(t, "\x1b[2~");
    EXPECT_TRUE(waitUntil(t, [](Terminal& u) { return cursor(u).shape == 1; }));
    EXPECT_EQ(cursor(t).shape, 1);
    EXPECT_TRUE(cursor(t).visible);
}

TEST(Spine, RefusedAnswersRingTheBellAndRedrawTheMenu) {
    Session s = startDemo();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    const char* answers[] = {"9\r", "\r", "12\r", "a\r", "0\r", " 5 \r"};
    int bells = bellCount(t);
    for (const char* answer : answers) {
        send(t, answer);
        const auto refused = [&](Terminal& u) {
            return bellCount(u) > bells && entryText(u).empty() && cursor(u).column == entryColumn;
        };
        EXPECT_TRUE(waitUntil(t, refused)) << "answer " << answer << "\n" << screenText(t);
        // One bell, and no second one after it: the menu waits for the
        // next answer.
        EXPECT_TRUE(waitForKeyWait(t));
        EXPECT_EQ(bellCount(t), bells + 1) << "answer " << answer;
        bells = bellCount(t);
        // Nothing of the answer is left behind the prompt.
        EXPECT_EQ(rowText(t, promptRow).substr(entryColumn - 1), std::string(80 - 41, ' '))
            << "answer " << answer;
        expectMenu(t, configuredDirectory(s.dir.path));
    }
}

TEST(Spine, QuitLeavesTheFarewellOnTheScreen) {
    Session s = startDemo();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
    expectTerminalGivenBack(t);
    // The farewell's two line ends scrolled the banner up by two rows.
    expectPiece(t, {1, 9, "╔═══", white, red});
    expectPiece(t, {3, 31, "TOSSTIME.EXE", yellow, red});
    expectPiece(t, {20, 9, "╚═══", white, red});
    expectPiece(t, {22, 1, farewell, yellow, red});
    EXPECT_EQ(cellAt(t, 22, 80).bg, red);
    expectBlankRow(t, 21, red);
    expectBlankRow(t, 23, red);
    expectBlankRow(t, 24, red);
    expectBlankRow(t, 25, red);
    EXPECT_EQ(cursor(t).row, 24);
    EXPECT_EQ(cursor(t).column, 1);
}

TEST(Spine, CtrlCAtThePromptBreaksOffAfterAKey) {
    Session s = startDemo();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    send(t, "3\x03");
    ASSERT_TRUE(waitForRowText(t, promptRow + 1, keyWaitText)) << screenText(t);
    expectPiece(t, {promptRow, 15, menuPrompt, lightCyan, green});
    expectPiece(t, {promptRow, entryColumn, "3*Break*", yellow, green});
    ASSERT_TRUE(waitForKeyWait(t));
    send(t, "x");
    EXPECT_EQ(waitExit(t), 0);
    expectTerminalGivenBack(t);
    expectPiece(t, {promptRow + 1, 1, keyWaitText, yellow, green});
    expectPiece(t, {6, 15, "1.  Revise", white, green});
}

// The PC editing keys as terminals send them, decoded into the entry's keys.
// Chunks are sent apart, so a lone Esc is told from a key sequence: each is
// taken by the program, and answered, before the next goes. Some change
// nothing that shows (F1): the program waiting for keys again tells that it
// is done; a lone Esc at the end waits a moment for a sequence first, so
// the entry is waited for too.
TEST(Spine, EditingKeysArriveAsTheEntrysKeys) {
    struct Case {
        std::vector<std::string> chunks;
        const char* entry;  // what the entry shows afterwards
        int bells;
    };
    const Case cases[] = {
        {{"ab", "\x1b[D", "X"}, "aX", 0},             // Left, then overwrite
        {{"ab", "\x1bOD", "X"}, "aX", 0},             // Left in keypad mode
        {{"ab", "\x1b[H", "\x1b[3~"}, "b", 0},        // Home, Del
        {{"ab", "\x1bOH", "\x1bOF", "c"}, "abc", 0},  // Home, End
        {{"ab", "\x1b[1~", "\x1b[4~", "c"}, "abc", 0},
        {{"ab cd", "\x1b[1;5D", "\x1b[1;5F"}, "ab", 0},           // Ctrl-Left, Ctrl-End
        {{"ab cd", "\x1b[H", "\x1b[1;5C", "X"}, "ab Xd", 0},      // Ctrl-Right
        {{"ab", "\x1b[H", "\x1b[2~", "X"}, "Xab", 0},             // Ins, then insert
        {{"ab", "\x1b[H", "\x1b[2~", "\n", "X"}, "Xb", 0},        // Ctrl-J ends insert
        {{"abc", "\x7f"}, "ab", 0},                               // DEL as Backspace
        {{"abc", "\x08"}, "ab", 0},                               // Ctrl-H
        {{"abc", "\x1b"}, "", 0},                                 // a lone Esc erases
        {{"ab", "\x1b[A", "\x1b[6~"}, "ab", 2},                   // Up, PgDn: refused
        {{"ab", "\x1bOP", "\x1b[24~"}, "ab", 0},                  // F1, F12: nothing
        {{"ab", "\x1bx"}, "ab", 1},                               // Alt-x types nothing
        {{"a", "\x1a", "\x13"}, "a\xe2\x86\x92\xe2\x80\xbc", 0},  // Ctrl-Z, Ctrl-S type
    };
    for (const char* term : {"xterm-256color", "screen"}) {
        Session s = startDemo(term);
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuReady(t)) << screenText(t);
        for (const Case& c : cases) {
            const int bells = bellCount(t);
            for (const std::string& chunk : c.chunks) {
                send(t, chunk);
                ASSERT_TRUE(waitForKeyWait(t)) << term;
            }
            waitUntil(t, [&](Terminal& u) { return entryText(u) == c.entry; });
            EXPECT_EQ(entryText(t), c.entry)
                << term << ", keys " << ::testing::PrintToString(c.chunks);
            EXPECT_EQ(bellCount(t) - bells, c.bells)
                << term << ", keys " << ::testing::PrintToString(c.chunks);
            send(t, "\x15");  // Ctrl-U: the next case starts from an empty entry
            ASSERT_TRUE(waitForKeyWait(t)) << term;
        }
    }
}

TEST(Spine, SignalsEndTheProgramAndGiveTheTerminalBack) {
    struct Case {
        int signalNumber;
        int status;
    };
    for (const Case c : {Case{SIGTERM, 128 + SIGTERM}, Case{SIGHUP, 128 + SIGHUP}}) {
        Session s = startDemo();
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuReady(t)) << screenText(t);
        signalProgram(t, c.signalNumber);
        EXPECT_EQ(waitExit(t), c.status) << "signal " << c.signalNumber;
        expectTerminalGivenBack(t);
        expectPiece(t, {promptRow, 15, menuPrompt, lightCyan, green});
    }
}

TEST(Spine, ClosedTerminalEndsTheProgram) {
    Session s = startDemo();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    hangUp(t);
    const int status = waitExit(t);
    EXPECT_NE(status, -1);
    EXPECT_LT(status, 128 + 64) << "ended by a signal of its own: " << status;
}

TEST(Spine, EightColourTerminalShowsBrightColoursInBold) {
    Session s = startDemo("screen");
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    expectMenu(t, configuredDirectory(s.dir.path));
    EXPECT_TRUE(cellAt(t, 2, 34).bold);   // yellow: brown in bold
    EXPECT_FALSE(cellAt(t, 22, 3).bold);  // brown itself
    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
    expectTerminalGivenBack(t);
    expectPiece(t, {22, 1, farewell, yellow, red});
    expectPiece(t, {3, 9, "║", white, red});
}

// Outside a UTF-8 locale the terminal gets the ASCII stand-ins, never the
// UTF-8 bytes it could not show.
TEST(Spine, AsciiStandInsOutsideAUtf8Locale) {
    TempDir dir = makeDemoCopy();
    Options options;
    options.workDir = dir.path;
    options.locale = "C";
    TerminalPtr t = startTerminal(options);
    ASSERT_TRUE(t);
    const Piece banner[] = {
        {3, 9, "+========================================================+", white, red},
        {5, 9, "|", white, red},
    };
    EXPECT_TRUE(waitUntil(*t, [&](Terminal& u) {
        return shows(u, banner[0]) && shows(u, banner[1]);
    })) << screenText(*t);
    for (const Piece& piece : banner) expectPiece(*t, piece);
    ASSERT_TRUE(menuReady(*t)) << screenText(*t);
    send(*t, "4\r");
    EXPECT_EQ(waitExit(*t), 0);
    expectPiece(*t, {1, 9, "+=====", white, red});
    EXPECT_TRUE(std::all_of(output(*t).begin(), output(*t).end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(Spine, LargerWindowShowsTheScreenAtTheTopLeft) {
    TempDir dir = makeDemoCopy();
    Options options;
    options.workDir = dir.path;
    options.rows = 40;
    options.columns = 120;
    TerminalPtr t = startTerminal(options);
    ASSERT_TRUE(t);
    ASSERT_TRUE(menuReady(*t)) << screenText(*t);
    expectPiece(*t, {2, 34, "TOSSTIME.EXE", yellow, green});
    expectPiece(*t, {promptRow, 15, menuPrompt, lightCyan, green});
    EXPECT_EQ(cellAt(*t, 25, 80).bg, green);
    EXPECT_EQ(rowText(*t, 26), std::string(120, ' '));
    EXPECT_EQ(rowText(*t, 1).substr(80), std::string(40, ' '));
    send(*t, "4\r");
    EXPECT_EQ(waitExit(*t), 0);
    expectPiece(*t, {22, 1, farewell, yellow, red});
}

TEST(Spine, SmallWindowWaitsUntilItIsLargeEnough) {
    Session s = startDemo();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    resize(t, 20, 60);
    ASSERT_TRUE(waitForText(t, "80 columns by 24 rows")) << screenText(t);
    send(t, "4");  // typed while the window is too small: kept for the entry
    resize(t, 25, 80);
    // The menu drawn again whole, the key kept in the entry.
    const Piece revise{6, 15, "1.  Revise", white, green};
    const auto redrawn = [&](Terminal& u) {
        return entryText(u) == "4" && shows(u, revise) && cursor(u).row == promptRow &&
               cursor(u).column == entryColumn + 1;
    };
    ASSERT_TRUE(waitUntil(t, redrawn)) << screenText(t);
    expectPiece(t, revise);
    send(t, "\r");
    EXPECT_EQ(waitExit(t), 0);
}

// A byte from a file never reaches the terminal as a control: an Esc in the
// configured directory shows as its glyph and colours nothing.
TEST(Spine, EscapeBytesFromTheConfigurationShowAsGlyphs) {
    TempDir dir = makeDemoCopy();
    {
        std::ofstream config(dir.path + "/TOSSTIME.CFG", std::ios::binary | std::ios::trunc);
        config << "C:\\\x1b[31mWM\\\r\nWM.LOG\r\n";
    }
    Options options;
    options.workDir = dir.path;
    TerminalPtr t = startTerminal(options);
    ASSERT_TRUE(t);
    ASSERT_TRUE(menuReady(*t)) << screenText(*t);
    const Piece directory{12, 19, "to TOSSTIME.LOG in C:\\←[31mWM\\", white, green};
    EXPECT_TRUE(waitUntil(*t, [&](Terminal& u) { return shows(u, directory); })) << screenText(*t);
    expectPiece(*t, directory);
    send(*t, "4\r");
    EXPECT_EQ(waitExit(*t), 0);
}

TEST(Headless, QuitFromAScriptPrintsTheLastScreen) {
    TempDir dir = makeDemoCopy();
    for (const char* input : {"4\r", "4\n", "4\r\n"}) {
        const HeadlessResult run = runHeadless(dir.path, input);
        EXPECT_EQ(run.status, 0) << "input " << input;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("╔════"), std::string::npos) << run.out;
        // The farewell is the last row: trailing blank rows are left out.
        const std::string last = std::string(farewell) + "\n";
        ASSERT_GE(run.out.size(), last.size());
        EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last) << run.out;
    }
}

TEST(Headless, EndOfInputEndsTheProgramLikeTheBreak) {
    TempDir dir = makeDemoCopy();
    for (const char* term : {"xterm-256color", "dumb", ""}) {
        const HeadlessResult run = runHeadless(dir.path, "", term);
        EXPECT_EQ(run.status, 0) << "TERM " << term;
        EXPECT_NE(run.out.find(std::string(menuPrompt) + "*Break*"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Hit any key"), std::string::npos) << run.out;
    }
}

TEST(Headless, AsciiStandInsOutsideAUtf8Locale) {
    TempDir dir = makeDemoCopy();
    const HeadlessResult run = runHeadless(dir.path, "4\r", "xterm-256color", "C");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("        +========"), std::string::npos) << run.out;
    EXPECT_TRUE(std::all_of(run.out.begin(), run.out.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << run.out;
}

}  // namespace
