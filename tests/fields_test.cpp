// The field reader against the plainest reading of the field rules, on
// random files whose fields cross the 512-byte blocks, with NUL runs,
// quotes, line ends of every kind and end marks; fields cut short as the
// scanner reads them; and a field of a gigabyte read in a few megabytes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/failure.h"
#include "console/steps.h"
#include "field_reference.h"
#include "files/channels.h"
#include "scratch_dir.h"

namespace {

using namespace std::string_literals;
using tt::testing::ReferenceFields;
using tt::testing::writeFile;

class FieldReader : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-fields-"));
    }
    void TearDown() override {
        tt::closeAll();
        tt::testing::leaveScratchDir(scratch);
    }
    tt::testing::ScratchDir scratch;
};

// The channel's field cut to `most` (whole for npos), or nothing at the end.
std::optional<std::string> channelField(std::size_t most) {
    try {
        if (most == std::string::npos) return tt::readField(1);
        return std::string(tt::readField(1, most));
    } catch (const tt::Failure& failure) {
        EXPECT_EQ(failure.code, tt::FailureCode::InputPastEnd);
        return std::nullopt;
    }
}

// The fields a reader passes over and the wanted one it reads after them:
// each a field of the rules, those passed over empty or begun by a byte
// not wanted, the one read begun by a wanted byte and kept as far as
// readField keeps it; the step boundaries' count down by two for each,
// never past the look at the keyboard.
void readWantedAsTheRulesRead(ReferenceFields& reference, const tt::FieldStarts& wanted,
                              std::size_t most, int boundaries) {
    tt::boundariesBeforeLook = boundaries;
    const tt::WantedField got = tt::readWantedField(1, wanted, most);
    const std::size_t fields = got.passed + (got.taken ? 1 : 0);
    ASSERT_LE(fields, static_cast<std::size_t>(boundaries / 2));
    ASSERT_EQ(tt::boundariesBeforeLook, boundaries - 2 * static_cast<int>(fields));
    for (std::size_t field = 0; field < fields; ++field) {
        ASSERT_FALSE(reference.atEndOfFields()) << "field " << field;
        const std::optional<std::string> expected = reference.readField();
        ASSERT_TRUE(expected.has_value()) << "field " << field;
        if (field < got.passed) {
            if (!expected->empty()) {
                ASSERT_FALSE(wanted[static_cast<unsigned char>(expected->front())])
                    << "passed field " << field << ": " << *expected;
            }
        } else {
            ASSERT_FALSE(expected->empty());
            ASSERT_TRUE(wanted[static_cast<unsigned char>(expected->front())]) << *expected;
            ASSERT_EQ(std::string(got.text), expected->substr(0, most));
        }
    }
}

// Reads the whole file both ways, every field and end test compared; the
// end tests come between the reads as `tests` says (bit 0 atEnd, bit 1
// atEndOfFields, a bit per read in turn). With `wanted`, the fields not
// wanted are passed over and the next one read that way before every read
// by the rules, the count of boundaries left before the look now short,
// now long.
void compareWithReference(const std::string& file, std::size_t most, unsigned tests,
                          const tt::FieldStarts* wanted = nullptr) {
    writeFile("IN.TXT", file);
    ReferenceFields reference(file);
    tt::openInput("IN.TXT", 1);
    for (unsigned read = 0;; ++read) {
        ASSERT_LE(read, file.size()) << "a read took no byte";
        if (wanted != nullptr) {
            const int boundaries = read % 4 == 0 ? static_cast<int>(read % 9) : 1000;
            ASSERT_NO_FATAL_FAILURE(readWantedAsTheRulesRead(reference, *wanted, most, boundaries));
        }
        const unsigned test = tests >> (read % 16 * 2);
        if ((test & 1) != 0) {
            ASSERT_EQ(tt::atEnd(1), reference.atEnd()) << "read " << read;
        }
        if ((test & 2) != 0) {
            const bool atEnd = reference.atEndOfFields();
            ASSERT_EQ(tt::atEndOfFields(1), atEnd) << "read " << read;
            if (atEnd) break;
        }
        const std::optional<std::string> expected = reference.readField();
        const std::optional<std::string> got = channelField(most);
        ASSERT_EQ(got.has_value(), expected.has_value()) << "read " << read;
        if (!expected) break;
        ASSERT_EQ(*got, expected->substr(0, most)) << "read " << read;
    }
    EXPECT_TRUE(tt::atEnd(1));
    tt::closeChannel(1);
}

// A file of pieces that matter to the rules: runs that cross blocks (text,
// blanks, tabs, NULs), every delimiter and dropped byte, quotes, now and
// then an end mark.
std::string randomFile(std::mt19937& random) {
    auto below = [&](unsigned n) { return random() % n; };
    const std::string single = "ab  \t,,\r\r\n\n\0\"\"S-%#x"s;
    const std::string size = std::to_string(below(4));
    std::string file;
    const std::size_t length = below(3000);
    while (file.size() < length) {
        switch (below(24)) {
            case 0:
                file.append(below(1200), '\0');
                break;
            case 1:
                file.append(below(700), 'q');
                break;
            case 2:
                file.append(below(600), ' ');
                break;
            case 3:
                file.append(below(40), '\t');
                break;
            case 4:
                file += "Start Time:  14:02:30  09/28/1992  Mon\r\n";
                break;
            case 5:
                file += "\"quoted, with a comma\"  ";
                break;
            case 6:
                if (below(8) == 0) file += '\x1A';
                break;
            default:
                file += single[below(static_cast<unsigned>(single.size()))];
        }
    }
    return file;
}

TEST_F(FieldReader, GivesTheFieldsOfTheRulesReadByteByByte) {
    std::mt19937 random(20240611);
    const std::size_t keeps[] = {std::string::npos, 0, 1, 11, 33, 100, 511, 700};
    // Read every field, or pass over those not wanted: none, what the
    // scanner wants while searching and inside a run, a blank's neighbours.
    const tt::FieldStarts none{};
    tt::FieldStarts searching{}, inRun{}, plain{};
    searching['S'] = true;
    for (unsigned char byte : {'S', '-', '%', '#'}) inRun[byte] = true;
    for (unsigned char byte : {'a', 'q'}) plain[byte] = true;
    const tt::FieldStarts* passOver[] = {nullptr, &none, &searching, &inRun, &plain};
    for (int c = 0; c < 1500; ++c) {
        const std::string file = randomFile(random);
        const std::size_t most = keeps[c % 8];
        const unsigned tests = static_cast<unsigned>(random());
        SCOPED_TRACE("case " + std::to_string(c) + ", most " + std::to_string(most) +
                     ", passing over " + std::to_string(c % 5));
        ASSERT_NO_FATAL_FAILURE(compareWithReference(file, most, tests, passOver[c % 5]));
    }
    tt::boundariesBeforeLook = tt::boundariesPerLook;
}

// A field cut short keeps its first characters as the whole field has them:
// blanks inside it stay when text follows further on, go when only blanks
// follow; leading blanks and tabs never count against what is kept.
TEST_F(FieldReader, AFieldCutShortIsTrimmedAsTheWholeField) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t most;
        std::string field;
    };
    const std::string far(2000, ' ');
    const Case cases[] = {
        {"blanks then text beyond what is kept", "AB" + far + "X\r\n", 4, "AB  "},
        {"only blanks beyond what is kept", "AB" + far + "\r\n", 4, "AB"},
        {"blanks and NULs beyond what is kept", "AB  " + std::string(900, '\0') + "  ,", 4, "AB"},
        {"leading tabs longer than a block", std::string(1500, '\t') + "Start Time:", 5, "Start"},
        {"quote after leading tabs, closed far on",
         "\t\"" + std::string(600, 'a') + "\"tail\r\n", 3, "aaa"},
        {"quote after a tab never closed, blanks at the end", "\t\"AB" + far + "\r\n", 10, "AB"},
        {"quoted field across blocks", "\"" + far + "\",x", 3, "   "},
        {"line end split by a block", std::string(510, 'a') + "\r\nB", 600, std::string(510, 'a')},
        {"LF and NUL runs drop out", "S\n\nt" + std::string(700, '\0') + "a\nrt", 33, "Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("IN.TXT", c.file);
        tt::openInput("IN.TXT", 1);
        EXPECT_EQ(tt::readField(1, c.most), c.field);
        tt::closeChannel(1);
        ASSERT_NO_FATAL_FAILURE(compareWithReference(c.file, c.most, 0xFFFFFFFFu));
    }
}

#ifndef _WIN32

// A file of 1 GiB that is one field: stretches of text with LF-only line
// ends (no CR, no comma) between holes that read as NUL bytes. Sparse, so it
// takes 64 MB of the disk.
void writeGigabyteField(const char* path) {
    constexpr off_t gigabyte = off_t{1} << 30;
    constexpr std::size_t stretch = 4096;
    constexpr off_t every = 65536;
    std::string text;
    while (text.size() < stretch) text += "Unpacking 7607331C.PKT from 1:999/2\n";
    text.resize(stretch);
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, gigabyte), 0);
    for (off_t at = 0; at < gigabyte; at += every) {
        ASSERT_EQ(pwrite(file, text.data(), stretch, at), static_cast<ssize_t>(stretch));
    }
    close(file);
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In a child process of its own, so that its peak is its own: the field is
// read as the scanner reads it, and the peak resident memory may grow by no
// more than a few MB over the peak before the read.
TEST_F(FieldReader, AFieldOfAGigabyteIsReadWithoutItsSizeInMemory) {
    ASSERT_NO_FATAL_FAILURE(writeGigabyteField("BIG.LOG"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            tt::openInput("BIG.LOG", 1);
            const long before = peakKilobytes();
            const std::string_view field = tt::readField(1, 33);
            const bool sameField = field == "Unpacking 7607331C.PKT from 1:999";
            const bool atEnd = tt::atEnd(1);
            const long grown = peakKilobytes() - before;
            std::printf("peak resident memory grew by %ld kB\n", grown);
            std::fflush(stdout);
            status = (sameField ? 0 : 1) | (atEnd ? 0 : 2) | (grown < 4096 ? 0 : 4);
        } catch (const tt::Failure&) {
            status = 8;
        }
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int failed = WEXITSTATUS(status);
    EXPECT_EQ(failed & 1, 0) << "the field's first characters differ";
    EXPECT_EQ(failed & 2, 0) << "the field did not run to the end of the file";
    EXPECT_EQ(failed & 4, 0) << "the peak grew by 4 MB or more";
    EXPECT_EQ(failed & 8, 0) << "the read failed";
}

#endif

}  // namespace
