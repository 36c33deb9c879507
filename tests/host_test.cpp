// The host seam itself, on every platform: asking a file's length leaves the
// file where its reads and writes had brought it, and the fault hook reaches
// the lookups, listings and name conversions as it reaches the reads and
// writes.
#include "host/host.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "fake_host.h"
#include "files/channels.h"
#include "host/hostnames.h"
#include "scratch_dir.h"

namespace {

using tt::HostFile;
using tt::HostOpen;
using tt::HostStatus;

class Host : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tthost"));
    }
    void TearDown() override {
        if (file != tt::noHostFile) tt::hostClose(file);
        tt::testing::leaveScratchDir(scratch);
    }
    tt::testing::ScratchDir scratch;
    HostFile file = tt::noHostFile;
};

// An append reads the old end, asks the length and writes on: a length
// found by moving to the end would put the next write there.
TEST_F(Host, TheLengthLeavesThePositionWhereItWas) {
    tt::testing::writeFile("DATA.TXT", "0123456789");
    ASSERT_EQ(tt::hostOpen("DATA.TXT", HostOpen::ReadWrite, file), HostStatus::Ok);
    char bytes[4] = {};
    std::size_t got = 0;
    ASSERT_EQ(tt::hostRead(file, bytes, 3, got), HostStatus::Ok);
    ASSERT_EQ(got, 3u);

    std::int64_t size = -1;
    ASSERT_EQ(tt::hostSize(file, size), HostStatus::Ok);
    EXPECT_EQ(size, 10);

    ASSERT_EQ(tt::hostRead(file, bytes, 2, got), HostStatus::Ok);
    EXPECT_EQ(std::string(bytes, got), "34");
    std::size_t written = 0;
    ASSERT_EQ(tt::hostSize(file, size), HostStatus::Ok);
    ASSERT_EQ(tt::hostWrite(file, "XY", 2, written), HostStatus::Ok);
    ASSERT_EQ(written, 2u);
    ASSERT_EQ(tt::hostClose(file), HostStatus::Ok);
    file = tt::noHostFile;
    EXPECT_EQ(tt::testing::readFile("DATA.TXT"), "01234XY789");
}

#ifndef _WIN32
// Reading the log leaves its access time as it was: a time two days old,
// which the system would otherwise bring up to date at the first read.
TEST_F(Host, AFileReadKeepsItsAccessTime) {
    tt::testing::writeFile("WM.LOG", std::string(2000, 'x'));
    struct stat before {};
    ASSERT_EQ(::stat("WM.LOG", &before), 0);
    const timespec times[2] = {{before.st_atim.tv_sec - 2 * 86400, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "WM.LOG", times, 0), 0);

    ASSERT_EQ(tt::hostOpen("WM.LOG", HostOpen::Read, file), HostStatus::Ok);
    char bytes[512];
    std::size_t got = 0;
    std::size_t total = 0;
    do {
        ASSERT_EQ(tt::hostRead(file, bytes, sizeof bytes, got), HostStatus::Ok);
        total += got;
    } while (got > 0);
    EXPECT_EQ(total, 2000u);
    ASSERT_EQ(tt::hostClose(file), HostStatus::Ok);
    file = tt::noHostFile;

    struct stat after {};
    ASSERT_EQ(::stat("WM.LOG", &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, times[0].tv_sec);
}

// Only a file's owner may keep its access time; a file of someone else's
// opens for reading all the same. Run as root, the open is made by a child
// that has given up root for an ordinary user's id.
TEST_F(Host, AFileOfAnotherOwnerOpensForReading) {
    const char* path = "/etc/passwd";  // root's, readable by everyone
    struct stat info {};
    ASSERT_EQ(::stat(path, &info), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        if (::geteuid() == info.st_uid) ::_exit(4);
        HostFile opened = tt::noHostFile;
        if (tt::hostOpen(path, HostOpen::Read, opened) != HostStatus::Ok) ::_exit(1);
        char byte = 0;
        std::size_t got = 0;
        const bool read = tt::hostRead(opened, &byte, 1, got) == HostStatus::Ok && got == 1;
        tt::hostClose(opened);
        ::_exit(read ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the open failed, 2: the read failed";
}
#endif

// Each call on directories and names asks the hook first, once: a test can
// fail it as the host would.
TEST_F(Host, TheFaultHookReachesLookupsListingsAndConversions) {
    tt::testing::writeFile("DATA.TXT", "x");
    using tt::HostCall;
    const struct {
        const char* name;
        HostCall call;
        HostStatus status;
        std::function<bool()> fails;  // true when the call came back as refused
    } cases[] = {
        {"an entry looked up", HostCall::Lookup, HostStatus::AccessDenied,
         [] { return !tt::hostHasEntry("DATA.TXT"); }},
        {"a directory asked about", HostCall::Lookup, HostStatus::AccessDenied,
         [] { return !tt::hostIsDirectory("."); }},
        {"a path's identity", HostCall::Lookup, HostStatus::NotReady,
         [] {
             tt::HostFileId id;
             return tt::hostIdentity("DATA.TXT", id) == HostStatus::NotReady;
         }},
        {"a listing refused", HostCall::List, HostStatus::AccessDenied,
         [] {
             std::vector<std::string> names;
             return tt::listHostEntries(".", names) == tt::HostListing::Refused && names.empty();
         }},
        {"a listing of a directory gone", HostCall::List, HostStatus::NoPath,
         [] {
             std::vector<std::string> names;
             return tt::listHostEntries(".", names) == tt::HostListing::Missing;
         }},
        {"a name to the host", HostCall::Convert, HostStatus::DeviceError,
         [] {
             std::string host;
             return !tt::hostNameOf("DATA.TXT", host);
         }},
        {"a name from the host", HostCall::Convert, HostStatus::DeviceError,
         [] {
             std::string part;
             return !tt::dosNameOf("DATA.TXT", part);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.fails()) << "refused without a fault";
        const tt::testing::HostFaults hostile({tt::testing::once(c.call, c.status)});
        EXPECT_TRUE(c.fails());
        EXPECT_EQ(tt::testing::hostCalls(c.call), 1);
        EXPECT_FALSE(c.fails()) << "the fault was for once";
    }
}

#ifndef _WIN32
// A name typed in upper case finds its entry in lower case through the
// directory's list; a list refused, the names are asked for one by one; a
// directory said to be gone, the name stands as typed and is not found.
TEST_F(Host, ATypedNameFindsItsEntryWhateverTheListingDoes) {
    tt::testing::writeFile("wm.log", "x\r\n");
    const struct {
        const char* name;
        std::vector<tt::testing::HostFault> faults;
        bool opens;
    } cases[] = {
        {"listed", {}, true},
        {"listing refused",
         {tt::testing::forGood(tt::HostCall::List, HostStatus::AccessDenied)},
         true},
        {"directory gone", {tt::testing::forGood(tt::HostCall::List, HostStatus::NoPath)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tt::testing::HostFaults hostile(c.faults);
        bool opened = true;
        try {
            tt::openInput("WM.LOG", 1);
        } catch (const tt::Failure& failure) {
            opened = false;
            EXPECT_EQ(failure.code, tt::FailureCode::FileNotFound);
        }
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(tt::testing::hostCalls(tt::HostCall::List), 1);
        tt::closeAll();
    }
}
#endif

}  // namespace
