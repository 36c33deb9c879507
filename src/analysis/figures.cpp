// The rows of the figures: the report's values as texts that spreadsheets,
// plotting programs and scripts read without knowing the report's layout.
#include "analysis/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/glyphs.h"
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

// A text field of the CSV form: in double quotes, each one doubled, when it
// holds a comma, a quote or a control byte.
void appendCsvText(std::string& out, std::string_view text) {
    bool quoted = false;
    for (char c : text) {
        if (c == ',' || c == '"' || isControl(static_cast<unsigned char>(c))) quoted = true;
    }
    if (!quoted) {
        appendGlyphText(out, text);
        return;
    }
    out += '"';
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

}  // namespace

std::string_view figuresHeader(FiguresForm form) {
    return form == FiguresForm::Csv ? "date,start,stop,elapsed_minutes,tossed,rate\n" : "";
}

std::string thousandthsText(float value) {
    const std::string picture = formatPicture("###.###", value);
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

void appendFigures(std::string& out, FiguresForm form, const ReportedRun& run) {
    if (form == FiguresForm::Csv) {
        appendCsvText(out, run.dateText);
        out += ',';
        appendCsvText(out, run.startTime);
        out += ',';
        appendCsvText(out, run.stopTime);
        out.append(",").append(thousandthsText(run.elapsedMinutes));
        out.append(",").append(countText(run.tossed));
        out += ',';
        if (run.hasRate) out += thousandthsText(run.rate);
        out += '\n';
        return;
    }
    out += "{\"date\":";
    appendJsonText(out, run.dateText);
    out += ",\"start\":";
    appendJsonText(out, run.startTime);
    out += ",\"stop\":";
    appendJsonText(out, run.stopTime);
    out.append(",\"elapsed_minutes\":").append(thousandthsText(run.elapsedMinutes));
    out.append(",\"tossed\":").append(countText(run.tossed));
    out.append(",\"rate\":").append(run.hasRate ? thousandthsText(run.rate) : "null");
    out += "}\n";
}

}  // namespace tt
