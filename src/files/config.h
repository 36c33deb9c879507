// The configuration file TOSSTIME.CFG: two lines, the Wildmail directory as
// typed ("C:\WILDMAIL\") and the name of the Wildmail log file.
#pragma once

#include <string>

namespace tt {

struct Config {
    std::string dirPath;  // drive letter as typed, ":", directory as typed, "\"
    std::string logName;  // the Wildmail log file name as typed
};

extern Config config;

// Start-up: TOSSTIME.CFG from the current directory, on channel 1, four steps.
void loadConfig();

// The setup dialog: writes both lines into dirPath + "TOSSTIME.CFG". False
// when the trap gave the save up (the old file stays as it was, the
// operator has been told) and the dialog asks for the drive again.
bool saveConfig();

}  // namespace tt
