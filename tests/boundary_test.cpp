// The boundary between steps: most steps only test a count and the one
// word the signals raise beside their flags, yet a flag raised between two
// steps is acted on before the next one, the keyboard is still polled now
// and then, and a file read block by block passes the same boundary between
// its blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "base/ends.h"
#include "console/console.h"
#include "console/steps.h"
#include "console_fixture.h"
#include "files/channels.h"
#include "host/host.h"
#include "scratch_dir.h"

namespace {

using tt::testing::keyboard;

// Steps with nothing in them, as many as `count`; how many bodies ran
// before something ended them.
int runEmptySteps(int count, int& ran) {
    ran = 0;
    for (int i = 0; i < count; ++i) tt::runStep(tt::Step::MenuAnswer, [&] { ++ran; });
    return ran;
}

using StepBoundary = tt::testing::ConsoleFixture;

// A flag raised as the signal handlers raise it.
struct FlagCase {
    const char* name;
    void (*raise)();
    bool isBreak;  // OperatorBreak, else EndSignal
};

const FlagCase flagCases[] = {
    {"break", [] { tt::raiseBreakSignal(); }, true},
    {"end signal", [] { tt::raiseEndSignal(15); }, false},
};

// Whether `body` ended by the break (true) or the end signal (false); fails
// the test when it ended neither way.
template <class Body>
bool endedByBreak(Body body) {
    try {
        body();
    } catch (const tt::OperatorBreak&) {
        return true;
    } catch (const tt::EndSignal&) {
        return false;
    }
    ADD_FAILURE() << "neither a break nor an end signal ended it";
    return false;
}

TEST_F(StepBoundary, AFlagRaisedBetweenStepsStopsTheNextOne) {
    for (const FlagCase& c : flagCases) {
        SCOPED_TRACE(c.name);
        // The first steps leave the count well short of its end, so what
        // stops the step is the flag alone.
        int ran = 0;
        runEmptySteps(3, ran);
        ASSERT_EQ(ran, 3);
        c.raise();
        bool ranAfter = false;
        EXPECT_EQ(
            endedByBreak([&] { tt::runStep(tt::Step::MenuAnswer, [&] { ranAfter = true; }); }),
            c.isBreak);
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
        tt::raiseBreakSignal();
        runEmptySteps(5, ran);
    }
    EXPECT_EQ(ran, 5);
    EXPECT_THROW(runEmptySteps(1, ran), tt::OperatorBreak);
}

class BlockBoundary : public tt::testing::ConsoleFixture {
   protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-boundary-"));
    }
    void TearDown() override {
        tt::closeAll();
        tt::testing::leaveScratchDir(scratch);
        ConsoleFixture::TearDown();
    }
    tt::testing::ScratchDir scratch;
};

// One field of many blocks is one read step: the operator can still break
// in, or a signal end it, before the block after the one that was being
// read when the flag came up; the field is not read to its end first.
void (*raiseFlag)() = nullptr;
int blocksRead = 0;

tt::HostStatus raiseAtThirdRead(tt::HostCall call, std::size_t&) {
    if (call == tt::HostCall::Read && ++blocksRead == 3) raiseFlag();
    return tt::HostStatus::Ok;
}

TEST_F(BlockBoundary, AFlagRaisedWhileAFieldIsReadStopsItAtTheNextBlock) {
    tt::testing::writeFile("LONG.LOG", std::string(64 * 1024, 'x') + "\r\n");
    for (const FlagCase& c : flagCases) {
        SCOPED_TRACE(c.name);
        tt::openInput("LONG.LOG", 1);
        raiseFlag = c.raise;
        blocksRead = 0;
        tt::hostFault = raiseAtThirdRead;
        const bool byBreak = endedByBreak([] { tt::readField(1); });
        tt::hostFault = nullptr;
        EXPECT_EQ(byBreak, c.isBreak);
        EXPECT_EQ(blocksRead, 3);
        tt::breakSignal = 0;
        tt::endSignal = 0;
        tt::closeChannel(1);
    }
}


// Fields passed over many at a time stand for their steps: none goes by
// once a flag is up, and the step after them acts on it.
TEST_F(BlockBoundary, AFlagRaisedStopsFieldsPassedOverAtTheNextOne) {
    std::string separators;
    for (int i = 0; i < 100; ++i) separators += ",\r\n";
    tt::testing::writeFile("SEPS.LOG", separators);
    const tt::FieldStarts none{};
    for (const FlagCase& c : flagCases) {
        SCOPED_TRACE(c.name);
        tt::openInput("SEPS.LOG", 1);
        tt::readField(1);  // the first block is read
        tt::boundariesBeforeLook = tt::boundariesPerLook;
        EXPECT_EQ(tt::readWantedField(1, none, 33).passed, std::size_t{tt::boundariesPerLook / 2});
        c.raise();
        const tt::WantedField after = tt::readWantedField(1, none, 33);
        EXPECT_EQ(after.passed, 0u);
        EXPECT_FALSE(after.taken);
        bool read = false;
        EXPECT_EQ(endedByBreak([&] {
                      tt::runStep(tt::Step::LogRead, [&] {
                          tt::readField(1);
                          read = true;
                      });
                  }),
                  c.isBreak);
        EXPECT_FALSE(read);
        tt::breakSignal = 0;
        tt::endSignal = 0;
        tt::closeChannel(1);
    }
}
}  // namespace
