// The terminal around the program: keys that come in one burst with an Esc,
// and terminals that cannot show the full screen, where the program says why
// and shows its screens as text, while scripts run headless as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "helpers.h"

namespace {

using namespace tt::e2e;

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
        Session s = startDemo(term);
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        ASSERT_TRUE(menuReady(t)) << screenText(t);
        for (const Case& c : cases) {
            send(t, "ab");
            ASSERT_TRUE(waitForCursor(t, promptRow, entryColumn + 2)) << screenText(t);
            const int bells = bellCount(t);
            send(t, c.burst);
            // Some bursts change nothing that shows: the program has taken
            // every key and waits for the next.
            ASSERT_TRUE(waitForKeyWait(t));
            EXPECT_EQ(entryText(t), c.entry)
                << term << ", burst " << ::testing::PrintToString(c.burst);
            EXPECT_EQ(bellCount(t) - bells, c.bells)
                << term << ", burst " << ::testing::PrintToString(c.burst);
            send(t, "\x15");  // Ctrl-U: the next case starts from an empty entry
            ASSERT_TRUE(waitUntil(t, [](Terminal& u) { return entryText(u).empty(); }));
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
            Session s = startDemo(term);
            ASSERT_TRUE(s.terminal);
            Terminal& t = *s.terminal;
            ASSERT_TRUE(menuReady(t)) << screenText(t);
            send(t, "3");
            ASSERT_TRUE(waitForCursor(t, promptRow, entryColumn + 1)) << screenText(t);
            send(t, c.burst);
            ASSERT_TRUE(waitForRowText(t, promptRow + 1, keyWaitText)) << trace << "\n"
                                                                       << screenText(t);
            EXPECT_EQ(entryText(t), std::string(c.entry) + "*Break*") << trace;
            ASSERT_TRUE(waitForKeyWait(t));
            send(t, "x");
            EXPECT_EQ(waitExit(t), 0) << trace;
        }
    }
}

// Terminals that cannot show the full screen, and the line that says why.
struct PoorTerminal {
    const char* term;  // "" leaves TERM out
    const char* warning;
};

const PoorTerminal poorTerminals[] = {
    {"", "tosstime: TERM is not set; screens are shown as text\n"},
    {"dumb", "tosstime: terminal type 'dumb' cannot move the cursor; screens are shown as text\n"},
    {"tosstime-nosuch",
     "tosstime: terminal type 'tosstime-nosuch' is not known; screens are shown as text\n"},
};

Session startPoor(const PoorTerminal& poor) {
    return startDemo(poor.term, true);  // the warning apart from the screens' text
}

// The menu's question stands last, with the cursor after it where the
// answer will be typed.
bool questionLast(Terminal& t) {
    const CursorInfo at = cursor(t);
    return at.column == entryColumn &&
           rowText(t, at.row).rfind(std::string(14, ' ') + menuPrompt, 0) == 0;
}

void expectQuestionLast(Terminal& t, const std::string& trace) {
    ASSERT_TRUE(waitUntil(t, questionLast)) << trace << "\n" << screenText(t);
    // Nothing follows it: the program waits for the answer with the question
    // still last.
    ASSERT_TRUE(waitForKeyWait(t)) << trace;
    EXPECT_TRUE(questionLast(t)) << trace << "\n" << screenText(t);
}

TEST(PoorTerminal, SaysWhyThenShowsTheQuestionBeforeTheFirstKey) {
    for (const PoorTerminal& poor : poorTerminals) {
        const std::string trace = std::string("TERM '") + poor.term + "'";
        Session s = startPoor(poor);
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        expectQuestionLast(t, trace);
        EXPECT_NE(screenText(t).find("4.  Quit the TOSSTIME program."), std::string::npos) << trace;
        EXPECT_EQ(errorOutput(t), poor.warning) << trace;
        send(t, "4\r");
        EXPECT_EQ(waitExit(t), 0) << trace;
        EXPECT_NE(screenText(t).find("Thanks for using my program."), std::string::npos)
            << trace << "\n"
            << screenText(t);
        // Text only: nothing the terminal could not show, and its modes as
        // they were.
        EXPECT_EQ(output(t).find('\x1b'), std::string::npos) << trace;
        EXPECT_EQ(termiosNow(t).c_lflag, termiosBefore(t).c_lflag) << trace;
        EXPECT_EQ(errorOutput(t), poor.warning) << trace;
    }
}

// A refused answer rings the bell and asks again; Ctrl-C breaks off and
// the key wait shows its text before it waits.
TEST(PoorTerminal, RefusedAnswerAndBreakAreShownToo) {
    for (const PoorTerminal& poor : poorTerminals) {
        const std::string trace = std::string("TERM '") + poor.term + "'";
        Session s = startPoor(poor);
        ASSERT_TRUE(s.terminal);
        Terminal& t = *s.terminal;
        expectQuestionLast(t, trace);
        const int bells = bellCount(t);
        send(t, "9\r");
        EXPECT_TRUE(waitUntil(t, [&](Terminal& u) { return bellCount(u) == bells + 1; })) << trace;
        expectQuestionLast(t, trace);
        EXPECT_EQ(bellCount(t), bells + 1) << trace;
        send(t, "\x03");
        ASSERT_TRUE(waitForText(t, keyWaitText)) << trace << "\n" << screenText(t);
        EXPECT_NE(screenText(t).find(std::string(menuPrompt) + "*Break*"), std::string::npos)
            << trace << "\n"
            << screenText(t);
        ASSERT_TRUE(waitForKeyWait(t)) << trace;
        send(t, "x\r");
        EXPECT_EQ(waitExit(t), 0) << trace;
    }
}

// Without a terminal on both streams TERM changes nothing: the same text
// and status, and not a word on standard error.
TEST(PoorTerminal, ScriptsRunHeadlessWhateverTheTerminalType) {
    TempDir dir = makeDemoCopy();
    for (const char* input : {"4\r", "9\r4\r", ""}) {
        const HeadlessResult usual = runHeadless(dir.path, input);
        EXPECT_EQ(usual.err, "");
        for (const PoorTerminal& poor : poorTerminals) {
            const HeadlessResult run = runHeadless(dir.path, input, poor.term);
            EXPECT_EQ(run.status, usual.status) << "TERM '" << poor.term << "'";
            EXPECT_EQ(run.out, usual.out) << "TERM '" << poor.term << "'";
            EXPECT_EQ(run.err, "") << "TERM '" << poor.term << "'";
        }
    }
}

}  // namespace
