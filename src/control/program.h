// The endings of the program. Each unwinds to main as a ProgramEnd (by
// endProgram, base/ends.h) so that every channel is closed and the terminal
// restored on the way out.
//
// Layer control, on top: the entry point, start-up, the menu loop, the
// error trap and its endings, the ends of the program. It may use every
// other layer and is used by none; it installs the trap that the steps
// below run under.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "base/ends.h"
#include "base/failure.h"
#include "control/trap.h"
#include "files/channels.h"

namespace tt {

// The ending of an OperatorBreak raised below (Ctrl-Break or Ctrl-C):
// "*Break*" at the cursor, the key wait, status 0. At the end of headless
// input the same, without the key wait. In a run from a script, where
// nobody answers: no text, status 130, as the interrupt signal has on POSIX
// systems.
[[noreturn]] void operatorBreak();

// The ending of an EndSignal (SIGTERM, SIGHUP, SIGQUIT or a terminal that
// went away): channels closed, no text, status 128 + the signal, 129 for a
// terminal gone without one.
[[noreturn]] void signalEnd();

// Runs `body` as the whole program runs: a break, an end signal, a failure
// outside any step or memory that ran out, raised anywhere below, gets its
// ending here. Every end leaves as a ProgramEnd; main catches nothing else.
template <class Body>
void runWithEndings(Body&& body) {
    try {
        body();
    } catch (const OperatorBreak&) {
        operatorBreak();
    } catch (const EndSignal&) {
        signalEnd();
    } catch (const Failure& failure) {
        failureReport(failure.code, Step::OutsideSteps);
    } catch (const std::bad_alloc&) {
        failureReport(FailureCode::OutOfMemory, Step::OutsideSteps);
    }
}

// What is said after a failure's message when results could not all be
// saved: the last one when a report could not even be taken back.
constexpr const char* resultsNotAllSaved = "the results could not all be saved to TOSSTIME.LOG.";
constexpr const char* resultsPartlySaved =
    "the results could not all be saved, and TOSSTIME.LOG may end in part of a report.";

// The one of the two that holds now.
inline const char* resultsLostText() {
    return resultsMayEndInPart() ? resultsPartlySaved : resultsNotAllSaved;
}

// A text as it may go to a terminal beside the screen: every control byte
// (below 20h, and 7Fh) as '?', so that nothing read from a file or the
// command line can move the cursor or change a terminal's settings.
std::string shownText(std::string_view text);

// "tosstime: ", the text as shownText has it, and a line end on standard
// error. Nothing is done when it cannot be written: there is nowhere else.
void tellOnStandardError(std::string_view text);

// A name in code page 437 bytes (from TOSSTIME.CFG, or typed in the setup
// dialog) as a message on standard error shows it: each byte as its glyph
// in UTF-8, a control byte as '?', so that mail from cron carries valid
// UTF-8 and no byte acts on a terminal.
std::string messageName(std::string_view name);

// The log's name in messages: by default TOSSTIME.CFG's log name, as
// messageName has it; for a log named on the command line, the name as the
// shell gave it.
void nameLogInMessages(std::string name);
std::string logNameInMessages();

// After an analysis that reported no run at all: "no tossing run found in
// <log>" on standard error, and why when the log's lines end in LF only.
void tellNoRun(bool lineFeedOnly);

// After the failure report and the operator break: a line end, "Hit any key
// to return to system", a short pause, one key, a line end. Only when the
// console is a terminal.
void keyWait();

}  // namespace tt
