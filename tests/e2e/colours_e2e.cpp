// The PC's colours on each kind of terminal: as the terminal's own 16
// ANSI colours where it has 16 (and with 8, the bright ones in bold), as the
// nearest entries of the colour cube and grey ramp where it has 256, and as
// the PC's red, green and blue where it takes direct colour. Each screen is
// first read on a 16-colour terminal, whose colours tell the PC's colour of
// every cell unambiguously; the same screen on every other kind of terminal
// must then have been sent exactly that colour in that terminal's terms.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "helpers.h"

namespace {

using namespace tt::e2e;

// The PC's colours as red, green and blue.
constexpr int pcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The nearest entries of the 256-colour cube (16-231) and grey ramp
// (232-255) to each: brown AA5500 is AF5F00, light grey AAAAAA the grey
// A8A8A8, dark grey 555555 the grey 585858.
constexpr int pcOn256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};

// The PC's colour order to the ANSI one (red before blue).
constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class Kind { Eight, Sixteen, Cube, Direct };

struct TerminalKind {
    const char* term;
    Kind kind;
    const char* colourTerm = "";  // COLORTERM, left out when empty
};

const TerminalKind kinds[] = {
    {"xterm", Kind::Eight},
    {"xterm-16color", Kind::Sixteen},
    {"xterm-256color", Kind::Cube},
    {"xterm-direct", Kind::Direct},
    // The terminal says it takes direct colour: the direct-colour entry of
    // the same terminal is used, whatever colours TERM's own entry has. Any
    // other word is no such claim.
    {"xterm-256color", Kind::Direct, "truecolor"},
    {"xterm-16color", Kind::Direct, "24bit"},
    {"xterm-256color", Kind::Cube, "yes"},
};

SentColour indexed(int index) {
    return {SentColour::Indexed, index};
}

// What a terminal of this kind must have been sent for a PC colour.
SentColour expectedColour(Kind kind, int pc) {
    switch (kind) {
        case Kind::Eight:
            return indexed(ansiOfPc[pc & 7]);
        case Kind::Sixteen:
            return indexed(ansiOfPc[pc & 7] + (pc & 8));
        case Kind::Cube:
            return indexed(pcOn256[pc]);
        case Kind::Direct:
            // Direct-colour entries send their numbers 0-7 as the ANSI
            // colours, and black is number 0: the terminal's own black.
            return pc == 0 ? indexed(0) : SentColour{SentColour::Rgb, pcRgb[pc]};
    }
    return {};
}

std::string describe(const SentColour& colour) {
    switch (colour.kind) {
        case SentColour::Default:
            return "default";
        case SentColour::Indexed:
            return "index " + std::to_string(colour.value);
        case SentColour::Rgb: {
            char text[16];
            std::snprintf(text, sizeof text, "#%06X", colour.value);
            return text;
        }
    }
    return "?";
}

// One screen as the terminal shows it: each cell's glyph, its PC colours
// (mapped back by the harness) and what the terminal was sent.
struct ShownCell {
    CellInfo cell;
    SentColours sent;
};
using Shown = std::vector<std::vector<ShownCell>>;

Shown readScreen(Terminal& t) {
    Shown shown;
    for (int row = 1; row <= windowRows(); ++row) {
        shown.emplace_back();
        for (int column = 1; column <= 80; ++column) {
            shown.back().push_back({cellAt(t, row, column), sentColoursAt(t, row, column)});
        }
    }
    return shown;
}

// Brings a session to the screen under test and reads it.
using Reach = std::function<bool(Terminal&)>;

bool reachMenu(Terminal& t) {
    return menuReady(t);
}

bool reachReport(Terminal& t) {
    if (!menuReady(t)) return false;
    send(t, "2\r");
    return waitForText(t, endPrompt);
}

// The quit's banner and farewell, printed again on the normal screen
// after the program has ended.
bool reachBanner(Terminal& t) {
    if (!menuReady(t)) return false;
    send(t, "4\r");
    return waitExit(t) == 0 && waitForText(t, "Thanks for using my program.");
}

Shown screenOn(const char* term, const Reach& reach, const std::string& colourTerm = "") {
    Options options;
    options.term = term;
    if (!colourTerm.empty()) options.extraEnv = {"COLORTERM=" + colourTerm};
    Session s = startSession(makeDemoCopy(), options);
    if (!s.terminal) {
        ADD_FAILURE() << term << ": not started";
        return {};
    }
    Terminal& t = *s.terminal;
    if (!reach(t)) {
        ADD_FAILURE() << term << ": the screen never came (does terminfo have the entry? "
                      << "Debian's ncurses-term brings xterm-16color and xterm-direct)\n"
                      << screenText(t);
        return {};
    }
    return readScreen(t);
}

// The cell where a text begins on the screen, 1-based; {0, 0} if nowhere.
std::pair<int, int> find(const Shown& shown, const std::string& text) {
    for (std::size_t row = 0; row < shown.size(); ++row) {
        std::string line;
        std::vector<int> columnAt;
        for (std::size_t column = 0; column < shown[row].size(); ++column) {
            for (std::size_t i = 0; i < shown[row][column].cell.text.size(); ++i) {
                columnAt.push_back(static_cast<int>(column) + 1);
            }
            line += shown[row][column].cell.text;
        }
        const std::size_t at = line.find(text);
        if (at != std::string::npos) return {static_cast<int>(row) + 1, columnAt[at]};
    }
    return {0, 0};
}

void expectCellsSentAsThePcColours(const Reach& reach,
                                   const std::vector<std::pair<std::string, CellInfo>>& anchors) {
    const Shown reference = screenOn("xterm-16color", reach);
    ASSERT_FALSE(reference.empty());
    // The reference's own colours are the PC's: the texts whose colours
    // the screens name stand in them.
    for (const auto& [text, colours] : anchors) {
        const auto [row, column] = find(reference, text);
        ASSERT_GT(row, 0) << text;
        const CellInfo& cell = reference[row - 1][column - 1].cell;
        EXPECT_EQ(cell.fg, colours.fg) << text;
        EXPECT_EQ(cell.bg, colours.bg) << text;
        EXPECT_EQ(cell.blink, colours.blink) << text;
    }
    for (const TerminalKind& kind : kinds) {
        const Shown shown = screenOn(kind.term, reach, kind.colourTerm);
        ASSERT_EQ(shown.size(), reference.size()) << kind.term;
        int wrong = 0;
        for (std::size_t row = 0; row < shown.size() && wrong < 5; ++row) {
            for (std::size_t column = 0; column < shown[row].size() && wrong < 5; ++column) {
                const ShownCell& cell = shown[row][column];
                const CellInfo& pc = reference[row][column].cell;
                const std::string where = std::string(kind.term) + " COLORTERM '" +
                                          kind.colourTerm + "', row " + std::to_string(row + 1) +
                                          " column " + std::to_string(column + 1);
                ASSERT_EQ(cell.cell.text, pc.text) << where;
                EXPECT_EQ(cell.cell.blink, pc.blink) << where;
                SentColour fg = expectedColour(kind.kind, pc.fg);
                SentColour bg = expectedColour(kind.kind, pc.bg);
                // Light grey on black is the terminal's own pair on 8 colours.
                if (kind.kind == Kind::Eight && pc.fg == 7 && pc.bg == 0 &&
                    cell.sent.fg.kind == SentColour::Default) {
                    fg = bg = SentColour{};
                }
                // Cells nothing was drawn in keep the terminal's defaults.
                if (reference[row][column].sent.fg.kind == SentColour::Default) fg = SentColour{};
                if (reference[row][column].sent.bg.kind == SentColour::Default) bg = SentColour{};
                const bool bold = kind.kind == Kind::Eight && pc.fg >= 8;
                const bool right = cell.sent.fg == fg && cell.sent.bg == bg &&
                                   cell.sent.bold == bold && !cell.sent.reverse;
                if (!right) ++wrong;
                EXPECT_TRUE(right)
                    << where << " (PC " << pc.fg << " on " << pc.bg << "): sent "
                    << describe(cell.sent.fg) << " on " << describe(cell.sent.bg)
                    << (cell.sent.bold ? " bold" : "") << ", expected " << describe(fg) << " on "
                    << describe(bg) << (bold ? " bold" : "");
            }
        }
    }
}

constexpr int red = 4, green = 2, brown = 6, lightRed = 12, yellow = 14, white = 15;

CellInfo colours(int fg, int bg, bool blink = false) {
    CellInfo cell;
    cell.fg = fg;
    cell.bg = bg;
    cell.blink = blink;
    return cell;
}

TEST(PcColours, TheMenuInEachKindOfTerminal) {
    expectCellsSentAsThePcColours(reachMenu,
                                  {{"Each run is timed", colours(brown, green)},
                                   {"TOSSTIME.EXE", colours(yellow, green)},
                                   {"4.  Quit the TOSSTIME program.", colours(white, green)}});
}

TEST(PcColours, AReportScreenInEachKindOfTerminal) {
    expectCellsSentAsThePcColours(reachReport, {{"Start Time :  ", colours(yellow, red)},
                                                {"Tossing rate (msg/min) = ", colours(yellow, red)},
                                                {endPrompt, colours(white, red, true)}});
}

TEST(PcColours, TheBannerLeftAfterTheEndInEachKindOfTerminal) {
    expectCellsSentAsThePcColours(reachBanner, {{"Version 2.20", colours(lightRed, red)},
                                                {"TOSSTIME.EXE", colours(yellow, red)},
                                                {"P.O. Box", colours(white, red)}});
}

}  // namespace
