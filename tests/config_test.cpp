// TOSSTIME.CFG: what start-up reads from the current directory and what the
// setup dialog writes into the Wildmail directory.
#include "files/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/channels.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tt::testing::readFile;
using tt::testing::writeFile;

// Runs each test in a fresh directory of its own.
class ConfigFile : public ::testing::Test {
   protected:
    void SetUp() override {
        // A fatal failure inside the helper returns only from the helper, so the macro is what
        // stops SetUp here.
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-config-"));
        // The configuration is a global that outlives each test; clearing it keeps one test's
        // values from passing for another's.
        tt::config = {};
    }
    void TearDown() override {
        // Channels are closed first, so none still holds a file in the directory being left.
        tt::closeAll();
        tt::testing::leaveScratchDir(scratch);
    }
    tt::testing::ScratchDir scratch;
};

// `bytes` is the raw content of the file; `dirPath` and `logName` are what loading it must give.
struct LoadCase {
    const char* name;
    std::string bytes;
    std::string dirPath;
    std::string logName;
};

// A comma ends a field as a line end does: from C:\X\,A.LOG then B.LOG, the log name is A.LOG and
// the second line goes unused. Quotes and leading blanks are dropped.
TEST_F(ConfigFile, LoadTakesTheFirstTwoFields) {
    const LoadCase cases[] = {
        {"two lines", "C:\\WC30\\WM\\\r\nWM.LOG\r\n", "C:\\WC30\\WM\\", "WM.LOG"},
        {"comma in line one", "C:\\X\\,A.LOG\r\nB.LOG\r\n", "C:\\X\\", "A.LOG"},
        {"empty second line", "C:\\X\\\r\n\r\n", "C:\\X\\", ""},
        {"leading blanks", "C:\\X\\\r\n   WM.LOG\r\n", "C:\\X\\", "WM.LOG"},
        {"quoted first line", "\"C:\\A B\\\"\r\nWM.LOG\r\n", "C:\\A B\\", "WM.LOG"},
        {"more lines and an end mark", "C:\\X\\\r\nWM.LOG\r\nmore\r\n\x1A", "C:\\X\\", "WM.LOG"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("TOSSTIME.CFG", c.bytes);
        tt::loadConfig();
        EXPECT_EQ(tt::config.dirPath, c.dirPath);
        EXPECT_EQ(tt::config.logName, c.logName);
        EXPECT_FALSE(tt::channelOpen(1));
    }
}

TEST_F(ConfigFile, LoadFindsALowerCaseFileName) {
    writeFile("tosstime.cfg", "C:\\X\\\r\nWM.LOG\r\n");
    tt::loadConfig();
    EXPECT_EQ(tt::config.logName, "WM.LOG");
}

TEST_F(ConfigFile, SaveWritesBothLinesIntoTheDirectoryNamed) {
    fs::create_directories(scratch.dir / "WC30" / "WM");
    tt::saveConfig({"c:WC30\\WM\\", "WM.LOG"});  // relative to the current directory of C
    EXPECT_EQ(tt::config.dirPath, "c:WC30\\WM\\");
    // The file lands under the scratch directory, but its first line keeps the path as given,
    // drive prefix included.
    EXPECT_EQ(readFile(scratch.dir / "WC30" / "WM" / "TOSSTIME.CFG"), "c:WC30\\WM\\\r\nWM.LOG\r\n");
    EXPECT_FALSE(tt::channelOpen(2));
}

// The log holds channel 2 throughout the save, which must neither close it nor write to it.
TEST_F(ConfigFile, SaveKeepsClearOfTheResultsFile) {
    writeFile("TOSSTIME.LOG", "earlier results\r\n");
    tt::openAppend("TOSSTIME.LOG", 2);
    tt::saveConfig({"C:.\\", "WM.LOG"});
    EXPECT_TRUE(tt::channelOpen(2));
    // Closed before the files are read, so that anything still pending on channel 2 would show in
    // the log.
    tt::closeAll();
    EXPECT_EQ(readFile(scratch.dir / "TOSSTIME.CFG"), "C:.\\\r\nWM.LOG\r\n");
    EXPECT_EQ(readFile(scratch.dir / "TOSSTIME.LOG"), "earlier results\r\n");
}

}  // namespace
