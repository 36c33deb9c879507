// The error trap: every failing step of the program is handed to it, and it
// decides whether the step runs again, the setup dialog runs, the operator
// is told and the menu returns, or the program ends with the failure report.
#pragma once

#include "base/step.h"

namespace tt {

// Handles one failure of `step`. Returns when the step is to be executed
// again; otherwise runs the ending of the case and does not return.
void errorTrap(Step step, FailureCode code, int tries);

// True while the trap is handling a failure (the setup dialog it runs):
// a further failure then ends the program with the failure report.
bool trapActive();

// The end of the program switches the trap off, wherever it was.
void switchTrapOff();

// How a failure that stays ends. At the menu: the notice of its case, the
// setup dialog for a missing file, or the failure report on the screen. In
// a run from a script, where nobody answers: one line on standard error with
// the failure's message and what it stopped, and exit status 1.
enum class TrapUse { Menu, Script };

// Puts the trap and the console's break check in place for every step, and
// the break check between the blocks of a file being read.
void installTrap(TrapUse use = TrapUse::Menu);

// The failure report: a line end, "<message> in line 0 of module TOSSTIME at
// address SSSS:NNNN", a line end, the key wait, exit status 255.
[[noreturn]] void failureReport(FailureCode code, Step step);

}  // namespace tt
