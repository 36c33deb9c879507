// The ends of the program: the orderly end, the operator break, the end by
// signal, and the key wait that lets the operator read the last screen.
#include "control/program.h"

#include "base/state.h"
#include "console/console.h"
#include "control/trap.h"

namespace tt {

namespace {

// "*Break*" stands exactly at the cursor: written glyph by glyph, so it is
// not moved to the next row when the rest of the row is too short for it.
void writeAtCursor(std::string_view text) {
    for (char c : text) printText(std::string_view(&c, 1));
}

}  // namespace

void endProgram(int status) {
    switchTrapOff();
    throw ProgramEnd{status};
}

void operatorBreak() {
    breakSignal = 0;
    console.typeAhead.clear();
    writeAtCursor("*Break*");
    keyWait();
    endProgram(0);
}

void signalEnd() {
    endProgram(128 + static_cast<int>(endSignal));
}

void keyWait() {
    if (!backend.interactive) return;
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
