// The program-wide values that the menu loop owns and other subsystems read.
#pragma once

namespace tt {

enum class RunMode {
    Normal = 0,         // screen only
    Revising = 1,       // the setup dialog was chosen from the menu and returns to it
    SavingResults = 2,  // an analysis that also appends to TOSSTIME.LOG on channel 2
};

extern RunMode runMode;   // changed only by the menu loop
extern float menuChoice;  // the last accepted menu answer, 1..4; 0 before the first

}  // namespace tt
