// The headless backend's byte source on POSIX systems: standard input read
// one byte at a time, waiting with poll.
#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "terminal/backends.h"

namespace tt {

namespace {

// A read that ends the input (none left, or an error). From a terminal,
// that is Ctrl-D, or the terminal has gone away: then it refuses even to
// tell its modes.
InputByte endOfInput() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0 && errno == EIO) return InputByte::HungUp;
    return InputByte::Ended;
}

}  // namespace

InputByte readInputByte(unsigned char& byte, int waitMilliseconds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, waitMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return InputByte::Nothing;
    const ssize_t n = ready < 0 ? -1 : read(STDIN_FILENO, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return InputByte::Nothing;
    if (n <= 0) return endOfInput();
    return InputByte::Byte;
}

}  // namespace tt
