// What the analysis benchmarks share: a generated Wildmail log of any size
// and the model console with nothing presented and no pauses.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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

// The model console only: nothing presented, no key, pauses skipped.
inline void useModelConsoleOnly() {
    tt::backend =
        tt::Backend{[] {}, [](tt::KeyPress&, int) { return false; }, [] {}, [](int) {}, false};
}

}  // namespace tt::bench
