// The entry point: the terminal around the program, and the one place where
// every end of the program arrives to close the files and give the terminal
// back.
#include <cstdio>
#include <new>
#include <string_view>

#include "base/failure.h"
#include "console/console.h"
#include "console/terminal.h"
#include "control/menu.h"
#include "control/program.h"
#include "control/trap.h"
#include "files/channels.h"
#include "version.h"

namespace {

constexpr std::string_view usage =
    "Usage: tosstime [-h | --help | -V | --version]\n"
    "\n"
    "Reports every tossing run in the log of the Wildmail mail tosser: when it\n"
    "started and stopped, how many messages it tossed and how many a minute, on\n"
    "an 80x25 colour text screen driven by a menu.\n"
    "\n"
    "Start it in the Wildmail directory, the one that holds TOSSTIME.CFG; on the\n"
    "first run a setup dialog writes that file. When standard input or output is\n"
    "not a terminal, it reads its keys from standard input and writes its last\n"
    "screen to standard output, so that\n"
    "\n"
    "  cd /path/to/wildmail && printf '3\\r4\\r' | tosstime\n"
    "\n"
    "analyses the log, appends the results to TOSSTIME.LOG and quits.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "The manual page tosstime(1) tells the rest.\n";

// The command line is read before the terminal is touched: an answered
// option leaves the screen as it was. The first argument decides; -1 means
// there is none and the program runs.
int answerArguments(int argc, char** argv) {
    if (argc < 2) return -1;
    const std::string_view argument = argv[1];
    if (argument == "-h" || argument == "--help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (argument == "-V" || argument == "--version") {
        std::printf("tosstime %s\n", TOSSTIME_VERSION);
        return 0;
    }
    std::fprintf(stderr, "tosstime: unknown argument '%s'; try 'tosstime --help'\n", argv[1]);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = answerArguments(argc, argv); answered >= 0) return answered;
    tt::openTerminal();
    int status = 0;
    try {
        try {
            tt::startUp();
        } catch (const tt::Failure& failure) {
            // A failure outside any step still ends with the report.
            tt::failureReport(failure.code, tt::Step::Console);
        } catch (const std::bad_alloc&) {
            tt::failureReport(tt::FailureCode::OutOfMemory, tt::Step::Console);
        }
    } catch (const tt::ProgramEnd& end) {
        status = end.status;
    }
    // A function-key line shown with Ctrl-T does not outlive the program.
    tt::hideKeyLine();
    try {
        tt::closeAll();
    } catch (const tt::Failure&) {
        // Buffered output that cannot be written any more is lost either way.
        status = status == 0 ? 255 : status;
    }
    tt::closeTerminal();
    return status;
}
