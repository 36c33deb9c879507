// Peak resident memory of one analysis: a 1 MB and a 200 MB generated log,
// each analysed in a child process of its own so that each peak is that
// log's alone. The log is read field by field, so both should be the same.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "analysis/scanner.h"
#include "bench_log.h"
#include "console/console.h"
#include "base/state.h"
#include "files/channels.h"
#include "files/config.h"

namespace {

using tt::bench::writeLog;

// Analyses `log` as menu item 3 does, results appended to TOSSTIME.LOG, in a
// child; returns the child's peak resident set in kilobytes.
long peakKilobytes(const std::filesystem::path& dir, const char* log) {
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(1);
        tt::bench::useModelConsoleOnly();
        tt::config.logName = log;
        tt::menuChoice = 3;
        tt::openAppend("TOSSTIME.LOG", 2);
        tt::runMode = tt::RunMode::SavingResults;
        tt::scanLog();
        tt::closeAll();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("  (the analysis of %s ended with status %d)\n", log, status);
    }
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/tosstime-memory-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path dir = pattern;

    writeLog(dir / "SMALL.LOG", 5000);
    writeLog(dir / "LARGE.LOG", 1000000);
    const double small = static_cast<double>(std::filesystem::file_size(dir / "SMALL.LOG")) / 1e6;
    const double large = static_cast<double>(std::filesystem::file_size(dir / "LARGE.LOG")) / 1e6;

    long smallPeak = peakKilobytes(dir, "SMALL.LOG");
    std::filesystem::remove(dir / "TOSSTIME.LOG");
    long largePeak = peakKilobytes(dir, "LARGE.LOG");

    std::printf("peak resident memory of one analysis with saving\n");
    std::printf("  %7.1f MB log            %8ld kB\n", small, smallPeak);
    std::printf("  %7.1f MB log            %8ld kB\n", large, largePeak);
    std::printf("  difference               %8ld kB\n", largePeak - smallPeak);

    std::filesystem::remove_all(dir);
    return 0;
}
