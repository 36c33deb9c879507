// Standard output on Windows: binary, so that a row ends in LF as on every
// other system, not in the CR LF of the text mode.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "control/figures_run.h"

namespace tt {

void rawStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace tt
