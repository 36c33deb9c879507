// The error trap: every failing step of the program is handed to it, and it
// reads in one table what the failure does: the step runs again, the setup
// dialog runs, the operator is told and the item is over, or the program
// ends with the failure report.
#pragma once

#include "base/step.h"

namespace tt {

// Handles one failure of `step`: Again when the step is to be executed
// again, GivenUp when its ending is done and the caller gives up the item;
// otherwise runs the ending of the case and does not return.
StepEnd errorTrap(Step step, FailureCode code, int tries);

// How a failure that stays ends. At the menu: the ending of its step, the
// setup dialog for a missing file, or the failure report on the screen. In
// a run from a script, where nobody answers: one line on standard error with
// the failure's message and what it stopped, and exit status 1.
enum class TrapUse { Menu, Script };

// Puts the trap in place for every step.
void installTrap(TrapUse use = TrapUse::Menu);

// The use the trap was installed for.
TrapUse trapUse();

// The failure report: a line end, "<message> in line 0 of module TOSSTIME at
// address SSSS:NNNN", a line end, the key wait, exit status 255. In a run
// from a script, the one line on standard error and status 1 instead.
[[noreturn]] void failureReport(FailureCode code, Step step);

}  // namespace tt
