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
#include "console/console.h"
#include "control/state.h"
#include "files/channels.h"
#include "files/config.h"

namespace {

// A log of `runs` tossing runs of about 200 bytes each, every one reported.
void writeLog(const std::filesystem::path& path, long runs) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror("bench log");
        std::exit(1);
    }
    char run[512];
    for (long i = 0; i < runs; ++i) {
        int start = static_cast<int>(i * 37 % 86000);
        int stop = (start + 60 + static_cast<int>(i % 900)) % 86400;
        int length =
            std::snprintf(run, sizeof run,
                          "----------------------------------------\r\n"
                          "Start Time:  %02d:%02d:%02d  09/%02d/1992  Mon\r\n"
                          "%%    Toss: %d messages to NET999.LOCAL\r\n"
                          "#  Imported NETMAIL from 1:999/%d to Sysop\r\n"
                          "Packed %d messages for 1:999/1\r\n"
                          "Stop Time :  %02d:%02d:%02d\r\n",
                          start / 3600, start / 60 % 60, start % 60, static_cast<int>(i % 28 + 1),
                          static_cast<int>(i % 97 + 1), static_cast<int>(i % 999 + 1),
                          static_cast<int>(i % 40), stop / 3600, stop / 60 % 60, stop % 60);
        std::fwrite(run, 1, static_cast<std::size_t>(length), out);
    }
    std::fclose(out);
}

// Analyses `log` as menu item 3 does, results appended to TOSSTIME.LOG, in a
// child; returns the child's peak resident set in kilobytes.
long peakKilobytes(const std::filesystem::path& dir, const char* log) {
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(1);
        tt::backend =
            tt::Backend{[] {}, [](tt::KeyPress&, int) { return false; }, [] {}, [](int) {}, false};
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
