// tosstime --csv [LOG] and tosstime --json [LOG]: the figures of every run
// one analysis reports, on standard output, for spreadsheets, plotting
// programs and scripts. No screen, no keys, no file written.
#pragma once

#include "control/options.h"

namespace tt {

// Runs the figures in the form the options name, of their log as the shell
// names it, else of the one TOSSTIME.CFG in the current directory names.
// Returns the exit status: 0 when every row was written; 1 after a failure
// or a standard output that takes no more, told in one line on standard
// error.
int runFigures(const Options& options);

// Today's day on the local clock (figures_posix.cpp, figures_windows.cpp).
DayNumber localToday();

// Standard output takes the bytes as they are written: no line end is
// changed on the way (figures_posix.cpp, figures_windows.cpp).
void rawStandardOutput();

}  // namespace tt
