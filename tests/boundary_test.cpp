// The boundary between steps with the break check installed: most steps
// only test the two flags and a count, yet a flag raised between two steps
// is acted on before the next one, the keyboard is still polled now and
// then, and a boundary handler of another kind is called before every step.
#include <gtest/gtest.h>

#include <atomic>

#include "base/ends.h"
#include "base/step.h"
#include "console/console.h"
#include "console_fixture.h"

namespace {

using tt::testing::keyboard;

// Steps with nothing in them, as many as `count`; how many bodies ran
// before something ended them.
int runEmptySteps(int count, int& ran) {
    ran = 0;
    for (int i = 0; i < count; ++i) tt::runStep(tt::Step::Console, [&] { ++ran; });
    return ran;
}

class StepBoundary : public tt::testing::ConsoleFixture {
   protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        saved = tt::stepHandlers;
        tt::stepHandlers.boundary = tt::checkBreak;
    }
    void TearDown() override {
        tt::stepHandlers = saved;
        ConsoleFixture::TearDown();
    }

   private:
    tt::StepHandlers saved{};
};

struct FlagCase {
    const char* name;
    std::atomic<int>& flag;
    int value;
    bool isBreak;  // OperatorBreak, else EndSignal
};

TEST_F(StepBoundary, AFlagRaisedBetweenStepsStopsTheNextOne) {
    const FlagCase cases[] = {
        {"break", tt::breakSignal, 1, true},
        {"end signal", tt::endSignal, 15, false},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first steps leave the count well short of its end, so what
        // stops the step is the flag alone.
        int ran = 0;
        runEmptySteps(3, ran);
        ASSERT_EQ(ran, 3);
        c.flag = c.value;
        bool ranAfter = false;
        bool stopped = false;
        try {
            tt::runStep(tt::Step::Console, [&] { ranAfter = true; });
        } catch (const tt::OperatorBreak&) {
            stopped = c.isBreak;
        } catch (const tt::EndSignal&) {
            stopped = !c.isBreak;
        }
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(ranAfter);
        tt::breakSignal = 0;
        tt::endSignal = 0;
    }
}

TEST_F(StepBoundary, CtrlCTypedMeanwhileIsFoundWithinAFewHundredSteps) {
    tt::testing::typeBytes("\x03");
    int ran = 0;
    EXPECT_THROW(runEmptySteps(100000, ran), tt::OperatorBreak);
    EXPECT_GT(ran, 0);
    EXPECT_LE(ran, 1000);
    EXPECT_GE(keyboard.presents, 1);
}

TEST_F(StepBoundary, StepsHeldTogetherLookAtNothing) {
    int ran = 0;
    {
        const tt::StepsTogether together;
        tt::breakSignal = 1;
        runEmptySteps(5, ran);
    }
    EXPECT_EQ(ran, 5);
    EXPECT_THROW(runEmptySteps(1, ran), tt::OperatorBreak);
}

int otherBoundaries = 0;

// A boundary handler that is not the break check, but calls it, as a test
// of what happens at each boundary does.
void countingBoundary() {
    ++otherBoundaries;
    tt::checkBreak();
}

TEST_F(StepBoundary, AnotherHandlerIsCalledBeforeEveryStep) {
    int ran = 0;
    runEmptySteps(300, ran);  // the break check leaves boundaries to pass
    tt::stepHandlers.boundary = countingBoundary;
    otherBoundaries = 0;
    runEmptySteps(1000, ran);
    EXPECT_EQ(otherBoundaries, 1000);
}

}  // namespace
