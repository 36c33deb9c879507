// The rows of the figures: the report's values as texts that spreadsheets,
// plotting programs and scripts read without knowing the report's layout.
#include "analysis/figures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "analysis/dates.h"
#include "base/glyphs.h"
#include "numbers/numbers.h"

namespace tt {

namespace {

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// digits x 10^exponent in plain decimal notation, with at least `decimals`
// places after the point: no exponent, no leading zeros but the one before
// a point.
std::string fixedText(const DecimalDigits& d, std::size_t decimals) {
    const auto n = static_cast<int>(d.digits.size());
    const int k = d.exponent + n;  // digits before the point
    std::string text;
    if (d.negative) text += '-';
    if (k <= 0) {
        text += '0';
    } else {
        text.append(d.digits, 0, static_cast<std::size_t>(std::min(k, n)));
        if (k > n) text.append(static_cast<std::size_t>(k - n), '0');
    }
    std::string fraction;
    if (k < 0) {
        fraction.assign(static_cast<std::size_t>(-k), '0');
        fraction += d.digits;
    } else if (k < n) {
        fraction = d.digits.substr(static_cast<std::size_t>(k));
    }
    if (fraction.size() < decimals) fraction.append(decimals - fraction.size(), '0');
    if (!fraction.empty()) text.append(".").append(fraction);
    return text;
}

// A text a spreadsheet would take for a formula, by its first byte: such a
// text gets a "'" in front, which a spreadsheet shows as text. A tab and a
// CR are shown as their glyphs, but a reader may turn them back.
bool opensFormula(std::string_view text) {
    if (text.empty()) return false;
    // Asked of three texts a row: the bytes are compared in line.
    const char c = text.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

}  // namespace

// A text field of the CSV form: in double quotes, each one doubled, when it
// holds a comma, a quote or a control byte; after the formula guard.
void appendCsvText(std::string& out, std::string_view text) {
    bool quoted = false;
    for (char c : text) {
        if (c == ',' || c == '"' || isControl(static_cast<unsigned char>(c))) quoted = true;
    }
    const char* const guard = opensFormula(text) ? "'" : "";
    if (!quoted) {
        out += guard;
        appendGlyphText(out, text);
        return;
    }
    out += '"';
    out += guard;
    for (char c : text) {
        if (c == '"') {
            out += "\"\"";
        } else {
            appendUtf8Glyph(out, glyphOf(static_cast<unsigned char>(c)));
        }
    }
    out += '"';
}

// A JSON string: the quote and the backslash escaped, and any character
// below 20h too, although the glyphs leave none.
void appendJsonText(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        const char32_t glyph = glyphOf(static_cast<unsigned char>(c));
        if (glyph == '"' || glyph == '\\') {
            out += '\\';
            out += static_cast<char>(glyph);
        } else if (glyph < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(glyph));
            out += escape;
        } else {
            appendUtf8Glyph(out, glyph);
        }
    }
    out += '"';
}

std::string_view figuresHeader(FiguresForm form) {
    return form == FiguresForm::Csv
               ? "date,start,stop,elapsed_minutes,tossed,rate,start_iso,stop_iso,carried\n"
               : "";
}

bool hasIsoTimes(const ReportedRun& run) {
    return run.startDay.has_value() && isClockTime(run.startTime);
}

std::string isoStartText(const ReportedRun& run) {
    if (!hasIsoTimes(run)) return {};
    return isoDateText(*run.startDay) + "T" + std::string(run.startTime);
}

std::string isoStopText(const ReportedRun& run) {
    if (!hasIsoTimes(run) || !isClockTime(run.stopTime)) return {};
    return isoDateText(*run.startDay + (run.stopNextDay ? 1 : 0)) + "T" + std::string(run.stopTime);
}

std::string thousandthsText(float value) {
    const std::string picture = formatPicture(value);
    if (picture.find('E') == std::string::npos) {
        return picture.substr(picture.find_first_not_of(" %"));
    }
    // Too large for even the picture's "%" form: the same rounding to the
    // thousandths, the exact value's digits half up, written out whole.
    DecimalDigits d = decimalDigits(value);
    keepDigits(d, d.exponent + static_cast<int>(d.digits.size()) + 3);
    return fixedText(d, 3);
}

std::string countText(float value) {
    DecimalDigits d = decimalDigits(value);
    if (std::floor(value) != value) keepDigits(d, 7);
    return fixedText(d, 0);
}

void appendGlyphText(std::string& out, std::string_view text) {
    for (char c : text) appendUtf8Glyph(out, glyphOf(static_cast<unsigned char>(c)));
}

namespace {

// The row of a run as a log's runs nearly all are, formed at once: texts of
// printable ASCII that need no quotes or escapes (each its own glyph),
// picture values below 1000 and a whole count of up to seven digits. False,
// and nothing written, for any other run, whose row the general rules form.
constexpr std::size_t quickTextMost = 32;

bool putPlainText(char*& at, std::string_view text, char quote, char special) {
    if (text.size() > quickTextMost) return false;
    for (const char c : text) {
        if (c < 0x20 || c >= 0x7F || c == quote || c == special) return false;
    }
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    return true;
}

bool putThousandths(char*& at, float value) {
    char picture[16];
    char* end = picture;
    if (!writeThousandths(value, end)) return false;
    const char* from = picture;
    while (*from == ' ' || *from == '%') ++from;
    std::memcpy(at, from, static_cast<std::size_t>(end - from));
    at += end - from;
    return true;
}

bool putCount(char*& at, char* end, float value) {
    const float magnitude = std::fabs(value);
    if (!(magnitude <= 9999999.0f) || magnitude != std::floor(magnitude)) return false;
    if (value < 0.0f) *at++ = '-';
    at = std::to_chars(at, end, static_cast<std::uint32_t>(magnitude)).ptr;
    return true;
}

void putLiteral(char*& at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
}

void putDigits(char*& at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    at += digits;
}

// The ISO dates of the days asked lately, each kept in the place its day
// number gives it: a log's runs come day by day, many on each, a run's stop
// is most often on its start's day, and a month of days stays here whole.
struct IsoDate {
    DayNumber day = 0;
    bool made = false;
    char text[10];  // YYYY-MM-DD
};
std::array<IsoDate, 64> isoDates;

// 1992-09-21T02:20:37 of a clock time on a day.
void putIsoTime(char*& at, DayNumber day, std::string_view time) {
    IsoDate& kept = isoDates[static_cast<std::size_t>(day) % isoDates.size()];
    if (!kept.made || kept.day != day) {
        const CivilDate date = civilDateOf(day);
        char* to = kept.text;
        putDigits(to, date.year, 4);
        *to++ = '-';
        putDigits(to, date.month, 2);
        *to++ = '-';
        putDigits(to, date.day, 2);
        kept.day = day;
        kept.made = true;
    }
    std::memcpy(at, kept.text, sizeof kept.text);
    at += sizeof kept.text;
    *at++ = 'T';
    putLiteral(at, time);
}

// The ISO start and stop of a run, each as a CSV cell or a JSON member.
void putIsoTimes(char*& at, FiguresForm form, const ReportedRun& run) {
    const bool start = hasIsoTimes(run);
    const bool stop = start && isClockTime(run.stopTime);
    if (form == FiguresForm::Csv) {
        *at++ = ',';
        if (start) putIsoTime(at, *run.startDay, run.startTime);
        *at++ = ',';
        if (stop) putIsoTime(at, *run.startDay + (run.stopNextDay ? 1 : 0), run.stopTime);
        return;
    }
    putLiteral(at, ",\"start_iso\":");
    if (start) {
        *at++ = '"';
        putIsoTime(at, *run.startDay, run.startTime);
        *at++ = '"';
    } else {
        putLiteral(at, "null");
    }
    putLiteral(at, ",\"stop_iso\":");
    if (stop) {
        *at++ = '"';
        putIsoTime(at, *run.startDay + (run.stopNextDay ? 1 : 0), run.stopTime);
        *at++ = '"';
    } else {
        putLiteral(at, "null");
    }
}

bool quickRow(std::string& out, FiguresForm form, const ReportedRun& run) {
    char row[384];
    char* at = row;
    char* const end = row + sizeof row;
    if (form == FiguresForm::Csv) {
        for (const std::string_view text : {run.dateText, run.startTime, run.stopTime}) {
            // A text a spreadsheet would run takes the general rules' guard.
            if (opensFormula(text) || !putPlainText(at, text, '"', ',')) return false;
            *at++ = ',';
        }
        if (!putThousandths(at, run.elapsedMinutes)) return false;
        *at++ = ',';
        if (!putCount(at, end, run.tossed)) return false;
        *at++ = ',';
        if (run.hasRate && !putThousandths(at, run.rate)) return false;
        putIsoTimes(at, form, run);
        *at++ = ',';
        if (!putCount(at, end, run.carried)) return false;
        *at++ = '\n';
        out.append(row, at);
        return true;
    }
    putLiteral(at, "{\"date\":\"");
    if (!putPlainText(at, run.dateText, '"', '\\')) return false;
    putLiteral(at, "\",\"start\":\"");
    if (!putPlainText(at, run.startTime, '"', '\\')) return false;
    putLiteral(at, "\",\"stop\":\"");
    if (!putPlainText(at, run.stopTime, '"', '\\')) return false;
    putLiteral(at, "\",\"elapsed_minutes\":");
    if (!putThousandths(at, run.elapsedMinutes)) return false;
    putLiteral(at, ",\"tossed\":");
    if (!putCount(at, end, run.tossed)) return false;
    putLiteral(at, ",\"rate\":");
    if (run.hasRate) {
        if (!putThousandths(at, run.rate)) return false;
    } else {
        putLiteral(at, "null");
    }
    putIsoTimes(at, form, run);
    putLiteral(at, ",\"carried\":");
    if (!putCount(at, end, run.carried)) return false;
    putLiteral(at, "}\n");
    out.append(row, at);
    return true;
}

}  // namespace

void appendFigures(std::string& out, FiguresForm form, const ReportedRun& run) {
    if (!quickRow(out, form, run)) appendGeneralFigures(out, form, run);
}

namespace {

enum class FigureKind { Text, Number };

// One figure of a row, in the order of the columns: a cell after a comma,
// or a key and its value in the JSON object. A text is quoted as the form
// quotes texts; a number goes as it is. A figure the run lacks (`present`
// false) is an empty cell, or null.
void appendFigure(std::string& out, FiguresForm form, std::string_view key, FigureKind kind,
                  std::string_view value, bool present = true) {
    const bool first = key == "date";  // the first column opens the row
    if (form == FiguresForm::Csv) {
        if (!first) out += ',';
    } else {
        out.append(first ? "{\"" : ",\"").append(key).append("\":");
        if (!present) out += "null";
    }
    if (!present) return;
    if (kind == FigureKind::Number) {
        out += value;
    } else if (form == FiguresForm::Csv) {
        appendCsvText(out, value);
    } else {
        appendJsonText(out, value);
    }
}

}  // namespace

void appendGeneralFigures(std::string& out, FiguresForm form, const ReportedRun& run) {
    using enum FigureKind;
    const std::string startIso = isoStartText(run), stopIso = isoStopText(run);
    appendFigure(out, form, "date", Text, run.dateText);
    appendFigure(out, form, "start", Text, run.startTime);
    appendFigure(out, form, "stop", Text, run.stopTime);
    appendFigure(out, form, "elapsed_minutes", Number, thousandthsText(run.elapsedMinutes));
    appendFigure(out, form, "tossed", Number, countText(run.tossed));
    appendFigure(out, form, "rate", Number, run.hasRate ? thousandthsText(run.rate) : "",
                 run.hasRate);
    appendFigure(out, form, "start_iso", Text, startIso, !startIso.empty());
    appendFigure(out, form, "stop_iso", Text, stopIso, !stopIso.empty());
    appendFigure(out, form, "carried", Number, countText(run.carried));
    out += form == FiguresForm::Csv ? "\n" : "}\n";
}

}  // namespace tt
