// The headless backend's byte source on Windows: standard input read by a
// thread of its own, since a pipe cannot be waited on with a timeout. The
// bytes it reads wait in a queue for the program's key reads.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "terminal/backends.h"

namespace tt {

namespace {

// Longest wait on the queue before the console's flags are looked at.
constexpr int waitSliceMs = 50;

struct InputQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<unsigned char> bytes;
    bool ended = false;
    bool started = false;
};

InputQueue queue;

// Reads standard input until its end. The thread is never joined: at the
// end of the program it may still be waiting in a read, and the process's
// end takes it along.
void readStandardInput() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    unsigned char buffer[512];
    for (;;) {
        DWORD got = 0;
        const BOOL done = input != nullptr && input != INVALID_HANDLE_VALUE &&
                          ReadFile(input, buffer, sizeof buffer, &got, nullptr) != 0;
        std::lock_guard<std::mutex> hold(queue.lock);
        if (!done || got == 0) {
            queue.ended = true;
            queue.arrived.notify_all();
            return;
        }
        queue.bytes.insert(queue.bytes.end(), buffer, buffer + got);
        queue.arrived.notify_all();
    }
}

}  // namespace

InputByte readInputByte(unsigned char& byte, int waitMilliseconds) {
    std::unique_lock<std::mutex> hold(queue.lock);
    if (!queue.started) {
        queue.started = true;
        std::thread(readStandardInput).detach();
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMilliseconds, 0));
    for (;;) {
        if (!queue.bytes.empty()) {
            byte = queue.bytes.front();
            queue.bytes.pop_front();
            return InputByte::Byte;
        }
        if (queue.ended) return InputByte::Ended;
        if (breakSignal != 0 || endSignal != 0) return InputByte::Nothing;
        auto until = Clock::now() + std::chrono::milliseconds(waitSliceMs);
        if (waitMilliseconds >= 0) {
            if (Clock::now() >= deadline) return InputByte::Nothing;
            until = std::min(until, deadline);
        }
        queue.arrived.wait_until(hold, until);
    }
}

}  // namespace tt
