// The terminal on POSIX systems: picks the backend when the program starts
// and gives the terminal back at its end. Full screen (fullscreen_posix.cpp)
// when standard input and output are a terminal that terminfo can address;
// headless (headless.cpp) otherwise. Signals only set the console's flags.
#include <langinfo.h>
#include <signal.h>
#include <time.h>

#include <clocale>
#include <cstring>

#include "console/backends.h"
#include "console/fullscreen_posix.h"
#include "console/terminal.h"

namespace tt {

namespace {

enum class Mode { Closed, FullScreen, Headless };

Mode mode = Mode::Closed;

struct sigaction oldInt {
}, oldTerm{}, oldHup{}, oldPipe{};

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
    sigaction(SIGINT, &action, &oldInt);
    action.sa_handler = onEndSignal;
    sigaction(SIGTERM, &action, &oldTerm);
    sigaction(SIGHUP, &action, &oldHup);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, &oldPipe);
}

void restoreSignalHandlers() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
}

}  // namespace

void sleepMicroseconds(int microseconds) {
    if (microseconds <= 0) return;
    timespec wait{microseconds / 1000000, (microseconds % 1000000) * 1000L};
    nanosleep(&wait, nullptr);  // a signal ends it early: the caller looks at the flags
}

void openTerminal() {
    if (mode != Mode::Closed) return;
    std::setlocale(LC_ALL, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Installed before ncurses starts, so it keeps these handlers instead of
    // its own.
    installSignalHandlers();
    if (canGoFullScreen() && openFullScreen(utf8)) {
        mode = Mode::FullScreen;
        return;
    }
    mode = Mode::Headless;
    openHeadless(utf8);
}

void closeTerminal() {
    if (mode == Mode::Closed) return;
    if (mode == Mode::FullScreen) {
        closeFullScreen();
    } else {
        closeHeadless();
    }
    restoreSignalHandlers();
    mode = Mode::Closed;
}

}  // namespace tt
