// The configuration file TOSSTIME.CFG: two lines, the Wildmail directory as
// typed ("C:\WILDMAIL\") and the name of the Wildmail log file.
#pragma once

#include <string>

namespace tt {

struct Config {
    std::string dirPath;  // drive letter as typed, ":", directory as typed, "\"
    std::string logName;  // the Wildmail log file name as typed
};

// The configuration in effect. Only the operations below change it; every
// other part of the program reads it.
extern Config config;

// Start-up: TOSSTIME.CFG from the current directory, on channel 1, four steps.
void loadConfig();

// The setup dialog hands over the configuration it asked for: both lines are
// written into fresh.dirPath + "TOSSTIME.CFG", and it is the configuration
// in effect from the start of the save (the trap's notices name its
// directory). False when the trap gave the save up (the old file stays as
// it was, the operator has been told): the configuration in effect is the
// one before, and the dialog asks for the drive again.
bool saveConfig(const Config& fresh);

// The figures run's log as the shell names it, `path`, instead of the one
// TOSSTIME.CFG names: the name of a host file, not a DOS name.
void useLogNamedByHost(const char* path);

// The log is standard input, named `name` ("-") in TOSSTIME.CFG's place.
void useLogOnStandardInput(const char* name);

}  // namespace tt
