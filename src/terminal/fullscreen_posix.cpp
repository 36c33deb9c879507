// The full-screen backend on POSIX systems: shows the console model on the
// user's terminal with ncursesw, sending only the cells that changed, and
// turns the terminal's keys into KeyPresses. At the end the last screen is
// printed again on the normal screen so that it stays visible.
#include "terminal/fullscreen_posix.h"

// The program's headers come before ncurses and term.h, whose macros (bell,
// lines, columns, OK, ...) would otherwise rewrite their declarations.
// clang-format off
#include "console/console.h"
#include "base/glyphs.h"
#include "terminal/backends.h"
#include "terminal/fullscreen.h"
#include "terminal/palette.h"
#include "terminal/window_size.h"

#include <ncurses.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// term.h names every terminfo capability as a macro; these collide with the
// program's own names.
#undef bell
#undef lines
#undef columns

namespace tt {

namespace {

enum class Colours {
    None,     // monochrome: bold and reverse only
    Eight,    // 8 colours, bright foregrounds through bold
    Sixteen,  // 16 foreground colours of their own
    Cube,     // 256 colours: the nearest entries of the colour cube and grey ramp
    Direct,   // direct colour: the PC's own red, green and blue
};

// PC colour order (blue before red) to the terminal's ANSI order.
constexpr short ansiOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Direct colour is 24 bits of red, green and blue.
constexpr int directColours = 1 << 24;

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

struct FullScreenState {
    bool utf8 = false;  // glyphs go out as Unicode; otherwise the ASCII stand-ins
    SCREEN* screen = nullptr;
    Colours colours = Colours::None;
    const char* setCursorStyle = nullptr;    // Ss, or null
    const char* resetCursorStyle = nullptr;  // Se, or null
    bool shapeChanged = false;               // Ss was sent: the terminal's own shape must come back
    int ctrlLeft = -1, ctrlRight = -1, ctrlEnd = -1;  // dynamic key codes
    FullScreenCore core;  // the cells drawn into the ncurses screen, the keys held back
};

FullScreenState terminal;

// --- full-screen mode: colours and cells ------------------------------------

// The terminal's number for a PC colour. With 16 colours or fewer the
// terminal's own palette shows them, whatever the user has set it to; bright
// foregrounds (8-15) are colours of their own only with 16, elsewhere their
// dark twin in bold (see boldFor). With 256 colours the cube and grey ramp
// come nearest, whose values no palette setting changes; with direct colour
// the number is the PC's value itself. Black there is 0, which direct-colour
// entries send as the terminal's own black: their numbers 0-7 are its eight
// ANSI colours, and no number gives 00 00 00 otherwise.
int colourOf(int pc) {
    switch (terminal.colours) {
        case Colours::Direct:
            return packedRgb(pcPalette[pc & 15]);
        case Colours::Cube:
            return pcOn256[pc & 15];
        case Colours::Sixteen:
            return ansiOfPc[pc & 7] + (pc & 8);
        case Colours::Eight:
        case Colours::None:
            break;
    }
    return ansiOfPc[pc & 7];
}

bool boldFor(const Cell& cell) {
    return (terminal.colours == Colours::Eight || terminal.colours == Colours::None) &&
           cell.fg >= 8;
}

// Whether the terminfo entry says its colour numbers are red, green and
// blue: the RGB capability, a flag in most entries, a number or a string in
// some.
bool entryHasDirectColour() {
    if (tigetflag("RGB") > 0 || tigetnum("RGB") > 0) return true;
    const char* value = tigetstr("RGB");
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

void setUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS > 8 * 16) {
        // The pairs take 1 + fg * 8 + bg; pair 0, the terminal's default
        // colours, is not used, so every cell has colours of its own.
        terminal.colours = COLORS >= directColours && entryHasDirectColour() ? Colours::Direct
                           : COLORS >= 256                                   ? Colours::Cube
                                                                             : Colours::Sixteen;
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 8; ++bg) {
                init_extended_pair(1 + fg * 8 + bg, colourOf(fg), colourOf(bg));
            }
        }
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        // Pair 0 is fixed as light grey on black; black on black takes its place.
        terminal.colours = Colours::Eight;
        for (int fg = 0; fg < 8; ++fg) {
            for (int bg = 0; bg < 8; ++bg) {
                if (fg == 7 && bg == 0) continue;
                const int pair = fg == 0 && bg == 0 ? 7 * 8 : fg * 8 + bg;
                init_pair(static_cast<short>(pair), static_cast<short>(colourOf(fg)),
                          static_cast<short>(colourOf(bg)));
            }
        }
    }
}

short pairOf(const Cell& cell) {
    switch (terminal.colours) {
        case Colours::Sixteen:
        case Colours::Cube:
        case Colours::Direct:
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
    if (boldFor(cell)) attributes |= A_BOLD;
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
    return windowLargeEnough(LINES, COLS);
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
    if (!cursorShapeChanges(terminal.core, shape)) return;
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
    // Ctrl-Home is refused like any key without a use, but bound all the same
    // so that its sequence arrives as one key.
    modifiedKeyCode("kHOM5", "\033[1;5H", ownCtrlHome);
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

// A control code (Ctrl-C above all) is never part of an escape sequence or
// an Alt combination: coming right after an Esc, it is a key of its own.
bool breaksASequence(wint_t c) {
    return (c < 0x20 && c != 27) || c == 0x7F;
}

// The rest of an escape sequence no entry knows, after its Esc and its '['
// (a control sequence, up to its final byte) or 'O' (one byte more). Its
// bytes are taken so none of them is typed; a control code breaks the
// sequence off and is given back as the next key.
void swallowSequence(bool controlSequence) {
    wint_t next = 0;
    while (wget_wch(stdscr, &next) == OK) {
        if (breaksASequence(next)) {
            unget_wch(static_cast<wchar_t>(next));
            return;
        }
        if (!controlSequence || (next >= 0x40 && next <= 0x7E)) return;
    }
}

// ncurses hands over an Esc by itself when the bytes after it begin no key
// sequence that it knows. What came with it decides: a key or a control code
// of its own after a lone Esc, the rest of an unknown escape sequence, or an
// Alt combination (Esc and a character), which is refused.
KeyPress keyOfCharacter(wint_t typed) {
    if (typed != 27) return keyOfTypedCharacter(static_cast<char32_t>(typed), terminal.utf8);
    wtimeout(stdscr, 0);
    wint_t next = 0;
    const int kind = wget_wch(stdscr, &next);
    if (kind == ERR) return keyFromByte(27);  // a lone Esc
    if (kind == KEY_CODE_YES) {
        ungetch(static_cast<int>(next));
        return keyFromByte(27);
    }
    if (breaksASequence(next)) {
        unget_wch(static_cast<wchar_t>(next));
        return keyFromByte(27);
    }
    if (next == '[' || next == 'O') swallowSequence(next == '[');
    return {Key::Refused, 0};
}

// A read that failed although no signal came: the terminal has gone away.
bool terminalGone() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

enum class Input {
    Key,      // a key came (Terminate when the terminal has gone away)
    Nothing,  // none within the slice, or a signal cut the wait short
    Resized,  // the window changed its size
};

// What ncurses has within the slice, as one of the entry's keys.
Input readInput(KeyPress& key, int sliceMilliseconds) {
    wtimeout(stdscr, sliceMilliseconds);
    wint_t typed = 0;
    const int kind = wget_wch(stdscr, &typed);
    if (kind == ERR) {
        if (breakSignal == 0 && endSignal == 0 && terminalGone()) {
            terminal.core.hungUp = true;
            key = KeyPress{Key::Terminate, 0};
            return Input::Key;
        }
        return Input::Nothing;
    }
    if (kind == KEY_CODE_YES && typed == KEY_RESIZE) return Input::Resized;
    key = kind == KEY_CODE_YES ? keyOfCode(static_cast<int>(typed)) : keyOfCharacter(typed);
    return Input::Key;
}

// Keys read go behind those held back, and the core hands them out. A new
// size of the window ends the wait at once, with no key: the caller brings
// the display up to date before it waits again.
bool readKeyFullScreen(KeyPress& key, int waitMilliseconds) {
    const KeyWait wait = startKeyWait(waitMilliseconds);
    for (;;) {
        if (keyWithoutReading(terminal.core, largeEnough(), key)) return true;
        KeyPress read;
        switch (readInput(read, nextSlice(wait, fullScreenSliceMs))) {
            case Input::Key:
                if (!terminal.core.hungUp) terminal.core.pending.push_back(read);
                continue;
            case Input::Resized:
                windowResized(terminal.core);
                return false;
            case Input::Nothing:
                break;
        }
        if (keyWaitOver(wait)) return false;
    }
}

void bellFullScreen() {
    ::beep();
}

// --- full-screen mode: drawing ----------------------------------------------

void showSmallNotice() {
    erase();
    curs_set(0);
    terminal.core.cursorShown = CursorShape::Hidden;
    const std::vector<std::string> notice = noticeLines(LINES, COLS);
    for (std::size_t row = 0; row < notice.size(); ++row) {
        mvaddstr(static_cast<int>(row), 0, notice[row].c_str());
    }
    refresh();
}

bool presentFullScreen() {
    if (terminal.screen == nullptr) return false;
    if (!drawingDue(terminal.core, largeEnough(), false, showSmallNotice)) return largeEnough();
    if (terminal.core.redrawAll) {
        erase();
        clearok(curscr, TRUE);
    }
    // Row 25 only where the window has it. Every change of the window's
    // size draws everything again, so the rows left out need no record.
    const int rows = shownRows(LINES);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& cell = console.cells[row][column];
            if (terminal.core.redrawAll || !sameCell(cell, terminal.core.drawn[row][column])) {
                drawCell(row, column, cell);
                terminal.core.drawn[row][column] = cell;
            }
        }
    }
    markDrawn(terminal.core);
    const CursorPlace cursor = cursorPlace(rows);
    move(cursor.row - 1, cursor.column - 1);
    refresh();
    // The cursor's shape goes out after the screen, which refresh has sent.
    setCursorShape(cursor.shape);
    return true;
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
    // Row 25 only where the window has it, as on the full screen. A window
    // too small for the screen gets the 24 rows all the same and scrolls its
    // top away: the rows near the cursor, where the program ended, stay.
    const int rows = shownRows(LINES);

    // Capabilities go through tputs (padding); glyphs are added as they are,
    // so no text on the screen is taken for a padding request.
    std::string line;
    auto emit = [&line](const char* capability) { appendCapability(line, capability); };
    emit("\r");
    for (int row = 0; row < rows; ++row) {
        const Cell* shownAs = nullptr;
        for (int column = 0; column < width; ++column) {
            const Cell& cell = console.cells[row][column];
            if (shownAs == nullptr || cell.fg != shownAs->fg || cell.bg != shownAs->bg ||
                cell.blink != shownAs->blink) {
                emit(reset);
                if (terminal.colours != Colours::None && foreground != nullptr &&
                    background != nullptr) {
                    emit(tiparm(foreground, colourOf(cell.fg)));
                    emit(tiparm(background, colourOf(cell.bg)));
                }
                if (boldFor(cell)) emit(bold);
                if (cell.blink) emit(blink);
                shownAs = &cell;
            }
            appendGlyph(line, cell.ch, terminal.utf8);
        }
        emit(reset);
        if (row + 1 < rows) emit("\r\n");
    }
    // The cursor goes back where the program left it, as on the PC.
    const int rowsUp = rows - std::min(console.row, rows);
    emit("\r");
    if (rowsUp > 0 && up != nullptr) emit(tiparm(up, rowsUp));
    const int column = std::min(console.column, width);
    if (column > 1 && right != nullptr) emit(tiparm(right, column - 1));
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

FullScreenRefusal fullScreenRefusal() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return FullScreenRefusal::NoType;
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        return error == 1 ? FullScreenRefusal::NoCursorAddressing : FullScreenRefusal::UnknownType;
    }
    const bool addressable = validString(tigetstr("cup"));
    del_curterm(cur_term);
    return addressable ? FullScreenRefusal::None : FullScreenRefusal::NoCursorAddressing;
}

namespace {

// COLORTERM "truecolor" or "24bit": the terminal emulator says it takes
// direct colour, whatever its TERM's entry knows.
bool colourTermSaysDirect() {
    const char* said = std::getenv("COLORTERM");
    if (said == nullptr) return false;
    const std::string_view value(said);
    return value == "truecolor" || value == "24bit";
}

// Whether terminfo has an entry of this name that addresses the cursor and
// takes direct colour.
bool directEntry(const char* type) {
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) return false;
    const bool usable = validString(tigetstr("cup")) && entryHasDirectColour() &&
                        tigetnum("colors") >= directColours;
    del_curterm(cur_term);
    return usable;
}

// The terminfo entry the screen is opened with: TERM's own, or, where
// COLORTERM says the terminal takes direct colour and TERM's entry does not
// say so, the direct-colour entry of the same terminal, named as terminfo
// names them (xterm-256color: xterm-direct). Empty: TERM's own.
std::string entryToOpen() {
    const char* type = std::getenv("TERM");
    if (!colourTermSaysDirect() || type == nullptr || directEntry(type)) return {};
    std::string family(type);
    for (const std::string_view suffix : {"-256color", "-88color", "-16color", "-color"}) {
        if (family.size() > suffix.size() &&
            std::string_view(family).substr(family.size() - suffix.size()) == suffix) {
            family.resize(family.size() - suffix.size());
            break;
        }
    }
    const std::string direct = family + "-direct";
    return directEntry(direct.c_str()) ? direct : std::string();
}

}  // namespace

bool openFullScreen(bool utf8) {
    terminal.utf8 = utf8;
    const std::string entry = entryToOpen();
    terminal.screen = newterm(entry.empty() ? nullptr : entry.c_str(), stdout, stdin);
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
    terminal.core.cursorShown = CursorShape::Hidden;
    terminal.core.redrawAll = true;
    backend =
        Backend{presentFullScreen, readKeyFullScreen, bellFullScreen, sleepMicroseconds, true};
    return true;
}

void closeFullScreen() {
    restoreCursorShape();
    endwin();
    reprintLastScreen();
    delscreen(terminal.screen);
    terminal.screen = nullptr;
    terminal.core.pending.clear();
    terminal.core.hungUp = false;
}

}  // namespace tt
