// The sequential file channels: field reading from small byte fixtures,
// byte-exact output and append, the order of the opening checks and the
// failures of the host file system.
#include "files/channels.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "fake_host.h"
#include "outcomes.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tt::testing::readFile;
using tt::testing::writeFile;

using tt::testing::failureOf;

// Each test runs in a fresh directory of its own, every channel closed after.
class FileChannels : public ::testing::Test {
   protected:
    // A fatal failure inside a helper only returns from that helper; the macro makes this method
    // return too.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tosstime-channels-"));
    }
    // The channels are closed before the directory is removed, since they may still hold files in
    // it. closeAll can raise Failure when buffered output cannot be written; it is swallowed here
    // so that the directory is still cleaned up. A test that cares about that failure has to call
    // closeAll itself.
    void TearDown() override {
        try {
            tt::closeAll();
        } catch (const tt::Failure&) {
        }
        tt::testing::leaveScratchDir(scratch);
    }
    tt::testing::ScratchDir scratch;
};

// The bytes are a std::string, not a char pointer, so that a case can hold a NUL in the middle of
// its data.
struct FieldCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> fields;
    // False where only blanks remain: atEnd still sees bytes, although the next read finds no
    // field in them.
    bool atEndAfter;  // atEnd right after the last field
};

// Every field is read in turn (atEnd is false before each), then atEnd has
// the expected value, one more read fails with InputPastEnd and atEnd is
// true from then on.
TEST_F(FileChannels, ReadsFieldsByTheFieldRules) {
    using namespace std::string_literals;
    // The end mark is written \032 where a letter follows, because an octal escape stops after
    // three digits while \x1AB would be taken as one longer escape. The NUL case needs the s
    // suffix, or its text would be cut at the first NUL. In the two split cases 511 bytes come
    // before the CR, so the CR is byte 512 and the LF or the B after it is byte 513, just across a
    // 512-byte edge.
    const FieldCase cases[] = {
        {"two lines", "C:\\X\\\r\nWM.LOG\r\n", {"C:\\X\\", "WM.LOG"}, true},
        {"comma", "A,B\r\n", {"A", "B"}, true},
        {"comma at the line end", "A,\r\n", {"A", ""}, true},
        {"blanks trimmed", "  A  \r\n", {"A"}, true},
        {"tabs: leading removed, trailing kept", "\tA\t\r\n", {"A\t"}, true},
        {"quoted comma and blank", "\"x, y\"\r\nB\r\n", {"x, y", "B"}, true},
        {"quoted CR LF, blanks and a comma after", "\"A\r\nB\"  ,C\r\n", {"A\r\nB", "C"}, true},
        {"byte after a closing quote begins the next field", "\"A\"B\r\n", {"A", "B"}, true},
        {"unterminated quote ends with the data", "\"AB", {"AB"}, true},
        {"quote after a tab in a plain field", "\t\"A B\" tail\r\n", {"A B"}, true},
        {"quotes inside a plain field are ordinary", "A\"B\"\r\n", {"A\"B\""}, true},
        {"empty line in the middle", "A\r\n\r\nB\r\n", {"A", "", "B"}, true},
        {"line of blanks in the middle", "A\r\n   \r\nB", {"A", "", "B"}, true},
        {"last line without CR LF", "A\r\nB", {"A", "B"}, true},
        {"CR at the very end", "A\r", {"A"}, true},
        {"trailing blanks after the last line", "A\r\n   ", {"A"}, false},
        {"1Ah in the middle", "A\r\n\032B\r\n", {"A"}, true},
        {"1Ah inside a field", "AB\032CD\r\n", {"AB"}, true},
        {"blanks before a 1Ah", "A\r\n  \x1A", {"A"}, false},
        {"LF-only line ends run together", "A\nB\nC,D\n", {"ABC", "D"}, true},
        {"LF CR does not end a field", "A\n\rB\r\n", {"AB"}, true},
        {"CR CR LF gives an empty field", "A\r\r\nB\r\n", {"A", "", "B"}, true},
        {"NUL dropped", "A\0B\r\n\"C\0D\"\r\n"s, {"AB", "CD"}, true},
        {"empty file", "", {}, true},
        {"field longer than 255 bytes",
         std::string(1000, 'x') + "\r\n",
         {std::string(1000, 'x')},
         true},
        {"CR LF split by the buffer end",
         std::string(511, 'a') + "\r\nB\r\n",
         {std::string(511, 'a'), "B"},
         true},
        {"byte after CR given back across a refill",
         std::string(511, 'a') + "\rB",
         {std::string(511, 'a'), "B"},
         true},
        {"field across buffers", std::string(700, 'q') + ",Z", {std::string(700, 'q'), "Z"}, true},
    };
    // The cases share one file name and channel 1, so the close at the end of each turn is what
    // lets the next turn rewrite the file and open it from its start.
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("IN.TXT", c.bytes);
        tt::openInput("IN.TXT", 1);
        for (const std::string& expected : c.fields) {
            EXPECT_FALSE(tt::atEnd(1));
            EXPECT_EQ(tt::readField(1), expected);
        }
        // For "A", CR LF and three blanks, atEnd is false here because the blanks are unread. The
        // failing read below uses them up, and from then on atEnd is true.
        EXPECT_EQ(tt::atEnd(1), c.atEndAfter);
        EXPECT_EQ(failureOf([] { tt::readField(1); }), tt::FailureCode::InputPastEnd);
        EXPECT_TRUE(tt::atEnd(1));
        // A second failing read shows that the end is a lasting state: the first failure neither
        // closes the channel nor moves it back.
        EXPECT_EQ(failureOf([] { tt::readField(1); }), tt::FailureCode::InputPastEnd);
        tt::closeChannel(1);
    }
}

// After "A" the two blanks before B are passed over and B is found, so the answer is false and B
// is still there to read. After "B" only three blanks are left.
TEST_F(FileChannels, AtEndOfFieldsPassesOverBlanksOnly) {
    writeFile("IN.TXT", "A\r\n  B  \r\n   ");
    tt::openInput("IN.TXT", 1);
    EXPECT_EQ(tt::readField(1), "A");
    EXPECT_FALSE(tt::atEndOfFields(1));
    EXPECT_EQ(tt::readField(1), "B");
    // This has to come before atEndOfFields, which uses up the three blanks and so turns atEnd
    // from false to true.
    EXPECT_FALSE(tt::atEnd(1));
    EXPECT_TRUE(tt::atEndOfFields(1));
    EXPECT_TRUE(tt::atEnd(1));
}

// Two blanks and a CR LF make up an empty field. If the look ahead also swallowed the line end,
// the first read would give "X" and the empty field would be lost.
TEST_F(FileChannels, AtEndOfFieldsLeavesAnEmptyLineAsAField) {
    writeFile("IN.TXT", "  \r\nX");
    tt::openInput("IN.TXT", 1);
    EXPECT_FALSE(tt::atEndOfFields(1));
    EXPECT_EQ(tt::readField(1), "");
    EXPECT_EQ(tt::readField(1), "X");
    EXPECT_TRUE(tt::atEndOfFields(1));
}

// The new content is 4 bytes against 1000 old ones, so any old tail left in place would show up in
// the comparison.
TEST_F(FileChannels, OutputReplacesTheOldContentExactly) {
    writeFile("OUT.TXT", std::string(1000, 'z'));
    tt::openOutput("OUT.TXT", 2);
    tt::writeLine(2, "AB");
    tt::closeChannel(2);
    EXPECT_EQ(readFile("OUT.TXT"), "AB\r\n");
}

// Opening and closing is enough to replace the old content, even though no write ever reaches the
// channel.
TEST_F(FileChannels, OutputWithNothingWrittenLeavesAnEmptyFile) {
    writeFile("OUT.TXT", "old");
    tt::openOutput("OUT.TXT", 2);
    tt::closeChannel(2);
    EXPECT_EQ(readFile("OUT.TXT"), "");
}

// The lengths are given because the text holds a NUL, at which a plain literal would end: 5 bytes
// first, then CR LF from the empty line, then 4 bytes of "tail", 11 in all. writeText adds no line
// end of its own.
TEST_F(FileChannels, OutputWritesEveryByteUnchangedAndAddsNoEndMark) {
    tt::openOutput("NEW.TXT", 2);
    tt::writeText(2, std::string("\x1A\x01\t\0x", 5));
    tt::writeLine(2, "");
    tt::writeText(2, "tail");
    tt::closeChannel(2);
    EXPECT_EQ(readFile("NEW.TXT"), std::string("\x1A\x01\t\0x\r\ntail", 11));
}

// The host is written only when the buffer is full; a remainder of a buffer
// or more goes to it at once. Output goes to a new file: the old one stays
// as it was until the close puts the new one in its place.
TEST_F(FileChannels, OutputGoesToTheFileOneFullBufferAtATime) {
    using Sizes = std::vector<std::size_t>;
    writeFile("OUT.TXT", std::string(1000, 'z'));
    tt::testing::HostFaults counting;
    tt::openOutput("OUT.TXT", 2);
    tt::writeText(2, std::string(511, 'a'));
    EXPECT_EQ(tt::testing::hostWriteSizes(), Sizes{});
    tt::writeText(2, "b");
    // The 511 bytes stay in the buffer; the one byte more makes 512 and sends them off in a single
    // write. The braces make a list holding the one size 512, not 512 zeros.
    EXPECT_EQ(tt::testing::hostWriteSizes(), Sizes{512});
    tt::writeText(2, std::string(2000, 'c'));
    // Of the 2000 bytes the first 512 fill the empty buffer and go out; the 1488 left are more
    // than a buffer, so they go out in one piece. The extra parentheses keep the macro from
    // splitting its argument at the commas.
    EXPECT_EQ(tt::testing::hostWriteSizes(), (Sizes{512, 512, 1488}));
    tt::writeLine(2, "d");
    // "d" and its CR LF are 3 bytes and wait in the buffer, so the count of writes stays at three
    // until the close.
    EXPECT_EQ(tt::testing::hostWriteSizes().size(), 3u);
    EXPECT_EQ(readFile("OUT.TXT"), std::string(1000, 'z'));
    tt::closeChannel(2);
    EXPECT_EQ(tt::testing::hostWriteSizes(), (Sizes{512, 512, 1488, 3}));
    EXPECT_EQ(readFile("OUT.TXT"), std::string(511, 'a') + "b" + std::string(2000, 'c') + "d\r\n");
    // One entry in the directory means that the close left no second file beside OUT.TXT.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

struct AppendCase {
    const char* name;
    // An optional keeps a missing file apart from an empty one, which is given as "".
    std::optional<std::string> before;  // nothing: the file does not exist
    std::string after;                  // after writeLine of "Y" and closing
};

// The old data end in a line end before each mark here; old data that end
// inside a line are in saves_test.cpp.
TEST_F(FileChannels, AppendWritesOverTheEndMarkOfTheLastBytes) {
    // With its line end this is exactly 100 bytes, so what is joined to it starts at offset 100.
    // In eofAt100 the mark is at 100 of 300 bytes, before the last 128, which begin at 172; it is
    // therefore kept as data and the new line goes to the very end.
    const std::string a98 = std::string(98, 'a') + "\r\n";
    std::string eofAt100 = a98 + "\x1A" + std::string(197, 'b') + "\r\n";
    // The first mark is at offset 182 and the second at 185 of 200 bytes, both within the last
    // 128, which begin at 72. "Y" and its CR LF take the 3 bytes of the first mark and "cc", so
    // the second mark stays right behind them.
    std::string twoMarks =
        a98 + std::string(80, 'a') + "\r\n\x1A" + "cc\x1A" + std::string(14, 'b');
    const AppendCase cases[] = {
        {"end mark at the end", "X\r\n\x1A", "X\r\nY\r\n"},
        {"no end mark", "X\r\n", "X\r\nY\r\n"},
        {"missing file", std::nullopt, "Y\r\n"},
        {"empty file", "", "Y\r\n"},
        {"end mark outside the last 128 bytes", eofAt100, eofAt100 + "Y\r\n"},
        {"end mark inside, bytes after it stay",
         a98 + std::string(48, 'a') + "\r\n\x1A" + std::string(49, 'b'),
         a98 + std::string(48, 'a') + "\r\nY\r\n" + std::string(47, 'b')},
        {"first of two end marks", twoMarks,
         a98 + std::string(80, 'a') + "\r\nY\r\n\x1A" + std::string(14, 'b')},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the removal the missing-file case would find what the case before it left.
        // Removing a file that is not there is no error.
        fs::remove("TOSSTIME.LOG");
        if (c.before) writeFile("TOSSTIME.LOG", *c.before);
        tt::openAppend("TOSSTIME.LOG", 2);
        tt::writeLine(2, "Y");
        tt::closeChannel(2);
        EXPECT_EQ(readFile("TOSSTIME.LOG"), c.after);
    }
}

TEST_F(FileChannels, AppendedLinesReadBackAsFields) {
    tt::openAppend("TOSSTIME.LOG", 2);
    tt::writeLine(2, "one");
    tt::closeChannel(2);
    // The name in small letters has to reach the file made above; if it created a second file,
    // "two" would not be read back below.
    tt::openAppend("tosstime.log", 2);
    tt::writeLine(2, "two");
    tt::closeChannel(2);
    tt::openInput("TOSSTIME.LOG", 1);
    EXPECT_EQ(tt::readField(1), "one");
    EXPECT_EQ(tt::readField(1), "two");
    EXPECT_TRUE(tt::atEnd(1));
}

TEST_F(FileChannels, OpeningChecksRunInOrder) {
    writeFile("A.TXT", "a\r\n");
    // Channel 2 stays open on A.TXT through all the cases. It serves both as the busy channel
    // number and as the reader that holds the file against output and append.
    tt::openInput("A.TXT", 2);
    struct Case {
        const char* name;
        void (*open)(std::string_view, int);
        const char* file;
        int channel;
        tt::FailureCode code;
    };
    // Many cases break two rules at once, and the code tells which check came first. "A:X" gives
    // BadFileNameOrNumber on channel 0 but DeviceUnavailable on the busy channel 2, so the number
    // is checked before the drive and the drive before the channel. OTHER.TXT does not exist, yet
    // channel 2 answers FileAlreadyOpen and not FileNotFound.
    const Case cases[] = {
        {"number below range before the drive", tt::openInput, "A:X", 0,
         tt::FailureCode::BadFileNameOrNumber},
        {"number above range before the name", tt::openOutput, "*", 256,
         tt::FailureCode::BadFileNameOrNumber},
        {"empty name", tt::openInput, "", 1, tt::FailureCode::BadFileNameOrNumber},
        {"drive before the open channel", tt::openInput, "A:X", 2,
         tt::FailureCode::DeviceUnavailable},
        {"wildcard before the open channel", tt::openAppend, "*.TXT", 2,
         tt::FailureCode::BadFileName},
        {"channel open, whatever the file", tt::openInput, "OTHER.TXT", 2,
         tt::FailureCode::FileAlreadyOpen},
        {"output on a file open for input", tt::openOutput, "a.txt", 1,
         tt::FailureCode::FileAlreadyOpen},
        {"append on a file open for input", tt::openAppend, ".\\A.TXT", 1,
         tt::FailureCode::FileAlreadyOpen},
        {"missing file", tt::openInput, "NONE.TXT", 1, tt::FailureCode::FileNotFound},
        {"missing directory", tt::openInput, "NODIR\\A.TXT", 1, tt::FailureCode::PathNotFound},
        {"missing directory on output", tt::openOutput, "NODIR\\A.TXT", 1,
         tt::FailureCode::PathNotFound},
        {"missing directory on append", tt::openAppend, "NODIR\\A.TXT", 1,
         tt::FailureCode::PathNotFound},
        {"a file as a directory", tt::openInput, "A.TXT\\B.TXT", 1, tt::FailureCode::PathNotFound},
        {"a directory as a file", tt::openInput, "..", 1, tt::FailureCode::PathFileAccessError},
        {"a directory as an output file", tt::openOutput, "C:\\", 1,
         tt::FailureCode::PathFileAccessError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { c.open(c.file, c.channel); }), c.code);
        // Channel 2 is left out because it was open before the cases began and must remain so.
        if (c.channel != 2) {
            EXPECT_FALSE(tt::channelOpen(c.channel));
        }
    }
    // The first field is still there to read, so none of the refused openings closed channel 2 or
    // moved it.
    EXPECT_EQ(tt::readField(2), "a");
}

// Permission bits, FIFOs, device files and advisory locks are POSIX's own;
// host_windows_test.cpp has the Windows counterparts.
#ifndef _WIN32
// Refused access: the host's permission bits stand in for the file system's
// refusals, so this needs a user whom they bind.
TEST_F(FileChannels, RefusedAccessIsAPathFileAccessError) {
    // The superuser passes over permission bits, so the openings below would succeed and the test
    // would fail for no fault of the channels.
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not bind this user";
    using P = fs::perms;
    writeFile("NONE.TXT", "old\r\n");
    writeFile("RO.TXT", "old\r\n");
    writeFile("WO.TXT", "old\r\n");
    fs::permissions("NONE.TXT", P::none);
    fs::permissions("RO.TXT", P::owner_read);
    fs::permissions("WO.TXT", P::owner_write);
    fs::create_directory("LOCKED");
    // Read and execute without write let names in the directory be looked up but no new file be
    // created in it.
    fs::permissions("LOCKED", P::owner_read | P::owner_exec);
    struct Case {
        const char* name;
        void (*open)(std::string_view, int);
        const char* file;
    };
    // A write-only file is refused for append because append also has to read: it looks for an end
    // mark in the old bytes.
    const Case cases[] = {
        {"input on an unreadable file", tt::openInput, "NONE.TXT"},
        {"output on a read-only file", tt::openOutput, "RO.TXT"},
        {"append on a read-only file", tt::openAppend, "RO.TXT"},
        {"append on a write-only file", tt::openAppend, "WO.TXT"},
        {"output created in a read-only directory", tt::openOutput, "LOCKED\\NEW.TXT"},
        {"append created in a read-only directory", tt::openAppend, "LOCKED\\NEW.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { c.open(c.file, 2); }), tt::FailureCode::PathFileAccessError);
        EXPECT_FALSE(tt::channelOpen(2));
    }
    // The bits are widened before the files are compared, since WO.TXT could not be read
    // otherwise. The old content shows that a refused opening had not already emptied the file.
    fs::permissions("RO.TXT", P::owner_all);
    fs::permissions("WO.TXT", P::owner_all);
    EXPECT_EQ(readFile("RO.TXT"), "old\r\n");
    EXPECT_EQ(readFile("WO.TXT"), "old\r\n");
    EXPECT_FALSE(fs::exists("LOCKED/NEW.TXT"));
    fs::permissions("LOCKED", P::owner_all);
    fs::permissions("NONE.TXT", P::owner_all);
}

// Inputs that may never end or never answer are refused at opening, before
// a read could hold the program; output to a device still goes through.
TEST_F(FileChannels, OnlyPlainFilesAreOpenedForInput) {
    // Opening a FIFO to read can wait for a writer that never comes, and /dev/zero has no end.
    // /dev/null would end at once but is refused as well, for it is no plain file either.
    ASSERT_EQ(mkfifo("FIFO", 0600), 0);
    fs::create_symlink("/dev/zero", "ZERO");
    fs::create_symlink("/dev/null", "NULL");
    for (const char* name : {"FIFO", "ZERO", "NULL"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([=] { tt::openInput(name, 1); }), tt::FailureCode::PathFileAccessError);
        EXPECT_FALSE(tt::channelOpen(1));
    }
    // Append is refused on the FIFO but accepted on /dev/null, so being a device does not by
    // itself rule out writing.
    EXPECT_EQ(failureOf([] { tt::openAppend("FIFO", 2); }), tt::FailureCode::PathFileAccessError);
    tt::openAppend("NULL", 2);
    tt::writeLine(2, "gone");
    tt::closeChannel(2);
    tt::openOutput("NULL", 2);
    tt::writeLine(2, "gone");
    tt::closeChannel(2);
}

// A channel that writes holds its file against every other writer for its
// whole life; a writer that finds the file held writes nothing at all.
TEST_F(FileChannels, WritingChannelsHoldTheirFileAgainstOtherWriters) {
    writeFile("RESULTS.LOG", "old\r\n");
    // An flock belongs to the open file description, so this second descriptor stands for another
    // program although it is in the same process. LOCK_NB makes a held lock an immediate failure;
    // without it the calls below would wait forever.
    int other = ::open("RESULTS.LOG", O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(failureOf([] { tt::openAppend("RESULTS.LOG", 2); }),
              tt::FailureCode::PermissionDenied);
    EXPECT_EQ(failureOf([] { tt::openOutput("RESULTS.LOG", 2); }),
              tt::FailureCode::PermissionDenied);
    EXPECT_FALSE(tt::channelOpen(2));
    tt::openInput("RESULTS.LOG", 1);  // readers take no lock and meet none
    EXPECT_EQ(tt::readField(1), "old");
    tt::closeChannel(1);
    // The refused openOutput must not have emptied the file before it found the lock.
    EXPECT_EQ(readFile("RESULTS.LOG"), "old\r\n");
    ::flock(other, LOCK_UN);

    // Append goes first: closing an output channel puts a new file under the name, while the other
    // descriptor goes on referring to the file it opened at the start.
    for (auto open : {tt::openAppend, tt::openOutput}) {
        open("RESULTS.LOG", 2);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        tt::closeChannel(2);
        // Getting the lock shows that the close let go of it. It is given back at once, or the
        // next opening would meet it and fail with PermissionDenied.
        EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::flock(other, LOCK_UN);
    }
    ::close(other);
}
#endif

TEST_F(FileChannels, TwoInputChannelsMayShareAFile) {
    writeFile("A.TXT", "a,b\r\n");
    tt::openInput("A.TXT", 1);
    // This is A.TXT again under another spelling. Each channel keeps its own place in the file, so
    // channel 3 starts at "a" although channel 1 has already read it.
    tt::openInput("c:a.txt", 3);
    EXPECT_EQ(tt::readField(1), "a");
    EXPECT_EQ(tt::readField(3), "a");
    EXPECT_EQ(tt::readField(3), "b");
    EXPECT_EQ(failureOf([] { tt::openInput("A.TXT", 4); }), std::nullopt);
    // Sharing ends with a writer: while channel 5 has B.TXT open for output, it can be opened
    // neither for input nor for append, in whatever case its name is spelled.
    tt::openOutput("B.TXT", 5);
    EXPECT_EQ(failureOf([] { tt::openInput("b.txt", 6); }), tt::FailureCode::FileAlreadyOpen);
    EXPECT_EQ(failureOf([] { tt::openAppend("B.TXT", 6); }), tt::FailureCode::FileAlreadyOpen);
}

TEST_F(FileChannels, WrongModeAndClosedChannels) {
    writeFile("IN.TXT", "x\r\n");
    tt::openInput("IN.TXT", 1);
    tt::openOutput("OUT.TXT", 2);
    tt::openAppend("APP.TXT", 3);
    using tt::FailureCode;
    // Reading a field from a writing channel counts as having no input left, while the questions
    // about the end below report the wrong mode instead.
    EXPECT_EQ(failureOf([] { tt::readField(2); }), FailureCode::InputPastEnd);
    EXPECT_EQ(failureOf([] { tt::readField(3); }), FailureCode::InputPastEnd);
    EXPECT_EQ(failureOf([] { tt::atEnd(2); }), FailureCode::BadFileMode);
    EXPECT_EQ(failureOf([] { tt::atEndOfFields(3); }), FailureCode::BadFileMode);
    EXPECT_EQ(failureOf([] { tt::writeLine(1, "x"); }), FailureCode::BadFileMode);
    EXPECT_EQ(failureOf([] { tt::writeText(1, "x"); }), FailureCode::BadFileMode);
    // 4 is a usable number with no file open, and 0, 256 and -1 are out of range. Reading, asking
    // and writing treat them alike as errors, but closing them does nothing.
    for (int channel : {0, 4, 256, -1}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(failureOf([=] { tt::readField(channel); }), FailureCode::BadFileNameOrNumber);
        EXPECT_EQ(failureOf([=] { tt::atEnd(channel); }), FailureCode::BadFileNameOrNumber);
        EXPECT_EQ(failureOf([=] { tt::writeLine(channel, ""); }), FailureCode::BadFileNameOrNumber);
        EXPECT_EQ(failureOf([=] { tt::closeChannel(channel); }), std::nullopt);
    }
    // The refused writes left channel 1 open and at its first field.
    EXPECT_EQ(tt::readField(1), "x");
}

// freeChannel gives the lowest number not in use: 1 while the table is empty, and 2 once 1 and 3
// are open, not 4.
TEST_F(FileChannels, ChannelTableTracksOpenNumbers) {
    EXPECT_EQ(tt::freeChannel(), 1);
    tt::openOutput("A.TXT", 1);
    tt::openOutput("B.TXT", 3);
    EXPECT_TRUE(tt::channelOpen(1));
    EXPECT_FALSE(tt::channelOpen(2));
    EXPECT_EQ(tt::freeChannel(), 2);
    tt::writeLine(1, "a");
    tt::writeLine(3, "b");
    tt::closeChannel(1);
    // Closing a channel a second time is no error and leaves the other channels alone.
    tt::closeChannel(1);
    EXPECT_FALSE(tt::channelOpen(1));
    EXPECT_TRUE(tt::channelOpen(3));
    tt::closeAll();
    EXPECT_FALSE(tt::channelOpen(3));
    EXPECT_EQ(readFile("A.TXT"), "a\r\n");
    EXPECT_EQ(readFile("B.TXT"), "b\r\n");
}

#ifndef _WIN32
// A results file that is a link to /dev/full: nothing can be written.
class FullDisk : public FileChannels {
   protected:
    // The base comes first because the link has to be made inside the scratch directory. A skip
    // here also keeps the test body from running.
    void SetUp() override {
        FileChannels::SetUp();
        if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
        fs::create_symlink("/dev/full", "TOSSTIME.LOG");
    }
};

TEST_F(FullDisk, CloseRaisesDiskFullAndTheChannelIsClosed) {
    tt::openAppend("TOSSTIME.LOG", 2);
    // "Y" and its CR LF are only 3 bytes and stay in the buffer, so this line succeeds and the
    // full disk is first met at the close. The channel is gone even so, and a later write finds no
    // open channel.
    tt::writeLine(2, "Y");
    EXPECT_EQ(failureOf([] { tt::closeChannel(2); }), tt::FailureCode::DiskFull);
    EXPECT_FALSE(tt::channelOpen(2));
    EXPECT_EQ(failureOf([] { tt::writeLine(2, "Y"); }), tt::FailureCode::BadFileNameOrNumber);
}

TEST_F(FullDisk, FullBufferRaisesDiskFullAndTheChannelIsClosed) {
    // The second turn opens channel 2 again, which works only because the failed write of the
    // first turn closed it.
    for (auto open : {tt::openAppend, tt::openOutput}) {
        open("tosstime.log", 2);
        // 511 bytes are one short of a full buffer, so nothing is sent yet. The "x" of the next
        // line fills it, and the failure comes from that writeLine instead of from the close.
        tt::writeText(2, std::string(511, 'x'));
        EXPECT_TRUE(tt::channelOpen(2));
        EXPECT_EQ(failureOf([] { tt::writeLine(2, "x"); }), tt::FailureCode::DiskFull);
        EXPECT_FALSE(tt::channelOpen(2));
        EXPECT_EQ(tt::freeChannel(), 1);
        // The failure was already reported once, so closing afterwards raises nothing.
        EXPECT_EQ(failureOf([] { tt::closeChannel(2); }), std::nullopt);
    }
}

TEST_F(FullDisk, CloseAllClosesTheOthersToo) {
    tt::openOutput("A.TXT", 1);
    tt::openAppend("TOSSTIME.LOG", 2);
    // The failing channel lies between two good ones. B.TXT gets its line only if closeAll goes on
    // past the failure on channel 2 and raises DiskFull after closing the rest.
    tt::openOutput("B.TXT", 3);
    tt::writeLine(1, "a");
    tt::writeLine(2, "b");
    tt::writeLine(3, "c");
    EXPECT_EQ(failureOf([] { tt::closeAll(); }), tt::FailureCode::DiskFull);
    for (int channel : {1, 2, 3}) EXPECT_FALSE(tt::channelOpen(channel));
    EXPECT_EQ(readFile("A.TXT"), "a\r\n");
    EXPECT_EQ(readFile("B.TXT"), "c\r\n");
}
#endif

}  // namespace
