// The headless backend's byte source on POSIX systems: standard input read
// one byte at a time, waiting with poll.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "console/backends.h"

namespace tt {

InputByte readInputByte(unsigned char& byte, int waitMilliseconds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, waitMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return InputByte::Nothing;
    const ssize_t n = ready < 0 ? -1 : read(STDIN_FILENO, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return InputByte::Nothing;
    if (n <= 0) return InputByte::Ended;
    return InputByte::Byte;
}

}  // namespace tt
