// Host names on a POSIX system: bytes in the character set of the locale,
// which is UTF-8 wherever the locale names no other than ASCII, since that is
// what Linux file systems hold in practice. Code page 437 reaches Unicode by
// the table the console shows glyphs with; a character set other than UTF-8
// is reached from UTF-8 through the C library's iconv.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/glyphs.h"
#include "host/hostnames.h"

namespace tt {

namespace {

// The 128 upper code page 437 bytes as UTF-8, and the other way round the
// Unicode characters of those bytes, in order, for a search. The lower half
// is ASCII on both sides: a name holds no control codes, and a DEL byte is
// the host's DEL, as on Windows, not the house the screen shows for it.
struct Table {
    std::array<std::string, 128> utf8;
    std::array<std::pair<char32_t, unsigned char>, 128> byCharacter;
};

const Table& table() {
    static const Table built = [] {
        Table t;
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
            const char32_t c = glyphOf(static_cast<unsigned char>(byte));
            appendUtf8Glyph(t.utf8[byte - 0x80], c);
            t.byCharacter[byte - 0x80] = {c, static_cast<unsigned char>(byte)};
        }
        std::sort(t.byCharacter.begin(), t.byCharacter.end());
        return t;
    }();
    return built;
}

void toUtf8(std::string_view part, std::string& out) {
    out.clear();
    const Table& t = table();
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += t.utf8[byte - 0x80];
        }
    }
}

// The code page 437 letters that a name stored in decomposed form (as some
// systems and copies store them: the letter, then its accent) holds as two
// characters, by their base letter and combining accent.
struct Composition {
    char32_t base;
    char32_t accent;
    char32_t composed;
};
constexpr Composition compositions[] = {
    {U'A', 0x308, U'\u00C4'}, {U'A', 0x30A, U'\u00C5'}, {U'C', 0x327, U'\u00C7'},
    {U'E', 0x301, U'\u00C9'}, {U'N', 0x303, U'\u00D1'}, {U'O', 0x308, U'\u00D6'},
    {U'U', 0x308, U'\u00DC'}, {U'a', 0x300, U'\u00E0'}, {U'a', 0x301, U'\u00E1'},
    {U'a', 0x302, U'\u00E2'}, {U'a', 0x308, U'\u00E4'}, {U'a', 0x30A, U'\u00E5'},
    {U'c', 0x327, U'\u00E7'}, {U'e', 0x300, U'\u00E8'}, {U'e', 0x301, U'\u00E9'},
    {U'e', 0x302, U'\u00EA'}, {U'e', 0x308, U'\u00EB'}, {U'i', 0x300, U'\u00EC'},
    {U'i', 0x301, U'\u00ED'}, {U'i', 0x302, U'\u00EE'}, {U'i', 0x308, U'\u00EF'},
    {U'n', 0x303, U'\u00F1'}, {U'o', 0x300, U'\u00F2'}, {U'o', 0x301, U'\u00F3'},
    {U'o', 0x302, U'\u00F4'}, {U'o', 0x308, U'\u00F6'}, {U'u', 0x300, U'\u00F9'},
    {U'u', 0x301, U'\u00FA'}, {U'u', 0x302, U'\u00FB'}, {U'u', 0x308, U'\u00FC'},
    {U'y', 0x308, U'\u00FF'},
};

// The composed form of a letter and the accent after it; 0 when there is
// none among the code page's letters.
char32_t composed(char32_t base, char32_t accent) {
    for (const Composition& c : compositions) {
        if (c.base == base && c.accent == accent) return c.composed;
    }
    return 0;
}

// One character of strict UTF-8 from `i` on, which then stands after it: no
// overlong forms, no surrogates; characters beyond the first plane have no
// code page 437 form anyway. False for anything else.
bool nextCharacter(std::string_view host, std::size_t& i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(host[i]);
    if (lead < 0x80) {
        c = lead;
        ++i;
        return true;
    }
    auto follow = [&](std::size_t at) -> unsigned {
        if (at >= host.size()) return 0x100;
        const auto b = static_cast<unsigned char>(host[at]);
        return (b & 0xC0) == 0x80 ? (b & 0x3Fu) : 0x100u;
    };
    if (lead >= 0xC2 && lead <= 0xDF) {
        const unsigned b1 = follow(i + 1);
        if (b1 > 0x3F) return false;
        c = ((lead & 0x1Fu) << 6) | b1;
        i += 2;
        return true;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned b1 = follow(i + 1);
        const unsigned b2 = follow(i + 2);
        if (b1 > 0x3F || b2 > 0x3F) return false;
        c = ((lead & 0x0Fu) << 12) | (b1 << 6) | b2;
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += 3;
        return true;
    }
    return false;
}

// A name in composed form: a letter followed by an accent that makes one of
// the code page's letters with it is that letter, so a name is the same
// whichever way it was stored (Bu, U+0308, ro is B\x81ro).
bool fromUtf8(std::string_view host, std::string& out) {
    out.clear();
    const Table& t = table();
    std::size_t i = 0;
    while (i < host.size()) {
        char32_t c = 0;
        if (!nextCharacter(host, i, c)) return false;
        if (std::size_t after = i; after < host.size()) {
            char32_t accent = 0;
            if (nextCharacter(host, after, accent) && accent >= 0x300 && accent <= 0x36F) {
                if (const char32_t letter = composed(c, accent); letter != 0) {
                    c = letter;
                    i = after;
                }
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const auto found = std::lower_bound(t.byCharacter.begin(), t.byCharacter.end(),
                                            std::pair<char32_t, unsigned char>{c, 0});
        if (found == t.byCharacter.end() || found->first != c) return false;
        out += static_cast<char>(found->second);
    }
    return true;
}

// The character set in use: UTF-8 itself, or another one with the two
// conversions between it and UTF-8 open for the run.
struct Charset {
    bool read = false;
    std::string name = "UTF-8";
    iconv_t toHost = reinterpret_cast<iconv_t>(-1);
    iconv_t fromHost = reinterpret_cast<iconv_t>(-1);
};

Charset charset;

bool isUtf8(const char* name) {
    return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

bool isAscii(const char* name) {
    return strcasecmp(name, "ANSI_X3.4-1968") == 0 || strcasecmp(name, "ASCII") == 0 ||
           strcasecmp(name, "US-ASCII") == 0;
}

void closeConversions() {
    const auto none = reinterpret_cast<iconv_t>(-1);
    if (charset.toHost != none) iconv_close(charset.toHost);
    if (charset.fromHost != none) iconv_close(charset.fromHost);
    charset.toHost = none;
    charset.fromHost = none;
}

bool choose(const char* name) {
    charset.read = true;
    if (isUtf8(name) || isAscii(name)) {
        closeConversions();
        charset.name = "UTF-8";
        return true;
    }
    const auto none = reinterpret_cast<iconv_t>(-1);
    iconv_t toHost = iconv_open(name, "UTF-8");
    if (toHost == none) return false;
    iconv_t fromHost = iconv_open("UTF-8", name);
    if (fromHost == none) {
        iconv_close(toHost);
        return false;
    }
    closeConversions();
    charset.toHost = toHost;
    charset.fromHost = fromHost;
    charset.name = name;
    return true;
}

// The locale of the environment, read for its character set alone: the
// program's own locale is the terminal's business and is not touched.
void readCharset() {
    charset.read = true;
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        choose("UTF-8");
        return;
    }
    const std::string name = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    if (!choose(name.c_str())) choose("UTF-8");
}

const Charset& current() {
    if (!charset.read) readCharset();
    return charset;
}

// One whole conversion through iconv; false when a character has no form
// on the other side or the bytes are not of the character set.
bool convert(iconv_t conversion, std::string_view in, std::string& out) {
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    out.assign(in.size() * 4 + 8, '\0');
    char* from = const_cast<char*>(in.data());
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    if (iconv(conversion, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) ||
        iconv(conversion, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.resize(out.size() - toLeft);
    return true;
}

}  // namespace

bool hostNameOf(std::string_view part, std::string& host) {
    if (hostFaultOf(HostCall::Convert) != HostStatus::Ok) return false;
    const Charset& set = current();
    if (set.toHost == reinterpret_cast<iconv_t>(-1)) {
        toUtf8(part, host);
        return true;
    }
    std::string utf8;
    toUtf8(part, utf8);
    return convert(set.toHost, utf8, host);
}

bool dosNameOf(std::string_view host, std::string& part) {
    if (hostFaultOf(HostCall::Convert) != HostStatus::Ok) return false;
    const Charset& set = current();
    if (set.fromHost == reinterpret_cast<iconv_t>(-1)) return fromUtf8(host, part);
    std::string utf8;
    return convert(set.fromHost, host, utf8) && fromUtf8(utf8, part);
}

bool hostHasEntry(const std::string& path) {
    if (hostFaultOf(HostCall::Lookup) != HostStatus::Ok) return false;
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

void readHostCharset() {
    readCharset();
}

bool useHostCharset(const std::string& name) {
    return choose(name.c_str());
}

std::string hostCharset() {
    return current().name;
}

}  // namespace tt
