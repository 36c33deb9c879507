// A fresh directory under /tmp as the current directory of one test, and the
// byte-exact reads and writes the tests put files on the disk and check them by.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace tt::testing {

// A directory made for one test and the current directory it stands in for.
struct ScratchDir {
    std::filesystem::path dir;       // the fresh directory, current while the test runs
    std::filesystem::path previous;  // the current directory before it
};

// Makes a fresh directory /tmp/<prefix>XXXXXX (C:\tmp\<prefix>N on Windows)
// and makes it the current directory. Run it under ASSERT_NO_FATAL_FAILURE in SetUp, so that a test
// whose directory could not be made does not run.
inline void enterScratchDir(ScratchDir& scratch, const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
#ifdef _WIN32
    // On drive C, which the Windows tests run from: under Wine its "tmp" is
    // a link to the host's /tmp (scripts/test-windows).
    std::filesystem::create_directories("C:/tmp");
    static unsigned serial = 0;
    const auto stamp =
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 100) << "no fresh directory in C:\\tmp";
        pattern = "C:/tmp/" + prefix + std::to_string((stamp + ++serial * 7919u) % 1000000u);
        if (std::filesystem::create_directory(pattern)) break;
    }
#else
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
#endif
    scratch.dir = pattern;
    scratch.previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir);
}

// Returns to the earlier current directory and removes the scratch one with
// everything the test left in it.
inline void leaveScratchDir(const ScratchDir& scratch) {
    std::filesystem::current_path(scratch.previous);
    std::filesystem::remove_all(scratch.dir);
}

// Replaces the file with exactly these bytes.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Every byte of the file; empty when there is none.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines, each ended by CR LF, as the log and the program's files have
// them.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) text.append(line).append("\r\n");
    return text;
}

}  // namespace tt::testing
