// The Windows host behind the file channels and DOS names: the share mode
// that holds a written file, devices refused as input, drive letters as the
// real drives with their own current directories, and names in code page
// 437, a current directory on a network share or with a name outside code
// page 437. These are the Windows counterparts of the POSIX-only cases of
// channels_test.cpp and dosnames_test.cpp.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/failure.h"
#include "files/channels.h"
#include "files/dosnames.h"
#include "host/hostnames.h"
#include "outcomes.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tt::testing::readFile;
using tt::testing::writeFile;

using tt::testing::failureOf;

// Another program's handle on a file, with the access and sharing it asks for.
struct OtherHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    OtherHandle(const wchar_t* name, DWORD access, DWORD share) {
        handle = CreateFileW(name, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE) error = GetLastError();
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;
    ~OtherHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    bool open() const { return handle != INVALID_HANDLE_VALUE; }
};

class WindowsHost : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "ttwh"));
    }
    void TearDown() override {
        tt::closeAll();
        tt::testing::leaveScratchDir(scratch);
    }
    tt::testing::ScratchDir scratch;
};

// A channel that writes lets others read its file but neither write it nor
// open it for writing; a writer that finds the file held so writes nothing.
TEST_F(WindowsHost, WritingChannelsHoldTheirFileThroughTheShareMode) {
    writeFile("RESULTS.LOG", "old\r\n");
    {
        OtherHandle writer(L"RESULTS.LOG", GENERIC_WRITE, FILE_SHARE_READ);
        ASSERT_TRUE(writer.open());
        EXPECT_EQ(failureOf([] { tt::openAppend("RESULTS.LOG", 2); }),
                  tt::FailureCode::PermissionDenied);
        EXPECT_EQ(failureOf([] { tt::openOutput("RESULTS.LOG", 2); }),
                  tt::FailureCode::PermissionDenied);
        EXPECT_FALSE(tt::channelOpen(2));
        tt::openInput("RESULTS.LOG", 1);  // readers share with writers
        EXPECT_EQ(tt::readField(1), "old");
        tt::closeChannel(1);
    }
    EXPECT_EQ(readFile("RESULTS.LOG"), "old\r\n");

    for (auto open : {tt::openAppend, tt::openOutput}) {
        open("RESULTS.LOG", 2);
        {
            OtherHandle writer(L"RESULTS.LOG", GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            EXPECT_FALSE(writer.open());
            EXPECT_EQ(writer.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            OtherHandle reader(L"RESULTS.LOG", GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            EXPECT_TRUE(reader.open());
        }
        tt::closeChannel(2);
        OtherHandle after(L"RESULTS.LOG", GENERIC_WRITE, FILE_SHARE_READ);
        EXPECT_TRUE(after.open());
    }
}

// A device never ends and may never answer: refused as input, while output
// to it goes through.
TEST_F(WindowsHost, DevicesAreRefusedAsInputAndTakeOutput) {
    EXPECT_EQ(failureOf([] { tt::openInput("NUL", 1); }), tt::FailureCode::PathFileAccessError);
    EXPECT_FALSE(tt::channelOpen(1));
    for (auto open : {tt::openOutput, tt::openAppend}) {
        open("NUL", 2);
        tt::writeLine(2, "gone");
        tt::closeChannel(2);
    }
    EXPECT_FALSE(fs::exists("NUL.TXT"));
}

// A drive letter is the drive of that letter, with the current directory
// Windows keeps for it; a letter of no drive is a missing device.
TEST_F(WindowsHost, DriveLettersAreTheRealDrives) {
    const DWORD drives = GetLogicalDrives();
    char missing = 0;
    char other = 0;
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        const bool there = (drives & (DWORD{1} << (letter - 'A'))) != 0;
        if (!there && missing == 0) missing = letter;
        if (there && other == 0) other = letter;
    }
    ASSERT_NE(missing, 0);
    const std::string missingDrive = std::string(1, missing) + ":";
    EXPECT_EQ(failureOf([&] { tt::resolveDosName(missingDrive + "X.TXT"); }),
              tt::FailureCode::DeviceUnavailable);
    EXPECT_EQ(failureOf([&] { tt::resolveDosName(missingDrive + "\\X.TXT"); }),
              tt::FailureCode::DeviceUnavailable);
    EXPECT_EQ(tt::hostPathOf("c:\\"), "C:");

    if (other == 0) GTEST_SKIP() << "no drive besides C";
    // The current directory of a drive that is not the current one is kept
    // where the command interpreter keeps it, in the variable "=X:".
    const std::string otherDrive = std::string(1, other) + ":";
    wchar_t otherRoot[] = {static_cast<wchar_t>(other), L':', L'\\', L'\0'};
    fs::path visited;
    for (const auto& entry : fs::directory_iterator(otherRoot)) {
        std::error_code error;
        if (!entry.is_directory(error)) continue;
        const std::string name = entry.path().filename().string();
        // A plain 8.3 name, so that it is its own DOS name.
        if (name.size() > 8 || name.find_first_of(". ") != std::string::npos) continue;
        visited = entry.path();
        break;
    }
    if (visited.empty()) GTEST_SKIP() << "no plain directory on drive " << other;
    const wchar_t variable[] = {L'=', static_cast<wchar_t>(other), L':', L'\0'};
    ASSERT_TRUE(SetEnvironmentVariableW(variable, visited.c_str()));
    const std::string folder = visited.filename().string();
    EXPECT_EQ(tt::hostPathOf(otherDrive + "X.TXT"), otherDrive + "/" + folder + "/X.TXT");
    EXPECT_EQ(tt::hostPathOf(otherDrive + "..\\X.TXT"), otherDrive + "/X.TXT");
    EXPECT_EQ(tt::hostPathOf("X.TXT"), scratch.dir.generic_string() + "/X.TXT");
    SetEnvironmentVariableW(variable, nullptr);
    EXPECT_EQ(tt::hostPathOf(otherDrive + "X.TXT"), otherDrive + "/X.TXT");
}

// Names are code page 437 bytes: é is 82h whatever the system's own code
// page, and a host name with a character outside code page 437 cannot be
// named at all, so it never stands in for one that can.
TEST_F(WindowsHost, NamesAreCodePage437) {
    // Under Wine a host name is a Unix name in the character set of the
    // Unix locale Wine was started in, and only a UTF-8 one holds every name
    // a Windows disk does (scripts/test-windows starts Wine so).
    const HANDLE probe = CreateFileW(L"\u65e5.probe", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE)
        << "the host cannot hold a name outside ASCII (error " << GetLastError()
        << "); under Wine, start the tests in a UTF-8 locale such as LC_ALL=C.UTF-8";
    CloseHandle(probe);
    DeleteFileW(L"\u65e5.probe");

    tt::openOutput("CAF\x82.TXT", 2);
    tt::writeLine(2, "x");
    tt::closeChannel(2);
    EXPECT_EQ(readFile(fs::path(L"CAF\u00e9.TXT")), "x\r\n");

    writeFile(fs::path(L"na\u00efve.log"), "one\r\n");
    writeFile(fs::path(L"\u65e5\u672c.log"), "two\r\n");
    tt::openInput("na\x8bve.log", 1);
    EXPECT_EQ(tt::readField(1), "one");
    tt::closeChannel(1);
    EXPECT_EQ(tt::hostPathOf("NA\x8BVE.LOG"), scratch.dir.generic_string() + "/na\x8bve.log");
    EXPECT_EQ(failureOf([] { tt::openInput("??.LOG", 1); }), tt::FailureCode::BadFileName);
}

// A current directory whose name has no code page 437 form is reached by
// its short name, which may be longer than the long one (a 7-letter
// Cyrillic name has the 8-character short name ____~K44 under Wine): names
// without a drive are still taken from it, and a written file lands there.
TEST_F(WindowsHost, AFolderWithoutACodePage437NameIsTheCurrentDirectory) {
    const wchar_t* const folders[] = {L"\u65e5\u672c", L"\u0418\u0432\u0430\u043d",
                                      L"\u6771\u4eac\u90fd\u5e81\u820e",
                                      L"\u0414\u043c\u0438\u0442\u0440\u0438\u0439"};
    for (const wchar_t* folder : folders) {
        const fs::path there = scratch.dir / folder;
        SCOPED_TRACE(there.string());
        ASSERT_TRUE(fs::create_directory(there));
        writeFile(there / "WM.LOG", "field\r\n");
        ASSERT_TRUE(SetCurrentDirectoryW(there.c_str()));
        tt::openInput("WM.LOG", 1);
        EXPECT_EQ(tt::readField(1), "field");
        tt::closeChannel(1);
        tt::openAppend("TOSSTIME.LOG", 2);
        tt::writeLine(2, "saved");
        tt::closeChannel(2);
        EXPECT_EQ(readFile(there / "TOSSTIME.LOG"), "saved\r\n");
        ASSERT_TRUE(SetCurrentDirectoryW(scratch.dir.c_str()));
    }
}

// A current directory on a network share (\\server\share\dir) has no drive
// letter: names without one are taken from it and "\" is the share's root,
// while a name with a letter still goes to that drive's own current
// directory. scripts/test-windows maps the share TOSSTIME_TEST_SHARE to the
// directory that drive C's tmp reaches.
TEST_F(WindowsHost, AShareAsCurrentDirectoryHasNoDriveLetter) {
    const char* shareName = std::getenv("TOSSTIME_TEST_SHARE");
    if (shareName == nullptr || *shareName == '\0') {
        GTEST_SKIP() << "TOSSTIME_TEST_SHARE names no share that reaches C:\\tmp";
    }
    const std::string share = shareName;
    const std::string scratchName = scratch.dir.filename().string();
    fs::create_directory(scratch.dir / "WM");
    writeFile(scratch.dir / "WM" / "WM.LOG", "on the share\r\n");
    writeFile(scratch.dir / "WM.LOG", "on drive C\r\n");
    const std::wstring onShare = fs::path(share + "\\" + scratchName + "\\WM").wstring();
    ASSERT_TRUE(SetCurrentDirectoryW(onShare.c_str())) << "error " << GetLastError();

    // Drive C's current directory as the command interpreter keeps it.
    const wchar_t variable[] = L"=C:";
    wchar_t before[MAX_PATH + 1] = L"";
    const bool hadOne = GetEnvironmentVariableW(variable, before, MAX_PATH + 1) != 0;
    const fs::path onDriveC = fs::path(scratch.dir).make_preferred();
    ASSERT_TRUE(SetEnvironmentVariableW(variable, onDriveC.c_str()));

    const std::string here = share + "/" + scratchName + "/WM";
    EXPECT_EQ(tt::hostPathOf("X.TXT"), here + "/X.TXT");
    EXPECT_EQ(tt::hostPathOf("..\\X.TXT"), share + "/" + scratchName + "/X.TXT");
    EXPECT_EQ(tt::hostPathOf("\\X.TXT"), share + "/X.TXT");
    EXPECT_EQ(tt::hostPathOf("C:X.TXT"), "C:/tmp/" + scratchName + "/X.TXT");
    EXPECT_EQ(tt::hostPathOf("C:\\X.TXT"), "C:/X.TXT");

    tt::openInput("WM.LOG", 1);
    EXPECT_EQ(tt::readField(1), "on the share");
    tt::closeChannel(1);
    tt::openInput("C:WM.LOG", 1);
    EXPECT_EQ(tt::readField(1), "on drive C");
    tt::closeChannel(1);
    tt::openAppend("TOSSTIME.LOG", 2);
    tt::writeLine(2, "saved");
    tt::closeChannel(2);
    EXPECT_EQ(readFile(scratch.dir / "WM" / "TOSSTIME.LOG"), "saved\r\n");
    EXPECT_FALSE(fs::exists(scratch.dir / "TOSSTIME.LOG"));

    SetEnvironmentVariableW(variable, hadOne ? before : nullptr);
    SetCurrentDirectoryW(scratch.dir.c_str());
}

// A name typed as the disk spells it is found without reading the
// directory's list; another spelling, which Windows finds all the same, is
// taken from the list so that the name is the disk's own.
TEST_F(WindowsHost, AnExactNameIsFoundWithoutTheList) {
    writeFile(fs::path(L"na\u00efve.log"), "one\r\n");
    const std::string naive = scratch.dir.generic_string() + "/na\x8bve.log";
    struct Case {
        const char* name;
        std::size_t lists;
    };
    const Case cases[] = {{"na\x8bve.log", 0}, {"NA\x8BVE.LOG", 1}, {"Na\x8bve.Log", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = tt::hostListingsRead;
        EXPECT_EQ(tt::hostPathOf(c.name), naive);
        EXPECT_EQ(tt::hostListingsRead - before, c.lists);
    }
}

}  // namespace

#endif  // _WIN32
