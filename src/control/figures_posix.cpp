// Standard output on POSIX systems passes every byte as it is.
#include "control/figures_run.h"

namespace tt {

void rawStandardOutput() {}

}  // namespace tt
