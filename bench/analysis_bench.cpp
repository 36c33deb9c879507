// How fast a large Wildmail log is analysed: the scan of a generated
// 200 MB log (a million runs) with the model console, against a plain
// 512-byte read pass over the same file; then the real program analysing a
// 50 MB log on a pseudo-terminal against the same program headless.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/scanner.h"
#include "bench_log.h"
#include "console/console.h"
#include "base/state.h"
#include "files/channels.h"
#include "files/config.h"

namespace {

using tt::bench::writeLog;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor: the file read once in 512-byte blocks, every byte looked at.
double plainReadPass(const std::filesystem::path& path, unsigned long& checksum) {
    auto start = Clock::now();
    int fd = open(path.c_str(), O_RDONLY);
    char block[512];
    checksum = 0;
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) checksum += static_cast<unsigned char>(block[i]);
    }
    close(fd);
    return secondsSince(start);
}

// The fields alone, without the scanner's tests and reports.
double fieldPass(long& fields) {
    auto start = Clock::now();
    tt::openInput("WM.LOG", 1);
    fields = 0;
    while (!tt::atEndOfFields(1)) {
        fields += static_cast<long>(tt::readField(1).size() > 0);
    }
    tt::closeAll();
    return secondsSince(start);
}

double analysisPass() {
    tt::resetConsole();
    tt::tossRun = tt::TossRun{};
    tt::config.logName = "WM.LOG";
    tt::menuChoice = 3;  // no prompt at the end of the data
    tt::runMode = tt::RunMode::Normal;
    auto start = Clock::now();
    tt::scanLog();
    tt::closeAll();
    return secondsSince(start);
}

// The real program in `dir`: item 3, then item 4. On a pseudo-terminal of
// 80x25 when `onTerminal`, else with its standard input a pipe.
double runProgram(const std::filesystem::path& dir, bool onTerminal) {
    const char keys[] = "3\r4\r";
    auto start = Clock::now();
    pid_t child;
    int fd;
    if (onTerminal) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        child = forkpty(&fd, nullptr, nullptr, &size);
    } else {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return -1;
        child = fork();
        if (child == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[0]);
            close(input[1]);
            close(output[0]);
            close(output[1]);
        } else {
            close(input[0]);
            close(output[1]);
            if (write(input[1], keys, sizeof keys - 1) < 0) return -1;
            close(input[1]);
            fd = output[0];
        }
    }
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        execl(TOSSTIME_BINARY, TOSSTIME_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    // Whatever the program shows is read, so that it never waits on a full
    // terminal or pipe. On the terminal each answer is typed once the menu
    // prompt has appeared, as an operator would: keys typed before the
    // program has the terminal in raw mode would reach it as line feeds.
    const std::string prompt = "selection";
    std::string seen;
    int menus = 0;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        if (!onTerminal || menus == 2) continue;
        seen.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t at; menus < 2 && (at = seen.find(prompt)) != std::string::npos;) {
            seen.erase(0, at + prompt.size());
            const char* answer = menus == 0 ? "3\r" : "4\r";
            if (write(fd, answer, 2) < 0) return -1;
            ++menus;
        }
        if (seen.size() > prompt.size()) seen.erase(0, seen.size() - prompt.size());
    }
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    double seconds = secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("  (the program ended with status %d)\n", status);
    }
    return seconds;
}

void writeConfig(const std::filesystem::path& dir) {
    std::FILE* out = std::fopen((dir / "TOSSTIME.CFG").c_str(), "wb");
    std::fputs("C:\\WC30\\WM\\\r\nWM.LOG\r\n", out);
    std::fclose(out);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/tosstime-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path dir = pattern;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    tt::bench::useModelConsoleOnly();

    const long runs = 1000000;
    writeLog(dir / "WM.LOG", runs);
    const double megabytes = static_cast<double>(std::filesystem::file_size(dir / "WM.LOG")) / 1e6;

    unsigned long checksum = 0;
    plainReadPass(dir / "WM.LOG", checksum);  // the page cache is warm from here on
    double plain = plainReadPass(dir / "WM.LOG", checksum);
    long fields = 0;
    double fieldsOnly = fieldPass(fields);
    double analysis = analysisPass();
    double plainAgain = plainReadPass(dir / "WM.LOG", checksum);
    plain = std::min(plain, plainAgain);

    std::printf("analysis of a %.1f MB log, %ld runs, model console\n", megabytes, runs);
    std::printf("  plain 512-byte read pass   %8.3f s  (checksum %lu)\n", plain, checksum);
    std::printf("  fields only (readField)    %8.3f s  (%ld non-empty fields)\n", fieldsOnly,
                fields);
    std::printf("  scanLog with reports       %8.3f s\n", analysis);
    std::printf("  ratio analysis / plain     %8.2f x  (aim <= 2)\n", analysis / plain);
    std::printf("  ratio fields / plain       %8.2f x\n", fieldsOnly / plain);

    // The real program: a 50 MB log through the terminal and headless. Both
    // runs include the banner and searching pauses, measured on an empty log
    // and taken off.
    std::filesystem::remove(dir / "WM.LOG");
    std::filesystem::remove(dir / "TOSSTIME.LOG");
    writeConfig(dir);
    writeLog(dir / "WM.LOG", 0);
    double terminalBase = runProgram(dir, true);
    double headlessBase = runProgram(dir, false);
    writeLog(dir / "WM.LOG", runs / 4);
    const double smallMegabytes =
        static_cast<double>(std::filesystem::file_size(dir / "WM.LOG")) / 1e6;
    double terminal = runProgram(dir, true);
    std::filesystem::remove(dir / "TOSSTIME.LOG");
    double headless = runProgram(dir, false);
    std::printf("the program on a %.1f MB log, item 3 then item 4\n", smallMegabytes);
    std::printf("  pseudo-terminal            %8.3f s  (empty log %.3f s)\n", terminal,
                terminalBase);
    std::printf("  headless (stdin a pipe)    %8.3f s  (empty log %.3f s)\n", headless,
                headlessBase);
    std::printf("  ratio terminal / headless  %8.2f x  (analysis alone %.2f x, aim <= 1.5)\n",
                terminal / headless, (terminal - terminalBase) / (headless - headlessBase));

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    return 0;
}
