// What putting TOSSTIME.LOG on the disk costs a save: the reports of one
// analysis of the demo (32 reports, about 5 KB) appended through the
// channels, closed and synced, beside the same bytes written and closed
// without a sync; for a file that is there already and for one the save
// makes (its directory synced too). Measured in the directory the benchmark
// lies in (the build's disk) and in /tmp, which may be a memory file system
// where a sync costs nothing. Medians of interleaved rounds, the least
// beside them.
//
// Usage: save_bench [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_log.h"
#include "files/channels.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int reports = 32;

const std::vector<std::string>& reportLines() {
    static const std::vector<std::string> lines = {
        "Start Time :  14:02:30 on 09/28/92", "Stop Time  :  14:12:00",
        "Elapsed Time (minutes) =   9.500",   "Number of messages tossed:  57 ",
        "Tossing rate (msg/min) =   6.000",   "",
    };
    return lines;
}

// One save through the channels, as menu item 3 makes it.
double channelSave(bool fresh) {
    if (fresh) fs::remove("TOSSTIME.LOG");
    const auto start = Clock::now();
    tt::openAppend("TOSSTIME.LOG", 2);
    for (int report = 0; report < reports; ++report) {
        tt::beginWhole(2);
        for (const std::string& line : reportLines()) tt::writeLine(2, line);
        tt::endWhole(2);
    }
    tt::closeChannel(2);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same bytes in 512-byte writes, closed without a sync.
double plainSave(bool fresh) {
    if (fresh) fs::remove("PLAIN.LOG");
    std::string bytes;
    for (int report = 0; report < reports; ++report) {
        for (const std::string& line : reportLines()) bytes += line + "\r\n";
    }
    const auto start = Clock::now();
    const int fd = ::open("PLAIN.LOG", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    for (std::size_t at = 0; at < bytes.size(); at += 512) {
        if (::write(fd, bytes.data() + at, std::min<std::size_t>(512, bytes.size() - at)) < 0) {
            ::close(fd);
            return -1;
        }
    }
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Measure {
    const char* name;
    double (*save)(bool fresh);
    bool fresh;
    std::vector<double> seconds;
};

void measureIn(const fs::path& dir, int rounds) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::vector<Measure> measures = {
        {"existing file, synced (the program)", channelSave, false, {}},
        {"existing file, not synced", plainSave, false, {}},
        {"new file, synced with its directory", channelSave, true, {}},
        {"new file, not synced", plainSave, true, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < measures.size(); ++k) {
            Measure& m = measures[(k + static_cast<std::size_t>(round)) % measures.size()];
            m.seconds.push_back(m.save(m.fresh));
        }
        // Each round starts from a file of one save, as a day's saves do.
        if (fs::file_size("TOSSTIME.LOG") > 64 * 1024) fs::remove("TOSSTIME.LOG");
        if (fs::file_size("PLAIN.LOG") > 64 * 1024) fs::remove("PLAIN.LOG");
    }
    std::printf("in %s\n", dir.c_str());
    for (const Measure& m : measures) {
        const double median = tt::bench::median(m.seconds);
        const double least = *std::min_element(m.seconds.begin(), m.seconds.end());
        std::printf("  %-40s %9.3f ms %9.3f ms\n", m.name, median * 1e3, least * 1e3);
    }
    fs::remove("TOSSTIME.LOG");
    fs::remove("PLAIN.LOG");
    fs::current_path(previous);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    if (rounds < 1) rounds = 21;
    std::printf(
        "a save of %d reports to TOSSTIME.LOG: medians of %d interleaved rounds, the least\n"
        "beside them\n",
        reports, rounds);
    std::printf("  %-40s %12s %12s\n", "", "median", "least");
    for (const fs::path& base : {fs::absolute(fs::path(argv[0])).parent_path(), fs::path("/tmp")}) {
        const fs::path dir = base / ("tosstime-save-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        measureIn(dir, rounds);
        fs::remove_all(dir);
    }
    return 0;
}
