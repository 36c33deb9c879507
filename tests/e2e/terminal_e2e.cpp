// The terminal around the program: keys that come in one burst with an Esc,
// and terminals that cannot show the full screen, where the program says why
// and shows its screens as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace tt::e2e;

constexpr const char* prompt = "Enter your selection (1-4) ";
constexpr int promptRow = 17;
constexpr int entryColumn = 42;

// The entry's text on the menu's prompt row, trailing blanks left out.
std::string entryText(Terminal& t) {
    std::string entry = rowText(t, promptRow).substr(entryColumn - 1);
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    return entry;
}

bool atMenu(Terminal& t) {
    if (!waitForRowText(t, promptRow, prompt)) return false;
    waitQuiet(t, 100);
    return cursor(t).row == promptRow && cursor(t).column == entryColumn;
}

// An Esc typed ahead with the next key, or pasted with it, is an Esc and then
// that key whenever the key is a control code; an Alt combination stays one
// refused key.
TEST(TerminalKeys, AControlCodeAfterAnEscInOneBurstIsAKeyOfItsOwn) {
    struct Case {
        const char* burst;  // sent in one write after "ab"
        const char* entry;  // what the entry shows afterwards
        int bells;
    };
    const Case cases[] = {
        {"\x1b\x01", "\xe2\x98\xba", 0},     // Esc erases, Ctrl-A types its glyph
        {"\x1b\x02X", "X", 0},               // Esc erases, Ctrl-B moves, X typed
        {"\x1b[\x01", "ab\xe2\x98\xba", 1},  // a broken-off sequence refused, then Ctrl-A
        {"\x1bx", "ab", 1},                  // Alt-x: refused, nothing typed
    };
    for (const char* term : {"xterm-256color", "screen"}) {
        Options options;
        options.term = term;
        Session s = startSession(makeDemoCopy(), options);
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        ASSERT_TRUE(atMenu(t)) << screenText(t);
        for (const Case& c : cases) {
            send(t, "ab");
            waitQuiet(t, 80);
            const int bells = bellCount(t);
            send(t, c.burst);
            waitQuiet(t, 100);
            EXPECT_EQ(entryText(t), c.entry)
                << term << ", burst " << ::testing::PrintToString(c.burst);
            EXPECT_EQ(bellCount(t) - bells, c.bells)
                << term << ", burst " << ::testing::PrintToString(c.burst);
            send(t, "\x15");  // Ctrl-U: the next case starts from an empty entry
            waitQuiet(t, 80);
        }
    }
}

TEST(TerminalKeys, CtrlCInTheBurstOfAnEscBreaksOff) {
    struct Case {
        const char* burst;
        const char* entry;  // before "*Break*"
    };
    const Case cases[] = {
        {"\x1b\x03", ""},      // Esc erases the entry, Ctrl-C breaks
        {"\x1b[\x03", "3"},    // an unknown sequence broken off by Ctrl-C
        {"\x1b[1;\x03", "3"},  // the same, further in
        {"\x1bO\x03", "3"},
    };
    for (const char* term : {"xterm-256color", "screen"}) {
        for (const Case& c : cases) {
            const std::string trace =
                std::string(term) + ", burst " + ::testing::PrintToString(std::string(c.burst));
            Options options;
            options.term = term;
            Session s = startSession(makeDemoCopy(), options);
            ASSERT_TRUE(s.terminal);
            Terminal& t = *s.terminal;
            ASSERT_TRUE(atMenu(t)) << screenText(t);
            send(t, "3");
            waitQuiet(t, 80);
            send(t, c.burst);
            ASSERT_TRUE(waitForRowText(t, promptRow + 1, "Hit any key to return to system"))
                << trace << "\n"
                << screenText(t);
            EXPECT_EQ(entryText(t), std::string(c.entry) + "*Break*") << trace;
            waitQuiet(t, 300);
            send(t, "x");
            EXPECT_EQ(waitExit(t), 0) << trace;
        }
    }
}

}  // namespace
