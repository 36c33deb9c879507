// End-to-end harness: runs the real program on an 80x25 pseudo-terminal and
// reads its screen back through libvterm, or runs it headless on pipes.
// Rows and columns are counted from 1, as on the program's own screen.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tt::e2e {

// A directory that is removed with everything in it when this goes away.
struct TempDir {
    std::string path;
    TempDir() = default;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }
    ~TempDir();
};

// A fresh empty temporary directory.
TempDir makeTempDir();

// A fresh temporary copy of the repository's demo/ directory (TOSSTIME.CFG,
// WM.LOG, ...), to run the program in without touching the sources.
TempDir makeDemoCopy();

// Every byte of a file; empty when there is none.
std::string readFile(const std::filesystem::path& path);

// Replaces a file with exactly these bytes.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Log or file lines joined with CR LF, each line ended by one.
std::string crlf(const std::vector<std::string>& lines);

// The rows of the window a test starts the program in unless it asks for a
// size: 25, or what TOSSTIME_E2E_ROWS says (24 or 25), so that the tests
// whose screens depend on the height also run in the 80x24 window most
// terminals open with.
int windowRows();

// How to start the program. The environment is clean: only TERM (left out
// when empty), LANG and LC_ALL (both `locale`), HOME, PATH and `extraEnv`.
struct Options {
    std::string workDir;  // the program's current directory
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";
    int rows = windowRows();
    int columns = 80;
    std::string program = TOSSTIME_BINARY;  // path of the executable
    std::vector<std::string> args;          // argv[1...]
    std::vector<std::string> extraEnv;      // "NAME=value"
    bool errorsApart = false;  // standard error on a pipe of its own (errorOutput), not the pty
    // Files may grow to this many bytes, no further (ulimit -f), with the
    // signal of a write beyond at its default, as a shell leaves it.
    // Negative: no limit.
    long fileSizeLimit = -1;
    // The program itself reads the pty, so waitQuiet can see it take the
    // keys; not so under Wine, whose console host reads it.
    bool readsSeen = true;
};

// One cell as the terminal shows it. Colours are PC colour numbers 0-15: a
// palette index or RGB value is mapped back, the terminal's default
// foreground counts as 7 and its default background as 0, and a bold
// foreground 0-7 counts as its bright version 8-15 (the 8-colour path).
struct CellInfo {
    std::string text;  // the glyph as UTF-8, " " for an empty cell
    int fg = 7;
    int bg = 0;
    bool bold = false;
    bool blink = false;
};

// A cell's colour as the terminal was sent it, before any mapping back.
struct SentColour {
    enum Kind { Default, Indexed, Rgb } kind = Default;
    int value = 0;  // the palette index 0-255, or 0xRRGGBB
    bool operator==(const SentColour&) const = default;
};

struct SentColours {
    SentColour fg;
    SentColour bg;
    bool bold = false;
    bool reverse = false;
};

struct CursorInfo {
    int row = 1;
    int column = 1;
    bool visible = true;
    int shape = 0;  // VTERM_PROP_CURSORSHAPE_*: 1 block, 2 underline, 3 bar; 0 never set
    bool blinking = false;
};

struct Terminal;  // the child on its pty and the VTerm fed with its output

// Ends a program still running (SIGKILL) and frees its pty and screen.
struct TerminalDeleter {
    void operator()(Terminal* terminal) const;
};
using TerminalPtr = std::unique_ptr<Terminal, TerminalDeleter>;

// Starts the program on a pty of the given size. Fails the current test (and
// returns null) when it cannot be started.
TerminalPtr startTerminal(const Options& options);

// One run of the program on a pseudo-terminal in a directory of its own,
// which is removed when the session goes away.
struct Session {
    TempDir dir;
    TerminalPtr terminal;  // null when the program could not be started
};

// Starts the program in `dir` (a copy of the demo directory unless given),
// with `options` as for startTerminal; their workDir becomes `dir`.
Session startSession(TempDir dir = makeDemoCopy(), Options options = {});

// Every timeout and quiet period of the harness, in milliseconds as the
// tests give them, is multiplied by TOSSTIME_TEST_TIMEOUT_SCALE (a positive
// number, 1 when unset): a slow or busy machine, an emulator or a sanitizer
// build gives the program more time without any test changing.
double timeoutScale();
int scaled(int milliseconds);

// Writes bytes to the program as typed keys ("\r" Enter, "\x03" Ctrl-C,
// "\x1b[D" Left...). On a full screen, an Esc followed by a character in the
// same write is read as a key sequence or an Alt combination (a control code
// after it stays a key of its own): send a lone Esc on its own and wait for
// the program to have taken it (waitQuiet) before the next key.
void send(Terminal& terminal, std::string_view bytes);

// Feeds what the program wrote so far into the screen; waits up to
// `waitMilliseconds` (not scaled) for the first byte.
void pump(Terminal& terminal, int waitMilliseconds = 0);

// Pumps until `done` holds for the screen as it then stands; false when it
// still does not after the timeout. The waits below are made of it: a test
// waits for the state it expects, then checks it in detail, so that a
// timeout fails with the screen it came to.
bool waitUntil(Terminal& terminal, const std::function<bool(Terminal&)>& done,
               int timeoutMilliseconds = 5000);

// Until `text` (UTF-8) is somewhere on the screen; waitForRowText looks on
// one row only.
bool waitForText(Terminal& terminal, std::string_view text, int timeoutMilliseconds = 5000);
bool waitForRowText(Terminal& terminal, int row, std::string_view text,
                    int timeoutMilliseconds = 5000);
// Until the cursor stands at row and column (and is shown, or hidden).
bool waitForCursor(Terminal& terminal, int row, int column, bool visible = true,
                   int timeoutMilliseconds = 5000);

// For a test that must know the program has finished reacting, where no
// state tells it (a key that should change nothing, a screen whose last
// write cannot be told): waits until the program has read every byte sent
// to it (the terminal's answers too), and from then until it has written
// nothing for `quietMilliseconds`. The quiet clock never starts before the
// program has taken the keys, so it cannot run out while the program has
// not yet taken them. Bytes the line discipline keeps from the program (a
// signal's character such as Ctrl-C, anything typed in canonical mode) are
// not waited for. Where the program's reads cannot be seen (under Wine the
// console host reads the pty, not the program), only the quiet is waited
// for: there, wait for an expected state instead. False after the timeout.
bool waitQuiet(Terminal& terminal, int quietMilliseconds = 200, int timeoutMilliseconds = 5000);

// Until the program has read every byte sent and waits in a blocking read
// of its input: a key sent now is read by the wait the screen announces
// ("Hit any key"), not thrown away as typed ahead. Needs the program's reads
// to be seen, as waitQuiet.
bool waitForKeyWait(Terminal& terminal, int timeoutMilliseconds = 5000);

// One look at the state waitForKeyWait waits for, and at the other a screen
// can stand in: the program has read every byte sent and sleeps in a pause,
// holding a screen that goes by itself ("Now searching ..."), with no key
// awaited behind it. For a wait that watches more than one terminal at once;
// a single look can fall on the program's own zero-time look at its input
// or between a pause's slices, so such a wait takes two looks apart, as
// waitForKeyWait does.
bool inKeyWait(Terminal& terminal);
bool inPause(Terminal& terminal);

// The screen as it stands (after pumping what is pending).
std::string rowText(Terminal& terminal, int row);  // all columns, UTF-8
std::string screenText(Terminal& terminal);        // every row, '\n' after each
CellInfo cellAt(Terminal& terminal, int row, int column);
CursorInfo cursor(Terminal& terminal);
SentColours sentColoursAt(Terminal& terminal, int row, int column);

int bellCount(const Terminal& terminal);              // bells rung so far
bool onAlternateScreen(const Terminal& terminal);     // the alternate screen is in use
const std::string& output(const Terminal& terminal);  // every byte the program wrote
// What the program wrote to standard error so far, when Options::errorsApart.
const std::string& errorOutput(Terminal& terminal);
void clearOutput(Terminal& terminal);  // output() starts again from empty

// Changes the pty's size (the program gets SIGWINCH) and the screen's.
void resize(Terminal& terminal, int rows, int columns);

// After resize: until the program has answered the new size, writing the
// window anew (its screen, or the notice of a window too small for it), and
// waits for keys again, as waitForKeyWait. A wait for the screen alone could
// pass on the old one, which may look the same. After a resize to the size
// the window had, only the wait for keys.
bool waitForResized(Terminal& terminal, int timeoutMilliseconds = 5000);

// Closes the pty as a terminal window being closed does (the program gets
// SIGHUP and its reads fail).
void hangUp(Terminal& terminal);

// Sends a signal to the program.
void signalProgram(Terminal& terminal, int signalNumber);

// Waits for the program to end, pumping its last output. The exit status,
// 128 + the signal number when a signal ended it, or -1 after the timeout
// (the program is then killed).
int waitExit(Terminal& terminal, int timeoutMilliseconds = 5000);

// The pty's modes when the program started and as they are now (after
// waitExit: as the program left them).
const termios& termiosBefore(const Terminal& terminal);
termios termiosNow(const Terminal& terminal);

// What /proc tells of a process of the test's own: the bytes it has read so
// far (every read, files too), -1 when that cannot be seen; and whether it
// sits in a blocking wait for input (poll with a timeout, ppoll, select),
// or in a timed sleep (nanosleep, clock_nanosleep).
long long bytesReadBy(pid_t pid);
bool waitingForInput(pid_t pid);
bool sleeping(pid_t pid);
pid_t programId(const Terminal& terminal);

// A status from waitpid as waitExit gives it.
int exitStatusOf(int waitStatus);

struct HeadlessResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // as waitExit
};

// Runs the program with standard input, output and error on pipes: `input`
// is written to it and then closed. The environment is as for a terminal
// run: TERM is `term` (left out when empty), LANG and LC_ALL `locale`.
HeadlessResult runHeadless(const std::string& workDir, std::string_view input,
                           const std::string& term = "xterm-256color",
                           const std::string& locale = "C.UTF-8", int timeoutMilliseconds = 10000);

}  // namespace tt::e2e
