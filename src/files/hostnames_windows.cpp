// Host names on Windows: the host seam hands the system every path through
// code page 437 already (host_windows.cpp), so a name part is the host's
// name as it stands. An entry is found under its exact name by asking the
// system for that one name and checking the spelling it answers with, since
// Windows finds a file under any case of its name and under its short name.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "files/host.h"
#include "files/hostnames.h"

namespace tt {

std::size_t hostListingsRead = 0;

namespace {

constexpr UINT namePage = 437;

std::wstring wideOf(std::string_view text) {
    std::wstring wide;
    if (text.empty()) return wide;
    const int size =
        MultiByteToWideChar(namePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(namePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    return wide;
}

}  // namespace

bool hostNameOf(std::string_view part, std::string& host) {
    host.assign(part);
    return true;
}

bool dosNameOf(std::string_view host, std::string& part) {
    part.assign(host);
    return true;
}

bool hostHasEntry(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(wideOf(path).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return wideOf(name) == found.cFileName;
}

HostListing listHostEntries(const std::string& dir, std::vector<std::string>& names) {
    ++hostListingsRead;
    if (hostListDirectory(dir, names)) return HostListing::Listed;
    return hostIsDirectory(dir) ? HostListing::Refused : HostListing::Missing;
}

void readHostCharset() {}

bool useHostCharset(const std::string& charset) {
    return charset == "IBM437";
}

std::string hostCharset() {
    return "IBM437";
}

}  // namespace tt
