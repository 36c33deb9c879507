// Until the program installs its own trap, a failed step passes its failure
// to the caller; the break and end-signal flags and the word raised with
// them.
#include "base/step.h"

namespace tt {

StepTrap stepTrap = [](Step, FailureCode code, int) -> StepEnd { raise(code); };

std::atomic<int> breakSignal = 0;
std::atomic<int> endSignal = 0;
std::atomic<int> signalRaised = 0;

}  // namespace tt
