// Field reading over arbitrary bytes: every call ends, no field is longer
// than the data, and once the end is reported a read finds nothing more.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "files/channels.h"

namespace {

std::string workDir;

void removeWorkDir() {
    std::remove((workDir + "/FUZZ.TXT").c_str());
    rmdir(workDir.c_str());
}

// One directory for the whole run, entered once; the data go to FUZZ.TXT.
bool enterWorkDir() {
    char pattern[] = "/tmp/tosstime-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    workDir = pattern;
    std::atexit(removeWorkDir);
    return true;
}

void writeData(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen("FUZZ.TXT", "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = enterWorkDir();
    (void)ready;
    writeData(data, size);

    tt::openInput("FUZZ.TXT", 1);
    // Every field read takes at least one byte, so the loop is bounded.
    std::size_t calls = 0;
    while (!tt::atEnd(1)) {
        if (++calls > size) __builtin_trap();
        bool tested = calls % 3 == 0;
        if (tested && tt::atEndOfFields(1)) {
            if (!tt::atEnd(1)) __builtin_trap();
            break;
        }
        try {
            if (tt::readField(1).size() > size) __builtin_trap();
        } catch (const tt::Failure& failure) {
            // Only blanks were left, which atEndOfFields would have said.
            if (tested || failure.code != tt::FailureCode::InputPastEnd || !tt::atEnd(1)) {
                __builtin_trap();
            }
        }
    }
    try {
        tt::readField(1);
        __builtin_trap();
    } catch (const tt::Failure& failure) {
        if (failure.code != tt::FailureCode::InputPastEnd) __builtin_trap();
    }
    tt::closeChannel(1);
    return 0;
}
