// Standard output on Windows: binary, so that a row ends in LF as on every
// other system, not in the CR LF of the text mode; and the local clock.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "control/figures_run.h"

namespace tt {

void rawStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
}

// Today on the clock Windows shows, in its own time zone.
DayNumber localToday() {
    SYSTEMTIME local;
    GetLocalTime(&local);
    return dayOf(CivilDate{local.wYear, local.wMonth, local.wDay}).value_or(0);
}

}  // namespace tt
