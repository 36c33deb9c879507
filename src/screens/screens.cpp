// The fixed screens: the boxed title banner, the centred header and the
// main menu.
#include "screens/screens.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "numbers/numbers.h"
#include "version.h"

namespace tt {

namespace {

// The 12 characters are counted into showBanner's title row: 21 blanks + 12 + 23 blanks fill the
// 56 interior columns, so a title of another length moves the right edge.
constexpr std::string_view title = "TOSSTIME.EXE";
constexpr std::string_view version = "Version " TOSSTIME_VERSION " - 09/27/92";
// showBanner sets 16 blanks before the version and 17 after it: 16 + 23 + 17 = 56.
static_assert(version.size() == 23, "the version line is laid out for 23 characters");

// The box characters of code page 437.
constexpr char topLeft = '\xC9', topRight = '\xBB', bottomLeft = '\xC8', bottomRight = '\xBC';
constexpr char horizontal = '\xCD', vertical = '\xBA';
constexpr int interior = 56;

// Matches boxLine in width: 8 blanks, a corner, 56 bars and a corner end in column 66.
std::string edgeLine(char left, char right) {
    return std::string(8, ' ') + left + std::string(interior, horizontal) + right;
}

// A box line: 8 blanks, the left edge in column 9, the text padded to the
// 56 interior columns, the right edge in column 66.
std::string boxLine(std::string_view text) {
    std::string line = std::string(8, ' ') + vertical + std::string(text);
    // The resize pads a short text and cuts a long one, so the right edge stays in column 66
    // either way.
    line.resize(9 + interior, ' ');
    return line + vertical;
}

// The seven credit lines: who the program comes from and how to reach them.
constexpr std::string_view credits[] = {
    "The TOSSTIME Project Team", "The Example Mail Exchange BBS", "P.O. Box 0000",
    "Anytown, ST 00000-0000",    "Voice: (555) 555-0100",         "BBS: (555) 555-0199",
    "Fido: 1:999/999",
};

// The note under the menu items: 72 characters from column 3.
constexpr std::string_view menuNote =
    "Each run is timed by its Start and Stop lines in your Wildmail log file.";
static_assert(menuNote.size() == 72, "the menu note fills columns 3 to 74");

// An odd length leaves a half, which roundToWhole takes to the even column: the title gives (80 -
// 12) / 2 = 34, the version 28.5 and so 28.
int centredColumn(std::string_view text) {
    return roundToWhole(store((80 - static_cast<int>(text.size())) / 2.0));
}

}  // namespace

void showBanner() {
    setColor(15, 4);
    clearScreen();
    printLine("");
    printLine("");
    const std::string blank = boxLine("");
    printLine(edgeLine(topLeft, topRight));
    printLine(blank);
    // This row and the next are printed in pieces, since their middle part has its own colour;
    // boxLine cannot pad them, so the blanks are counted by hand.
    printText(std::string(8, ' ') + vertical + std::string(21, ' '));
    setColor(14, 4);
    printText(title);
    setColor(15, 4);
    printLine(std::string(23, ' ') + vertical);
    printText(std::string(8, ' ') + vertical + std::string(16, ' '));
    setColor(12, 4);
    printText(version);
    setColor(15, 4);
    printLine(std::string(17, ' ') + vertical);
    printLine(blank);
    printLine(boxLine(std::string(26, ' ') + "by"));
    printLine(blank);
    // After the 15 blanks a credit has 41 columns before boxLine cuts it.
    for (std::string_view credit : credits)
        printLine(boxLine(std::string(15, ' ') + std::string(credit)));
    printLine(blank);
    printLine(boxLine("  Times every tossing run of your FidoNet mail and"));
    printLine(blank);
    printLine(boxLine("  reports its rate in messages per minute, for use"));
    printLine(boxLine("  with Wildmail versions 2.02, 2.03 or 2.04."));
    printLine(edgeLine(bottomLeft, bottomRight));
    printLine("");
    pauseLoop(1000);
}

// Sets no colour and clears nothing, so the caller does both first, as showMenu does.
void showHeader() {
    locate(2, centredColumn(title));
    printLine(title);
    locate(3, centredColumn(version));
    printLine(version);
}

void showMenu(std::string_view dirPath) {
    setColor(14, 2);
    clearScreen();
    showHeader();
    // Set only after showHeader, so that the header keeps colour 14 and the items get 15.
    setColor(15, 2);
    locate(6, 15);
    printLine("1.  Revise the TOSSTIME.CFG configuration file");
    locate(8, 15);
    printLine("2.  Analyze the Wildmail log file and display results");
    // Column 19 lies under the item's words, past the four characters of "2.  ".
    locate(9, 19);
    printLine("on the screen only.");
    locate(11, 15);
    printLine("3.  Analyze the Wildmail log file and save results");
    locate(12, 19);
    // printText leaves the row open for the directory, which starts in column 38; 43 characters of
    // it fit up to column 80, and nothing here shortens a longer one.
    printText("to TOSSTIME.LOG in ");
    printLine(dirPath);
    locate(14, 15);
    printLine("4.  Quit the TOSSTIME program.");
    setColor(6, 2);
    locate(22, 3);
    printLine(menuNote);
    setColor(11, 2);
}

}  // namespace tt
