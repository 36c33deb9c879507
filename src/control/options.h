// The command line, read strictly: every option takes what its usage line
// shows and nothing else, in any order. A line that asks for something the
// program does not do is refused whole, before anything else happens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/dates.h"
#include "analysis/figures.h"
#include "analysis/summary.h"

namespace tt {

// What the command line asks the program to do.
enum class Request {
    Menu,     // no option: the menu on the screen, or the piped keys
    Append,   // --append: item 3 for scripts and cron
    Figures,  // --csv, --json: the figures of one analysis on standard output
    Summary,  // --summary: the runs gathered by periods, as text or with --csv, --json
    Bulletin, // --bulletin: the last days' summary as a BBS bulletin
    Help,     // -h, --help (and /? on Windows)
    Version,  // -V, --version
};

// The options read from one command line.
struct Options {
    Request request = Request::Menu;
    FiguresForm form = FiguresForm::Csv;  // with Figures: --csv or --json
    bool formNamed = false;               // --csv or --json was given (with Summary: rows)
    SummaryBy summaryBy = SummaryBy::Day; // --summary=day|month|hour
    std::optional<DateChoice> since;      // --since=DATE: runs from that day on
    std::optional<DateChoice> until;      // --until=DATE: runs up to that day
    bool allRuns = false;                 // --all: --append saves every run, as item 3 does
    std::optional<std::string> log;       // LOG as the shell names it; "-" is standard input
};

// The outcome of reading a command line: the options, or why the line was
// refused (one line without the hint at --help; empty when it was taken).
struct CommandLine {
    Options options;
    std::string refusal;
};

// Reads the arguments after the program's name. `slashQuestionMark` lets
// "/?" ask for the help, as the Windows console's own tools do.
CommandLine readCommandLine(const std::vector<std::string_view>& arguments,
                            bool slashQuestionMark);

}  // namespace tt
