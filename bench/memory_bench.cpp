// Peak resident memory of the real program: tosstime itself, headless,
// analysing the demo log, a 1 MB and a 200 MB dense log and a 1 GB log with
// LF-only line ends (one field) with menu item 2 and with item 3 (the
// results appended to TOSSTIME.LOG), each run a child of its own whose peak
// comes from wait4. The log is read field by field and a field only as far
// as the scan looks, so the peak should not grow with the log or its
// fields. TOSSTIME_BENCH_COMPARE names another build to measure beside it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_log.h"

namespace {

namespace fs = std::filesystem;

long peakKilobytes(const fs::path& dir, const std::string& keys, const char* program) {
    std::error_code ignored;
    fs::remove(dir / "TOSSTIME.LOG", ignored);
    return tt::bench::runProgramHeadless(dir, keys, program).peakKilobytes;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/tosstime-memory-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path base = pattern;
    const fs::path demo = base / "demo";
    const fs::path small = base / "small";
    const fs::path large = base / "large";
    const fs::path lfOnly = base / "lfonly";
    fs::copy(tt::bench::demoDirectory(), demo, fs::copy_options::recursive);
    for (const fs::path& dir : {small, large, lfOnly}) {
        fs::create_directories(dir);
        tt::bench::writeConfig(dir);
    }
    tt::bench::writeLog(small / "WM.LOG", 5000);
    tt::bench::writeLog(large / "WM.LOG", 1000000);
    // The dense log has no commas: without its CRs it is one field of 1 GB.
    tt::bench::writeLog(lfOnly / "CR.LOG", 4850000);
    tt::bench::dropCarriageReturns(lfOnly / "CR.LOG", lfOnly / "WM.LOG");
    fs::remove(lfOnly / "CR.LOG");
    auto megabytes = [](const fs::path& dir) {
        return static_cast<double>(fs::file_size(dir / "WM.LOG")) / 1e6;
    };

    // Another build of the program beside this one, when named.
    const char* compared = std::getenv("TOSSTIME_BENCH_COMPARE");
    const char* programs[] = {TOSSTIME_BINARY, compared};
    std::printf("peak resident memory of tosstime, headless (from wait4 of the program)\n");
    for (const char* program : programs) {
        if (program == nullptr) continue;
        std::printf("%s\n", program);
        std::printf("  %-18s %10s %10s %10s %12s %12s\n", "", "demo", "1 MB log", "200 MB log",
                    "1 GB LF-only", "most - demo");
        for (const auto& [name, keys] :
             {std::pair<const char*, std::string>{"item 2 (screen)", "2\r\r4\r"},
              {"item 3 (saving)", "3\r4\r"}}) {
            long peaks[4];
            int i = 0;
            for (const fs::path& dir : {demo, small, large, lfOnly}) {
                peaks[i++] = peakKilobytes(dir, keys, program);
            }
            std::printf("  %-18s %7ld kB %7ld kB %7ld kB %9ld kB %9ld kB\n", name, peaks[0],
                        peaks[1], peaks[2], peaks[3], *std::max_element(peaks, peaks + 4) - peaks[0]);
        }
    }
    std::printf("  (logs of %.2f, %.1f, %.1f and %.1f MB; aim: within 1 MB of the demo's)\n",
                megabytes(demo), megabytes(small), megabytes(large), megabytes(lfOnly));

    fs::remove_all(base);
    return 0;
}
