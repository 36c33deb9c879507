// A fresh directory under /tmp as the current directory of one test, and the
// byte-exact reads and writes the tests put files on the disk and check them by.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tt::testing {

// A directory made for one test and the current directory it stands in for.
struct ScratchDir {
    std::filesystem::path dir;       // the fresh directory, current while the test runs
    std::filesystem::path previous;  // the current directory before it
};

// Makes a fresh directory /tmp/<prefix>XXXXXX and makes it the current
// directory. Run it under ASSERT_NO_FATAL_FAILURE in SetUp, so that a test
// whose directory could not be made does not run.
inline void enterScratchDir(ScratchDir& scratch, const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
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

}  // namespace tt::testing
