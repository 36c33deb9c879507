// A fixture for the log analysis tests: a fresh temporary directory as the
// current directory (the Wildmail directory), the model console with a
// backend that hands out queued keys, and the program-wide values reset.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/scanner.h"
#include "base/state.h"
#include "console/console.h"
#include "control/trap.h"
#include "files/channels.h"
#include "files/config.h"
#include "scratch_dir.h"

namespace analysis_test {

// Test files are put in and read from the current directory byte for byte.
using tt::testing::readFile;
using tt::testing::writeFile;

// Keys the next inputLine receives. A poll of an empty queue finds nothing;
// a wait on it ends the input, so a test that runs out of keys ends.
inline std::deque<tt::KeyPress> queuedKeys;

inline bool readQueuedKey(tt::KeyPress& key, int waitMilliseconds) {
    if (queuedKeys.empty()) {
        if (waitMilliseconds == 0) return false;
        key = tt::KeyPress{tt::Key::EndOfInput, 0};
        return true;
    }
    key = queuedKeys.front();
    queuedKeys.pop_front();
    return true;
}

inline void typeEnter() {
    queuedKeys.push_back(tt::KeyPress{tt::Key::Enter, 0});
}

// Log lines joined with CR LF, each line ended by one.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

class AnalysisTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-analysis-"));

        savedBackend = tt::backend;
        tt::backend = tt::Backend{[] { return true; }, readQueuedKey, [] {}, [](int) {}, false};
        queuedKeys.clear();
        tt::resetConsole();
        tt::installTrap();

        tt::tossRun = tt::TossRun{};
        tt::runMode = tt::RunMode::Normal;
        tt::menuChoice = 3;
        // The log is found in the current directory, never under dirPath.
        tt::config = tt::Config{"C:\\ELSEWHERE\\", "WM.LOG"};
    }

    void TearDown() override {
        tt::closeAll();
        tt::backend = savedBackend;
        tt::tossRun = tt::TossRun{};
        tt::runMode = tt::RunMode::Normal;
        tt::menuChoice = 0;
        tt::testing::leaveScratchDir(scratch);
    }

    bool fileExists(const std::string& name) { return std::filesystem::exists(dir / name); }

    // Runs one analysis as menu item 3 does, and returns what TOSSTIME.LOG
    // holds afterwards.
    std::string analyseSaving(std::string_view log) {
        writeFile("WM.LOG", log);
        tt::menuChoice = 3;
        tt::openAppend("TOSSTIME.LOG", 2);
        tt::runMode = tt::RunMode::SavingResults;
        tt::scanLog();
        tt::runMode = tt::RunMode::Normal;
        tt::closeAll();
        return readFile("TOSSTIME.LOG");
    }

    // The text of a screen row, trailing blanks removed.
    static std::string screenRow(int row) {
        std::string text;
        for (const auto& cell : tt::console.cells[row - 1]) text += static_cast<char>(cell.ch);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    // A line as a screen row shows it: its trailing blanks look like the
    // blank cells after it.
    static std::string shown(const std::string& line) {
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }

    static const tt::Cell& cell(int row, int column) {
        return tt::console.cells[row - 1][column - 1];
    }

    tt::testing::ScratchDir scratch;
    const std::filesystem::path& dir = scratch.dir;  // the current directory of the test
    tt::Backend savedBackend{};
};

}  // namespace analysis_test
