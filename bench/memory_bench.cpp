// Peak resident memory of the real program: tosstime itself, headless,
// analysing a 1 MB and a 200 MB log with menu item 2 and with item 3 (the
// results appended to TOSSTIME.LOG), each run a child of its own whose peak
// comes from wait4. The log is read field by field, so the peak should not
// grow with the log.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_log.h"

namespace {

namespace fs = std::filesystem;

long peakKilobytes(const fs::path& dir, const std::string& keys) {
    std::error_code ignored;
    fs::remove(dir / "TOSSTIME.LOG", ignored);
    return tt::bench::runProgramHeadless(dir, keys).peakKilobytes;
}

}  // namespace

int main() {
    char pattern[] = "/tmp/tosstime-memory-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path base = pattern;
    const fs::path small = base / "small";
    const fs::path large = base / "large";
    for (const fs::path& dir : {small, large}) {
        fs::create_directories(dir);
        tt::bench::writeConfig(dir);
    }
    tt::bench::writeLog(small / "WM.LOG", 5000);
    tt::bench::writeLog(large / "WM.LOG", 1000000);
    const double smallMegabytes = static_cast<double>(fs::file_size(small / "WM.LOG")) / 1e6;
    const double largeMegabytes = static_cast<double>(fs::file_size(large / "WM.LOG")) / 1e6;

    std::printf("peak resident memory of tosstime, headless (from wait4 of the program)\n");
    std::printf("  %-28s %12s %12s %12s\n", "", "1 MB log", "200 MB log", "difference");
    for (const auto& [name, keys] :
         {std::pair<const char*, std::string>{"item 2 (screen)", "2\r\r4\r"},
          {"item 3 (saving)", "3\r4\r"}}) {
        const long smallPeak = peakKilobytes(small, keys);
        const long largePeak = peakKilobytes(large, keys);
        std::printf("  %-28s %9ld kB %9ld kB %9ld kB\n", name, smallPeak, largePeak,
                    largePeak - smallPeak);
    }
    std::printf("  (logs of %.1f MB and %.1f MB; aim: the same within 1 MB)\n", smallMegabytes,
                largeMegabytes);

    fs::remove_all(base);
    return 0;
}
