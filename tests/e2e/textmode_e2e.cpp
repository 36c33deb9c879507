// The text mode for terminals that cannot show the full screen: what the
// operator has been shown is not shown again, and the end of the keys ends
// the program without a key wait nobody can answer.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace tt::e2e {
namespace {

constexpr const char* menuQuestion = "Enter your selection (1-4)";
constexpr const char* keyWaitText = "Hit any key to return to system";

Session startTextMode() {
    Options options;
    options.term = "dumb";
    options.errorsApart = true;  // the terminal-type warning apart from the screens
    return startSession(makeDemoCopy(), options);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(TextMode, TheQuitScreenIsShownOnce) {
    Session s = startTextMode();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(waitForText(t, menuQuestion)) << screenText(t);
    clearOutput(t);
    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
    // The banner at its pause, then only the farewell below it.
    EXPECT_EQ(count(output(t), "Version "), 1u) << output(t);
    EXPECT_EQ(count(output(t), "Thanks for using my program."), 1u) << output(t);
    const std::size_t banner = output(t).find("Version ");
    const std::size_t farewell = output(t).find("Thanks for using my program.");
    EXPECT_LT(banner, farewell) << output(t);
}

// Ctrl-D at a terminal in text mode ends its input: a break without the key
// wait, as when a script's keys run out.
TEST(TextMode, EndOfTheKeysIsABreakWithoutAKeyWait) {
    Session s = startTextMode();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(waitForText(t, menuQuestion)) << screenText(t);
    send(t, "\x04");
    EXPECT_EQ(waitExit(t), 0);
    EXPECT_NE(output(t).find("*Break*"), std::string::npos) << output(t);
    EXPECT_EQ(output(t).find(keyWaitText), std::string::npos) << output(t);
}

}  // namespace
}  // namespace tt::e2e
