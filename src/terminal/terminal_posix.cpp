// The terminal on POSIX systems: picks the backend when the program starts
// and gives the terminal back at its end. Full screen (fullscreen_posix.cpp)
// when standard input and output are a terminal that terminfo can address;
// headless (headless.cpp) otherwise, and on a terminal that cannot show the
// full screen the program says why and shows its screens as text. Signals
// only set the console's flags.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal/backends.h"
#include "terminal/fullscreen_posix.h"
#include "terminal/terminal.h"

namespace tt {

namespace {

enum class Mode { Closed, FullScreen, Headless };

Mode mode = Mode::Closed;

struct sigaction oldInt {
}, oldTerm{}, oldHup{}, oldQuit{}, oldPipe{}, oldFileSize{};

void onBreakSignal(int) {
    raiseBreakSignal();
}

void onEndSignal(int signalNumber) {
    raiseEndSignal(signalNumber);
}

// A file size limit (ulimit -f) is a full disk like any other: the write
// that passes it fails with EFBIG, and the report is taken back and told,
// rather than the signal ending the program in the middle of a report with
// the terminal left as it was.
void ignoreFileSizeLimit([[maybe_unused]] struct sigaction& ignore,
                         [[maybe_unused]] struct sigaction* before) {
#ifdef SIGXFSZ
    sigaction(SIGXFSZ, &ignore, before);
#endif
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
    // Ctrl-\ in the terminal's own line mode, or a kill -QUIT: an end like
    // SIGTERM, with the files closed and the terminal given back, never a
    // core dump that leaves both behind.
    sigaction(SIGQUIT, &action, &oldQuit);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, &oldPipe);
    ignoreFileSizeLimit(action, &oldFileSize);
}

void restoreSignalHandlers() {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
#ifdef SIGXFSZ
    sigaction(SIGXFSZ, &oldFileSize, nullptr);
#endif
}

// A standard stream the program was started without gets /dev/null opened
// for reading in its place. Otherwise the first file the program opens would
// take its number, and the screen or a message meant for standard output or
// error would land in TOSSTIME.LOG. Written to, the stand-in fails as the
// closed stream would (EBADF), so the failure is still reported.
void holdStandardStreams() {
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        const int standIn = open("/dev/null", O_RDONLY);
        if (standIn >= 0 && standIn != stream) {
            dup2(standIn, stream);
            close(standIn);
        }
    }
}

// TERM as it may be shown: at most 40 bytes, and none that a terminal would
// take as a control.
std::string shownType() {
    const char* type = std::getenv("TERM");
    std::string shown;
    for (const char* c = type == nullptr ? "" : type; *c != '\0'; ++c) {
        if (shown.size() == 40) {
            shown += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(*c);
        shown += byte < 0x20 || byte >= 0x7F ? '?' : *c;
    }
    return shown;
}

// One line on standard error: why the screens come as text.
void tellWhyNotFullScreen(FullScreenRefusal refusal) {
    std::string why;
    switch (refusal) {
        case FullScreenRefusal::NoType:
            why = "TERM is not set";
            break;
        case FullScreenRefusal::UnknownType:
            why = "terminal type '" + shownType() + "' is not known";
            break;
        case FullScreenRefusal::NoCursorAddressing:
            why = "terminal type '" + shownType() + "' cannot move the cursor";
            break;
        case FullScreenRefusal::None:
            why = "terminal type '" + shownType() + "' cannot be opened";
            break;
    }
    const std::string line = "tosstime: " + why + "; screens are shown as text\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void sleepMicroseconds(int microseconds) {
    if (microseconds <= 0) return;
    timespec wait{microseconds / 1000000, (microseconds % 1000000) * 1000L};
    // Only a signal the program acts on cuts the sleep short; a resized
    // window or a resumed job leaves it to run its time.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR && breakSignal == 0 && endSignal == 0) {
    }
}

void openTerminal() {
    if (mode != Mode::Closed) return;
    std::setlocale(LC_ALL, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    holdStandardStreams();
    // Installed before ncurses starts, so it keeps these handlers instead of
    // its own.
    installSignalHandlers();
    // Scripts and cron jobs run headless without a word; an operator at a
    // terminal that cannot show the full screen is told why.
    const bool atTerminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
    if (atTerminal) {
        const FullScreenRefusal refusal = fullScreenRefusal();
        if (refusal == FullScreenRefusal::None && openFullScreen(utf8)) {
            mode = Mode::FullScreen;
            return;
        }
        tellWhyNotFullScreen(refusal);
    }
    mode = Mode::Headless;
    openHeadless(utf8, atTerminal);
}

void ignoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    ignoreFileSizeLimit(action, nullptr);
}

void endByBrokenPipe() {
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
    // Only a signal the system would not deliver comes here.
    _exit(128 + SIGPIPE);
}

void openSilentTerminal() {
    if (mode != Mode::Closed) return;
    holdStandardStreams();
    installSignalHandlers();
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
    restoreSignalHandlers();
    mode = Mode::Closed;
    return outputError;
}

}  // namespace tt
