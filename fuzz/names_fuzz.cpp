// DOS names against a real host tree: the input builds a small tree of
// files, directories and symbolic links in a scratch directory and gives
// names to resolve from there. Each resolved host path must be the one the
// name rules give, as worked out by a reference of its own below: a typed
// part finds only an entry of its own whole name, or one that is a DOS name
// equal to its 8.3 shape, never a neighbour that merely looks alike. Names
// are code page 437 and host names UTF-8, whatever the locale: a host name is compared in its code
// page 437 form, one without such a form only by its bytes, after every converted rule.
//
// Input: lines. "f NAME" makes a file, "d NAME" a directory, "l NAME>TARGET"
// a symbolic link (NAME may hold "/" to go into a directory made before);
// "?NAME" is a DOS name to resolve from the tree's top as working directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/glyphs.h"
#include "files/dosnames.h"
#include "host/hostnames.h"

namespace {

[[noreturn]] void fail(std::string_view name, std::string_view expected, std::string_view got) {
    std::fprintf(stderr, "name \"%.*s\": expected \"%.*s\", got \"%.*s\"\n",
                 static_cast<int>(name.size()), name.data(), static_cast<int>(expected.size()),
                 expected.data(), static_cast<int>(got.size()), got.data());
    std::abort();
}

std::string failureText(tt::FailureCode code) {
    return "failure " + std::to_string(static_cast<int>(code));
}

// --- the reference -----------------------------------------------------------

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

bool forbidden(unsigned char c) {
    return c < 0x20 || std::strchr("\"+,:;<=>[]|*?", c) != nullptr;
}

bool separator(char c) {
    return c == '\\' || c == '/';
}

// A DOS name as it stands: 1 to 8 characters, then at most one dot with at
// most 3 after it, no forbidden character.
bool validDosName(std::string_view entry) {
    const std::size_t dot = entry.find('.');
    const std::size_t base = dot == std::string_view::npos ? entry.size() : dot;
    if (base < 1 || base > 8) return false;
    if (dot != std::string_view::npos) {
        const std::string_view extension = entry.substr(dot + 1);
        if (extension.size() > 3 || extension.find('.') != std::string_view::npos) return false;
    }
    for (char c : entry) {
        if (forbidden(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The 8.3 shape of a typed part, upper case; nothing for a dot after the
// eighth character or a second dot.
std::optional<std::string> shaped(std::string_view part) {
    std::string text;
    for (char c : part) text.push_back(upper(c));
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) {
        if (text.size() > 8) text = text.substr(0, 8) + "." + text.substr(8, 3);
        return text;
    }
    if (dot > 8 || text.find('.', dot + 1) != std::string::npos) return std::nullopt;
    return text.substr(0, dot) + "." + text.substr(dot + 1, 3);
}

// Code page 437 as UTF-8: ASCII stands for itself, the upper half is the
// console's glyphs.
std::string utf8Char(unsigned char byte) {
    if (byte < 0x80) return std::string(1, static_cast<char>(byte));
    const char32_t c = tt::glyphOf(byte);
    std::string out;
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

std::string toHost(std::string_view part) {
    std::string host;
    for (char c : part) host += utf8Char(static_cast<unsigned char>(c));
    return host;
}

// The code page 437 form of a host name, by trying every byte's UTF-8 at
// each place (UTF-8 is free of prefixes, so at most one fits).
std::optional<std::string> fromHost(std::string_view host) {
    std::string part;
    std::size_t at = 0;
    while (at < host.size()) {
        bool matched = false;
        for (unsigned byte = 0; byte < 256 && !matched; ++byte) {
            const std::string form = utf8Char(static_cast<unsigned char>(byte));
            if (host.substr(at, form.size()) == form) {
                part += static_cast<char>(byte);
                at += form.size();
                matched = true;
            }
        }
        if (!matched) return std::nullopt;
    }
    return part;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* stream = opendir(dir.c_str())) {
        while (dirent* entry = readdir(stream)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(stream);
    }
    return names;
}

// A host entry: its host name and the name it is compared by.
struct Entry {
    std::string host;
    std::string name;
};

// Among the entries whose name equals `wanted` without regard to case (and,
// when asked, is a DOS name itself): the one equal byte for byte, else the
// first in byte order. Gives the host name.
std::optional<std::string> choose(const std::vector<Entry>& entries, std::string_view wanted,
                                  bool dosNamesOnly) {
    const Entry* best = nullptr;
    for (const Entry& entry : entries) {
        if (!sameIgnoringCase(entry.name, wanted) || (dosNamesOnly && !validDosName(entry.name))) {
            continue;
        }
        if (entry.name == wanted) return entry.host;
        if (best == nullptr || entry.name < best->name) best = &entry;
    }
    return best == nullptr ? std::nullopt : std::optional<std::string>(best->host);
}

std::string lookUp(const std::string& dir, std::string_view typed, const std::string& shape) {
    const std::vector<std::string> names = entriesOf(dir.empty() ? "/" : dir);
    std::vector<Entry> converted;
    std::vector<Entry> asTheyStand;
    for (const std::string& host : names) {
        if (auto name = fromHost(host)) converted.push_back({host, *name});
        asTheyStand.push_back({host, host});
    }
    if (auto whole = choose(converted, typed, false)) return *whole;
    if (auto dosName = choose(converted, shape, true)) return *dosName;
    if (toHost(typed) != typed) {
        if (auto own = choose(asTheyStand, typed, false)) return *own;
    }
    return toHost(shape);
}

struct Expected {
    std::optional<tt::FailureCode> failure;
    std::string path;
    std::optional<tt::FailureCode> alsoAccepted;  // where the order of two checks is open
};

Expected refused(tt::FailureCode code) {
    return {code, {}, std::nullopt};
}

Expected reference(std::string_view name, const std::vector<std::string>& workingDir) {
    using tt::FailureCode;
    if (name.empty()) return refused(FailureCode::BadFileNameOrNumber);
    if (name.size() >= 2 && name[1] == ':') {
        if (upper(name[0]) != 'C') {
            // A name bad in itself on a drive that is missing: either failure.
            const Expected onC = reference("C:" + std::string(name.substr(2)), workingDir);
            if (onC.failure == FailureCode::BadFileName) {
                return {FailureCode::DeviceUnavailable, {}, FailureCode::BadFileName};
            }
            return refused(FailureCode::DeviceUnavailable);
        }
        name.remove_prefix(2);
    }
    const bool fromRoot = !name.empty() && separator(name[0]);
    if (name.size() + (fromRoot ? 2 : 3) > 129) return refused(FailureCode::BadFileName);
    for (char c : name) {
        if (forbidden(static_cast<unsigned char>(c))) return refused(FailureCode::BadFileName);
    }
    std::vector<std::string> given;
    std::string part;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !separator(name[i])) {
            part.push_back(name[i]);
            continue;
        }
        if (part.empty()) continue;
        const std::size_t dot = part.find('.');
        if (part != "." && part != ".." && dot != std::string::npos &&
            part.find('.', dot + 1) != std::string::npos) {
            return refused(FailureCode::BadFileName);
        }
        given.push_back(part);
        part.clear();
    }
    // The working directory's parts stand as they are; typed ones are looked
    // up in turn, once "." and ".." have done their work.
    struct Part {
        std::string text;
        bool typed;
    };
    std::vector<Part> parts;
    if (!fromRoot) {
        for (const std::string& dir : workingDir) parts.push_back({dir, false});
    }
    for (const std::string& typed : given) {
        if (typed == ".") continue;
        if (typed == "..") {
            if (parts.empty()) return refused(FailureCode::BadFileName);
            parts.pop_back();
            continue;
        }
        parts.push_back({typed, true});
    }
    std::string path;
    for (const Part& p : parts) {
        if (p.typed && !shaped(p.text)) return refused(FailureCode::BadFileName);
    }
    for (const Part& p : parts) {
        path += '/';
        path += p.typed ? lookUp(path.substr(0, path.size() - 1), p.text, *shaped(p.text)) : p.text;
    }
    return {std::nullopt, path.empty() ? "/" : path, std::nullopt};
}

// --- the harness -------------------------------------------------------------

std::string baseDir;
std::vector<std::string> treeParts;  // the tree's top, as working directory components

void removeBaseDir() {
    std::error_code ignored;
    std::filesystem::remove_all(baseDir, ignored);
}

bool makeBaseDir() {
    char pattern[] = "/tmp/tosstime-names-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    baseDir = pattern;
    std::atexit(removeBaseDir);
    std::string top = baseDir + "/t";
    std::size_t at = 1;
    while (at <= top.size()) {
        std::size_t end = top.find('/', at);
        if (end == std::string::npos) end = top.size();
        treeParts.push_back(top.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// Makes one entry; refusals of the host (a missing directory, a name too
// long, one already there) just leave it out.
void makeEntry(char kind, std::string_view line) {
    std::string name(line);
    std::string target;
    if (kind == 'l') {
        const std::size_t arrow = name.find('>');
        if (arrow == std::string::npos) return;
        target = name.substr(arrow + 1);
        name.resize(arrow);
        if (target.empty()) return;
    }
    if (name.empty() || name.size() > 200) return;
    if (kind == 'f') {
        if (std::FILE* file = std::fopen(name.c_str(), "wx")) {
            std::fputs("x\r\n", file);
            std::fclose(file);
        }
    } else if (kind == 'd') {
        mkdir(name.c_str(), 0777);
    } else if (kind == 'l') {
        if (symlink(target.c_str(), name.c_str()) != 0) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = makeBaseDir() && tt::useHostCharset("UTF-8");
    (void)ready;
    const std::string top = baseDir + "/t";
    if (mkdir(top.c_str(), 0777) != 0 || chdir(top.c_str()) != 0) std::abort();

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> names;
    int entries = 0;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t end = input.find('\n', at);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line.find('\0') != std::string_view::npos) continue;
        if (line[0] == '?') {
            if (names.size() < 4) names.push_back(line.substr(1));
        } else if (line.size() > 2 && line[1] == ' ' && entries < 24) {
            ++entries;
            makeEntry(line[0], line.substr(2));
        }
    }

    for (std::string_view name : names) {
        const Expected expected = reference(name, treeParts);
        std::string got;
        std::optional<tt::FailureCode> failure;
        try {
            got = tt::hostPathOf(name);
        } catch (const tt::Failure& raised) {
            failure = raised.code;
        }
        if (failure != expected.failure && !(failure && failure == expected.alsoAccepted)) {
            fail(name, expected.failure ? failureText(*expected.failure) : expected.path,
                 failure ? failureText(*failure) : got);
        }
        if (!failure && got != expected.path) fail(name, expected.path, got);
    }

    if (chdir(baseDir.c_str()) != 0) std::abort();
    std::error_code ignored;
    std::filesystem::remove_all(top, ignored);
    return 0;
}
