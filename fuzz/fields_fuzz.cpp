// Field reading over arbitrary bytes, set against the plainest reading of
// the field rules (one byte at a time from the whole file in memory): every
// field, kept whole or cut short, and every end test must be the same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "../tests/field_reference.h"
#include "base/failure.h"
#include "console/steps.h"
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

// The field read by the channel, cut to `most`, or nothing at its end.
std::optional<std::string> channelField(std::size_t most) {
    try {
        if (most == std::string::npos) return tt::readField(1);
        return std::string(tt::readField(1, most));
    } catch (const tt::Failure& failure) {
        if (failure.code != tt::FailureCode::InputPastEnd) __builtin_trap();
        return std::nullopt;
    }
}

}  // namespace

// The fields passed over as not wanted and the wanted one read after them:
// each a field of the rules, those passed over empty or begun by a byte not
// wanted, the one read begun by a wanted one and kept as readField keeps
// it; two step boundaries counted for each.
void readWanted(tt::testing::ReferenceFields& reference, const tt::FieldStarts& wanted,
                std::size_t most, int boundaries) {
    tt::boundariesBeforeLook = boundaries;
    const tt::WantedField got = tt::readWantedField(1, wanted, most);
    const std::size_t fields = got.passed + (got.taken ? 1 : 0);
    if (fields > static_cast<std::size_t>(boundaries / 2) ||
        tt::boundariesBeforeLook != boundaries - 2 * static_cast<int>(fields)) {
        __builtin_trap();
    }
    for (std::size_t field = 0; field < fields; ++field) {
        if (reference.atEndOfFields()) __builtin_trap();
        const std::optional<std::string> expected = reference.readField();
        if (!expected) __builtin_trap();
        const bool isWanted =
            !expected->empty() && wanted[static_cast<unsigned char>(expected->front())];
        if (field < got.passed) {
            if (isWanted) __builtin_trap();
        } else if (!isWanted || std::string(got.text) != expected->substr(0, most)) {
            __builtin_trap();
        }
    }
}

constexpr tt::FieldStarts starts(std::string_view bytes) {
    tt::FieldStarts wanted{};
    for (char byte : bytes) wanted[static_cast<unsigned char>(byte)] = true;
    return wanted;
}

// The first byte chooses how much of each field is kept, which end tests
// come between the reads and which fields are passed over before them; the
// rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = enterWorkDir();
    (void)ready;
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    writeData(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

    constexpr std::size_t keeps[] = {std::string::npos, 0, 1, 11, 20, 33, 300, 600};
    const std::size_t most = keeps[choice & 7];
    tt::testing::ReferenceFields reference(file);
    // Fields passed over as the scanner does while searching and inside a
    // run, or not at all.
    static constexpr tt::FieldStarts wantedSets[] = {starts("S"), starts("S-%#"), starts(""),
                                                     starts("ab")};
    const bool passing = (choice & 0x40) != 0;
    tt::openInput("FUZZ.TXT", 1);
    // Every field read takes at least one byte, so the loop is bounded.
    for (std::size_t calls = 1;; ++calls) {
        if (calls > size + 1) __builtin_trap();
        const unsigned test = (choice >> 3) + static_cast<unsigned>(calls);
        if (passing) {
            readWanted(reference, wantedSets[(choice >> 7) * 2 + calls % 2], most,
                       calls % 3 == 0 ? static_cast<int>(calls % 11) : 1000);
        }
        if (test % 2 == 0 && tt::atEnd(1) != reference.atEnd()) __builtin_trap();
        if (test % 3 == 0) {
            const bool atEnd = reference.atEndOfFields();
            if (tt::atEndOfFields(1) != atEnd) __builtin_trap();
            if (atEnd) break;
        }
        const std::optional<std::string> expected = reference.readField();
        const std::optional<std::string> got = channelField(most);
        if (expected.has_value() != got.has_value()) __builtin_trap();
        if (!expected) break;
        if (*got != expected->substr(0, most)) __builtin_trap();
    }
    // Once the end is reported, every read finds nothing more.
    if (!tt::atEnd(1) || channelField(most).has_value()) __builtin_trap();
    tt::closeChannel(1);
    return 0;
}
