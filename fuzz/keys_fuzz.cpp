// Key streams into the console model and its entries: whatever keys come,
// every entry ends, no entry gives more than 255 characters, and the cursor
// never leaves the screen.
//
// Input: three bytes place the cursor and size the prompt, then the keys.
// A byte 1-255 is the key that byte stands for when typed; a 0 byte is
// followed by a byte choosing any key at all (the break, the end of input,
// the end signal, Del, a function key...), and for a character by its code.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "base/ends.h"
#include "console/console.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr int keyKinds = static_cast<int>(tt::Key::Terminate) + 1;

std::deque<tt::KeyPress> keys;
tt::Key lastKey = tt::Key::Enter;  // the last key handed out
long readsAfterEnd = 0;            // waits answered with the end of input once the keys ran out

// The cursor while an entry waits for a key is on one of the screen's cells.
void checkCursor() {
    check(tt::console.row >= 1 && tt::console.row <= tt::screenRows);
    check(tt::console.column >= 1 && tt::console.column <= tt::screenColumns);
}

bool presentNothing() {
    return true;
}
void ringNothing() {}
void sleepNothing(int) {}

// Like the test keyboard: a poll of an empty queue finds nothing, a wait on
// it is the end of input.
bool readFuzzKey(tt::KeyPress& key, int waitMilliseconds) {
    if (keys.empty()) {
        if (waitMilliseconds == 0) return false;
        // An entry that goes on waiting after the end of input never ends.
        check(++readsAfterEnd < 1000);
        key = tt::KeyPress{tt::Key::EndOfInput, 0};
        lastKey = key.key;
        return true;
    }
    if (tt::console.cursorVisible) checkCursor();
    key = keys.front();
    keys.pop_front();
    lastKey = key.key;
    return true;
}

void decodeKeys(const std::uint8_t* data, std::size_t size) {
    keys.clear();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            keys.push_back(tt::keyFromByte(data[i]));
            continue;
        }
        if (++i == size) break;
        tt::KeyPress key{static_cast<tt::Key>(data[i] % keyKinds), 0};
        if (key.key == tt::Key::Character) {
            if (++i == size) break;
            key.code = data[i];
        }
        keys.push_back(key);
    }
}

// The one place that knows how the console ends the program from inside an
// entry: the break and the end of input raise an operator break, the end
// signal its own end, for control to act on. True when the body was ended
// that way, by the key that asks for it.
template <class Body>
bool endedByKey(Body&& body) {
    try {
        body();
    } catch (const tt::OperatorBreak&) {
        check(lastKey == tt::Key::Break || lastKey == tt::Key::EndOfInput);
        return true;
    } catch (const tt::EndSignal&) {
        check(lastKey == tt::Key::Terminate);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    tt::resetConsole();
    tt::backend = tt::Backend{presentNothing, readFuzzKey, ringNothing, sleepNothing, false};
    readsAfterEnd = 0;
    lastKey = tt::Key::Enter;

    tt::locate(data[0] % tt::screenRows + 1, data[1] % tt::screenColumns + 1);
    const std::string prompt(data[2] % 100, 'P');
    decodeKeys(data + 3, size - 3);
    const std::size_t keyCount = keys.size();

    std::size_t entries = 0;
    const bool ended = endedByKey([&] {
        // Each entry takes at least one key, and the keys run out.
        for (;;) {
            check(++entries <= keyCount + 1);
            const std::string text = tt::inputLine(prompt);
            check(text.size() <= static_cast<std::size_t>(tt::maxEntryLength));
            check(!tt::console.cursorVisible);
            check(tt::console.row >= 1 && tt::console.row <= tt::screenRows);
            check(tt::console.column >= 1 && tt::console.column <= tt::screenColumns + 1);
        }
    });
    check(ended);
    check(tt::console.row >= 1 && tt::console.row <= tt::screenRows);
    check(tt::console.column >= 1 && tt::console.column <= tt::screenColumns + 1);
    check(!tt::console.cursorVisible);
    return 0;
}
