// The Windows build (tosstime.exe) under Wine, beside the Linux build: on a
// pseudo-terminal, where Wine draws the Windows console in the terminal it
// runs in, the two must show the same cells in the same colours; headless,
// through pipes and files, they must write the same bytes. The tests run
// only when TOSSTIME_WINDOWS_EXE names the Windows program (scripts/test-windows
// sets it, with the Wine prefix in WINEPREFIX); otherwise they are skipped.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "helpers.h"
#include "script_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace tt::e2e;

// Wine takes a while to start a program; screens then come as fast as on Linux.
constexpr int startMs = 30000;
constexpr int screenMs = 10000;

std::string environment(const char* name, const char* otherwise = "") {
    const char* value = std::getenv(name);
    return value != nullptr ? value : otherwise;
}

// The Windows program on a pty: Wine started with the program, in the test's
// prefix, without Wine's own messages.
Options windowsOptions() {
    Options options;
    options.program = environment("TOSSTIME_WINE", "/usr/lib/wine/wine64");
    options.args = {environment("TOSSTIME_WINDOWS_EXE")};
    options.extraEnv = {"WINEPREFIX=" + environment("WINEPREFIX"), "WINEDEBUG=-all"};
    options.readsSeen = false;  // Wine's console host reads the pty
    return options;
}

struct WindowsEndToEnd : ::testing::Test {
    void SetUp() override {
        if (environment("TOSSTIME_WINDOWS_EXE").empty()) {
            GTEST_SKIP() << "TOSSTIME_WINDOWS_EXE names no Windows build";
        }
    }
};

// The same run of both programs, each in a directory of its own.
struct Pair {
    Session linux;
    Session windows;
};

Pair startPair(const std::vector<std::pair<std::string, std::string>>& files = {},
               bool demo = true) {
    auto directory = [&] {
        TempDir dir = demo ? makeDemoCopy() : makeTempDir();
        for (const auto& [name, bytes] : files) writeFile(fs::path(dir.path) / name, bytes);
        return dir;
    };
    Pair pair{startSession(directory()), startSession(directory(), windowsOptions())};
    return pair;
}

bool bothOk(const Pair& pair) {
    return pair.linux.terminal != nullptr && pair.windows.terminal != nullptr;
}

void sendBoth(Pair& pair, std::string_view keys) {
    send(*pair.linux.terminal, keys);
    send(*pair.windows.terminal, keys);
}

// A screen as it stood at one moment: every cell, and the text for a report.
struct Screen {
    std::vector<CellInfo> cells;  // row by row
    std::string text;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorVisible = false;
};

Screen snapshot(Terminal& t) {
    Screen screen;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) screen.cells.push_back(cellAt(t, row, column));
    }
    screen.text = screenText(t);
    const CursorInfo at = cursor(t);
    screen.cursorRow = at.row;
    screen.cursorColumn = at.column;
    screen.cursorVisible = at.visible;
    return screen;
}

// A cell of the Windows screen against the Linux one: glyph, foreground and
// background. A blinking cell (shown with the blink attribute on Linux) is
// drawn by the Windows console in one of its two halves: its glyph's colour,
// or hidden in its background's.
bool sameCell(const CellInfo& want, const CellInfo& got) {
    const bool sameForeground = got.fg == want.fg || (want.blink && got.fg == want.bg);
    return got.text == want.text && sameForeground && got.bg == want.bg;
}

bool sameScreen(const Screen& linux, const Screen& windows) {
    if (linux.cells.size() != windows.cells.size()) return false;
    for (std::size_t i = 0; i < linux.cells.size(); ++i) {
        if (!sameCell(linux.cells[i], windows.cells[i])) return false;
    }
    // Where a hidden cursor stands shows nowhere.
    if (linux.cursorVisible != windows.cursorVisible) return false;
    return !linux.cursorVisible ||
           (linux.cursorRow == windows.cursorRow && linux.cursorColumn == windows.cursorColumn);
}

void expectSameScreen(const Screen& linux, const Screen& windows) {
    int differences = 0;
    for (std::size_t i = 0; i < linux.cells.size() && i < windows.cells.size(); ++i) {
        const CellInfo& want = linux.cells[i];
        const CellInfo& got = windows.cells[i];
        if (sameCell(want, got)) continue;
        ADD_FAILURE() << "row " << i / 80 + 1 << " column " << i % 80 + 1 << ": Windows '"
                      << got.text << "' " << got.fg << " on " << got.bg << ", Linux '" << want.text
                      << "' " << want.fg << " on " << want.bg;
        if (++differences == 10) {
            ADD_FAILURE() << "Linux:\n" << linux.text << "Windows:\n" << windows.text;
            return;
        }
    }
}

void expectSameScreen(Terminal& linux, Terminal& windows) {
    expectSameScreen(snapshot(linux), snapshot(windows));
}

void expectSameCursor(Terminal& linux, Terminal& windows) {
    const CursorInfo want = cursor(linux);
    const CursorInfo got = cursor(windows);
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.column, want.column);
    EXPECT_EQ(got.visible, want.visible);
}

// What the programs do behind a screen: wait for keys (the menu, a prompt),
// or hold it for a pause after which it goes by itself (the searching
// screen), when they wait for no key at all.
enum class Behind { Keys, Pause };

// Waits until both programs show `text` on `row`, the Linux one has taken
// every key and stands in the state behind the screen, and the Windows
// screen has come to the Linux one (Wine draws the console in several
// writes, with no mark of the last). The Windows screen is looked at all
// the while the Linux one is awaited: a screen held for a pause could
// otherwise come and go on it unread, its bytes read at once with the next
// screen's. The screens are then compared by the caller, which says where
// they differ.
bool waitBoth(Pair& pair, int row, const std::string& text, int windowsMs = screenMs,
              Behind behind = Behind::Keys) {
    Terminal& linux = *pair.linux.terminal;
    Terminal& windows = *pair.windows.terminal;
    bool windowsShown = false;
    int looks = 0;
    const bool linuxShown = waitUntil(
        linux,
        [&](Terminal& u) {
            windowsShown = windowsShown || rowText(windows, row).find(text) != std::string::npos;
            const bool there = rowText(u, row).find(text) != std::string::npos &&
                               (behind == Behind::Keys ? inKeyWait(u) : inPause(u));
            // Two looks apart, as waitForKeyWait and waitForPause take them.
            looks = there ? looks + 1 : 0;
            return looks >= 2;
        },
        screenMs);
    windowsShown = windowsShown || waitForRowText(windows, row, text, windowsMs);
    if (linuxShown && windowsShown) {
        const Screen want = snapshot(linux);
        waitUntil(
            windows, [&](Terminal& u) { return sameScreen(want, snapshot(u)); }, screenMs);
    }
    EXPECT_TRUE(linuxShown) << "Linux, row " << row << ":\n" << screenText(linux);
    EXPECT_TRUE(windowsShown) << "Windows, row " << row << ":\n" << screenText(windows);
    return linuxShown && windowsShown;
}

// The banner stands only for half a second: the Linux one is taken whole
// once its last row is there (one write draws it), the Windows one once it
// has come to the Linux one, or as it last stood before the menu began to
// replace it (the console draws the menu from the top, row 1 first).
Screen linuxBanner(Terminal& t) {
    EXPECT_TRUE(waitUntil(t, [](Terminal& u) {
        return rowText(u, 22).find("╚═") != std::string::npos && !cursor(u).visible;
    })) << screenText(t);
    return snapshot(t);
}

Screen windowsBanner(Terminal& t, const Screen& want) {
    EXPECT_TRUE(waitForRowText(t, 22, "╚═", startMs)) << screenText(t);
    Screen last = snapshot(t);
    waitUntil(
        t,
        [&](Terminal& u) {
            if (cellAt(u, 1, 1).bg != want.cells[0].bg) return true;
            last = snapshot(u);
            return sameScreen(want, last);
        },
        screenMs);
    return last;
}

TEST_F(WindowsEndToEnd, BannerAndMenuAreTheLinuxOnes) {
    Pair pair = startPair();
    ASSERT_TRUE(bothOk(pair));
    Terminal& windows = *pair.windows.terminal;
    const Screen linuxShown = linuxBanner(*pair.linux.terminal);
    const Screen windowsShown = windowsBanner(windows, linuxShown);
    expectSameScreen(linuxShown, windowsShown);
    EXPECT_FALSE(windowsShown.cursorVisible);
    // Two cells checked on their own, so that a fault of both builds shows too.
    const CellInfo& title = windowsShown.cells[4 * 80 + 30];
    EXPECT_EQ(title.text, "T");
    EXPECT_EQ(title.fg, 14);
    EXPECT_EQ(title.bg, 4);
    const CellInfo& corner = windowsShown.cells[2 * 80 + 8];
    EXPECT_EQ(corner.text, "╔");
    EXPECT_EQ(corner.fg, 15);

    ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt));
    expectSameScreen(*pair.linux.terminal, windows);
    expectSameCursor(*pair.linux.terminal, windows);
    EXPECT_EQ(cursor(windows).row, promptRow);
    EXPECT_EQ(cursor(windows).column, entryColumn);
    EXPECT_EQ(rowText(windows, 12).substr(18, 30), "to TOSSTIME.LOG in C:\\WC30\\WM\\");
    EXPECT_EQ(cellAt(windows, 12, 19).fg, 15);
    EXPECT_EQ(cellAt(windows, 12, 19).bg, 2);
}

// Each key through both programs, and the entry and its cursor compared after
// each: the keys reach the Windows program as console key events.
TEST_F(WindowsEndToEnd, EditingKeysWorkAsOnLinux) {
    Pair pair = startPair();
    ASSERT_TRUE(bothOk(pair));
    ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt, startMs));
    const struct {
        const char* name;
        const char* keys;
    } steps[] = {
        {"typing", "1 23 456"},
        {"Home", "\x1b[H"},
        {"Right", "\x1b[C"},
        {"Del", "\x1b[3~"},
        {"Ins and typing", "\x1b[2~x"},
        {"End", "\x1b[F"},
        {"Ctrl-Left", "\x1b[1;5D"},
        {"Backspace", "\x7f"},
        {"Ctrl-Left twice", "\x1b[1;5D\x1b[1;5D"},
        {"Ctrl-Right", "\x1b[1;5C"},
        {"Left", "\x1b[D"},
        {"typed in insert mode", "y"},
        {"F1 and F12", "\x1bOP\x1b[24~"},
        {"Ctrl-End", "\x1b[1;5F"},
        {"an accented letter", "é"},
    };
    // Wine may take a moment longer for a key: the Windows entry is given
    // time to come to what the Linux one shows.
    auto expectSameEntry = [&](const char* name) {
        Terminal& linux = *pair.linux.terminal;
        Terminal& windows = *pair.windows.terminal;
        ASSERT_TRUE(waitForKeyWait(linux)) << name;
        const std::string row = rowText(linux, promptRow);
        const int column = cursor(linux).column;
        waitUntil(
            windows,
            [&](Terminal& u) { return rowText(u, promptRow) == row && cursor(u).column == column; },
            screenMs);
        EXPECT_EQ(rowText(windows, promptRow), row) << name;
        EXPECT_EQ(cursor(windows).column, column) << name;
    };
    for (const auto& step : steps) {
        sendBoth(pair, step.keys);
        expectSameEntry(step.name);
    }
    // A lone Esc erases the entry; then 4 quits.
    sendBoth(pair, "\x1b");
    expectSameEntry("Esc");
    sendBoth(pair, "4\r");
    EXPECT_EQ(waitExit(*pair.windows.terminal, screenMs), 0);
    EXPECT_EQ(waitExit(*pair.linux.terminal), 0);
}

TEST_F(WindowsEndToEnd, AnalysisOnTheScreenIsTheLinuxOne) {
    Pair pair = startPair();
    ASSERT_TRUE(bothOk(pair));
    ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt, startMs));
    sendBoth(pair, "2\r");
    ASSERT_TRUE(waitBoth(pair, 24, endPrompt));
    expectSameScreen(*pair.linux.terminal, *pair.windows.terminal);
    EXPECT_TRUE(
        rowText(*pair.windows.terminal, 17).starts_with("Start Time :  14:02:30 on 09/28/92"))
        << screenText(*pair.windows.terminal);

    // The prompt blinks: the console shows its glyphs, then hides them in
    // the background's colour, and shows them again.
    Terminal& windows = *pair.windows.terminal;
    const int column = static_cast<int>(rowText(windows, 24).find(endPrompt)) + 1;
    const CellInfo linuxCell = cellAt(*pair.linux.terminal, 24, column);
    ASSERT_TRUE(linuxCell.blink);
    bool shown = false, hidden = false, glyphKept = true;
    waitUntil(
        windows,
        [&](Terminal& u) {
            const CellInfo cell = cellAt(u, 24, column);
            glyphKept = glyphKept && cell.text == "P";
            shown = shown || cell.fg == linuxCell.fg;
            hidden = hidden || cell.fg == linuxCell.bg;
            return shown && hidden;
        },
        3000);
    EXPECT_TRUE(glyphKept);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);

    sendBoth(pair, "\r");
    ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt));
    expectSameScreen(*pair.linux.terminal, *pair.windows.terminal);
}

TEST_F(WindowsEndToEnd, SavedResultsAreTheLinuxBytes) {
    Pair pair = startPair();
    ASSERT_TRUE(bothOk(pair));
    ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt, startMs));
    // Twice: the file is created, then appended to; the menu comes back by
    // itself after the searching screen.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        sendBoth(pair, "3\r");
        ASSERT_TRUE(waitBoth(pair, 12, searching, screenMs, Behind::Pause));
        ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt));
        expectSameScreen(*pair.linux.terminal, *pair.windows.terminal);
    }
    sendBoth(pair, "4\r");
    EXPECT_EQ(waitExit(*pair.windows.terminal, screenMs), 0);
    EXPECT_EQ(waitExit(*pair.linux.terminal), 0);
    const std::string linuxResults = readFile(fs::path(pair.linux.dir.path) / "TOSSTIME.LOG");
    EXPECT_FALSE(linuxResults.empty());
    EXPECT_EQ(readFile(fs::path(pair.windows.dir.path) / "TOSSTIME.LOG"), linuxResults);
}

// The first run without TOSSTIME.CFG: the setup dialog writes it into the
// directory named. The Wine prefix's drive C holds a link "tmp" to /tmp, so
// C:\tmp\TTxxxxxx is the same directory for both programs.
TEST_F(WindowsEndToEnd, FirstRunSetupWritesTheConfiguration) {
    const TempDir targetDir = makeDosNamedDir();
    ASSERT_FALSE(targetDir.path.empty());
    const std::string target = targetDir.path;
    const std::string typed = dosPath(target);

    Session s = startSession(makeTempDir(), windowsOptions());
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    const struct {
        const char* question;
        std::string answer;
    } answers[] = {
        {driveQuestion, "C"},
        {"and the WM.EXE file", typed},
        {"the correct and complete path", "y"},
        {"What is the c-o-m-p-l-e-t-e name", "WM.LOG"},
        {"the correct log file name", "YES"},
    };
    bool first = true;
    for (const auto& step : answers) {
        ASSERT_TRUE(waitForText(t, step.question, first ? startMs : screenMs)) << screenText(t);
        first = false;
        // The program's reads cannot be seen under Wine, and its entry has
        // no mark of its own: the quiet after the question it wrote.
        ASSERT_TRUE(waitQuiet(t, 300));
        send(t, step.answer + "\r");
    }
    EXPECT_EQ(waitExit(t, screenMs), 0);
    const std::string dirPath = "C:" + typed + "\\";
    EXPECT_EQ(readFile(fs::path(target) / "TOSSTIME.CFG"), dirPath + "\r\nWM.LOG\r\n");
    EXPECT_TRUE(rowText(t, 3).starts_with("The TOSSTIME.CFG file has been created."))
        << screenText(t);
    EXPECT_EQ(cellAt(t, 3, 1).bg, 5);
    EXPECT_FALSE(fs::exists(fs::path(s.dir.path) / "TOSSTIME.CFG"));
}

TEST_F(WindowsEndToEnd, CtrlCIsTheOperatorBreak) {
    Pair pair = startPair();
    ASSERT_TRUE(bothOk(pair));
    ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt, startMs));
    sendBoth(pair, "\x03");
    ASSERT_TRUE(waitBoth(pair, 18, keyWaitText));
    expectSameScreen(*pair.linux.terminal, *pair.windows.terminal);
    // Typed before the key wait, the key would be thrown away as typed ahead:
    // the Linux program's wait is seen, the Windows one's is not (Wine).
    ASSERT_TRUE(waitForKeyWait(*pair.linux.terminal));
    sendBoth(pair, " ");
    EXPECT_EQ(waitExit(*pair.windows.terminal, screenMs), 0);
    EXPECT_EQ(waitExit(*pair.linux.terminal), 0);
}

TEST_F(WindowsEndToEnd, QuitEndsWithStatusZeroAndLeavesTheScreen) {
    Pair pair = startPair();
    ASSERT_TRUE(bothOk(pair));
    ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt, startMs));
    sendBoth(pair, "4\r");
    EXPECT_EQ(waitExit(*pair.windows.terminal, screenMs), 0);
    EXPECT_EQ(waitExit(*pair.linux.terminal), 0);
    // The farewell scrolled the screen up by two rows, in the console too.
    EXPECT_TRUE(rowText(*pair.windows.terminal, 22).starts_with(farewell))
        << screenText(*pair.windows.terminal);
    expectSameScreen(*pair.linux.terminal, *pair.windows.terminal);
    expectSameCursor(*pair.linux.terminal, *pair.windows.terminal);
}

// A console smaller than the screen gets the notice and the program waits;
// a larger one has the screen at its top left. (Wine's console keeps the
// size it started with, so the two are two runs.)
TEST_F(WindowsEndToEnd, SmallConsoleWaitsLargeOneShowsTheScreenTopLeft) {
    Options small = windowsOptions();
    small.rows = 20;
    small.columns = 70;
    Session waiting = startSession(makeDemoCopy(), small);
    ASSERT_TRUE(waiting.terminal);
    Terminal& t = *waiting.terminal;
    ASSERT_TRUE(waitForRowText(t, 1, "TOSSTIME needs a window of 80 columns by 24 rows", startMs))
        << screenText(t);
    // Nothing of the program follows the notice: the quiet after it.
    ASSERT_TRUE(waitQuiet(t, 500));
    EXPECT_EQ(screenText(t).find("TOSSTIME.EXE"), std::string::npos) << screenText(t);
    EXPECT_FALSE(cursor(t).visible);

    Options large = windowsOptions();
    large.rows = 30;
    large.columns = 100;
    Session shown = startSession(makeDemoCopy(), large);
    ASSERT_TRUE(shown.terminal);
    Terminal& u = *shown.terminal;
    ASSERT_TRUE(waitForRowText(u, promptRow, menuPrompt, startMs)) << screenText(u);
    ASSERT_TRUE(waitForCursor(u, promptRow, entryColumn)) << screenText(u);
    EXPECT_EQ(cellAt(u, 2, 34).text, "T");
    EXPECT_EQ(cellAt(u, 25, 80).bg, 2);
    EXPECT_EQ(cellAt(u, 26, 1).bg, 0);
    EXPECT_EQ(cellAt(u, 1, 81).bg, 0);
    send(u, "4\r");
    EXPECT_EQ(waitExit(u, screenMs), 0);
}

// A console of 80x24 shows every screen whole, as the Linux program does in
// a window of that size; one narrower or lower shows the notice, in which
// Ctrl-C ends the program at once, without a key wait. Each size is a run
// of its own, as Wine's console keeps the size it started with.
TEST_F(WindowsEndToEnd, WindowSizesAtStartUpAreTheLinuxOnes) {
    const struct {
        int rows;
        int columns;
        bool full;
    } sizes[] = {{24, 80, true}, {24, 79, false}, {23, 80, false}};
    for (const auto& size : sizes) {
        const std::string trace = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        Options linuxOptions;
        Options windowsSized = windowsOptions();
        for (Options* options : {&linuxOptions, &windowsSized}) {
            options->rows = size.rows;
            options->columns = size.columns;
        }
        Pair pair{startSession(makeDemoCopy(), linuxOptions),
                  startSession(makeDemoCopy(), windowsSized)};
        ASSERT_TRUE(bothOk(pair)) << trace;
        Terminal& linux = *pair.linux.terminal;
        Terminal& windows = *pair.windows.terminal;
        if (size.full) {
            ASSERT_TRUE(waitBoth(pair, promptRow, menuPrompt, startMs)) << trace;
            expectSameScreen(linux, windows);
            expectSameCursor(linux, windows);
            EXPECT_EQ(cursor(windows).row, promptRow) << trace;
            EXPECT_EQ(cursor(windows).column, entryColumn) << trace;
            EXPECT_TRUE(cursor(windows).visible) << trace;
            sendBoth(pair, "4\r");
        } else {
            ASSERT_TRUE(
                waitBoth(pair, 1, "TOSSTIME needs a window of 80 columns by 24 rows", startMs))
                << trace;
            EXPECT_TRUE(rowText(windows, 2).starts_with("Ctrl-C ends the program"))
                << trace << "\n"
                << screenText(windows);
            expectSameScreen(linux, windows);
            EXPECT_FALSE(cursor(windows).visible) << trace;
            sendBoth(pair, "\x03");
        }
        EXPECT_EQ(waitExit(windows, screenMs), 0) << trace << "\n" << screenText(windows);
        EXPECT_EQ(waitExit(linux), 0) << trace << "\n" << screenText(linux);
    }
}

// While the program runs the console's processed input is off, so that
// Ctrl-C is a key of the program's own and no control event reaches the
// other programs on the console, such as the batch file that started it;
// at the end the console has its modes back, and its colour table. A probe
// beside tosstime.exe reads them from the batch file: before, once the
// program has set its own, and after. (Under Wine Ctrl-C from the terminal
// is always a signal to every program started there, so the key itself
// cannot be sent; and Wine's console on a terminal keeps no colour table, so
// the probe reads the same one throughout: the table the program sets is
// seen in its unit test, behind a fake console.)
TEST_F(WindowsEndToEnd, CtrlCBelongsToTheProgramAndTheModesComeBack) {
    const fs::path program = environment("TOSSTIME_WINDOWS_EXE");
    const fs::path probe = program.parent_path() / "console_mode.exe";
    ASSERT_TRUE(fs::exists(probe)) << probe << " is built with tosstime_tests";
    auto windowsName = [](const fs::path& path) { return "Z:" + dosPath(path.string()); };
    TempDir dir = makeDemoCopy();
    const fs::path at = dir.path;
    writeFile(at / "RUN.BAT", crlf({
                                  "@echo off",
                                  windowsName(probe) + " > BEFORE.TXT",
                                  "start /b " + windowsName(probe) + " --changed > DURING.TXT",
                                  windowsName(program),
                                  windowsName(probe) + " > AFTER.TXT",
                              }));
    Options options = windowsOptions();
    options.args = {"cmd", "/c", "RUN.BAT"};
    Session s = startSession(std::move(dir), options);
    ASSERT_TRUE(s.terminal);
    Terminal& t = *s.terminal;
    ASSERT_TRUE(waitForRowText(t, promptRow, menuPrompt, startMs)) << screenText(t);
    ASSERT_TRUE(waitUntil(
        t, [&](Terminal&) { return !readFile(at / "DURING.TXT").empty(); }, screenMs));
    send(t, "4\r");
    EXPECT_EQ(waitExit(t, screenMs), 0);

    // "input 1f7 output 3 colours ...": the modes in hexadecimal.
    auto inputMode = [](const std::string& line) {
        return std::stoul(line.substr(line.find("input ") + 6), nullptr, 16);
    };
    const std::string before = readFile(at / "BEFORE.TXT");
    const std::string during = readFile(at / "DURING.TXT");
    const std::string after = readFile(at / "AFTER.TXT");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    constexpr unsigned long processedInput = 0x1;  // ENABLE_PROCESSED_INPUT
    EXPECT_NE(inputMode(before) & processedInput, 0u) << before;
    EXPECT_EQ(inputMode(during) & processedInput, 0u) << during;
    EXPECT_EQ(after, before);
}

// --- headless -----------------------------------------------------------------

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The Windows program with standard input from a file and standard output
// and error into files: no console at all.
HeadlessResult runWindowsHeadless(const std::string& workDir, std::string_view input,
                                  const std::vector<std::string>& args = {}) {
    TempDir io = makeTempDir();
    const fs::path in = fs::path(io.path) / "in", out = fs::path(io.path) / "out",
                   err = fs::path(io.path) / "err";
    writeFile(in, input);
    std::string arguments;
    for (const std::string& arg : args) arguments += " " + quoted(arg);
    const std::string command =
        "cd " + quoted(workDir) + " && LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDEBUG=-all " +
        quoted(environment("TOSSTIME_WINE", "/usr/lib/wine/wine64")) + " " +
        quoted(environment("TOSSTIME_WINDOWS_EXE")) + arguments + " < " + quoted(in.string()) +
        " > " + quoted(out.string()) + " 2> " + quoted(err.string());
    const int status = std::system(command.c_str());
    HeadlessResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

// A log with a run across midnight, one ended by the 1Ah end mark, and
// lines ended by LF alone.
const std::string oddLog =
    crlf({
        "----------------------------------------",
        "Wildmail 2.04  Nowhere Point BBS, 1:999/999",
        "Start Time:  23:58:00  09/27/1992  Sun",
        "%    Toss: 10 messages to NET999.LOCAL",
        "Stop Time :  00:03:30",
    }) +
    "Start Time:  14:02:30  09/28/1992  Mon\n%    Toss: 7 messages to CPP.CHAT\nStop Time :  "
    "14:12:00\n\x1A"
    "Start Time:  15:00:00  09/28/1992  Mon\r\n";

TEST_F(WindowsEndToEnd, HeadlessRunsWriteTheLinuxBytes) {
    const struct {
        const char* name;
        std::string log;  // empty: the demo log
        std::string keys;
    } runs[] = {
        {"saving the demo log twice, then quitting", "", "3\r3\r4\r"},
        {"showing, saving and quitting on an odd log", oddLog, "2\r\r3\r\n4\n"},
        {"input ending before quitting", "", "3\r"},
    };
    for (const auto& run : runs) {
        TempDir linuxDir = makeDemoCopy();
        TempDir windowsDir = makeDemoCopy();
        if (!run.log.empty()) {
            writeFile(fs::path(linuxDir.path) / "WM.LOG", run.log);
            writeFile(fs::path(windowsDir.path) / "WM.LOG", run.log);
        }
        const HeadlessResult linux = runHeadless(linuxDir.path, run.keys);
        const HeadlessResult windows = runWindowsHeadless(windowsDir.path, run.keys);
        EXPECT_EQ(windows.status, linux.status) << run.name;
        EXPECT_EQ(windows.out, linux.out) << run.name;
        const std::string results = readFile(fs::path(linuxDir.path) / "TOSSTIME.LOG");
        EXPECT_FALSE(results.empty()) << run.name;
        EXPECT_EQ(readFile(fs::path(windowsDir.path) / "TOSSTIME.LOG"), results) << run.name;
    }
}

// Started from a folder whose name has no code page 437 form, the program
// reaches it by its short name, which for a short folder name is longer
// than the name (under Wine a 7-letter Cyrillic one is ____~K44): the
// analysis is saved there as the Linux build saves it.
TEST_F(WindowsEndToEnd, StartsFromAFolderWithoutACodePage437Name) {
    TempDir linuxDir = makeDemoCopy();
    const HeadlessResult linux = runHeadless(linuxDir.path, "3\r4\r");
    const std::string results = readFile(fs::path(linuxDir.path) / "TOSSTIME.LOG");
    ASSERT_FALSE(results.empty());
    const char* const folders[] = {"日本", "Иван", "東京都庁舎", "Дмитрий"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        // Above it only 8.3 names, which are their own short names: the short
        // form of the whole path is then longer than the path.
        TempDir base = makeDosNamedDir();
        ASSERT_FALSE(base.path.empty());
        const fs::path there = fs::path(base.path) / folder;
        fs::create_directory(there);
        for (const char* file : {"TOSSTIME.CFG", "WM.LOG"}) {
            fs::copy_file(fs::path(linuxDir.path) / file, there / file);
        }
        const HeadlessResult windows = runWindowsHeadless(there.string(), "3\r4\r");
        EXPECT_EQ(windows.status, 0) << windows.err;
        EXPECT_EQ(windows.err, "");
        EXPECT_EQ(windows.out, linux.out);
        EXPECT_EQ(readFile(there / "TOSSTIME.LOG"), results);
    }
}

// "/?" asks for the help as --help does, on Windows only; the Windows help
// shows a run from the command interpreter and the Task Scheduler, and names
// no manual page, which the zip does not hold.
TEST_F(WindowsEndToEnd, SlashQuestionMarkIsTheHelpWithAWindowsExample) {
    TempDir dir = makeDemoCopy();
    const HeadlessResult help = runWindowsHeadless(dir.path, "4\r", {"--help"});
    const HeadlessResult asked = runWindowsHeadless(dir.path, "4\r", {"/?"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.out, help.out);
    EXPECT_EQ(asked.err, "");
    for (const char* fragment : {"/?", "cd /d C:\\WC30\\WM\r\n", "tosstime.exe < keys.txt\r\n",
                                 "Task Scheduler", "--append", "README.txt"}) {
        EXPECT_NE(help.out.find(fragment), std::string::npos) << fragment << " in:\n" << help.out;
    }
    for (const char* fragment : {"tosstime(1)", "manual page", "printf", "cron"}) {
        EXPECT_EQ(help.out.find(fragment), std::string::npos) << fragment << " in:\n" << help.out;
    }
    // Every line ends in CR LF, as in the console's text mode.
    for (std::size_t at = help.out.find('\n'); at != std::string::npos;
         at = help.out.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && help.out[at - 1] == '\r') << "a bare LF at byte " << at;
    }
    EXPECT_FALSE(fs::exists(fs::path(dir.path) / "TOSSTIME.LOG"));

    // The Linux program knows no "/?": it is a name, and refused.
    ScriptOptions linuxRun;
    linuxRun.workDir = dir.path;
    linuxRun.args = {"/?"};
    linuxRun.input = "4\r";
    const HeadlessResult linux = runScript(linuxRun);
    EXPECT_EQ(linux.status, 2) << linux.out;
}

// --append on Windows: twice on the demo, then once more after a run was
// added to the log, TOSSTIME.LOG holds each run once, the Linux bytes.
TEST_F(WindowsEndToEnd, AppendSavesEachRunOnceAsOnLinux) {
    TempDir linuxDir = makeDemoCopy();
    TempDir windowsDir = makeDemoCopy();
    const std::string added = crlf({"----------------------------------------",
                                    "Start Time:  15:00:00  09/28/1992  Mon",
                                    "%    Toss: 7 messages to FIDO.SYSOPS",
                                    "Stop Time :  15:01:00"});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) {
            for (const TempDir* dir : {&linuxDir, &windowsDir}) {
                const fs::path log = fs::path(dir->path) / "WM.LOG";
                writeFile(log, readFile(log) + added);
            }
        }
        ScriptOptions options;
        options.workDir = linuxDir.path;
        options.args = {"--append"};
        const HeadlessResult linux = runScript(options);
        const HeadlessResult windows = runWindowsHeadless(windowsDir.path, "", {"--append"});
        EXPECT_EQ(linux.status, 0) << linux.err;
        EXPECT_EQ(windows.status, 0) << windows.err;
        EXPECT_EQ(windows.err, "");
        EXPECT_EQ(readFile(fs::path(windowsDir.path) / "TOSSTIME.LOG"),
                  readFile(fs::path(linuxDir.path) / "TOSSTIME.LOG"));
    }
    EXPECT_EQ(readFile(fs::path(windowsDir.path) / "TOSSTIME.LOG"),
              demoResults() + crlf({"Start Time :  15:00:00 on 09/28/92", "Stop Time  :  15:01:00",
                                    "Elapsed Time (minutes) =   1.000",
                                    "Number of messages tossed:  7 ",
                                    "Tossing rate (msg/min) =   7.000", ""}));
}

}  // namespace
