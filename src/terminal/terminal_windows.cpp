// The terminal on Windows: picks the backend when the program starts and
// gives the console back at its end. Full screen (fullscreen_windows.cpp)
// when standard input and output are a console; headless (headless.cpp)
// otherwise. Console control events only set the console's flags, as the
// signals do on POSIX systems: Ctrl-Break is the operator break, closing the
// window ends the program as a hang-up does. On the full screen Ctrl-C is a
// key (fullscreen_windows.cpp), so it reaches no other program on the
// console; a Ctrl-C event still comes headless, where the keys are not the
// console's, and is the operator break too.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "terminal/backends.h"
#include "terminal/fullscreen_windows.h"
#include "terminal/terminal.h"

namespace tt {

namespace {

enum class Mode { Closed, FullScreen, Headless };

Mode mode = Mode::Closed;

// The numbers the end signals have on POSIX systems, so that the program's
// exit status after them is the same on both.
constexpr int hangUpNumber = 1;
constexpr int terminateNumber = 15;

// How long the handler of a closing window holds the end back while the
// program closes its files; Windows ends the process after some 5 seconds.
constexpr DWORD closeGraceMs = 4500;

HANDLE wakeEvent = nullptr;    // auto-reset: one wait ends per control event
HANDLE closedEvent = nullptr;  // manual-reset: the program has given the console back

BOOL WINAPI onControlEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            raiseBreakSignal();
            SetEvent(wakeEvent);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            raiseEndSignal(event == CTRL_CLOSE_EVENT ? hangUpNumber : terminateNumber);
            SetEvent(wakeEvent);
            // Returning ends the process at once: first the program ends in
            // order, closing its files, and returns its exit status, which
            // ends the process while this still waits.
            WaitForSingleObject(closedEvent, closeGraceMs);
            Sleep(closeGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}

// Glyphs go to a pipe or file as UTF-8 unless the environment names a locale
// of another character set, as POSIX systems read it.
bool utf8Wanted() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view locale(value);
        return locale.find("UTF-8") != std::string_view::npos ||
               locale.find("utf8") != std::string_view::npos ||
               locale.find("UTF8") != std::string_view::npos ||
               locale.find("utf-8") != std::string_view::npos;
    }
    return true;
}

// From here on the console's control events set the flags and wake the
// waits; the end of the program is awaited again.
void catchControlEvents() {
    if (wakeEvent == nullptr) wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (closedEvent == nullptr) closedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(closedEvent);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

}  // namespace

void* controlEvent() {
    return wakeEvent;
}

void sleepMicroseconds(int microseconds) {
    if (microseconds <= 0) return;
    // A control event ends it early: the caller looks at the flags.
    WaitForSingleObject(wakeEvent, static_cast<DWORD>((microseconds + 999) / 1000));
}

void openTerminal() {
    if (mode != Mode::Closed) return;
    catchControlEvents();
    if (canGoFullScreen()) {
        openFullScreen();
        mode = Mode::FullScreen;
        return;
    }
    // The last screen goes out byte for byte as on POSIX systems: no CR is
    // put before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    mode = Mode::Headless;
    // A console that shows standard output while input comes from elsewhere
    // gets the ASCII stand-ins: the bytes written to it are read in the
    // console's own code page, not as UTF-8.
    DWORD consoleMode = 0;
    const bool toConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &consoleMode) != 0;
    // Without a console for both nobody watches the screens: only the last
    // one goes out, at the end.
    openHeadless(utf8Wanted() && !toConsole, false);
}

// A write to a closed pipe fails with an error on Windows; nothing to do.
void ignoreBrokenPipe() {}

void endByBrokenPipe() {
    std::_Exit(1);
}

void openSilentTerminal() {
    if (mode != Mode::Closed) return;
    catchControlEvents();
    mode = Mode::Headless;
    openSilent();
}

int closeTerminal() {
    if (mode == Mode::Closed) return 0;
    int outputError = 0;
    if (mode == Mode::FullScreen) {
        closeFullScreen();
    } else {
        outputError = closeHeadless();
    }
    SetEvent(closedEvent);
    SetConsoleCtrlHandler(onControlEvent, FALSE);
    mode = Mode::Closed;
    return outputError;
}

}  // namespace tt
