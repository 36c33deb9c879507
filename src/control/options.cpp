// The command line as a table of options. Each option either makes the
// request (what the program is to do; one a line) or modifies one, and says
// whether it takes a value (--name=VALUE, or --name VALUE where the value is
// required). Arguments that are not options are operands: the LOG of the
// requests that read one. "--" ends the options, so that a log named "-x"
// can be read; "-" alone is an operand, standard input.
#include "control/options.h"

#include <array>
#include <cstddef>
#include <string>

namespace tt {

namespace {

enum class Takes {
    Nothing,        // --append
    Value,          // --name=VALUE or --name VALUE
    OptionalValue,  // --name or --name=VALUE
};

// A set of requests, one bit a request.
using Requests = unsigned;

constexpr Requests with(Request request) {
    return 1u << static_cast<unsigned>(request);
}

// The requests that read a log named on the command line, and take a
// choice of days.
constexpr Requests takingLog =
    with(Request::Figures) | with(Request::Summary) | with(Request::Bulletin);

using Refusal = std::string;

struct OptionRule {
    std::string_view name;       // the long form, "--csv"
    std::string_view alias;      // a short form, "-h"; empty when none
    std::string_view slashForm;  // the Windows console's form, "/?"; empty when none
    Takes takes;
    Request makes;               // the request it makes; Menu for a modifier
    Requests goesWith;           // a modifier: the requests it may be given with
    // Takes the option into the options, with its value ("" when it has
    // none); a refusal when the value is not one it takes.
    Refusal (*take)(Options& options, std::string_view value);
};

Refusal takeNothing(Options&, std::string_view) {
    return {};
}

Refusal takeCsv(Options& options, std::string_view) {
    options.form = FiguresForm::Csv;
    options.formNamed = true;
    return {};
}

Refusal takeJson(Options& options, std::string_view) {
    options.form = FiguresForm::Json;
    options.formNamed = true;
    return {};
}

Refusal takeSummary(Options& options, std::string_view value) {
    if (value.empty() || value == "day") {
        options.summaryBy = SummaryBy::Day;
    } else if (value == "month") {
        options.summaryBy = SummaryBy::Month;
    } else if (value == "hour") {
        options.summaryBy = SummaryBy::Hour;
    } else {
        return "--summary takes day, month or hour, not '" + std::string(value) + "'";
    }
    return {};
}

Refusal takeDate(std::optional<DateChoice>& choice, std::string_view name,
                 std::string_view value) {
    choice = readDateChoice(value);
    if (choice) return {};
    return std::string(name) + " takes a date as 1992-09-21, today or yesterday, not '" +
           std::string(value) + "'";
}

Refusal takeSince(Options& options, std::string_view value) {
    return takeDate(options.since, "--since", value);
}

Refusal takeUntil(Options& options, std::string_view value) {
    return takeDate(options.until, "--until", value);
}

Refusal takeAll(Options& options, std::string_view) {
    options.allRuns = true;
    return {};
}

// In the order of the usage text. An option with a value of its own gets a
// take function that checks the value and refuses what it does not know.
constexpr std::array optionRules = {
    OptionRule{"--append", "", "", Takes::Nothing, Request::Append, 0, takeNothing},
    OptionRule{"--all", "", "", Takes::Nothing, Request::Menu, with(Request::Append), takeAll},
    OptionRule{"--csv", "", "", Takes::Nothing, Request::Figures, 0, takeCsv},
    OptionRule{"--json", "", "", Takes::Nothing, Request::Figures, 0, takeJson},
    OptionRule{"--summary", "", "", Takes::OptionalValue, Request::Summary, 0, takeSummary},
    OptionRule{"--bulletin", "", "", Takes::Nothing, Request::Bulletin, 0, takeNothing},
    OptionRule{"--since", "", "", Takes::Value, Request::Menu, takingLog, takeSince},
    OptionRule{"--until", "", "", Takes::Value, Request::Menu, takingLog, takeUntil},
    OptionRule{"--help", "-h", "/?", Takes::Nothing, Request::Help, 0, takeNothing},
    OptionRule{"--version", "-V", "", Takes::Nothing, Request::Version, 0, takeNothing},
};

constexpr std::size_t noRule = optionRules.size();

std::string quoted(std::string_view argument) {
    return "'" + std::string(argument) + "'";
}

std::size_t findRule(std::string_view name, bool slashQuestionMark) {
    for (std::size_t i = 0; i < optionRules.size(); ++i) {
        const OptionRule& rule = optionRules[i];
        if (name == rule.name || (!rule.alias.empty() && name == rule.alias) ||
            (slashQuestionMark && !rule.slashForm.empty() && name == rule.slashForm)) {
            return i;
        }
    }
    return noRule;
}

// "--append", or "--csv or --json": the options that make one of the requests.
std::string namesMaking(Requests requests) {
    std::string names;
    for (const OptionRule& rule : optionRules) {
        if (rule.makes == Request::Menu || (requests & with(rule.makes)) == 0) continue;
        if (!names.empty()) names += " or ";
        names += rule.name;
    }
    return names;
}

// --summary with --csv or --json: the summary's rows in that form.
bool together(Request first, Request second) {
    return (first == Request::Summary && second == Request::Figures) ||
           (first == Request::Figures && second == Request::Summary);
}

bool isOption(std::string_view argument, bool slashQuestionMark) {
    if (argument.size() >= 2 && argument[0] == '-') return true;
    return slashQuestionMark && argument == "/?";
}

// Reads the line into `line.options`; the first fault found is the refusal.
Refusal readInto(CommandLine& line, const std::vector<std::string_view>& arguments,
                 bool slashQuestionMark) {
    Options& options = line.options;
    std::array<bool, optionRules.size()> given{};
    std::string_view requestOption;  // the argument that made the request
    std::string_view formOption;     // the --csv or --json given, beside --summary too
    std::vector<std::string_view> operands;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (optionsEnded || !isOption(argument, slashQuestionMark)) {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only long options carry "=VALUE".
        std::string_view name = argument;
        std::string_view value;
        bool hasValue = false;
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            if (equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
                hasValue = true;
            }
        }
        const std::size_t index = findRule(name, slashQuestionMark);
        if (index == noRule) return "unknown option " + quoted(argument);
        const OptionRule& rule = optionRules[index];
        if (given[index]) return std::string(rule.name) + " is given twice";
        given[index] = true;
        switch (rule.takes) {
            case Takes::Nothing:
                if (hasValue) return std::string(rule.name) + " takes no value";
                break;
            case Takes::Value:
                if (!hasValue) {
                    if (at + 1 == arguments.size()) return std::string(rule.name) + " needs a value";
                    value = arguments[++at];
                }
                break;
            case Takes::OptionalValue:
                // "--summary=" names no gathering: the usage line shows the
                // option alone or with one of its words.
                if (hasValue && value.empty()) return std::string(rule.name) + "= needs a value";
                break;
        }
        if (rule.makes == Request::Figures) {
            // --summary takes one form of rows, as the per-run figures do.
            if (!formOption.empty()) {
                return std::string(formOption) + " and " + std::string(argument) +
                       " do not go together";
            }
            formOption = argument;
        }
        if (rule.makes != Request::Menu) {
            if (together(options.request, rule.makes)) {
                options.request = Request::Summary;
            } else if (options.request != Request::Menu) {
                return std::string(requestOption) + " and " + std::string(argument) +
                       " do not go together";
            } else {
                options.request = rule.makes;
                requestOption = argument;
            }
        }
        Refusal refusal = rule.take(options, value);
        if (!refusal.empty()) return refusal;
    }
    for (std::size_t i = 0; i < optionRules.size(); ++i) {
        const OptionRule& rule = optionRules[i];
        if (!given[i] || rule.makes != Request::Menu) continue;
        if ((rule.goesWith & with(options.request)) == 0) {
            return std::string(rule.name) + " goes with " + namesMaking(rule.goesWith) + " only";
        }
    }
    if (operands.empty()) return {};
    if ((takingLog & with(options.request)) == 0) {
        if (options.request == Request::Menu) return "unknown argument " + quoted(operands[0]);
        return std::string(requestOption) + " takes no argument: " + quoted(operands[0]);
    }
    if (operands.size() > 1) return std::string(requestOption) + " takes one log, not more";
    options.log = std::string(operands[0]);
    return {};
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string_view>& arguments,
                            bool slashQuestionMark) {
    CommandLine line;
    line.refusal = readInto(line, arguments, slashQuestionMark);
    if (!line.refusal.empty()) line.options = Options{};
    return line;
}

}  // namespace tt
