// Start-up to the menu: the time from starting tosstime on a pseudo-terminal
// of 80x25 until the menu's prompt reaches the terminal, less the banner's
// pause of 0.5 s, on the full screen and with the screens as text (TERM not
// set). Beside it, the same wait for a program that only prints the prompt,
// the cost of starting any program on a pseudo-terminal here. Medians of
// interleaved rounds, the least beside them. TOSSTIME_BENCH_COMPARE names
// another build to measure beside this one.
//
// Usage: startup_bench [rounds]
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_log.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double bannerPause = 0.5;  // seconds: the pause after the title banner

// Seconds from the start of `argv` on a new pseudo-terminal in `dir` until
// "selection" has come out of it; -1 when it never comes.
double secondsToPrompt(const fs::path& dir, const char* program, const char* term,
                       bool printPromptOnly) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int fd = -1;
    const auto start = Clock::now();
    const pid_t child = forkpty(&fd, nullptr, nullptr, &size);
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (term != nullptr) {
            setenv("TERM", term, 1);
        } else {
            unsetenv("TERM");
        }
        if (printPromptOnly) {
            execl("/bin/echo", "echo", "selection", static_cast<char*>(nullptr));
        } else {
            execl(program, program, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    const std::string prompt = "selection";
    std::string seen;
    double seconds = -1;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(prompt) != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (seen.size() > prompt.size()) seen.erase(0, seen.size() - prompt.size());
    }
    // The program waits at the menu: a closed terminal ends it.
    close(fd);
    kill(child, SIGHUP);
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

struct Measure {
    const char* name;
    const char* program;   // null: a program that only prints the prompt
    const char* term;      // null: TERM not set, the screens as text
    bool lessPause = true;  // the banner's pause is taken off
    std::vector<double> seconds;
};

void print(const Measure& m) {
    std::vector<double> values = m.seconds;
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) {
        std::printf("  %-44s never reached the prompt\n", m.name);
        return;
    }
    const double pause = m.lessPause ? bannerPause : 0;
    const double median = tt::bench::median(values) - pause;
    const double least = *std::min_element(values.begin(), values.end()) - pause;
    std::printf("  %-44s %8.2f ms %8.2f ms\n", m.name, median * 1e3, least * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    if (rounds < 1) rounds = 11;
    char pattern[] = "/tmp/tosstime-startup-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path demo = fs::path(pattern) / "demo";
    fs::copy(tt::bench::demoDirectory(), demo, fs::copy_options::recursive);

    const char* compared = std::getenv("TOSSTIME_BENCH_COMPARE");
    std::vector<Measure> measures = {
        {"full screen (TERM=xterm-256color)", TOSSTIME_BINARY, "xterm-256color", true, {}},
        {"screens as text (TERM not set)", TOSSTIME_BINARY, nullptr, true, {}},
        {"a program that only prints the prompt", nullptr, nullptr, false, {}},
    };
    if (compared != nullptr) {
        measures.push_back({"compared build, full screen", compared, "xterm-256color", true, {}});
        measures.push_back({"compared build, screens as text", compared, nullptr, true, {}});
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < measures.size(); ++k) {
            Measure& m = measures[(k + static_cast<std::size_t>(round)) % measures.size()];
            m.seconds.push_back(secondsToPrompt(demo, m.program, m.term, m.program == nullptr));
        }
    }
    std::printf(
        "start-up to the menu on a pseudo-terminal of 80x25, the banner's pause of %.1f s\n"
        "taken off: medians of %d interleaved rounds, the least beside them\n",
        bannerPause, rounds);
    std::printf("  %-44s %11s %11s\n", "", "median", "least");
    for (const Measure& m : measures) print(m);
    std::printf("  (aim: at most 5 ms above the pause)\n");
    fs::remove_all(pattern);
    return 0;
}
