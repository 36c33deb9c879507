// Resolution of DOS-style names and their mapping onto host paths: the
// drive, its current directory, the character rules and the 8.3 shape, then
// a lookup of each typed part among the host directory's entries.
#include "files/dosnames.h"

#include <cstring>

#include "base/failure.h"
#include "host/host.h"
#include "host/hostnames.h"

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

std::string withCase(std::string_view part, bool upper) {
    std::string changed(part);
    for (char& c : changed) {
        if (upper) {
            c = upperAscii(c);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return changed;
}

// A host entry of a listed directory, with the name it has for the program.
struct ListedEntry {
    const std::string* host;
    std::string name;  // code page 437, or the host's bytes as they stand
};

// Among the entries whose name equals `wanted` without regard to case, the
// one equal byte for byte, else the first in byte order; null when there is
// none.
const std::string* pickEntry(const std::vector<ListedEntry>& entries, std::string_view wanted,
                             bool onlyDosNames) {
    const ListedEntry* best = nullptr;
    for (const ListedEntry& entry : entries) {
        if (!equalIgnoringCase(entry.name, wanted)) continue;
        if (onlyDosNames && !isDosName(entry.name)) continue;
        if (entry.name == wanted) return entry.host;
        if (best == nullptr || entry.name < best->name) best = &entry;
    }
    return best == nullptr ? nullptr : best->host;
}

// The names of a directory that cannot be listed that stand for the part by
// the rules of a listed one, in their order: as typed, all upper case, all
// lower case (an upper-case letter comes first in byte order), then the
// shaped part in both cases where it is a DOS name; the bytes as they stand
// come after the converted ones.
std::vector<std::string> namesToTry(std::string_view given, std::string_view shaped,
                                    bool bytesDiffer) {
    std::vector<std::string> names;
    std::string host;
    auto add = [&](const std::string& name, bool convert) {
        if (convert) {
            if (!hostNameOf(name, host)) return;
        } else {
            host = name;
        }
        for (const std::string& earlier : names) {
            if (earlier == host) return;
        }
        names.push_back(host);
    };
    const std::string typed(given);
    for (bool convert : {true, false}) {
        if (!convert && !bytesDiffer) break;
        add(typed, convert);
        add(withCase(typed, true), convert);
        add(withCase(typed, false), convert);
        if (convert && isDosName(shaped)) {
            add(std::string(shaped), true);
            add(withCase(shaped, false), true);
        }
    }
    return names;
}

}  // namespace

std::string matchEntry(const std::string& dir, std::string_view given, std::string_view shaped) {
    const std::string at = dir.empty() || dir.back() != '/' ? dir + '/' : dir;
    std::string hostGiven;
    const bool givenConverts = hostNameOf(given, hostGiven);
    // A part that the host's character set cannot hold stands as it is.
    std::string fallback;
    if (!hostNameOf(shaped, fallback)) fallback.assign(shaped);
    const bool bytesDiffer = !givenConverts || hostGiven != given;

    // The name as typed is the one preferred to all others: when it stands
    // there, the list is not read. In a directory of many thousand entries
    // that is nearly the whole cost of an open.
    if (givenConverts && hostHasEntry(at + hostGiven)) return hostGiven;

    std::vector<std::string> names;
    const HostListing listing = listHostEntries(dir, names);
    if (listing == HostListing::Missing) return fallback;
    if (listing == HostListing::Refused) {
        // Searched without being read: only names asked for one by one.
        for (const std::string& name : namesToTry(given, shaped, bytesDiffer)) {
            if (givenConverts && name == hostGiven) continue;
            if (hostHasEntry(at + name)) return name;
        }
        return fallback;
    }

    std::vector<ListedEntry> entries;
    entries.reserve(names.size());
    std::string name;
    for (const std::string& host : names) {
        // A host name without a code page 437 form never stands for a typed one.
        if (dosNameOf(host, name)) entries.push_back({&host, name});
    }
    if (const std::string* found = pickEntry(entries, given, false)) return *found;
    if (const std::string* found = pickEntry(entries, shaped, true)) return *found;
    // A name written in the host's own characters, as in a TOSSTIME.CFG
    // edited on the host, finds its entry by its bytes.
    if (bytesDiffer) {
        entries.clear();
        for (const std::string& host : names) entries.push_back({&host, host});
        if (const std::string* found = pickEntry(entries, given, false)) return *found;
    }
    return fallback;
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
