// The host seam itself, on every platform: asking a file's length leaves the
// file where its reads and writes had brought it.
#include "files/host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scratch_dir.h"

namespace {

using tt::HostFile;
using tt::HostOpen;
using tt::HostStatus;

class Host : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tthost"));
    }
    void TearDown() override {
        if (file != tt::noHostFile) tt::hostClose(file);
        tt::testing::leaveScratchDir(scratch);
    }
    tt::testing::ScratchDir scratch;
    HostFile file = tt::noHostFile;
};

// An append reads the old end, asks the length and writes on: a length
// found by moving to the end would put the next write there.
TEST_F(Host, TheLengthLeavesThePositionWhereItWas) {
    tt::testing::writeFile("DATA.TXT", "0123456789");
    ASSERT_EQ(tt::hostOpen("DATA.TXT", HostOpen::ReadWrite, file), HostStatus::Ok);
    char bytes[4] = {};
    std::size_t got = 0;
    ASSERT_EQ(tt::hostRead(file, bytes, 3, got), HostStatus::Ok);
    ASSERT_EQ(got, 3u);

    std::int64_t size = -1;
    ASSERT_EQ(tt::hostSize(file, size), HostStatus::Ok);
    EXPECT_EQ(size, 10);

    ASSERT_EQ(tt::hostRead(file, bytes, 2, got), HostStatus::Ok);
    EXPECT_EQ(std::string(bytes, got), "34");
    std::size_t written = 0;
    ASSERT_EQ(tt::hostSize(file, size), HostStatus::Ok);
    ASSERT_EQ(tt::hostWrite(file, "XY", 2, written), HostStatus::Ok);
    ASSERT_EQ(written, 2u);
    ASSERT_EQ(tt::hostClose(file), HostStatus::Ok);
    file = tt::noHostFile;
    EXPECT_EQ(tt::testing::readFile("DATA.TXT"), "01234XY789");
}

}  // namespace
