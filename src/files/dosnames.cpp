// Resolution of DOS-style names and their mapping onto host paths: the
// drive, its current directory, the character rules and the 8.3 shape, then
// a lookup of each typed part among the host directory's entries.
#include "files/dosnames.h"

#include <cstring>

#include "base/failure.h"
#include "files/host.h"

namespace tt {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Control characters, the double quote, the ten reserved characters and the
// two wildcards.
bool forbiddenInName(unsigned char c) {
    return c < 0x20 || std::strchr("\"+,:;<=>[]|*?", c) != nullptr;
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// 8 name characters, a dot, the extension cut to 3.
std::string joinShape(std::string_view base, std::string_view extension) {
    std::string shaped(base);
    shaped += '.';
    shaped += extension.substr(0, 3);
    return shaped;
}

}  // namespace

std::string shapePart(std::string_view part) {
    std::size_t dot = part.find('.');
    if (dot == std::string_view::npos) {
        if (part.size() <= 8) return std::string(part);
        return joinShape(part.substr(0, 8), part.substr(8));
    }
    // A dot after the 8th character is the "." met after the inserted one.
    if (dot > 8 || part.find('.', dot + 1) != std::string_view::npos) {
        raise(FailureCode::BadFileName);
    }
    return joinShape(part.substr(0, dot), part.substr(dot + 1));
}

bool isDosName(std::string_view entry) {
    std::size_t dot = entry.find('.');
    std::string_view base = entry.substr(0, dot);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos) {
        std::string_view extension = entry.substr(dot + 1);
        if (extension.size() > 3 || extension.find('.') != std::string_view::npos) return false;
    }
    for (char c : entry) {
        if (c != '.' && forbiddenInName(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

ResolvedName resolveDosName(std::string_view name) {
    if (name.empty()) raise(FailureCode::BadFileNameOrNumber);
    char drive = hostCurrentDrive();
    if (name.size() >= 2 && name[1] == ':') {
        drive = upperAscii(name[0]);
        if (drive < 'A' || drive > 'Z') raise(FailureCode::DeviceUnavailable);
        name.remove_prefix(2);
    }
    bool fromRoot = !name.empty() && isSeparator(name[0]);

    // A drive the host does not have is the first thing wrong with a name.
    ResolvedName resolved;
    std::vector<std::string> current;
    HostStatus drives = hostDriveDirectory(drive, resolved.root, current);
    if (drives == HostStatus::NoDrive) raise(FailureCode::DeviceUnavailable);

    // The working directory stands in as "C:\": its own length is the
    // host's business, only what the name adds is counted.
    if (2 + (fromRoot ? 0 : 1) + name.size() > maxNameLength) raise(FailureCode::BadFileName);
    for (char c : name) {
        if (forbiddenInName(static_cast<unsigned char>(c))) raise(FailureCode::BadFileName);
    }

    // Split into parts; an empty part (doubled or trailing separator) adds nothing.
    std::vector<std::string> given;
    std::size_t at = 0;
    while (at <= name.size()) {
        std::size_t end = at;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (end > at) given.emplace_back(name.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& part : given) {
        if (part == "." || part == "..") continue;
        std::size_t dot = part.find('.');
        if (dot != std::string::npos && part.find('.', dot + 1) != std::string::npos) {
            raise(FailureCode::BadFileName);
        }
    }

    // A name from the root does not need the current directory.
    if (drives != HostStatus::Ok && !fromRoot) raise(FailureCode::DeviceUnavailable);
    // "." and ".." go first, so that a part they take away is never shaped.
    if (!fromRoot) {
        for (std::string& part : current) resolved.parts.push_back({std::move(part), false, {}});
    }
    for (const std::string& part : given) {
        if (part == ".") continue;
        if (part == "..") {
            if (resolved.parts.empty()) raise(FailureCode::BadFileName);
            resolved.parts.pop_back();
            continue;
        }
        std::string upper(part);
        for (char& c : upper) c = upperAscii(c);
        resolved.parts.push_back({std::move(upper), true, part});
    }
    for (NamePart& part : resolved.parts) {
        if (part.typed) part.text = shapePart(part.text);
    }
    return resolved;
}

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    }
    return true;
}

// Among the entries equal to `wanted` without regard to case, the one equal
// byte for byte, else the first in byte order; empty when there is none.
std::string pickEntry(const std::vector<std::string>& entries, std::string_view wanted,
                      bool onlyDosNames) {
    const std::string* best = nullptr;
    for (const std::string& entry : entries) {
        if (!equalIgnoringCase(entry, wanted)) continue;
        if (onlyDosNames && !isDosName(entry)) continue;
        if (entry == wanted) return entry;
        if (best == nullptr || entry < *best) best = &entry;
    }
    return best == nullptr ? std::string() : *best;
}

}  // namespace

std::string matchEntry(const std::string& dir, std::string_view given, std::string_view shaped) {
    std::vector<std::string> entries;
    if (!hostListDirectory(dir, entries)) return std::string(shaped);
    std::string found = pickEntry(entries, given, false);
    if (found.empty()) found = pickEntry(entries, shaped, true);
    return found.empty() ? std::string(shaped) : found;
}

std::string hostPath(const ResolvedName& name) {
    std::string path = name.root;
    for (const NamePart& part : name.parts) {
        std::string dir = path == name.root ? name.root + '/' : path;
        std::string component = part.typed ? matchEntry(dir, part.given, part.text) : part.text;
        path += '/';
        path += component;
    }
    return path.empty() ? name.root + '/' : path;
}

std::string hostPathOf(std::string_view name) {
    return hostPath(resolveDosName(name));
}

}  // namespace tt
