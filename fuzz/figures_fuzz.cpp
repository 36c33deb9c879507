// The figures writers over arbitrary runs: texts of any bytes and values of
// any single-precision size, any day of their start. Every CSV row must
// read back as nine fields by the quoting rules of RFC 4180, and every JSON
// line must be one valid JSON object (RFC 8259) with the nine keys, checked by a strict reader here; and
// both must be the bytes the general rules write, without the quick paths.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/figures.h"

namespace {

// --- a strict JSON reader ----------------------------------------------------------

struct Json {
    std::string_view text;
    std::size_t at = 0;

    bool more() const { return at < text.size(); }
    char peek() const { return more() ? text[at] : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at;
        return true;
    }
    void blanks() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++at;
        }
    }
    bool digits() {
        const std::size_t from = at;
        while (more() && peek() >= '0' && peek() <= '9') ++at;
        return at > from;
    }
    bool number() {
        take('-');
        if (take('0')) {
            if (peek() >= '0' && peek() <= '9') return false;  // no leading zeros
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return true;
    }
    // One UTF-8 character, well formed and shortest, no surrogates.
    bool utf8() {
        const auto lead = static_cast<unsigned char>(text[at]);
        int extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
                                 : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
        if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size() + (extra == 0)) {
            return false;
        }
        std::uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        at += static_cast<std::size_t>(extra) + 1;
        return true;
    }
    bool string(std::string* key = nullptr) {
        if (!take('"')) return false;
        const std::size_t from = at;
        while (more() && peek() != '"') {
            if (static_cast<unsigned char>(peek()) < 0x20) return false;
            if (take('\\')) {
                const char e = peek();
                if (e == 'u') {
                    ++at;
                    for (int i = 0; i < 4; ++i) {
                        if (!std::isxdigit(static_cast<unsigned char>(peek()))) return false;
                        ++at;
                    }
                } else if (std::strchr("\"\\/bfnrt", e) != nullptr && e != '\0') {
                    ++at;
                } else {
                    return false;
                }
            } else if (!utf8()) {
                return false;
            }
        }
        if (key != nullptr) key->assign(text.substr(from, at - from));
        return take('"');
    }
    bool word(std::string_view w) {
        if (text.substr(at, w.size()) != w) return false;
        at += w.size();
        return true;
    }
    bool value(int depth = 0) {
        if (depth > 64) return false;
        blanks();
        bool ok;
        if (peek() == '{') {
            ok = object(depth + 1, nullptr);
        } else if (peek() == '[') {
            ++at;
            blanks();
            ok = true;
            if (!take(']')) {
                do ok = value(depth + 1); while (ok && take(','));
                ok = ok && take(']');
            }
        } else if (peek() == '"') {
            ok = string();
        } else if (peek() == 't' || peek() == 'f' || peek() == 'n') {
            ok = word("true") || word("false") || word("null");
        } else {
            ok = number();
        }
        blanks();
        return ok;
    }
    bool object(int depth, std::vector<std::string>* keys) {
        if (!take('{')) return false;
        blanks();
        if (take('}')) return true;
        do {
            blanks();
            std::string key;
            if (!string(&key)) return false;
            if (keys != nullptr) keys->push_back(key);
            blanks();
            if (!take(':') || !value(depth)) return false;
        } while (take(','));
        return take('}');
    }
};

void checkJsonLine(std::string_view line) {
    Json json{line};
    std::vector<std::string> keys;
    if (!json.object(1, &keys) || json.more()) __builtin_trap();
    const std::vector<std::string> want = {"date", "start", "stop", "elapsed_minutes", "tossed",
                                           "rate", "start_iso", "stop_iso", "carried"};
    if (keys != want) __builtin_trap();
}

// --- RFC 4180 ----------------------------------------------------------------------

// The fields of one record; a raw control character, a quote in an unquoted
// field or anything after a closing quote but a comma is no CSV.
std::vector<std::string> csvFields(std::string_view line) {
    std::vector<std::string> fields(1);
    std::size_t at = 0;
    bool fieldStart = true;
    while (at < line.size()) {
        const char c = line[at++];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
        if (fieldStart && c == '"') {
            for (;;) {
                if (at >= line.size()) __builtin_trap();
                const char q = line[at++];
                if (q == '"') {
                    if (at < line.size() && line[at] == '"') {
                        fields.back() += '"';
                        ++at;
                        continue;
                    }
                    break;
                }
                if (static_cast<unsigned char>(q) < 0x20 || q == 0x7F) __builtin_trap();
                fields.back() += q;
            }
            if (at < line.size() && line[at] != ',') __builtin_trap();
            fieldStart = false;
            continue;
        }
        if (c == ',') {
            fields.emplace_back();
            fieldStart = true;
            continue;
        }
        if (c == '"') __builtin_trap();
        fields.back() += c;
        fieldStart = false;
    }
    return fields;
}

// A value field: a plain decimal number with three places, or the count.
void checkNumber(const std::string& text, bool thousandths) {
    Json json{text};
    if (!json.number() || json.more()) __builtin_trap();
    if (thousandths && (text.size() < 5 || text[text.size() - 4] != '.')) __builtin_trap();
    if (text.find_first_of("eE") != std::string::npos) __builtin_trap();
}

float floatOf(const std::uint8_t* data) {
    std::uint32_t bits;
    std::memcpy(&bits, data, sizeof bits);
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return std::isfinite(x) ? x : 0.0f;
}

}  // namespace

// Each run takes 3 texts of up to 8 bytes (a length byte, then the bytes)
// and 20 bytes of values: elapsed minutes, count, rate, whether there is a
// rate, a start day and whether the stop is on the next day, and the count
// carried.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string csv(tt::figuresHeader(tt::FiguresForm::Csv));
    std::string json;
    std::string generalCsv = csv;
    std::string generalJson;
    std::size_t at = 0;
    std::vector<std::string> texts(3);
    while (at < size) {
        for (std::string& text : texts) {
            const std::size_t length = at < size ? data[at++] % 9 : 0;
            const std::size_t taken = std::min(length, size - at);
            text.assign(reinterpret_cast<const char*>(data + at), taken);
            at += taken;
        }
        std::uint8_t values[20] = {};
        const std::size_t taken = std::min<std::size_t>(sizeof values, size - at);
        std::memcpy(values, data + at, taken);
        at += taken;
        std::optional<tt::DayNumber> day;
        if ((values[12] & 2) != 0) day = (values[13] << 8 | values[14]) * 3 - 60000;
        const tt::ReportedRun run{texts[0],           texts[1],
                                  texts[2],           floatOf(values),
                                  floatOf(values + 4), (values[12] & 1) != 0,
                                  floatOf(values + 8), day,
                                  (values[12] & 4) != 0, floatOf(values + 16)};
        tt::appendFigures(csv, tt::FiguresForm::Csv, run);
        tt::appendFigures(json, tt::FiguresForm::Json, run);
        // The quick paths give the bytes the general rules give.
        tt::appendGeneralFigures(generalCsv, tt::FiguresForm::Csv, run);
        tt::appendGeneralFigures(generalJson, tt::FiguresForm::Json, run);
    }
    if (csv != generalCsv || json != generalJson) __builtin_trap();

    // Records end in LF; a field never holds one.
    std::size_t from = 0;
    bool header = true;
    for (std::size_t end; (end = csv.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::vector<std::string> fields = csvFields(std::string_view(csv).substr(from, end - from));
        if (fields.size() != 9) __builtin_trap();
        if (!header) {
            checkNumber(fields[3], true);
            checkNumber(fields[4], false);
            if (!fields[5].empty()) checkNumber(fields[5], true);
            for (const std::string& iso : {fields[6], fields[7]}) {
                if (!iso.empty() && (iso.size() != 19 || iso[10] != 'T')) __builtin_trap();
            }
            checkNumber(fields[8], false);
        }
        header = false;
    }
    if (from != csv.size()) __builtin_trap();
    from = 0;
    for (std::size_t end; (end = json.find('\n', from)) != std::string::npos; from = end + 1) {
        checkJsonLine(std::string_view(json).substr(from, end - from));
    }
    if (from != json.size()) __builtin_trap();
    return 0;
}
