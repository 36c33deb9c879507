// What the terminal backends share on every platform: the screen's glyphs as
// text and the key a typed character stands for.
#include <algorithm>

#include "base/glyphs.h"
#include "terminal/backends.h"

namespace tt {

namespace {

// The code page 437 byte whose glyph is this character, if there is one.
bool byteOfTypedCharacter(char32_t typed, unsigned char& byte) {
    // Codes below 128 have been answered by keyOfTypedCharacter before this search. Going upward,
    // the lowest byte wins if two share a glyph.
    for (int candidate = 128; candidate < 256; ++candidate) {
        if (glyphOf(static_cast<unsigned char>(candidate)) == typed) {
            byte = static_cast<unsigned char>(candidate);
            return true;
        }
    }
    return false;
}

}  // namespace

void appendGlyph(std::string& out, unsigned char byte, bool utf8) {
    if (utf8) {
        appendUtf8Glyph(out, glyphOf(byte));
    } else {
        out += asciiGlyphOf(byte);
    }
}

KeyPress keyOfTypedCharacter(char32_t typed, bool utf8) {
    if (typed < 128) return keyFromByte(static_cast<unsigned char>(typed));
    unsigned char byte = 0;
    if (byteOfTypedCharacter(typed, byte)) return {Key::Character, byte};
    // Outside UTF-8 a character up to 255 without a glyph match keeps its own number: 200 becomes
    // byte 200. In UTF-8 it is refused.
    if (!utf8 && typed < 256) return {Key::Character, static_cast<unsigned char>(typed)};
    return {Key::Refused, 0};
}

// A negative wait is clamped to 0, so its deadline is already past; the endless flag makes the
// other functions ignore it.
KeyWait startKeyWait(int waitMilliseconds) {
    return {
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMilliseconds, 0)),
        waitMilliseconds < 0};
}

int nextSlice(const KeyWait& wait, int sliceMs) {
    if (wait.endless) return sliceMs;
    // The cast drops fractions of a millisecond. With slices of 50, 120 ms left gives 50, 30 gives
    // 30, and a passed deadline gives 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        wait.deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, sliceMs));
}

bool keyWaitOver(const KeyWait& wait) {
    if (breakSignal != 0 || endSignal != 0) return true;
    return !wait.endless && std::chrono::steady_clock::now() >= wait.deadline;
}

// Keys typed before a hang-up are handed out first; after them each call gives Terminate again.
bool takeWaitingKey(std::deque<KeyPress>& pending, bool hungUp, KeyPress& key) {
    if (!pending.empty()) {
        key = pending.front();
        pending.pop_front();
        return true;
    }
    if (hungUp) {
        key = KeyPress{Key::Terminate, 0};
        return true;
    }
    return false;
}

}  // namespace tt
