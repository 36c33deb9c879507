// The program-wide values every layer may read; only the menu loop changes
// them.
#include "base/state.h"

namespace tt {

RunMode runMode = RunMode::Normal;
float menuChoice = 0;

}  // namespace tt
