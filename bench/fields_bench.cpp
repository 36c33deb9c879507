// How fast logs are read field by field, beside a plain pass that only reads
// the same file in 512-byte blocks and touches every byte: the cost of the
// field rules per byte. Four logs of about 200 MB: the demo log repeated,
// a dense generated one, one of NUL bytes only, and the demo log with
// LF-only line ends (its lines run together into fields up to each comma).
// Each log is read as the scan reads it (the first 33 characters of each
// field kept) and with every field whole; medians of interleaved rounds,
// the least beside them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "bench_log.h"
#include "files/channels.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t logBytes = 200u * 1000 * 1000;

volatile unsigned long sink = 0;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor: 512-byte reads, every byte added up.
void plainPass(const char* name) {
    int file = ::open(name, O_RDONLY);
    unsigned char block[tt::channelBufferSize];
    unsigned long sum = 0;
    for (ssize_t got; (got = ::read(file, block, sizeof block)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) sum += block[i];
    }
    ::close(file);
    sink = sum;
}

std::size_t fields = 0;
std::size_t fieldBytes = 0;

// Every field, cut to `most` characters or (npos) whole.
void fieldPass(const char* name, std::size_t most) {
    fields = 0;
    fieldBytes = 0;
    tt::openInput(name, 1);
    while (!tt::atEndOfFields(1)) {
        if (most == std::string::npos) {
            fieldBytes += tt::readField(1).size();
        } else {
            fieldBytes += tt::readField(1, most).size();
        }
        ++fields;
    }
    tt::closeChannel(1);
}

struct Figures {
    std::vector<double> plain, scan, whole;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 5;
    char pattern[] = "/tmp/tosstime-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    tt::bench::writeRealisticLog("REAL.LOG", logBytes);
    tt::bench::writeLog("DENSE.LOG", 1000000);
    tt::bench::writeNulLog("NUL.LOG", logBytes);
    tt::bench::dropCarriageReturns("REAL.LOG", "LFONLY.LOG");
    const char* names[] = {"REAL.LOG", "DENSE.LOG", "NUL.LOG", "LFONLY.LOG"};
    const char* titles[] = {"realistic (the demo log repeated)", "dense (every run reported)",
                            "NUL bytes only", "LF-only line ends (the demo log without CR)"};

    std::vector<Figures> figures(4);
    std::vector<std::size_t> fieldCounts(4);
    try {
        for (const char* name : names) plainPass(name);  // into the page cache
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < 4; ++i) {
                Clock::time_point start = Clock::now();
                plainPass(names[i]);
                figures[i].plain.push_back(secondsSince(start));
                start = Clock::now();
                fieldPass(names[i], 33);
                figures[i].scan.push_back(secondsSince(start));
                start = Clock::now();
                fieldPass(names[i], std::string::npos);
                figures[i].whole.push_back(secondsSince(start));
                fieldCounts[i] = fields;
            }
        }
    } catch (const tt::Failure& failure) {
        std::fprintf(stderr, "failure %d\n", static_cast<int>(failure.code));
        return 1;
    }

    std::printf("field reading against 512-byte reads: wall time, medians of %d rounds (least)\n",
                rounds);
    for (std::size_t i = 0; i < 4; ++i) {
        const double megabytes = static_cast<double>(fs::file_size(names[i])) / 1e6;
        const Figures& f = figures[i];
        const double plain = tt::bench::median(f.plain);
        const double plainLeast = *std::min_element(f.plain.begin(), f.plain.end());
        std::printf("%s: %.1f MB, %zu fields\n", titles[i], megabytes, fieldCounts[i]);
        std::printf("  plain 512-byte reads        %7.3f s  %5.0f MB/s\n", plain,
                    megabytes / plain);
        for (const auto& [label, times] :
             {std::pair<const char*, const std::vector<double>*>{"first 33 characters kept", &f.scan},
              {"every field whole", &f.whole}}) {
            const double median = tt::bench::median(*times);
            const double least = *std::min_element(times->begin(), times->end());
            std::printf("  %-27s %7.3f s  %5.0f MB/s  %5.2fx the plain reads (least %5.2fx)\n",
                        label, median, megabytes / median, median / plain, least / plainLeast);
        }
    }

    fs::current_path(previous);
    fs::remove_all(dir);
    return 0;
}
