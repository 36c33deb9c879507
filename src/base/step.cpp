// Until the program installs its own, a failed step passes its failure to
// the caller and nothing is looked at between steps; and the count of the
// runs of steps that are held together; the break and end-signal flags.
#include "base/step.h"

namespace tt {

StepHandlers stepHandlers = {[](Step, FailureCode code, int) -> StepEnd { raise(code); }, [] {}};

int stepsHeldTogether = 0;

std::atomic<int> breakSignal = 0;
std::atomic<int> endSignal = 0;

QuietBoundaries quietBoundaries;

StepsTogether::StepsTogether() {
    ++stepsHeldTogether;
}

StepsTogether::~StepsTogether() {
    --stepsHeldTogether;
}

}  // namespace tt
