// The setup dialog: asks for the Wildmail directory and log file name and
// writes TOSSTIME.CFG into that directory.
#pragma once

namespace tt {

// Returns only when revising from the menu; otherwise ends the program.
void setupDialog();

}  // namespace tt
