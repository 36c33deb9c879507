// The endings of the program: the operator break, the end by signal, and
// the key wait that lets the operator read the last screen.
#include "control/program.h"

#include <cstdio>
#include <string>
#include <utility>

#include "base/state.h"
#include "console/console.h"
#include "base/glyphs.h"
#include "control/trap.h"
#include "files/config.h"

namespace tt {

namespace {

// The hang-up signal's number, the same on every platform's exit status: a
// terminal or console window that went away without a signal ends as a
// hang-up does.
constexpr int hangUpNumber = 1;
constexpr int interruptNumber = 2;

// The log's name as the shell gave it; empty for TOSSTIME.CFG's.
std::string shellLogName;

// "*Break*" stands exactly at the cursor: written glyph by glyph, so it is
// not moved to the next row when the rest of the row is too short for it.
void writeAtCursor(std::string_view text) {
    for (char c : text) printText(std::string_view(&c, 1));
}

}  // namespace

void operatorBreak() {
    if (trapUse() == TrapUse::Script) endProgram(128 + interruptNumber);
    forgetTypedKeys();
    writeAtCursor("*Break*");
    keyWait();
    endProgram(0);
}

void signalEnd() {
    const int number = endSignal != 0 ? static_cast<int>(endSignal) : hangUpNumber;
    endProgram(128 + number);
}

std::string shownText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return shown;
}

void tellOnStandardError(std::string_view text) {
    const std::string line = "tosstime: " + shownText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string messageName(std::string_view name) {
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += '?';
        } else {
            appendUtf8Glyph(shown, glyphOf(byte));
        }
    }
    return shown;
}

void nameLogInMessages(std::string name) {
    shellLogName = std::move(name);
}

std::string logNameInMessages() {
    return shellLogName.empty() ? messageName(config.logName) : shellLogName;
}

void tellNoRun(bool lineFeedOnly) {
    std::string line = "no tossing run found in " + logNameInMessages();
    if (lineFeedOnly) line += ": its lines end in LF only; the log is read with CR LF line ends";
    tellOnStandardError(line);
}

void keyWait() {
    // Once the keys have ended (Ctrl-D in the text mode) no key can answer.
    if (!backend.interactive || console.inputEnded) return;
    // Behind the notice of a window too small the text could not be seen,
    // and the notice has promised that Ctrl-C ends the program.
    if (!backend.present()) return;
    printLine("");
    printText("Hit any key to return to system");
    // The short pause keeps a key still held from the break or the last
    // answer from ending the wait at once.
    backend.present();
    backend.sleep(150000);
    waitAnyKey();
    printLine("");
}

}  // namespace tt
