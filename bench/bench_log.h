// What the analysis benchmarks share: the kinds of Wildmail log (the demo
// log repeated, a dense generated one with every run reported, one of NUL
// bytes, one of separators only, one with LF-only line ends), the model
// console with nothing presented, and the measuring of a child
// process: its CPU time and peak memory from wait4, its wall time.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"

namespace tt::bench {

// A log of `runs` tossing runs of about 200 bytes each, every one reported.
inline void writeLog(const std::filesystem::path& path, long runs) {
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

// The demo directory of the source tree, beside bench/.
inline std::filesystem::path demoDirectory() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "demo";
}

// The demo log repeated whole until the file holds at least `bytes`: a log
// as a Wildmail system writes it, about 800 bytes a run.
inline void writeRealisticLog(const std::filesystem::path& path, std::size_t bytes) {
    std::ifstream in(demoDirectory() / "WM.LOG", std::ios::binary);
    const std::string demo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (demo.empty()) {
        std::fprintf(stderr, "no demo log at %s\n", (demoDirectory() / "WM.LOG").c_str());
        std::exit(1);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror("bench log");
        std::exit(1);
    }
    for (std::size_t written = 0; written < bytes; written += demo.size()) {
        std::fwrite(demo.data(), 1, demo.size(), out);
    }
    std::fclose(out);
}

// A log of `bytes` NUL bytes, as a crash or a preallocated file leaves one:
// a file with no data written, all hole.
inline void writeNulLog(const std::filesystem::path& path, std::size_t bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror("bench log");
        std::exit(1);
    }
    std::fclose(out);
    std::filesystem::resize_file(path, bytes);
}

// A log of `bytes` field separators and nothing else, commas and CR LF line
// ends in turn: an empty field every byte and a half, the most fields a log
// of its size can hold.
inline void writeSeparatorLog(const std::filesystem::path& path, std::size_t bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror("bench log");
        std::exit(1);
    }
    std::string block;
    while (block.size() < 65536) block += ",\r\n";
    for (std::size_t written = 0; written < bytes; written += block.size()) {
        std::fwrite(block.data(), 1, std::min(block.size(), bytes - written), out);
    }
    std::fclose(out);
}

// The same log with LF-only line ends, as a copy that lost its CRs: the
// field rules read its lines as one field up to the next comma.
inline void dropCarriageReturns(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (in == nullptr || out == nullptr) {
        std::perror("bench log");
        std::exit(1);
    }
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) {
        char* kept = std::remove(block, block + got, '\r');
        std::fwrite(block, 1, static_cast<std::size_t>(kept - block), out);
    }
    std::fclose(in);
    std::fclose(out);
}

// The setup file the program finds in its working directory.
inline void writeConfig(const std::filesystem::path& dir) {
    std::FILE* out = std::fopen((dir / "TOSSTIME.CFG").c_str(), "wb");
    std::fputs("C:\\WC30\\WM\\\r\nWM.LOG\r\n", out);
    std::fclose(out);
}

// The model console only: nothing presented, no key, pauses skipped.
inline void useModelConsoleOnly() {
    tt::backend = tt::Backend{[] { return true; }, [](tt::KeyPress&, int) { return false; }, [] {},
                              [](int) {}, false};
}

// What one child process cost.
struct Cost {
    double cpu = 0;   // user + system seconds
    double wall = 0;  // seconds from fork to its end
    long peakKilobytes = 0;
    bool ok = true;  // ended with status 0
};

inline double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Waits for `child`, started at `start`, and takes its cost.
inline Cost waitFor(pid_t child, std::chrono::steady_clock::time_point start) {
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) std::perror("wait4");
    Cost cost;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    cost.peakKilobytes = usage.ru_maxrss;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!cost.ok) std::printf("  (a measured child ended with status %d)\n", status);
    return cost;
}

// Runs `body` in a child process in `dir` and measures that child alone.
template <class Body>
Cost inChild(const std::filesystem::path& dir, Body&& body) {
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        _exit(body() ? 0 : 1);
    }
    return waitFor(child, start);
}

// The real program (or another build of it) in `dir`, headless: `keys` on
// its standard input (a pipe, closed after them), its standard output and
// standard error thrown away; with `option`, that one argument given.
inline Cost runProgramHeadless(const std::filesystem::path& dir, const std::string& keys,
                               const char* program = TOSSTIME_BINARY,
                               const char* option = nullptr) {
    int input[2];
    if (pipe(input) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(input[0], 0);
        dup2(nowhere, 1);
        dup2(nowhere, 2);  // a log without runs is told there
        close(input[0]);
        close(input[1]);
        close(nowhere);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(program, program, option, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    if (write(input[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        std::perror("write");
    }
    close(input[1]);
    return waitFor(child, start);
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace tt::bench
