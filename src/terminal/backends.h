// What the terminal backends share, behind the seam of terminal.h. The
// platform's terminal file (terminal_posix.cpp, terminal_windows.cpp) picks a
// backend in openTerminal; the headless backend and the pieces here are the
// same on every platform, and only its byte source and the sleep belong to
// the platform.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "console/console.h"

namespace tt {

// The one sleep of every backend, the platform's (terminal_posix.cpp,
// terminal_windows.cpp): waits about this long, and only the break or an
// end signal cuts it short (the caller then looks at the signal flags).
void sleepMicroseconds(int microseconds);

// --- pieces every backend may use (terminal.cpp) -----------------------------

// A code page 437 byte as its glyph: UTF-8 when the locale is, the ASCII
// stand-in otherwise.
void appendGlyph(std::string& out, unsigned char byte, bool utf8);

// The key of a character typed at the terminal: control codes and ASCII
// through keyFromByte, others as the code page 437 byte that shows them (é,
// £, ½); outside a UTF-8 locale a character below 256 is taken as that byte.
// Anything else is refused.
KeyPress keyOfTypedCharacter(char32_t typed, bool utf8);

// A wait for a key of some milliseconds (or without end), which a
// full-screen backend takes slice by slice while it reads its input.
struct KeyWait {
    std::chrono::steady_clock::time_point deadline;
    bool endless;  // the caller waits until a key comes
};

KeyWait startKeyWait(int waitMilliseconds);  // < 0: without end

// How long the next slice may last: `sliceMs`, or less near the deadline.
int nextSlice(const KeyWait& wait, int sliceMs);

// True when the wait is over: its time is up, or a break or an end signal
// came (the caller then looks at the signal flags).
bool keyWaitOver(const KeyWait& wait);

// The first of the keys held back while the window was too small or, once
// the terminal is gone, Terminate. False when there is neither.
bool takeWaitingKey(std::deque<KeyPress>& pending, bool hungUp, KeyPress& key);

// --- the headless backend (headless.cpp) -------------------------------------

// The next byte of standard input, from the platform (headless_posix.cpp).
enum class InputByte {
    Byte,     // `byte` holds it
    Nothing,  // none within the wait, or a signal cut the wait short
    Ended,    // standard input is at its end
    HungUp,   // standard input was a terminal, and it has gone away
};
InputByte readInputByte(unsigned char& byte, int waitMilliseconds);

// Installs the headless backend: keys are the bytes of standard input, and
// the screen goes to standard output as text once, at the end. With
// `showScreens` (an operator at a terminal that cannot show the full screen)
// the screen is also shown as text whenever the program waits for an answer
// or a key or pauses, and key waits and pauses take place.
void openHeadless(bool utf8, bool showScreens);

// Installs the headless backend for a run that shows nothing: standard
// input is never read (a wait for a key ends at once as at the end of the
// input, a poll finds nothing) and nothing goes to standard output.
void openSilent();

// Writes the last screen to standard output as text (with `showScreens`
// only when the operator has not seen it yet; silent, nothing). Returns 0,
// or the error number of the first write to standard output that failed.
int closeHeadless();

}  // namespace tt
