// The end-to-end tests' shared pieces.
#include "helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tt::e2e {

namespace {

// The byte offset of a column in a row of UTF-8 text.
std::size_t offsetOfColumn(const std::string& row, int column) {
    // Column 1 is offset 0. In "aéb", column 3 is offset 3, since é takes two bytes. A column past
    // the end gives row.size(), which compare and substr still accept without throwing.
    std::size_t offset = 0;
    for (int at = 1; at < column && offset < row.size(); ++at) {
        do ++offset;
        while (offset < row.size() && (static_cast<unsigned char>(row[offset]) & 0xC0) == 0x80);
    }
    return offset;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each code point is taken
// as one cell wide.
int glyphsIn(std::string_view text) {
    int glyphs = 0;
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;
    return glyphs;
}

}  // namespace

bool shows(Terminal& t, const Piece& piece) {
    const std::string row = rowText(t, piece.row);
    // compare stops at the end of the row, so a piece that runs past it is a mismatch.
    if (row.compare(offsetOfColumn(row, piece.column), piece.text.size(), piece.text) != 0) {
        return false;
    }
    // "TOSSTIME.EXE" at column 34 has 12 glyphs, so cells 34 and 45 are looked at. The text must
    // not be empty, or the second column would lie before the first.
    for (int column : {piece.column, piece.column + glyphsIn(piece.text) - 1}) {
        const CellInfo cell = cellAt(t, piece.row, column);
        if (cell.fg != piece.fg || cell.bg != piece.bg) return false;
    }
    return true;
}

// Makes the same checks as shows, but with non-fatal expectations, so one call reports the text
// and both end cells together.
void expectPiece(Terminal& t, const Piece& piece) {
    const std::string row = rowText(t, piece.row);
    EXPECT_EQ(row.substr(offsetOfColumn(row, piece.column), piece.text.size()), piece.text)
        << "row " << piece.row << ": " << row;
    for (int column : {piece.column, piece.column + glyphsIn(piece.text) - 1}) {
        const CellInfo cell = cellAt(t, piece.row, column);
        EXPECT_EQ(cell.fg, piece.fg) << "row " << piece.row << " column " << column;
        EXPECT_EQ(cell.bg, piece.bg) << "row " << piece.row << " column " << column;
    }
}

const std::vector<Piece>& menuPieces() {
    constexpr int yellow = 14, white = 15, lightCyan = 11, green = 2;
    static const std::vector<Piece> pieces = {
        {2, 34, "TOSSTIME.EXE", yellow, green},
        {6, 15, "1.  Revise the TOSSTIME.CFG configuration file", white, green},
        {8, 15, "2.  Analyze the Wildmail log file and display results", white, green},
        {9, 19, "on the screen only.", white, green},
        {11, 15, "3.  Analyze the Wildmail log file and save results", white, green},
        {14, 15, "4.  Quit the TOSSTIME program.", white, green},
        {promptRow, 15, menuPrompt, lightCyan, green},
    };
    return pieces;
}

bool menuReady(Terminal& t) {
    // The cursor is compared first, which spares the row-by-row look while the program is still
    // drawing.
    return waitUntil(t, [](Terminal& u) {
        const CursorInfo at = cursor(u);
        if (at.row != promptRow || at.column != entryColumn || !at.visible) return false;
        for (const Piece& piece : menuPieces()) {
            if (!shows(u, piece)) return false;
        }
        return true;
    });
}

std::string entryText(Terminal& t) {
    // The column serves as a byte offset here, which holds while everything left of the entry is
    // ASCII. The 27-character prompt from column 15 ends at 41, just before the entry.
    std::string entry = rowText(t, promptRow).substr(entryColumn - 1);
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    return entry;
}

Session startDemo(const std::string& term, bool errorsApart) {
    Options options;
    options.term = term;
    options.errorsApart = errorsApart;
    return startSession(makeDemoCopy(), options);
}

void expectTerminalGivenBack(Terminal& t) {
    const termios before = termiosBefore(t);
    const termios after = termiosNow(t);
    // Only the mode bits named here are compared; a difference in other termios flags passes.
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), before.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(after.c_oflag & OPOST, before.c_oflag & OPOST);
    EXPECT_FALSE(onAlternateScreen(t));
    EXPECT_TRUE(cursor(t).visible);
    EXPECT_NE(cursor(t).shape, 2) << "the entry's underline cursor was left behind";
}

const std::string& demoResults() {
    // The program runs once, at the first call, and later calls share the string. A failed run is
    // therefore reported in whichever test asked first.
    static const std::string results = [] {
        TempDir demo = makeDemoCopy();
        const HeadlessResult run = runHeadless(demo.path, "3\r4\r");
        EXPECT_EQ(run.status, 0) << run.out;
        return readFile(std::filesystem::path(demo.path) / "TOSSTIME.LOG");
    }();
    return results;
}

bool wholeDemoReports(const std::string& bytes) {
    // Nothing saved counts as whole, though it lacks the blank line the last check asks for.
    if (bytes.empty()) return true;
    if (demoResults().compare(0, bytes.size(), bytes) != 0) return false;
    return bytes.ends_with("\r\n\r\n");
}

void makeEndlessLog(const std::filesystem::path& log) {
    // truncate lengthens an existing file but creates none. The off_t cast matters: shifting a
    // plain int by 40 would be undefined.
    ASSERT_EQ(truncate(log.c_str(), off_t(1) << 40), 0);
}

TempDir makeDosNamedDir() {
    TempDir dir;
    std::string path = "/tmp/TTXXXXXX";
    // mkdtemp fills in the six X's in place, giving a name of 2 + 6 = 8 characters.
    if (mkdtemp(path.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return dir;
    }
    dir.path = path;
    return dir;
}

std::string dosPath(const std::string& hostPath) {
    std::string path = hostPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

}  // namespace tt::e2e
