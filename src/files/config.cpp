// TOSSTIME.CFG: read once at start-up from the current directory, written
// by the setup dialog into the Wildmail directory.
#include "files/config.h"

#include "console/steps.h"
#include "files/channels.h"

namespace tt {

Config config;

void loadConfig() {
    runStep(Step::ConfigOpen, [] { openInput("TOSSTIME.CFG", 1); });
    runStep(Step::ConfigReadDir, [] { config.dirPath = readField(1); });
    runStep(Step::ConfigReadLog, [] { config.logName = readField(1); });
    runStep(Step::ConfigClose, [] { closeChannel(1); });
}

namespace {

// Writes the configuration in effect into its directory.
bool writeConfig() {
    // During an analysis with saving the results file holds channel 2; the
    // configuration then goes through another free channel so the results
    // file is not disturbed.
    int channel = channelOpen(2) ? freeChannel() : 2;
    if (!tryStep(Step::ConfigCreate,
                 [&] { openOutput(config.dirPath + "TOSSTIME.CFG", channel); })) {
        return false;
    }
    // Once open, the file is written whole: the two lines are one whole, and
    // a save broken off before its end leaves the old file as it was. Nor
    // does an end of the program come between the steps.
    StepsTogether whole;
    return tryStep(Step::ConfigWrite,
                   [&] {
                       beginWhole(channel);
                       writeLine(channel, config.dirPath);
                   }) &&
           tryStep(Step::ConfigWrite,
                   [&] {
                       writeLine(channel, config.logName);
                       endWhole(channel);
                   }) &&
           tryStep(Step::ConfigFinish, [&] { closeChannel(channel); });
}

}  // namespace

bool saveConfig(const Config& fresh) {
    const Config before = config;
    config = fresh;
    if (writeConfig()) return true;
    config = before;
    return false;
}

void useLogNamedByHost(const char* path) {
    config.logName = path;
    readNameAsHostPath(config.logName, path);
}

void useLogOnStandardInput(const char* name) {
    config.logName = name;
    readNameAsStandardInput(config.logName);
}

}  // namespace tt
