// Resolution of DOS-style names and their mapping onto host paths: the
// drive, the working directory, the character rules and the 8.3 shape, then
// a lookup of each typed part among the host directory's entries.
#include "files/dosnames.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "control/failure.h"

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

// The working directory's components, taken as they are.
std::vector<NamePart> workingDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) raise(FailureCode::DeviceUnavailable);
        buffer.resize(buffer.size() * 2);
    }
    std::vector<NamePart> parts;
    std::string_view path(buffer.data());
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        if (end > at) parts.push_back({std::string(path.substr(at, end - at)), false});
        at = end + 1;
    }
    return parts;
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

std::string shapeHostName(std::string_view entry) {
    std::string upper(entry);
    for (char& c : upper) c = upperAscii(c);
    std::string_view name(upper);
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        if (name.size() <= 8) return upper;
        return joinShape(name.substr(0, 8), name.substr(8));
    }
    std::string_view extension = name.substr(dot + 1);
    extension = extension.substr(0, extension.find('.'));
    return joinShape(name.substr(0, std::min<std::size_t>(dot, 8)), extension);
}

ResolvedName resolveDosName(std::string_view name) {
    if (name.empty()) raise(FailureCode::BadFileNameOrNumber);
    if (name.size() >= 2 && name[1] == ':') {
        if (upperAscii(name[0]) != 'C') raise(FailureCode::DeviceUnavailable);
        name.remove_prefix(2);
    }
    bool fromRoot = !name.empty() && isSeparator(name[0]);

    // The working directory stands in as "C:\": its own length is the
    // host's business, only what the name adds is counted.
    if (2 + (fromRoot ? 0 : 1) + name.size() > maxNameLength) raise(FailureCode::BadFileName);
    std::string text(name);
    for (char& c : text) {
        if (forbiddenInName(static_cast<unsigned char>(c))) raise(FailureCode::BadFileName);
        c = upperAscii(c);
    }

    // Split into parts; an empty part (doubled or trailing separator) adds nothing.
    std::vector<std::string> given;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = at;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        if (end > at) given.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& part : given) {
        if (part == "." || part == "..") continue;
        std::size_t dot = part.find('.');
        if (dot != std::string::npos && part.find('.', dot + 1) != std::string::npos) {
            raise(FailureCode::BadFileName);
        }
    }

    // "." and ".." go first, so that a part they take away is never shaped.
    ResolvedName resolved;
    if (!fromRoot) resolved.parts = workingDirectory();
    for (const std::string& part : given) {
        if (part == ".") continue;
        if (part == "..") {
            if (resolved.parts.empty()) raise(FailureCode::BadFileName);
            resolved.parts.pop_back();
            continue;
        }
        resolved.parts.push_back({part, true});
    }
    for (NamePart& part : resolved.parts) {
        if (part.typed) part.text = shapePart(part.text);
    }
    return resolved;
}

std::string matchEntry(const std::string& dir, std::string_view part) {
    DIR* stream = opendir(dir.empty() ? "/" : dir.c_str());
    if (stream == nullptr) return std::string(part);
    std::string best;
    bool found = false;
    while (dirent* entry = readdir(stream)) {
        std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..") continue;
        if (entryName == part) {
            closedir(stream);
            return std::string(part);
        }
        if ((!found || entryName < best) && shapeHostName(entryName) == part) {
            best = entryName;
            found = true;
        }
    }
    closedir(stream);
    return found ? best : std::string(part);
}

std::string hostPath(const ResolvedName& name) {
    std::string path;
    for (const NamePart& part : name.parts) {
        std::string component = part.typed ? matchEntry(path, part.text) : part.text;
        path += '/';
        path += component;
    }
    return path.empty() ? std::string(1, '/') : path;
}

std::string hostPathOf(std::string_view name) {
    return hostPath(resolveDosName(name));
}

}  // namespace tt
