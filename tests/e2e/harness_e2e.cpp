// The harness's own waits against a program that is slow to answer: a quiet
// wait must not end before the program has even read what was typed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "harness.h"
#include "helpers.h"

namespace {

using namespace tt::e2e;

// The program is stopped while the keys are typed and goes on half a second
// later: the quiet of the stopped program is no answer, and the wait lasts
// until it has read the keys and shown them.
TEST(Harness, QuietWaitsUntilTheProgramHasReadTheKeys) {
    Session s = startDemo();
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(menuReady(t)) << screenText(t);
    const pid_t pid = programId(t);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    send(t, "ab");
    std::thread resume([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(scaled(500)));
        kill(pid, SIGCONT);
    });
    EXPECT_TRUE(waitQuiet(t, 100));
    EXPECT_EQ(entryText(t), "ab") << screenText(t);
    resume.join();
    send(t, "\x15");  // Ctrl-U, then quit
    send(t, "4\r");
    EXPECT_EQ(waitExit(t), 0);
}

}  // namespace
