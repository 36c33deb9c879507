// The file properties of tosstime.exe, as Explorer and PowerShell read them:
// the version resource is read back from the program that the build made,
// which stands beside this test program.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "version.h"

namespace {

// Each char becomes one wchar_t, with no decoding, so this suits ASCII text only: a character
// stored as several bytes would come out as several wrong ones.
std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring programBesideTests() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means that the path was cut short, so the buffer
        // doubles and the call is repeated. A failed call returns 0, which also ends the loop and
        // leaves the path empty.
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The last separator is kept: C:\out\tests.exe gives C:\out\tosstime.exe. With no separator,
    // npos + 1 wraps to 0 and the bare file name remains, which is looked up from the current
    // directory.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"tosstime.exe";
}

// The program's whole version block, or nothing when it has none.
std::vector<char> versionBlock(const std::wstring& program) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<char> block(size);
    // A size of 0 skips the read. A failed read clears the block, so that callers need only test
    // for empty, not for a buffer of zeros.
    if (size == 0 || GetFileVersionInfoW(program.c_str(), 0, size, block.data()) == 0) {
        block.clear();
    }
    return block;
}

std::wstring stringValue(std::vector<char>& block, const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // The marker turns a missing entry into a failed comparison that shows in the test output, and
    // keeps a null pointer from reaching the string constructor.
    if (VerQueryValueW(block.data(), key.c_str(), &value, &length) == 0 || value == nullptr) {
        return L"<missing>";
    }
    // The length counts the terminating zero where there is one.
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

TEST(WindowsProgram, CarriesItsVersionNameAndCopyright) {
    const std::wstring program = programBesideTests();
    ASSERT_NE(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no tosstime.exe beside the tests: build the target tosstime first";
    std::vector<char> block = versionBlock(program);
    ASSERT_FALSE(block.empty()) << "tosstime.exe has no version resource (error " << GetLastError()
                                << ")";

    const struct {
        const wchar_t* name;
        std::wstring value;
    } strings[] = {
        {L"FileVersion", wide(TOSSTIME_VERSION)},
        {L"ProductVersion", wide(TOSSTIME_VERSION)},
        {L"ProductName", L"TOSSTIME"},
        {L"FileDescription", wide(TOSSTIME_DESCRIPTION)},
        {L"LegalCopyright", wide(TOSSTIME_COPYRIGHT)},
        {L"CompanyName", wide(TOSSTIME_COMPANY)},
        {L"OriginalFilename", L"tosstime.exe"},
    };
    for (const auto& expected : strings) {
        const std::wstring got = stringValue(block, expected.name);
        // EXPECT lets the loop go on, so one run reports every wrong string. The found text is
        // narrowed because the message stream takes char.
        EXPECT_TRUE(got == expected.value) << std::string(got.begin(), got.end());
    }

    // The binary version that Windows compares: the dotted version's numbers.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path yields the fixed-size part of the resource. The pointer leads into block,
    // which must stay alive and unchanged while fixed is used.
    ASSERT_NE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length), 0);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::string version = TOSSTIME_VERSION;
    const std::size_t dot = version.find('.');
    // Without a dot, npos + 1 would wrap to 0 and the minor number would be read from the start of
    // the text, repeating the major.
    ASSERT_NE(dot, std::string::npos);
    const DWORD major = static_cast<DWORD>(std::stoul(version.substr(0, dot)));
    // stoul stops at the first character that is no digit, so 1.4.2 gives 4 here.
    const DWORD minor = static_cast<DWORD>(std::stoul(version.substr(dot + 1)));
    // Major fills the high 16 bits and minor the low ones: 1.4 gives 65536 + 4 = 65540. A minor
    // above 65535 would spill into the major.
    EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace

#endif  // _WIN32
