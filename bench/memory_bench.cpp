// Peak resident memory of the real program: tosstime itself, headless,
// analysing the demo log, a 200 MB dense log, a 2 GB realistic one (the demo
// log repeated), a 1 GB log with LF-only line ends (the realistic one without
// its CRs: fields up to the next comma) and a 1 GB single field (the dense
// log, which has no commas, without its CRs) with menu item 2 and with item
// 3 (the results appended to TOSSTIME.LOG), each run a child of its own
// whose peak comes from wait4. The log is read field by field and a field only as far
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
    const fs::path dense = base / "dense";
    const fs::path realistic = base / "realistic";
    const fs::path lfOnly = base / "lfonly";
    const fs::path oneField = base / "onefield";
    fs::copy(tt::bench::demoDirectory(), demo, fs::copy_options::recursive);
    for (const fs::path& dir : {dense, realistic, lfOnly, oneField}) {
        fs::create_directories(dir);
        tt::bench::writeConfig(dir);
    }
    tt::bench::writeLog(dense / "WM.LOG", 1000000);
    tt::bench::writeRealisticLog(realistic / "WM.LOG", 2000u * 1000 * 1000);
    tt::bench::writeRealisticLog(lfOnly / "CR.LOG", 1030u * 1000 * 1000);
    tt::bench::dropCarriageReturns(lfOnly / "CR.LOG", lfOnly / "WM.LOG");
    fs::remove(lfOnly / "CR.LOG");
    // The dense log has no commas: without its CRs it is one field of 1 GB.
    tt::bench::writeLog(oneField / "CR.LOG", 4850000);
    tt::bench::dropCarriageReturns(oneField / "CR.LOG", oneField / "WM.LOG");
    fs::remove(oneField / "CR.LOG");
    auto megabytes = [](const fs::path& dir) {
        return static_cast<double>(fs::file_size(dir / "WM.LOG")) / 1e6;
    };
    const fs::path dirs[] = {demo, dense, realistic, lfOnly, oneField};
    constexpr int logs = 5;

    // Another build of the program beside this one, when named.
    const char* compared = std::getenv("TOSSTIME_BENCH_COMPARE");
    const char* programs[] = {TOSSTIME_BINARY, compared};
    std::printf("peak resident memory of tosstime, headless (from wait4 of the program)\n");
    for (const char* program : programs) {
        if (program == nullptr) continue;
        std::printf("%s\n", program);
        std::printf("  %-16s %10s %10s %10s %10s %10s %12s\n", "", "demo", "200 MB", "2 GB",
                    "1 GB LF", "1 GB field", "most - demo");
        for (const auto& [name, keys] :
             {std::pair<const char*, std::string>{"item 2 (screen)", "2\r\r4\r"},
              {"item 3 (saving)", "3\r4\r"}}) {
            long peaks[logs];
            for (int i = 0; i < logs; ++i) peaks[i] = peakKilobytes(dirs[i], keys, program);
            std::printf("  %-16s %7ld kB %7ld kB %7ld kB %7ld kB %7ld kB %9ld kB\n", name, peaks[0],
                        peaks[1], peaks[2], peaks[3], peaks[4],
                        *std::max_element(peaks, peaks + logs) - peaks[0]);
        }
    }
    std::printf(
        "  (the demo log of %.2f MB, a %.1f MB dense one, a %.1f MB realistic one, %.1f MB LF-only\n"
        "  one and one field of %.1f MB; aim: within 1 MB (1024 kB) of the demo's)\n",
        megabytes(demo), megabytes(dense), megabytes(realistic), megabytes(lfOnly),
        megabytes(oneField));

    fs::remove_all(base);
    return 0;
}
