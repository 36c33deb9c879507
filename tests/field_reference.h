// The field rules read the plainest way: one byte at a time from the whole
// text of a file held in memory, no buffer, no runs, no views. The channels'
// field reader must give exactly these fields and end tests; the
// differential test and the fields fuzz target set the two side by side.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tt::testing {

struct ReferenceFields {
    std::string_view data;  // the readable data: the file up to its first 1Ah
    std::size_t at = 0;

    explicit ReferenceFields(std::string_view file) : data(file.substr(0, file.find('\x1A'))) {}

    int next() { return at < data.size() ? static_cast<unsigned char>(data[at++]) : -1; }
    void back() { --at; }

    // The CR that ends a field is consumed, and an LF right after it.
    void lineEnd() {
        int byte = next();
        if (byte != '\n' && byte >= 0) back();
    }

    bool atEnd() const { return at >= data.size(); }

    bool atEndOfFields() {
        int byte;
        do {
            byte = next();
        } while (byte == ' ');
        if (byte < 0) return true;
        back();
        return false;
    }

    // The next field; nothing when only blanks or nothing are left.
    std::optional<std::string> readField() {
        int byte;
        do {
            byte = next();
        } while (byte == ' ');
        if (byte < 0) return std::nullopt;
        std::string text;
        if (byte == '"') {
            // Everything to the next quote but NULs; the data's end ends it too.
            while ((byte = next()) >= 0 && byte != '"') {
                if (byte != 0) text.push_back(static_cast<char>(byte));
            }
            if (byte < 0) return text;
            do {
                byte = next();
            } while (byte == ' ');
            if (byte == '\r') {
                lineEnd();
            } else if (byte != ',' && byte >= 0) {
                back();
            }
            return text;
        }
        bool afterDroppedLf = false;
        for (;; byte = next()) {
            if (byte < 0 || byte == ',') break;
            if (byte == '\n') {
                afterDroppedLf = true;
                continue;
            }
            if (byte == '\r') {
                if (afterDroppedLf) {
                    afterDroppedLf = false;
                    continue;
                }
                lineEnd();
                break;
            }
            afterDroppedLf = false;
            if (byte != 0) text.push_back(static_cast<char>(byte));
        }
        // Trailing blanks go, then leading blanks and tabs; a text that then
        // begins with a quote is what lies between it and the next quote.
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::size_t start = 0;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
        text.erase(0, start);
        if (!text.empty() && text.front() == '"') {
            const std::size_t close = text.find('"', 1);
            text = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        return text;
    }
};

}  // namespace tt::testing
