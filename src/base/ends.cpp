// The orderly end of the program.
#include "base/ends.h"

namespace tt {

void endProgram(int status) {
    throw ProgramEnd{status};
}

}  // namespace tt
