// The entry point: the command line, the terminal around the program, and
// where every end of the menu's run and of --append arrives to close the
// files and give the terminal back. The figures run (--csv, --json) has its
// own, which writes the rows formed before its end (figures_run.cpp).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "console/console.h"
#include "control/append.h"
#include "control/figures_run.h"
#include "control/menu.h"
#include "control/options.h"
#include "control/program.h"
#include "files/channels.h"
#include "terminal/terminal.h"
#include "version.h"

namespace {

// What --help shows. The Windows program is started from the command
// interpreter and the Task Scheduler, answers /? as the console tools there
// do, and comes with README.txt instead of a manual page.
#ifdef _WIN32
constexpr bool slashQuestionMarkAsks = true;
constexpr std::string_view usageLine =
    "Usage: tosstime [--append [--all] | -h | --help | /? | -V | --version]\n";
constexpr std::string_view usageRun =
    "not a console, it reads its keys from standard input and writes its last\n"
    "screen to standard output, so that\n"
    "\n"
    "  cd /d C:\\WC30\\WM\n"
    "  tosstime.exe < keys.txt\n"
    "\n"
    "with the lines 3 and 4 in keys.txt analyses the log, appends the results to\n"
    "TOSSTIME.LOG and quits. For batch files and the Task Scheduler, --append\n"
    "does the same without any screen, saves only the runs TOSSTIME.LOG does not\n"
    "hold yet and tells the outcome; a scheduled task runs\n"
    "\n"
    "  C:\\TOSSTIME\\tosstime.exe --append\n"
    "\n"
    "with C:\\WC30\\WM as the folder it starts in.\n"
    "\n";
constexpr std::string_view usageHelpOption = "  -h, --help, /? show this text and exit\n";
constexpr std::string_view usageRest = "README.txt beside tosstime.exe tells the rest.\n";
#else
constexpr bool slashQuestionMarkAsks = false;
constexpr std::string_view usageLine =
    "Usage: tosstime [--append [--all] | -h | --help | -V | --version]\n";
constexpr std::string_view usageRun =
    "not a terminal, it reads its keys from standard input and writes its last\n"
    "screen to standard output, so that\n"
    "\n"
    "  cd /path/to/wildmail && printf '3\\r4\\r' | tosstime\n"
    "\n"
    "analyses the log, appends the results to TOSSTIME.LOG and quits. For scripts\n"
    "and cron, --append does the same without any screen, saves only the runs\n"
    "TOSSTIME.LOG does not hold yet and tells the outcome:\n"
    "\n";
constexpr std::string_view usageHelpOption = "  -h, --help     show this text and exit\n";
constexpr std::string_view usageRest = "The manual page tosstime(1) tells the rest.\n";
#endif

const std::string usage =
    std::string(usageLine) +
    "       tosstime --csv [LOG] | --json [LOG]\n"
    "       tosstime --summary[=day|month|hour] [--csv | --json] [LOG]\n"
    "       tosstime --bulletin [LOG]\n"
    "\n"
    "Reports every tossing run in the log of the Wildmail mail tosser: when it\n"
    "started and stopped, how many messages it tossed and how many a minute, on\n"
    "an 80x25 colour text screen driven by a menu; a terminal of 80 columns by\n"
    "24 rows or more shows it whole.\n"
    "\n"
    "Start it in the Wildmail directory, the one that holds TOSSTIME.CFG; on the\n"
    "first run a setup dialog writes that file. When standard input or output is\n" +
    std::string(usageRun) +
    "  --append       analyse the log and append to TOSSTIME.LOG the runs it does\n"
    "                 not hold yet: those after the last run of the log whose\n"
    "                 start and stop lines are those of its last whole report\n"
    "                 (every run when none is); nothing on standard output,\n"
    "                 status 0 only when every report was saved, else one line\n"
    "                 on standard error and 1\n"
    "  --all          with --append: save every run of the log, as item 3 does\n"
    "  --csv [LOG]    write the figures of every run one analysis reports to\n"
    "                 standard output as CSV under the header row\n"
    "                 date,start,stop,elapsed_minutes,tossed,rate (an empty rate\n"
    "                 for an elapsed time of 0): of LOG, a file named as the shell\n"
    "                 names it, - for standard input, or of the log TOSSTIME.CFG\n"
    "                 names; no screen, no file written; a failure is one line on\n"
    "                 standard error and 1\n"
    "  --json [LOG]   the same as JSON Lines: one object a run, with those keys\n"
    "                 (both add start_iso, stop_iso and carried after them)\n"
    "  --summary[=day|month|hour] [LOG]\n"
    "                 the same runs gathered by the day or month of their start\n"
    "                 (day unless told), or by the hour of the day: a table of\n"
    "                 runs, messages, minutes and rates a period, the total, the\n"
    "                 five slowest and fastest runs and the runs that reached no\n"
    "                 stop field; with --csv or --json the period rows in that form\n"
    "  --bulletin [LOG]  the last days' summary as a BBS bulletin: code page 437\n"
    "                 and ANSI colours, at most 79 columns and 23 rows\n"
    "  --since=DATE, --until=DATE\n"
    "                 with the four above: only the runs that started from or up\n"
    "                 to that day (YYYY-MM-DD, today or yesterday)\n" +
    std::string(usageHelpOption) +
    "  -V, --version  show the version and exit\n"
    "\n"
    "Options come in any order; any other argument is refused with status 2.\n"
    "A log without a tossing run is told on standard error.\n" +
    std::string(usageRest);

constexpr int outputFailureStatus = 1;

constexpr int usageStatus = 2;

void tellOutputError(int error) {
    tt::tellOnStandardError(std::string("standard output: ") + std::strerror(error));
}

// An option's answer on standard output; 0, or 1 when it could not all be
// written (the reason on standard error).
int answer(std::string_view text) {
    // A reader that went away shows as a failed write, not as a signal.
    tt::ignoreBrokenPipe();
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed) return 0;
    const int error = errno != 0 ? errno : EIO;
    // A reader that stopped reading is no failure: the program ends quietly.
    if (error == EPIPE) tt::endByBrokenPipe();
    tellOutputError(error);
    return outputFailureStatus;
}

// The menu or the run for scripts, on the terminal or without a screen.
int runProgram(const tt::Options& options) {
    const bool append = options.request == tt::Request::Append;
    const bool allRuns = options.allRuns;
    int status = 0;
    if (append) {
        tt::openSilentTerminal();
    } else {
        tt::openTerminal();
    }
    try {
        tt::runWithEndings([append, allRuns] {
            if (append) tt::appendResults(allRuns);
            tt::startUp();
        });
    } catch (const tt::ProgramEnd& end) {
        status = end.status;
    }
    // A function-key line shown with Ctrl-T does not outlive the program.
    tt::hideKeyLine();
    // Results that cannot be written out any more are given up whole: the
    // file keeps the reports that were complete.
    int lostCode = 0;
    try {
        tt::closeAll();
    } catch (const tt::Failure& failure) {
        tt::discardAll();
        lostCode = static_cast<int>(failure.code);
    }
    const int outputError = tt::closeTerminal();
    // Told once the terminal is given back, where the operator sees it.
    if (lostCode != 0) {
        tt::tellOnStandardError(std::string(tt::failureMessage(lostCode)) + ": " +
                                tt::resultsLostText());
        if (status == 0) status = outputFailureStatus;
    }
    if (outputError != 0) {
        // The last screen for a reader that stopped reading: the files are
        // closed, and the program ends quietly as other tools do then.
        if (outputError == EPIPE && status == 0) tt::endByBrokenPipe();
        tellOutputError(outputError);
        if (status == 0) status = outputFailureStatus;
    }
    return status;
}

}  // namespace

// The command line is read whole before the terminal is touched: a line
// that is refused or answered leaves the screen as it was.
int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const tt::CommandLine line = tt::readCommandLine(arguments, slashQuestionMarkAsks);
    if (!line.refusal.empty()) {
        tt::tellOnStandardError(line.refusal + "; try 'tosstime --help'");
        return usageStatus;
    }
    switch (line.options.request) {
        case tt::Request::Help:
            return answer(usage);
        case tt::Request::Version:
            return answer(std::string("tosstime ") + TOSSTIME_VERSION + "\n");
        case tt::Request::Figures:
        case tt::Request::Summary:
        case tt::Request::Bulletin:
            return tt::runFigures(line.options);
        case tt::Request::Menu:
        case tt::Request::Append:
            break;
    }
    return runProgram(line.options);
}
