// Runs the real program as a script or cron job would: no terminal, standard
// output and error gathered in files, or standard output full or closed. A
// run can be started and then watched (is it waiting between two tries of a
// step?) and signalled before it is collected.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace tt::e2e {

enum class ScriptOutput {
    File,        // gathered into HeadlessResult::out
    Full,        // /dev/full: every write fails with ENOSPC
    Closed,      // the program starts without standard output
    BrokenPipe,  // a pipe nobody reads: every write fails with EPIPE
};

struct ScriptOptions {
    std::string workDir;
    std::vector<std::string> args;  // argv[1...]
    std::vector<std::string> environment;  // NAME=value beside PATH, TERM, LANG, LC_ALL, HOME
    std::string input;              // standard input's bytes, then its end
    bool inputKeptOpen = false;     // standard input a pipe that ends only at closeInput
    ScriptOutput output = ScriptOutput::File;
    bool errorsClosed = false;  // the program starts without standard error
    // Writes of a whole 512-byte block to a file (not to the three standard
    // streams), the write-out of a channel's full buffer: this many run, and
    // every later one fails with EIO. Negative: all run. Needs seccomp's
    // user notification; see blockWritesCanFail.
    int blockWritesBeforeFailure = -1;
    // Files may grow to this many bytes, no further (RLIMIT_FSIZE): a write
    // beyond fails as on a full disk. Negative: no limit.
    long fileSizeLimit = -1;
};

// True where the process filter behind blockWritesFail can be installed.
bool blockWritesCanFail();

struct ScriptChild {
    pid_t pid = -1;
    int input = -1;                 // the write end of standard input's pipe, with inputKeptOpen
    TempDir files = makeTempDir();  // where standard output and error are gathered
    std::thread filter;             // answers the block writes, with blockWritesBeforeFailure
    bool exited = false;
    int status = -1;
};

ScriptChild startScript(const ScriptOptions& options);

// Waits until the program sleeps in a pause between two tries of a failed
// step (headless, the program sleeps nowhere else). False after the timeout
// or when it ended first.
bool waitUntilPausing(ScriptChild& child, int timeoutMilliseconds = 5000);

// Waits until the program waits for standard input (the menu's question).
bool waitUntilReadingInput(ScriptChild& child, int timeoutMilliseconds = 5000);

void closeInput(ScriptChild& child);

// Waits for the end (killing the program after the timeout) and gathers
// what it wrote. status as waitExit.
HeadlessResult finishScript(ScriptChild& child, int timeoutMilliseconds = 10000);

HeadlessResult runScript(const ScriptOptions& options, int timeoutMilliseconds = 10000);

}  // namespace tt::e2e
