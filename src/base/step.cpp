// Until the program installs its own, a failed step passes its failure to
// the caller and nothing is looked at between steps.
#include "base/step.h"

namespace tt {

StepHandlers stepHandlers = {[](Step, FailureCode code, int) { raise(code); }, [] {}};

}  // namespace tt
