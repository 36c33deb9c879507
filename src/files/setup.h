// The setup dialog: asks for the Wildmail directory and log file name and
// writes TOSSTIME.CFG into that directory.
#pragma once

namespace tt {

// Menu item 1, revising: the questions, the file written, the notice that
// it was revised. A directory that cannot take the file is told and the
// drive and path are asked again.
void setupDialog();

// The dialog for a file missing when read (the first run, a missing log
// file): after the file is written, where to start the program from, and
// the end of the program with status 0.
[[noreturn]] void setupThenEnd();

}  // namespace tt
