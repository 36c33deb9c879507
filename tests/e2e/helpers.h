// What the end-to-end tests share beyond the harness: the program's fixed
// texts and where they stand, pieces of the screen with their colours, the
// menu and the terminal given back, and the demo's saved results.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "harness.h"

namespace tt::e2e {

inline constexpr const char* menuPrompt = "Enter your selection (1-4) ";
inline constexpr int promptRow = 17;
inline constexpr int entryColumn = 42;  // where the menu's answer is typed
inline constexpr const char* searching = "Now searching for any tossed messages...";
inline constexpr const char* endPrompt = "Press the ENTER key to return to the menu";
inline constexpr const char* keyWaitText = "Hit any key to return to system";
inline constexpr const char* driveQuestion =
    "Which drive do you have the Wildmail program stored in";
inline constexpr const char* farewell =
    "        Thanks for using my program. Your suggestions are welcomed.";

// A piece of a row: its text from `column` on, and the colours of its first
// and last cells.
struct Piece {
    int row;
    int column;
    std::string text;  // UTF-8
    int fg;
    int bg;
};

// True when the screen shows the piece; expectPiece says which row differs.
bool shows(Terminal& terminal, const Piece& piece);
void expectPiece(Terminal& terminal, const Piece& piece);

// The menu's fixed rows in their colours (row 12, which names the
// configured directory, aside).
const std::vector<Piece>& menuPieces();

// Waits until the whole menu stands with the cursor on its entry.
bool menuReady(Terminal& terminal);

// The menu's entry as it stands, trailing blanks left out.
std::string entryText(Terminal& terminal);

// The program on a pty in a copy of the demo, with this TERM; standard error
// on a pipe of its own when `errorsApart`.
Session startDemo(const std::string& term = "xterm-256color", bool errorsApart = false);

// After the program the terminal is as it was: cooked modes, a visible
// cursor that is not the entry's underline, the normal screen.
void expectTerminalGivenBack(Terminal& terminal);

// What item 3 saves for the demo log on its own, and whether `bytes` is that
// up to the end of one of its reports (or nothing): whole reports only, none
// twice, none cut.
const std::string& demoResults();
bool wholeDemoReports(const std::string& bytes);

// Makes a log without end: the demo's runs, then a terabyte of NUL bytes
// (a sparse file) that no scan gets to the end of.
void makeEndlessLog(const std::filesystem::path& log);

// A fresh directory in /tmp whose own name is a plain 8.3 name, so that its
// host path can be typed as a DOS path; and that path: "\tmp\TTAB12CD".
TempDir makeDosNamedDir();
std::string dosPath(const std::string& hostPath);

}  // namespace tt::e2e
