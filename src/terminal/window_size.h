// The window the full-screen backends of every platform need, and the notice
// they show in a smaller one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace tt {

// Row 25 holds nothing but the function-key labels that Ctrl-T shows during
// an entry; every screen of the program stands on rows 1-24. A window of 24
// rows therefore shows every screen whole, and row 25 only where the window
// has it.
constexpr int smallestWindowRows = screenRows - 1;
constexpr int smallestWindowColumns = screenColumns;

constexpr bool windowLargeEnough(int rows, int columns) {
    return rows >= smallestWindowRows && columns >= smallestWindowColumns;
}

// How many of the screen's rows are shown in a window of `windowRows` rows:
// all 25 when it has them, else the 24 that every screen stands on.
constexpr int shownRows(int windowRows) {
    return windowRows >= screenRows ? screenRows : smallestWindowRows;
}

// What a window too small for the screen shows instead, line by line, each
// line broken between words to fit `width` columns (a word wider than that
// is cut). The second line says how to leave, since nothing else of the
// program can be seen.
inline std::vector<std::string> smallWindowNotice(int width) {
    const std::string sentences[] = {
        "TOSSTIME needs a window of " + std::to_string(smallestWindowColumns) + " columns by " +
            std::to_string(smallestWindowRows) + " rows",
        "Ctrl-C ends the program",
    };
    std::vector<std::string> lines;
    if (width <= 0) return lines;
    const auto room = static_cast<std::size_t>(width);
    for (const std::string& sentence : sentences) {
        std::string line;
        std::string_view rest = sentence;
        while (!rest.empty()) {
            const std::size_t blank = rest.find(' ');
            std::string_view word = rest.substr(0, blank);
            rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
            if (!line.empty() && line.size() + 1 + word.size() > room) {
                lines.push_back(line);
                line.clear();
            }
            while (word.size() > room) {
                lines.emplace_back(word.substr(0, room));
                word.remove_prefix(room);
            }
            if (!line.empty()) line += ' ';
            line += word;
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace tt
