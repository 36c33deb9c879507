// How fast a log is read field by field, beside a plain pass that only reads
// the same file in 512-byte blocks: the cost of the field rules per byte.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
    plainPass();
    Clock::time_point start = Clock::now();
    std::size_t lineEnds = plainPass();
    double plainSeconds = secondsSince(start);

    std::size_t fields = 0;
    std::size_t fieldBytes = 0;
    start = Clock::now();
    try {
        tt::openInput("BENCH.LOG", 1);
        while (!tt::atEndOfFields(1)) {
            fieldBytes += tt::readField(1).size();
            ++fields;
        }
        tt::closeChannel(1);
    } catch (const tt::Failure& failure) {
        std::fprintf(stderr, "failure %d\n", static_cast<int>(failure.code));
        return 1;
    }
    double fieldSeconds = secondsSince(start);

    std::printf("log: %.1f MB, %zu lines\n", megabytes, lineEnds);
    std::printf("plain 512-byte reads: %.3f s, %.0f MB/s\n", plainSeconds,
                megabytes / plainSeconds);
    std::printf(
        "readField:            %.3f s, %.0f MB/s, %.2f M fields/s (%zu fields, %zu text bytes)\n",
        fieldSeconds, megabytes / fieldSeconds, static_cast<double>(fields) / fieldSeconds / 1e6,
        fields, fieldBytes);
    std::printf("ratio readField / plain: %.2f\n", fieldSeconds / plainSeconds);

    fs::current_path(previous);
    fs::remove_all(dir);
    return 0;
}
