// A console backend for tests: keys come from a queue, and bells, presents
// and sleeps are counted instead of reaching a terminal. Installed by
// ConsoleFixture, or by hand with installTestBackend().
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tt::testing {

struct TestKeyboard {
    std::deque<KeyPress> keys;  // handed out in order; then the end of input
    int bells = 0;
    int presents = 0;
    int sleeps = 0;
    long sleptMicroseconds = 0;
    int breakAfterSleeps = 0;  // > 0: breakSignal is raised by that sleep
    // The console as it stood when the last key was handed out.
    int readRow = 0;
    int readColumn = 0;
    bool readCursorVisible = false;
    bool readInsertCursor = false;
};

inline TestKeyboard keyboard;

inline bool testPresent() {
    ++keyboard.presents;
    return true;
}

// A poll (no wait) of an empty queue finds nothing; a real wait on it ends
// the input, so a test that runs out of keys ends instead of hanging.
inline bool testReadKey(KeyPress& key, int waitMilliseconds) {
    if (keyboard.keys.empty()) {
        if (waitMilliseconds == 0) return false;
        key = KeyPress{Key::EndOfInput, 0};
        return true;
    }
    key = keyboard.keys.front();
    keyboard.keys.pop_front();
    keyboard.readRow = console.row;
    keyboard.readColumn = console.column;
    keyboard.readCursorVisible = console.cursorVisible;
    keyboard.readInsertCursor = console.insertCursor;
    return true;
}

inline void testBell() {
    ++keyboard.bells;
}

inline void testSleep(int microseconds) {
    ++keyboard.sleeps;
    keyboard.sleptMicroseconds += microseconds;
    if (keyboard.sleeps == keyboard.breakAfterSleeps) raiseBreakSignal();
}

inline void installTestBackend() {
    keyboard = TestKeyboard{};
    backend = Backend{testPresent, testReadKey, testBell, testSleep, false};
}

// Queues typed bytes as the terminal would decode them.
inline void typeBytes(std::string_view bytes) {
    for (char byte : bytes) keyboard.keys.push_back(keyFromByte(static_cast<unsigned char>(byte)));
}

inline void typeKey(Key key) {
    keyboard.keys.push_back(KeyPress{key, 0});
}

// The characters of one screen row (1..25) as text.
inline std::string rowText(int row) {
    std::string text;
    for (const Cell& cell : console.cells[row - 1]) text.push_back(static_cast<char>(cell.ch));
    return text;
}

// A row as expected on screen: the text, then blanks up to column 80.
inline std::string padded(std::string_view text) {
    std::string row(text);
    row.resize(screenColumns, ' ');
    return row;
}

inline void expectCursorAt(int row, int column) {
    EXPECT_EQ(console.row, row) << "cursor row";
    EXPECT_EQ(console.column, column) << "cursor column";
}

// Every test starts from the start-up console with the test backend, and
// leaves the default backend behind.
class ConsoleFixture : public ::testing::Test {
   protected:
    void SetUp() override {
        saved = backend;
        installTestBackend();
        resetConsole();
    }
    void TearDown() override {
        resetConsole();
        backend = saved;
    }

   private:
    Backend saved{};
};

}  // namespace tt::testing
