// Window sizes on a full-screen terminal: a window of 80x24 shows every
// screen whole, without row 25, which only the function-key labels of Ctrl-T
// use; a smaller one shows a notice that says how to leave, and there Ctrl-C
// ends the program at once and the signals end it as anywhere else. Each
// size at start-up and after a resize at the menu, in an entry and during an
// analysis.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace tt::e2e;

constexpr const char* prompt = "Enter your selection (1-4) ";
constexpr int promptRow = 17;
constexpr int entryColumn = 42;
constexpr const char* endPrompt = "Press the ENTER key to return to the menu ";
constexpr const char* farewell = "Thanks for using my program.";
constexpr const char* keyWaitText = "Hit any key to return to system";

struct Window {
    int rows;
    int columns;
    bool full;  // the screen is shown; otherwise the notice
};

const Window windows[] = {
    {24, 80, true},
    {25, 80, true},
    {24, 79, false},
    {23, 80, false},
};

std::string nameOf(const Window& w) {
    return std::to_string(w.columns) + "x" + std::to_string(w.rows);
}

Options sized(int rows, int columns) {
    Options options;
    options.rows = rows;
    options.columns = columns;
    return options;
}

// Rows 1-24 as they stand: glyphs and colours, and the cursor.
struct Rows {
    std::vector<CellInfo> cells;
    CursorInfo at;
    std::string text;
};

Rows rowsOf(Terminal& t) {
    Rows rows;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) rows.cells.push_back(cellAt(t, row, column));
        rows.text += rowText(t, row).substr(0, 80) + '\n';
    }
    rows.at = cursor(t);
    return rows;
}

void expectSameRows(const Rows& want, const Rows& got, const std::string& trace) {
    int differences = 0;
    for (std::size_t i = 0; i < want.cells.size() && differences < 5; ++i) {
        const CellInfo& a = want.cells[i];
        const CellInfo& b = got.cells[i];
        if (a.text == b.text && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink) continue;
        ++differences;
        ADD_FAILURE() << trace << ": row " << i / 80 + 1 << ", column " << i % 80 + 1 << " is '"
                      << b.text << "' " << b.fg << "/" << b.bg << ", not '" << a.text << "' "
                      << a.fg << "/" << a.bg << "\n"
                      << got.text;
    }
    EXPECT_EQ(got.at.row, want.at.row) << trace;
    EXPECT_EQ(got.at.column, want.at.column) << trace;
    EXPECT_EQ(got.at.visible, want.at.visible) << trace;
}

// The menu, its entry waiting for the answer.
bool menuShown(Terminal& t) {
    return waitForRowText(t, promptRow, prompt) && waitForCursor(t, promptRow, entryColumn) &&
           waitForKeyWait(t);
}

// The notice alone on the screen, the cursor hidden.
void expectNotice(Terminal& t, const Window& w, const std::string& trace) {
    const std::string first = "TOSSTIME needs a window of 80 columns by 24 rows";
    std::string want;
    const std::string blank(static_cast<std::size_t>(w.columns), ' ');
    for (int row = 1; row <= w.rows; ++row) {
        const std::string line = row == 1 ? first : row == 2 ? "Ctrl-C ends the program" : "";
        want += line + blank.substr(line.size()) + '\n';
    }
    EXPECT_TRUE(waitUntil(t, [&](Terminal& u) {
        return screenText(u) == want && !cursor(u).visible;
    })) << trace;
    EXPECT_EQ(screenText(t), want) << trace;
    EXPECT_FALSE(cursor(t).visible) << trace;
}

// The row of the screen left after the end that holds `text`, or 0.
int rowHolding(Terminal& t, const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
        if (rowText(t, row).find(text) != std::string::npos) return row;
    }
    return 0;
}

// Ctrl-C in the notice is the operator break at once: "*Break*" at the
// cursor, no key wait, status 0, and the last screen left behind as at
// every end. `before` is what stands just before "*Break*" on its row.
void expectCtrlCEnds(Terminal& t, const std::string& before, const std::string& trace) {
    send(t, "\x03");
    ASSERT_EQ(waitExit(t), 0) << trace << "\n" << screenText(t);
    EXPECT_NE(rowHolding(t, before + "*Break*"), 0) << trace << "\n" << screenText(t);
    EXPECT_EQ(rowHolding(t, keyWaitText), 0) << trace << "\n" << screenText(t);
    EXPECT_FALSE(onAlternateScreen(t)) << trace;
}

TEST(Window, AtStartUp) {
    Session reference = startSession();
    ASSERT_TRUE(reference.terminal);
    ASSERT_TRUE(menuShown(*reference.terminal)) << screenText(*reference.terminal);
    const Rows menu = rowsOf(*reference.terminal);

    for (const Window& w : windows) {
        const std::string trace = "started at " + nameOf(w);
        Session s = startSession(makeDemoCopy(), sized(w.rows, w.columns));
        ASSERT_TRUE(s.terminal) << trace;
        Terminal& t = *s.terminal;
        if (!w.full) {
            expectNotice(t, w, trace);
            expectCtrlCEnds(t, "", trace);
            continue;
        }
        ASSERT_TRUE(menuShown(t)) << trace << "\n" << screenText(t);
        expectSameRows(menu, rowsOf(t), trace);
        send(t, "4\r");
        ASSERT_EQ(waitExit(t), 0) << trace;
        // The last screen is left whole in the window, the farewell where
        // the program wrote it.
        EXPECT_EQ(rowHolding(t, farewell), 22) << trace << "\n" << screenText(t);
        EXPECT_EQ(cellAt(t, 1, 9).text, "╔") << trace << "\n" << screenText(t);
    }
}

TEST(Window, ResizedAtTheMenu) {
    for (const Window& w : windows) {
        const std::string trace = "menu, resized to " + nameOf(w);
        Session s = startSession();
        ASSERT_TRUE(s.terminal) << trace;
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuShown(t)) << trace << "\n" << screenText(t);
        const Rows menu = rowsOf(t);
        const std::string row25 = rowText(t, 25);
        resize(t, w.rows, w.columns);
        if (!w.full) {
            expectNotice(t, w, trace);
            expectCtrlCEnds(t, prompt, trace);
            continue;
        }
        ASSERT_TRUE(waitForResized(t)) << trace;
        expectSameRows(menu, rowsOf(t), trace);
        resize(t, 25, 80);
        ASSERT_TRUE(waitForResized(t)) << trace;
        expectSameRows(menu, rowsOf(t), trace + ", then 80x25");
        EXPECT_EQ(rowText(t, 25), row25) << trace;
        send(t, "4\r");
        EXPECT_EQ(waitExit(t), 0) << trace;
    }
}

// One window through every size in turn: each shows the menu or the notice,
// and a key typed while the notice stands waits for the entry.
TEST(Window, ResizedFromSizeToSize) {
    Session s = startSession(makeDemoCopy(), sized(24, 80));
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuShown(t)) << screenText(t);
    const Rows menu = rowsOf(t);
    const Window turns[] = {windows[2], windows[1], windows[3], windows[0],
                            windows[3], windows[2], windows[1]};
    bool typed = false;
    for (const Window& w : turns) {
        const std::string trace = "turned to " + nameOf(w);
        resize(t, w.rows, w.columns);
        if (!w.full) {
            expectNotice(t, w, trace);
            if (!typed) send(t, "4");
            typed = true;
            continue;
        }
        ASSERT_TRUE(waitForResized(t)) << trace;
        ASSERT_TRUE(waitForRowText(t, promptRow, std::string(prompt) + "4")) << trace << "\n"
                                                                             << screenText(t);
        Rows want = menu;
        want.cells[(promptRow - 1) * 80 + entryColumn - 1].text = "4";
        want.at.column = entryColumn + 1;
        expectSameRows(want, rowsOf(t), trace);
    }
    send(t, "\r");
    EXPECT_EQ(waitExit(t), 0);
}

// The function-key labels of Ctrl-T: in a window of 24 rows they are not
// seen and nothing else changes; where row 25 is shown they are there.
std::string keyLabels() {
    std::string labels;
    for (int key = 1; key <= 10; ++key) {
        const std::string label = std::to_string(key);
        labels += label + std::string(8 - label.size(), ' ');
    }
    return labels;
}

TEST(Window, ResizedInAnEntryWithTheKeyLabelsShown) {
    for (const Window& w : windows) {
        const std::string trace = "entry, resized to " + nameOf(w);
        Options full;  // the labels must be seen before the window shrinks
        full.rows = 25;
        Session s = startSession(makeDemoCopy(), full);
        ASSERT_TRUE(s.terminal) << trace;
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuShown(t)) << trace << "\n" << screenText(t);
        send(t, "12\x14");  // Ctrl-T shows the labels
        ASSERT_TRUE(waitForRowText(t, 25, keyLabels())) << trace << "\n" << screenText(t);
        ASSERT_TRUE(waitForKeyWait(t)) << trace;
        const Rows entry = rowsOf(t);
        ASSERT_EQ(entry.at.column, entryColumn + 2) << trace;
        resize(t, w.rows, w.columns);
        if (!w.full) {
            expectNotice(t, w, trace);
            expectCtrlCEnds(t, std::string(prompt) + "12", trace);
            continue;
        }
        ASSERT_TRUE(waitForResized(t)) << trace;
        expectSameRows(entry, rowsOf(t), trace);
        // Hidden and shown again where they cannot be seen: nothing moves.
        send(t, "\x14");
        ASSERT_TRUE(waitForKeyWait(t)) << trace;
        expectSameRows(entry, rowsOf(t), trace + ", Ctrl-T");
        send(t, "\x14");
        ASSERT_TRUE(waitForKeyWait(t)) << trace;
        expectSameRows(entry, rowsOf(t), trace + ", Ctrl-T twice");
        resize(t, 25, 80);
        ASSERT_TRUE(waitForResized(t)) << trace;
        ASSERT_TRUE(waitForRowText(t, 25, keyLabels())) << trace << "\n" << screenText(t);
        expectSameRows(entry, rowsOf(t), trace + ", then 80x25");
        send(t,
             "\x15"
             "4\r");  // Ctrl-U, then quit
        EXPECT_EQ(waitExit(t), 0) << trace;
    }
}

// A resize as the analysis begins, in its searching pause most likely: in a
// window large enough the analysis ends on the screen it ends on at full
// size; behind the notice it goes on all the same, and the window made large
// again shows where it stands.
TEST(Window, ResizedDuringTheAnalysis) {
    // Where the analysis stands at its end on a full screen.
    Session reference = startSession();
    ASSERT_TRUE(reference.terminal);
    ASSERT_TRUE(menuShown(*reference.terminal)) << screenText(*reference.terminal);
    send(*reference.terminal, "2\r");
    ASSERT_TRUE(waitForText(*reference.terminal, endPrompt)) << screenText(*reference.terminal);
    ASSERT_TRUE(waitForKeyWait(*reference.terminal));
    const Rows analysed = rowsOf(*reference.terminal);

    for (const Window& w : windows) {
        const std::string trace = "analysis, resized to " + nameOf(w);
        Session s = startSession();
        ASSERT_TRUE(s.terminal) << trace;
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuShown(t)) << trace << "\n" << screenText(t);
        send(t, "2\r");
        resize(t, w.rows, w.columns);
        if (!w.full) {
            expectNotice(t, w, trace);
            resize(t, 25, 80);
            ASSERT_TRUE(waitForResized(t)) << trace;
        }
        ASSERT_TRUE(waitForText(t, endPrompt)) << trace << "\n" << screenText(t);
        ASSERT_TRUE(waitForKeyWait(t)) << trace;
        expectSameRows(analysed, rowsOf(t), trace);
        send(t, "\r");
        ASSERT_TRUE(menuShown(t)) << trace << "\n" << screenText(t);
        send(t, "4\r");
        EXPECT_EQ(waitExit(t), 0) << trace;
    }
}

// The key wait after a break is not held by the notice either: a window
// made small while it waits ends with Ctrl-C, and a key typed while the
// window is large still ends it as ever.
TEST(Window, TheKeyWaitOfABreakInTheNotice) {
    for (const Window& w : windows) {
        const std::string trace = "key wait, resized to " + nameOf(w);
        Session s = startSession();
        ASSERT_TRUE(s.terminal) << trace;
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuShown(t)) << trace << "\n" << screenText(t);
        send(t, "\x03");
        ASSERT_TRUE(waitForRowText(t, promptRow + 1, keyWaitText)) << trace << "\n"
                                                                   << screenText(t);
        ASSERT_TRUE(waitForKeyWait(t)) << trace;
        resize(t, w.rows, w.columns);
        if (!w.full) {
            expectNotice(t, w, trace);
            send(t, "\x03");
        } else {
            ASSERT_TRUE(waitForResized(t)) << trace;
            EXPECT_TRUE(rowText(t, promptRow).find(std::string(prompt) + "*Break*") !=
                        std::string::npos)
                << trace << "\n"
                << screenText(t);
            EXPECT_TRUE(rowText(t, promptRow + 1).starts_with(keyWaitText)) << trace;
            send(t, "x");
        }
        EXPECT_EQ(waitExit(t), 0) << trace << "\n" << screenText(t);
        EXPECT_NE(rowHolding(t, std::string(prompt) + "*Break*"), 0) << trace << "\n"
                                                                     << screenText(t);
    }
}

// The notice holds no end signal: each ends the program with its own
// status, the terminal given back. SIGINT is the operator break, and there
// is no key wait to answer.
TEST(Window, SignalsEndTheProgramInTheNotice) {
    const struct {
        int signalNumber;
        int status;
    } cases[] = {
        {SIGINT, 0},
        {SIGTERM, 128 + SIGTERM},
        {SIGHUP, 128 + SIGHUP},
        {SIGQUIT, 128 + SIGQUIT},
    };
    const Window& small = windows[3];
    for (const auto& c : cases) {
        const std::string trace = "signal " + std::to_string(c.signalNumber);
        Session s = startSession();
        ASSERT_TRUE(s.terminal) << trace;
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuShown(t)) << trace << "\n" << screenText(t);
        resize(t, small.rows, small.columns);
        expectNotice(t, small, trace);
        signalProgram(t, c.signalNumber);
        EXPECT_EQ(waitExit(t), c.status) << trace << "\n" << screenText(t);
        EXPECT_FALSE(onAlternateScreen(t)) << trace;
        EXPECT_EQ(termiosNow(t).c_lflag, termiosBefore(t).c_lflag) << trace;
        EXPECT_EQ(rowHolding(t, keyWaitText), 0) << trace << "\n" << screenText(t);
    }
}

}  // namespace
