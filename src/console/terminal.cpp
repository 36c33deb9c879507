// The terminal backend: shows the console model on the user's terminal with
// ncursesw and turns its keys into KeyPresses, or, when there is no usable
// terminal, reads keys as bytes from standard input and prints the last
// screen as text at the end.
#include "console/terminal.h"

// The program's headers come before ncurses and term.h, whose macros (bell,
// lines, columns, OK, ...) would otherwise rewrite their declarations.
// clang-format off
#include "console/console.h"
#include "console/glyphs.h"

#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <signal.h>
#include <term.h>
#include <time.h>
#include <unistd.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

// term.h names every terminfo capability as a macro; these collide with the
// program's own names.
#undef bell
#undef lines
#undef columns

namespace tt {

namespace {

enum class Mode { Closed, FullScreen, Headless };

enum class Colours {
    None,     // monochrome: bold and reverse only
    Eight,    // 8 colours, bright foregrounds through bold
    Sixteen,  // 16 foreground colours of their own
};

enum class CursorShape { Hidden, Underline, Block };

// PC colour order (blue before red) to the terminal's ANSI order.
constexpr short ansiOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// DECSCUSR numbers for the cursor shapes, where terminfo has Ss.
constexpr int blinkingBlock = 1;
constexpr int blinkingUnderline = 3;

// Codes for modified keys bound with define_key where terminfo knows none;
// far above the codes ncurses hands out itself.
constexpr int ownKeyBase = 0x7000;
constexpr int ownCtrlLeft = ownKeyBase + 1;
constexpr int ownCtrlRight = ownKeyBase + 2;
constexpr int ownCtrlEnd = ownKeyBase + 3;
constexpr int ownCtrlHome = ownKeyBase + 4;

constexpr int waitSliceMs = 100;  // longest blocking read before the signal flags are looked at

struct TerminalState {
    Mode mode = Mode::Closed;
    bool utf8 = false;  // glyphs go out as Unicode; otherwise the ASCII stand-ins
    // full-screen mode
    SCREEN* screen = nullptr;
    Colours colours = Colours::None;
    const char* setCursorStyle = nullptr;    // Ss, or null
    const char* resetCursorStyle = nullptr;  // Se, or null
    CursorShape cursorShown = CursorShape::Hidden;
    bool shapeChanged = false;              // Ss was sent: the terminal's own shape must come back
    Cell drawn[screenRows][screenColumns];  // what the ncurses screen holds
    unsigned long drawnGeneration = 0;
    bool redrawAll = true;  // the first present and the one after a resize draw every cell
    bool hungUp = false;    // the terminal went away: every read reports Terminate
    int ctrlLeft = -1, ctrlRight = -1, ctrlEnd = -1, ctrlHome = -1;  // dynamic key codes
    std::deque<KeyPress> pending;  // keys read while waiting for a larger window
    // headless mode
    bool inputEnded = false;
    bool lastWasCarriageReturn = false;
    // both
    struct sigaction oldInt {
    }, oldTerm{}, oldHup{}, oldPipe{};
};

TerminalState terminal;

// --- signals ---------------------------------------------------------------

void onBreakSignal(int) {
    breakSignal = 1;
}

void onEndSignal(int signalNumber) {
    endSignal = signalNumber;
}

// Flag-only handlers without SA_RESTART, so a blocked read returns and the
// flag is seen; the terminal is then restored by the normal end.
void installSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    action.sa_handler = onBreakSignal;
    sigaction(SIGINT, &action, &terminal.oldInt);
    action.sa_handler = onEndSignal;
    sigaction(SIGTERM, &action, &terminal.oldTerm);
    sigaction(SIGHUP, &action, &terminal.oldHup);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, &terminal.oldPipe);
}

void restoreSignalHandlers() {
    sigaction(SIGINT, &terminal.oldInt, nullptr);
    sigaction(SIGTERM, &terminal.oldTerm, nullptr);
    sigaction(SIGHUP, &terminal.oldHup, nullptr);
    sigaction(SIGPIPE, &terminal.oldPipe, nullptr);
}

// --- shared pieces ----------------------------------------------------------

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendGlyph(std::string& out, unsigned char byte) {
    if (terminal.utf8) {
        appendUtf8(out, glyphOf(byte));
    } else {
        out += asciiGlyphOf(byte);
    }
}

bool sameCell(const Cell& a, const Cell& b) {
    return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
}

void sleepMicroseconds(int microseconds) {
    if (microseconds <= 0) return;
    timespec wait{microseconds / 1000000, (microseconds % 1000000) * 1000L};
    nanosleep(&wait, nullptr);  // a signal ends it early: the caller looks at the flags
}

// A code page 437 byte for a character typed on a UTF-8 keyboard (é, £, ½).
bool byteOfTypedCharacter(wint_t typed, unsigned char& byte) {
    for (int candidate = 128; candidate < 256; ++candidate) {
        if (glyphOf(static_cast<unsigned char>(candidate)) == static_cast<char32_t>(typed)) {
            byte = static_cast<unsigned char>(candidate);
            return true;
        }
    }
    return false;
}

// --- headless mode ----------------------------------------------------------

void presentHeadless() {}

void bellHeadless() {}

// Keys are the bytes of standard input; CR LF and a lone LF are one Enter
// each, so scripts with either line end work.
bool readKeyHeadless(KeyPress& key, int waitMilliseconds) {
    for (;;) {
        if (terminal.inputEnded) {
            key = KeyPress{Key::EndOfInput, 0};
            return true;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, waitMilliseconds);
        if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
        unsigned char byte = 0;
        const ssize_t n = ready < 0 ? -1 : read(STDIN_FILENO, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
        if (n <= 0) {
            terminal.inputEnded = true;
            continue;
        }
        const bool afterCarriageReturn = terminal.lastWasCarriageReturn;
        terminal.lastWasCarriageReturn = byte == '\r';
        if (byte == '\n') {
            if (afterCarriageReturn) continue;
            key = KeyPress{Key::Enter, 0};
        } else {
            key = keyFromByte(byte);
        }
        return true;
    }
}

// The last screen as text: one line a row, trailing blanks and trailing
// empty rows left out.
void writeScreenAsText() {
    auto blank = [](const Cell& cell) { return cell.ch == ' ' || cell.ch == 0 || cell.ch == 255; };
    int lastRow = screenRows;
    while (lastRow > 0 && std::all_of(console.cells[lastRow - 1],
                                      console.cells[lastRow - 1] + screenColumns, blank)) {
        --lastRow;
    }
    std::string text;
    for (int row = 0; row < lastRow; ++row) {
        int end = screenColumns;
        while (end > 0 && blank(console.cells[row][end - 1])) --end;
        for (int column = 0; column < end; ++column)
            appendGlyph(text, console.cells[row][column].ch);
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// --- full-screen mode: colours and cells ------------------------------------

void setUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS > 8 * 16) {
        terminal.colours = Colours::Sixteen;
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 8; ++bg) {
                init_pair(static_cast<short>(1 + fg * 8 + bg),
                          static_cast<short>(ansiOfPc[fg & 7] + (fg & 8)), ansiOfPc[bg]);
            }
        }
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        // Pair 0 is fixed as light grey on black; black on black takes its place.
        terminal.colours = Colours::Eight;
        for (int fg = 0; fg < 8; ++fg) {
            for (int bg = 0; bg < 8; ++bg) {
                if (fg == 7 && bg == 0) continue;
                const int pair = fg == 0 && bg == 0 ? 7 * 8 : fg * 8 + bg;
                init_pair(static_cast<short>(pair), ansiOfPc[fg], ansiOfPc[bg]);
            }
        }
    }
}

short pairOf(const Cell& cell) {
    switch (terminal.colours) {
        case Colours::Sixteen:
            return static_cast<short>(1 + cell.fg * 8 + cell.bg);
        case Colours::Eight: {
            const int fg = cell.fg & 7;
            if (fg == 7 && cell.bg == 0) return 0;
            if (fg == 0 && cell.bg == 0) return 7 * 8;
            return static_cast<short>(fg * 8 + cell.bg);
        }
        case Colours::None:
            return 0;
    }
    return 0;
}

attr_t attributesOf(const Cell& cell) {
    attr_t attributes = A_NORMAL;
    if (cell.blink) attributes |= A_BLINK;
    if (terminal.colours != Colours::Sixteen && cell.fg >= 8) attributes |= A_BOLD;
    if (terminal.colours == Colours::None && cell.bg != 0) attributes |= A_REVERSE;
    return attributes;
}

void drawCell(int row, int column, const Cell& cell) {
    wchar_t text[2] = {
        static_cast<wchar_t>(terminal.utf8 ? glyphOf(cell.ch)
                                           : static_cast<char32_t>(asciiGlyphOf(cell.ch))),
        L'\0'};
    cchar_t shown;
    setcchar(&shown, text, attributesOf(cell), pairOf(cell), nullptr);
    mvadd_wch(row, column, &shown);  // ERR outside a smaller screen: clipped
}

bool largeEnough() {
    return LINES >= screenRows && COLS >= screenColumns;
}

// --- full-screen mode: cursor -----------------------------------------------

int putToStdout(int c) {
    return std::putchar(c);
}

// Where appendCapability collects output: tputs hands over one byte at a time.
std::string* capabilityTarget = nullptr;

int putToTarget(int c) {
    capabilityTarget->push_back(static_cast<char>(c));
    return c;
}

void appendCapability(std::string& out, const char* capability) {
    if (capability == nullptr) return;
    capabilityTarget = &out;
    tputs(capability, 1, putToTarget);
    capabilityTarget = nullptr;
}

void sendCapability(const char* capability) {
    if (capability == nullptr) return;
    tputs(capability, 1, putToStdout);
    std::fflush(stdout);
}

void setCursorShape(CursorShape shape) {
    if (shape == terminal.cursorShown) return;
    terminal.cursorShown = shape;
    if (shape == CursorShape::Hidden) {
        curs_set(0);
        return;
    }
    if (terminal.setCursorStyle != nullptr) {
        curs_set(1);
        sendCapability(tiparm(terminal.setCursorStyle,
                              shape == CursorShape::Block ? blinkingBlock : blinkingUnderline));
        terminal.shapeChanged = true;
    } else if (shape == CursorShape::Block) {
        if (curs_set(2) == ERR) curs_set(1);
    } else {
        curs_set(1);
    }
}

void restoreCursorShape() {
    if (!terminal.shapeChanged) return;
    terminal.shapeChanged = false;
    if (terminal.resetCursorStyle != nullptr) {
        sendCapability(terminal.resetCursorStyle);
    } else {
        sendCapability(tiparm(terminal.setCursorStyle, 0));
    }
}

// --- full-screen mode: keys -------------------------------------------------

bool validString(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

// The code ncurses gives a terminfo key name, or, when the entry has none,
// an own code bound to the sequence most terminals send for it.
int modifiedKeyCode(const char* name, const char* usualSequence, int ownCode) {
    const char* sequence = tigetstr(name);
    if (validString(sequence)) {
        const int code = key_defined(sequence);
        if (code > 0) return code;
    }
    const int code = key_defined(usualSequence);
    if (code > 0) return code;
    if (code == 0) define_key(usualSequence, ownCode);
    return ownCode;
}

// Sequences that terminals send whatever their entry says: tmux's Home/End,
// normal-mode cursor keys, and the editing keypad.
void bindUsualSequences() {
    const struct {
        const char* sequence;
        int code;
    } usual[] = {
        {"\033[1~", KEY_HOME},  {"\033[4~", KEY_END},   {"\033[H", KEY_HOME},
        {"\033[F", KEY_END},    {"\033OH", KEY_HOME},   {"\033OF", KEY_END},
        {"\033[7~", KEY_HOME},  {"\033[8~", KEY_END},   {"\033[D", KEY_LEFT},
        {"\033[C", KEY_RIGHT},  {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},
        {"\033OD", KEY_LEFT},   {"\033OC", KEY_RIGHT},  {"\033OA", KEY_UP},
        {"\033OB", KEY_DOWN},   {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
        {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    };
    for (const auto& binding : usual) {
        if (key_defined(binding.sequence) == 0) define_key(binding.sequence, binding.code);
    }
}

void setUpKeys() {
    keypad(stdscr, TRUE);  // also makes key_defined answer for the entry's keys
    bindUsualSequences();
    terminal.ctrlLeft = modifiedKeyCode("kLFT5", "\033[1;5D", ownCtrlLeft);
    terminal.ctrlRight = modifiedKeyCode("kRIT5", "\033[1;5C", ownCtrlRight);
    terminal.ctrlEnd = modifiedKeyCode("kEND5", "\033[1;5F", ownCtrlEnd);
    terminal.ctrlHome = modifiedKeyCode("kHOM5", "\033[1;5H", ownCtrlHome);
}

KeyPress keyOfCode(int code) {
    if (code == terminal.ctrlLeft) return {Key::WordLeft, 0};
    if (code == terminal.ctrlRight) return {Key::WordRight, 0};
    if (code == terminal.ctrlEnd) return {Key::EraseToEnd, 0};
    if (code >= KEY_F(1) && code <= KEY_F(12)) return {Key::Ignored, 0};
    switch (code) {
        case KEY_LEFT:
            return {Key::Left, 0};
        case KEY_RIGHT:
            return {Key::Right, 0};
        case KEY_HOME:
        case KEY_A1:
            return {Key::Home, 0};
        case KEY_END:
        case KEY_C1:
            return {Key::End, 0};
        case KEY_IC:
            return {Key::Insert, 0};
        case KEY_DC:
            return {Key::Delete, 0};
        case KEY_BACKSPACE:
            return {Key::Backspace, 0};
        case KEY_ENTER:
            return {Key::Enter, 0};
        default:
            return {Key::Refused, 0};  // Up, Down, PgUp, PgDn, Ctrl-Home and the rest
    }
}

// After an Esc that came with more bytes at once: an escape sequence no
// entry knows, or an Alt combination. Its bytes are taken so none of them
// is typed; the key is refused.
void swallowSequence() {
    wtimeout(stdscr, 0);
    wint_t next = 0;
    int kind = wget_wch(stdscr, &next);
    if (kind != OK || (next != '[' && next != 'O')) return;
    const bool controlSequence = next == '[';
    while ((kind = wget_wch(stdscr, &next)) == OK) {
        if (!controlSequence || (next >= 0x40 && next <= 0x7E)) return;
    }
}

KeyPress keyOfCharacter(wint_t typed) {
    if (typed == 27) {
        wtimeout(stdscr, 0);
        wint_t next = 0;
        const int kind = wget_wch(stdscr, &next);
        if (kind == ERR) return keyFromByte(27);  // a lone Esc
        if (kind == KEY_CODE_YES) {
            ungetch(static_cast<int>(next));  // a key of its own after a lone Esc
            return keyFromByte(27);
        }
        unget_wch(static_cast<wchar_t>(next));
        swallowSequence();
        return {Key::Refused, 0};
    }
    if (typed < 128) return keyFromByte(static_cast<unsigned char>(typed));
    unsigned char byte = 0;
    if (byteOfTypedCharacter(typed, byte)) return {Key::Character, byte};
    if (!terminal.utf8 && typed < 256) return {Key::Character, static_cast<unsigned char>(typed)};
    return {Key::Refused, 0};
}

// A read that failed although no signal came: the terminal has gone away.
bool terminalGone() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void presentFullScreen();

void noteResize() {
    terminal.redrawAll = true;
    presentFullScreen();
}

// One key from ncurses; false when none came within the slice or a signal
// cut the wait short.
bool readOneKey(KeyPress& key, int sliceMilliseconds) {
    wtimeout(stdscr, sliceMilliseconds);
    wint_t typed = 0;
    const int kind = wget_wch(stdscr, &typed);
    if (kind == ERR) {
        if (breakSignal == 0 && endSignal == 0 && terminalGone()) {
            terminal.hungUp = true;
            key = KeyPress{Key::Terminate, 0};
            return true;
        }
        return false;
    }
    if (kind == KEY_CODE_YES) {
        if (typed == KEY_RESIZE) {
            noteResize();
            return false;
        }
        key = keyOfCode(static_cast<int>(typed));
        return true;
    }
    key = keyOfCharacter(typed);
    return true;
}

bool readKeyFullScreen(KeyPress& key, int waitMilliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMilliseconds, 0));
    for (;;) {
        if (!terminal.pending.empty()) {
            key = terminal.pending.front();
            terminal.pending.pop_front();
            return true;
        }
        if (terminal.hungUp) {
            key = KeyPress{Key::Terminate, 0};
            return true;
        }
        int slice = waitSliceMs;
        if (waitMilliseconds >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            slice = static_cast<int>(std::clamp<long>(left.count(), 0, waitSliceMs));
        }
        if (readOneKey(key, slice)) return true;
        if (breakSignal != 0 || endSignal != 0) return false;
        if (waitMilliseconds >= 0 && Clock::now() >= deadline) return false;
    }
}

void bellFullScreen() {
    ::beep();
}

// --- full-screen mode: drawing ----------------------------------------------

void showSmallNotice() {
    static const char notice[] = "TOSSTIME needs a window of 80 columns by 25 rows";
    erase();
    curs_set(0);
    terminal.cursorShown = CursorShape::Hidden;
    for (int i = 0; notice[i] != '\0' && i < COLS; ++i) mvaddch(0, i, notice[i]);
    refresh();
}

// Until the window is large enough again nothing of the program is shown,
// and the program waits; keys typed meanwhile are kept for later.
void waitForLargeWindow() {
    showSmallNotice();
    while (!largeEnough() && !terminal.hungUp && breakSignal == 0 && endSignal == 0) {
        wtimeout(stdscr, waitSliceMs);
        wint_t typed = 0;
        const int kind = wget_wch(stdscr, &typed);
        if (kind == ERR) {
            if (breakSignal == 0 && endSignal == 0 && terminalGone()) terminal.hungUp = true;
        } else if (kind == KEY_CODE_YES && typed == KEY_RESIZE) {
            if (!largeEnough()) showSmallNotice();
        } else if (kind == KEY_CODE_YES) {
            terminal.pending.push_back(keyOfCode(static_cast<int>(typed)));
        } else {
            terminal.pending.push_back(keyOfCharacter(typed));
        }
    }
    terminal.redrawAll = true;
}

void presentFullScreen() {
    if (terminal.mode != Mode::FullScreen) return;
    if (!terminal.redrawAll && console.generation == terminal.drawnGeneration) return;
    if (!largeEnough()) {
        waitForLargeWindow();
        if (!largeEnough()) return;
    }
    if (terminal.redrawAll) {
        erase();
        clearok(curscr, TRUE);
    }
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& cell = console.cells[row][column];
            if (terminal.redrawAll || !sameCell(cell, terminal.drawn[row][column])) {
                drawCell(row, column, cell);
                terminal.drawn[row][column] = cell;
            }
        }
    }
    terminal.redrawAll = false;
    terminal.drawnGeneration = console.generation;
    const int column = std::min(console.column, screenColumns);
    move(console.row - 1, column - 1);
    refresh();
    // The cursor's shape goes out after the screen, which refresh has sent.
    setCursorShape(!console.cursorVisible ? CursorShape::Hidden
                   : console.insertCursor ? CursorShape::Block
                                          : CursorShape::Underline);
}

// The model's rows again on the normal screen after endwin, so the last
// screen stays visible below whatever the shell showed before.
void reprintLastScreen() {
    const char* reset = tigetstr("sgr0");
    const char* foreground = tigetstr("setaf");
    const char* background = tigetstr("setab");
    const char* bold = tigetstr("bold");
    const char* blink = tigetstr("blink");
    const char* up = tigetstr("cuu");
    const char* right = tigetstr("cuf");
    auto usable = [](const char* s) { return validString(s) ? s : nullptr; };
    reset = usable(reset);
    foreground = usable(foreground);
    background = usable(background);
    bold = usable(bold);
    blink = usable(blink);
    up = usable(up);
    right = usable(right);

    // A terminal that wraps at once after the last column would add an
    // empty row after a full one.
    const bool wrapsEarly = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    const int width = std::min(screenColumns, COLS - (wrapsEarly && COLS <= screenColumns ? 1 : 0));

    // Capabilities go through tputs (padding); glyphs are added as they are,
    // so no text on the screen is taken for a padding request.
    std::string line;
    auto emit = [&line](const char* capability) { appendCapability(line, capability); };
    emit("\r");
    for (int row = 0; row < screenRows; ++row) {
        const Cell* shownAs = nullptr;
        for (int column = 0; column < width; ++column) {
            const Cell& cell = console.cells[row][column];
            if (shownAs == nullptr || cell.fg != shownAs->fg || cell.bg != shownAs->bg ||
                cell.blink != shownAs->blink) {
                emit(reset);
                if (terminal.colours != Colours::None && foreground != nullptr &&
                    background != nullptr) {
                    const int fg = terminal.colours == Colours::Sixteen
                                       ? ansiOfPc[cell.fg & 7] + (cell.fg & 8)
                                       : ansiOfPc[cell.fg & 7];
                    emit(tiparm(foreground, fg));
                    emit(tiparm(background, static_cast<int>(ansiOfPc[cell.bg & 7])));
                }
                if (terminal.colours != Colours::Sixteen && cell.fg >= 8) emit(bold);
                if (cell.blink) emit(blink);
                shownAs = &cell;
            }
            appendGlyph(line, cell.ch);
        }
        emit(reset);
        if (row + 1 < screenRows) emit("\r\n");
    }
    // The cursor goes back where the program left it, as on the PC.
    const int rowsUp = screenRows - console.row;
    emit("\r");
    if (rowsUp > 0 && up != nullptr) emit(tiparm(up, rowsUp));
    const int column = std::min(console.column, width);
    if (column > 1 && right != nullptr) emit(tiparm(right, column - 1));
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// --- opening ----------------------------------------------------------------

// Full-screen mode needs both standard streams on a terminal that terminfo
// knows and that can address the cursor (dumb cannot).
bool canGoFullScreen() {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return false;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
    const bool addressable = validString(tigetstr("cup"));
    del_curterm(cur_term);
    return addressable;
}

bool openFullScreen() {
    terminal.screen = newterm(nullptr, stdout, stdin);
    if (terminal.screen == nullptr) return false;
    set_term(terminal.screen);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    set_escdelay(25);
    setUpKeys();
    setUpColours();
    const char* setStyle = tigetstr("Ss");
    const char* resetStyle = tigetstr("Se");
    terminal.setCursorStyle = validString(setStyle) ? setStyle : nullptr;
    terminal.resetCursorStyle = validString(resetStyle) ? resetStyle : nullptr;
    curs_set(0);
    terminal.cursorShown = CursorShape::Hidden;
    terminal.redrawAll = true;
    return true;
}

}  // namespace

void openTerminal() {
    if (terminal.mode != Mode::Closed) return;
    std::setlocale(LC_ALL, "");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Installed before ncurses starts, so it keeps these handlers instead of
    // its own.
    installSignalHandlers();
    if (canGoFullScreen() && openFullScreen()) {
        terminal.mode = Mode::FullScreen;
        backend =
            Backend{presentFullScreen, readKeyFullScreen, bellFullScreen, sleepMicroseconds, true};
        return;
    }
    terminal.mode = Mode::Headless;
    terminal.inputEnded = false;
    terminal.lastWasCarriageReturn = false;
    backend = Backend{presentHeadless, readKeyHeadless, bellHeadless, sleepMicroseconds, false};
}

void closeTerminal() {
    if (terminal.mode == Mode::Closed) return;
    if (terminal.mode == Mode::FullScreen) {
        restoreCursorShape();
        endwin();
        reprintLastScreen();
        delscreen(terminal.screen);
        terminal.screen = nullptr;
        terminal.pending.clear();
        terminal.hungUp = false;
    } else {
        writeScreenAsText();
    }
    restoreSignalHandlers();
    terminal.mode = Mode::Closed;
}

}  // namespace tt
