// How fast a log is read field by field, beside a plain pass that only reads
// the same file in 512-byte blocks: the cost of the field rules per byte.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "files/channels.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t targetBytes = 100u * 1024 * 1024;

// A log-like file of tossing runs with CR LF line ends.
std::size_t writeLog(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::string run;
    for (int area = 0; area < 20; ++area) {
        run += "%    Toss:  57 msgs in AREA" + std::to_string(area) + "\r\n";
    }
    run = "Start Time: 14:02:30 on Mon 09/28/92\r\n" + run +
          "#  Imported NETMAIL from 1:234/56\r\n"
          "   Packet 0A1B2C3D.PKT, 12 msgs, 3456 bytes\r\n"
          "Stop Time : 14:05:12\r\n"
          "----------\r\n";
    std::size_t written = 0;
    while (written < targetBytes) {
        out << run;
        written += run.size();
    }
    return written;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    char pattern[] = "/tmp/tosstime-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path dir = pattern;
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::size_t bytes = writeLog("BENCH.LOG");
    double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);

    // Plain pass first as well, so both passes find the file in the page cache.
    auto plainPass = [&] {
        int file = ::open("BENCH.LOG", O_RDONLY);
        char block[tt::channelBufferSize];
        std::size_t lineEnds = 0;
        ssize_t got;
        while ((got = ::read(file, block, sizeof block)) > 0) {
            for (ssize_t i = 0; i < got; ++i) lineEnds += block[i] == '\r';
        }
        ::close(file);
        return lineEnds;
    };
    const std::size_t lineEnds = plainPass();
    Clock::time_point start;

    // The fields read into one reused text, as the log scan reads them, and
    // each into a text of its own; five rounds in turns, medians.
    std::size_t fields = 0;
    std::size_t fieldBytes = 0;
    auto fieldPass = [&](bool reused) {
        fields = 0;
        fieldBytes = 0;
        tt::openInput("BENCH.LOG", 1);
        std::string field;
        while (!tt::atEndOfFields(1)) {
            if (reused) {
                tt::readField(1, field);
                fieldBytes += field.size();
            } else {
                fieldBytes += tt::readField(1).size();
            }
            ++fields;
        }
        tt::closeChannel(1);
    };
    std::vector<double> plainTimes, reusedTimes, freshTimes;
    try {
        for (int round = 0; round < 5; ++round) {
            start = Clock::now();
            plainPass();
            plainTimes.push_back(secondsSince(start));
            start = Clock::now();
            fieldPass(true);
            reusedTimes.push_back(secondsSince(start));
            start = Clock::now();
            fieldPass(false);
            freshTimes.push_back(secondsSince(start));
        }
    } catch (const tt::Failure& failure) {
        std::fprintf(stderr, "failure %d\n", static_cast<int>(failure.code));
        return 1;
    }
    const double plain = median(plainTimes);
    const double reused = median(reusedTimes);
    const double fresh = median(freshTimes);

    std::printf("log: %.1f MB, %zu lines, %zu fields, %zu text bytes; wall time, medians of 5\n",
                megabytes, lineEnds, fields, fieldBytes);
    std::printf("  plain 512-byte reads          %.3f s  %5.0f MB/s\n", plain, megabytes / plain);
    std::printf("  readField into one text       %.3f s  %5.0f MB/s  %5.2fx the plain reads\n",
                reused, megabytes / reused, reused / plain);
    std::printf("  readField, a text per field   %.3f s  %5.0f MB/s  %5.2fx the plain reads\n",
                fresh, megabytes / fresh, fresh / plain);

    fs::current_path(previous);
    fs::remove_all(dir);
    return 0;
}
