// A log read on a hostile disk: a read of the file that fails once, at any
// block, is read again from the start of the field it broke into, so the
// analysis reports exactly what it reports on a sound disk; the file's
// reads stay one per 512 bytes on the way.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "base/ends.h"
#include "control/program.h"
#include "fake_host.h"
#include "files/channels.h"

namespace analysis_test {
namespace {

using tt::HostCall;
using tt::HostStatus;
using tt::testing::HostFault;
using tt::testing::HostFaults;

// A log whose start, toss, imported-mail and stop fields each cross a block
// boundary somewhere: at their first byte, in their middle, between their
// last byte and the CR, between the CR and the LF, and one field longer than
// a block crosses two. Each run's count differs, so a field cut in two, a
// count handed on to the next run or a run lost all show in the reports.
std::string logAcrossBlocks() {
    const std::string fieldsOfRun[] = {
        "Start Time:  14:02:30  09/28/1992  Mon",
        "%    Toss: 57 messages to CPP.CHAT",
        "#  Imported NETMAIL from 1:999/1 to Sysop",
        "Stop Time :  14:12:00",
    };
    // Where a field stands to the boundary: how many of its bytes (CR LF
    // included) lie before it.
    std::vector<std::size_t> cuts;
    std::string log;
    std::size_t boundary = tt::channelBufferSize;
    int run = 0;
    auto crossing = [&](const std::string& field, std::size_t before) {
        // A filler line first, so that `before` bytes of the field's line
        // lie before the boundary; a later boundary when there is no room.
        while (log.size() + 2 + before > boundary) boundary += tt::channelBufferSize;
        const std::size_t filler = boundary - before - log.size();
        if (filler >= 2) log += std::string(filler - 2, 'x') + "\r\n";
        log += field + "\r\n";
        boundary += tt::channelBufferSize;
    };
    for (std::size_t at :
         {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{20}, std::size_t{40}}) {
        for (int kind = 0; kind < 4; ++kind) {
            log += "----------\r\n";
            ++run;
            for (int field = 0; field < 4; ++field) {
                std::string text = fieldsOfRun[field];
                if (field == 1)
                    text = "%    Toss: " + std::to_string(run) + " messages to CPP.CHAT";
                if (field != kind) {
                    log += text + "\r\n";
                    continue;
                }
                // Between the last byte and the CR, and between CR and LF.
                const std::size_t before = at == 20 ? text.size() : at == 40 ? text.size() + 1 : at;
                crossing(text, before);
            }
        }
    }
    // A toss field of more than a block.
    log += "----------\r\nStart Time:  23:58:00  09/27/1992  Sun\r\n";
    log += "%    Toss: 12 messages" + std::string(1100, ' ') + "to FIDO.SYSOPS\r\n";
    log += "Stop Time :  00:03:30\r\n";
    return log;
}

class Rereads : public AnalysisTest {
   protected:
    // One analysis saving its results on the hostile disk; TOSSTIME.LOG.
    std::string analyseOn(std::vector<HostFault> faults) {
        std::filesystem::remove(dir / "TOSSTIME.LOG");
        tt::tossRun = tt::TossRun{};
        HostFaults hostile(std::move(faults));
        return analyseSaving(logAcrossBlocks());
    }
};

TEST_F(Rereads, AReadThatFailsOnceAtAnyBlockChangesNoReport) {
    const std::string sound = analyseOn({});
    int reads = 0;
    {
        std::filesystem::remove(dir / "TOSSTIME.LOG");
        HostFaults counting;
        analyseSaving(logAcrossBlocks());
        reads = tt::testing::hostCalls(HostCall::Read);
    }
    const std::size_t blocks =
        (logAcrossBlocks().size() + tt::channelBufferSize - 1) / tt::channelBufferSize;
    // One read a block, and the one that finds the end.
    EXPECT_EQ(reads, static_cast<int>(blocks) + 1);
    ASSERT_NE(sound.find("Number of messages tossed:  20 "), std::string::npos) << sound;
    ASSERT_NE(sound.find("Number of messages tossed:  12 "), std::string::npos) << sound;

    const HostStatus failures[] = {HostStatus::DeviceError, HostStatus::NotReady,
                                   HostStatus::Locked};
    for (HostStatus failure : failures) {
        for (int nth = 1; nth <= reads; ++nth) {
            SCOPED_TRACE("read " + std::to_string(nth) + " fails, status " +
                         std::to_string(static_cast<int>(failure)));
            for (int n = 0; n < 5; ++n) typeEnter();
            EXPECT_EQ(analyseOn({HostFault{HostCall::Read, nth, failure, false, {}}}), sound);
        }
    }
}

// The same read failing twice in a row, and the read of the block again
// failing too (the first seek is the open of TOSSTIME.LOG): the step
// still starts where it began.
TEST_F(Rereads, AFieldIsReadAgainFromItsStartAsOftenAsTheReadFails) {
    const std::string sound = analyseOn({});
    for (int nth = 2; nth <= 6; ++nth) {
        SCOPED_TRACE(nth);
        EXPECT_EQ(analyseOn({HostFault{HostCall::Read, nth, HostStatus::DeviceError, false, {}},
                             HostFault{HostCall::Read, nth + 1, HostStatus::DeviceError, false, {}},
                             HostFault{HostCall::Seek, 2, HostStatus::NotReady, false, {}}}),
                  sound);
    }
}

#ifndef _WIN32
// The log as standard input, a file the shell had read the start of: a
// read made again goes back to where its step began in the file, not in
// what the program has read of it.
TEST_F(Rereads, StandardInputReadFromItsMiddleIsReadAgainWhereTheStepBegan) {
    const std::string expected = analyseOn({});
    const std::string before = crlf({"Start Time:  01:00:00  01/01/1990", "%    Toss: 999",
                                     "Stop Time :  02:00:00", std::string(300, 'z')});
    writeFile("GIVEN.LOG", before + logAcrossBlocks());
    const int given = ::open("GIVEN.LOG", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(given, 0);
    const int standardInput = ::dup(STDIN_FILENO);
    ASSERT_GE(standardInput, 0);
    ASSERT_EQ(::dup2(given, STDIN_FILENO), STDIN_FILENO);
    tt::config.logName = "-";
    tt::readNameAsStandardInput("-");
    auto analyseGiven = [&](std::vector<HostFault> faults) {
        ::lseek(STDIN_FILENO, static_cast<off_t>(before.size()), SEEK_SET);
        std::filesystem::remove(dir / "TOSSTIME.LOG");
        tt::tossRun = tt::TossRun{};
        HostFaults hostile(std::move(faults));
        tt::openAppend("TOSSTIME.LOG", 2);
        tt::runMode = tt::RunMode::SavingResults;
        tt::scanLog();
        tt::runMode = tt::RunMode::Normal;
        tt::closeAll();
        return readFile("TOSSTIME.LOG");
    };
    const std::string sound = analyseGiven({});
    EXPECT_EQ(sound, expected);
    for (int nth = 1; nth <= 8; ++nth) {
        SCOPED_TRACE(nth);
        for (int n = 0; n < 5; ++n) typeEnter();
        EXPECT_EQ(
            analyseGiven({HostFault{HostCall::Read, nth, HostStatus::DeviceError, false, {}}}),
            sound);
    }
    tt::readNameAsStandardInput("");
    ::dup2(standardInput, STDIN_FILENO);
    ::close(standardInput);
    ::close(given);
}
#endif

// A read failure that stays ends the analysis with the failure report, as
// ever; the reports before it were saved whole.
TEST_F(Rereads, AReadFailureThatStaysEndsWithTheFailureReport) {
    const std::string sound = analyseOn({});
    std::filesystem::remove(dir / "TOSSTIME.LOG");
    writeFile("WM.LOG", logAcrossBlocks());
    int status = -1;
    {
        HostFaults hostile({HostFault{HostCall::Read, 3, HostStatus::DeviceError, true, {}}});
        try {
            tt::runWithEndings([] {
                tt::openAppend("TOSSTIME.LOG", 2);
                tt::runMode = tt::RunMode::SavingResults;
                tt::scanLog();
            });
        } catch (const tt::ProgramEnd& end) {
            status = end.status;
        }
        tt::closeAll();
    }
    EXPECT_EQ(status, 255);
    const std::string saved = readFile("TOSSTIME.LOG");
    EXPECT_LT(saved.size(), sound.size());
    EXPECT_EQ(saved, sound.substr(0, saved.size()));
    EXPECT_TRUE(saved.ends_with("\r\n\r\n")) << saved;
}

}  // namespace
}  // namespace analysis_test
