// The runner of scripted runs: fork, the child's streams put in place, an
// optional seccomp filter whose block writes the test answers (run or fail),
// exec; the parent watches the child's system call through /proc.
#include "script_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#define TOSSTIME_E2E_SECCOMP 1
#endif

namespace tt::e2e {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned blockSize = 512;

#ifdef TOSSTIME_E2E_SECCOMP
#ifdef __x86_64__
// System call numbers differ between architectures, so the filter compares this value before it
// looks at the number.
constexpr unsigned nativeArch = AUDIT_ARCH_X86_64;
#else
constexpr unsigned nativeArch = AUDIT_ARCH_AARCH64;
#endif

// Little-endian: the low 32 bits of a system call argument.
constexpr unsigned argumentLow(int index) {
    // Each argument takes 8 bytes and a filter loads 32 bits at a time. The arguments start at
    // offset 16, so index 2, the length given to write, is read at 16 + 8 * 2 = 32.
    return static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * index);
}

// Every write(fd >= 3, buffer, 512) is handed to a listener, which decides
// whether it runs or fails; everything else runs. Returns the listener, or
// -1 where the system cannot do it.
int filterBlockWrites() {
    // A jump counts the instructions to skip after the next one, so each mismatch must land on the
    // final ALLOW. The architecture test is instruction 1 and skips 7 from 2, reaching 9; the
    // length test is 7 and skips 1 from 8, also reaching 9. Adding or removing an instruction
    // means recounting the jumps that cross it.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nativeArch, 0, 7),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLow(0)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLow(2)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, blockSize, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without this an unprivileged process is refused a filter. It cannot be undone, and it passes
    // on through execve as the filter does.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// Answers the filtered writes of one run: the first `passing` run, every
// later one fails with EIO. Ends when the program has gone.
void answerBlockWrites(int listener, int passing) {
    int seen = 0;
    for (;;) {
        // The 100 ms timeout only brings the loop round again; the end shows as a hang-up, once no
        // process uses the filter any more.
        pollfd ready{listener, POLLIN, 0};
        if (poll(&ready, 1, 100) < 0 && errno != EINTR) break;
        if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;
        if ((ready.revents & POLLIN) == 0) continue;
        // The kernel refuses a request structure that is not all zero, so a fresh one is made each
        // round.
        seccomp_notif request{};
        // The call can vanish between poll and here, when a signal interrupts or kills the
        // program. Such a write is not counted in `seen`.
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;
        seccomp_notif_resp response{};
        response.id = request.id;
        // With `passing` 2, `seen` is 0 and 1 for the two writes let through, and the third gets
        // EIO. With 0 the very first one fails.
        if (seen++ < passing) {
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        } else {
            response.error = -EIO;
        }
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    close(listener);
}
#else
int filterBlockWrites() {
    return -1;
}
void answerBlockWrites(int listener, int) {
    close(listener);
}
#endif

// One byte with room beside it for a descriptor, as SCM_RIGHTS carries it.
struct DescriptorMessage {
    // A stream socket carries a descriptor only along with real data, hence this one byte, whose
    // value nobody reads.
    char byte = 0;
    iovec data{&byte, 1};
    // CMSG_FIRSTHDR treats these bytes as a cmsghdr, so they need its alignment.
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    DescriptorMessage() {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof space;
    }
    // `message` and `data` point into the object itself; a copy would still point into the one it
    // was made from.
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// A descriptor handed to the other end of a local socket.
void sendDescriptor(int socket, int fd) {
    // The receiver gets a descriptor of its own, so the caller still owns `fd` and has to close
    // it.
    DescriptorMessage m;
    cmsghdr* header = CMSG_FIRSTHDR(&m.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    sendmsg(socket, &m.message, 0);
}

int receiveDescriptor(int socket) {
    DescriptorMessage m;
    // Zero means the other end closed without sending, which is how a child that gave up before
    // exec is noticed.
    if (recvmsg(socket, &m.message, 0) <= 0) return -1;
    cmsghdr* header = CMSG_FIRSTHDR(&m.message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
    return fd;
}

void reap(ScriptChild& child, int options) {
    // Once collected, the pid may belong to another process, so it is never waited for again. With
    // WNOHANG in `options` the call only looks; with 0 it blocks until the end.
    if (child.exited || child.pid < 0) return;
    int waitStatus = 0;
    if (waitpid(child.pid, &waitStatus, options) == child.pid) {
        child.exited = true;
        child.status = exitStatusOf(waitStatus);
    }
}

// Waits until the program is in a state that `wanted` sees in it.
bool waitUntilIn(ScriptChild& child, int timeoutMilliseconds, bool (*wanted)(pid_t pid)) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMilliseconds));
    while (Clock::now() < deadline) {
        // Collecting comes first, so that `wanted` is not asked about a program already known to
        // have ended.
        reap(child, WNOHANG);
        if (child.exited) return false;
        if (wanted(child.pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

bool blockWritesCanFail() {
#ifdef TOSSTIME_E2E_SECCOMP
    // A filter cannot be taken off again, so the attempt is made in a child that exits at once,
    // leaving the test process unfiltered.
    const pid_t pid = fork();
    if (pid == 0) _exit(filterBlockWrites() >= 0 ? 0 : 1);
    int waitStatus = 0;
    return pid > 0 && waitpid(pid, &waitStatus, 0) == pid && WIFEXITED(waitStatus) &&
           WEXITSTATUS(waitStatus) == 0;
#else
    return false;
#endif
}

ScriptChild startScript(const ScriptOptions& options) {
    ScriptChild child;
    const std::string inPath = child.files.path + "/stdin", outPath = child.files.path + "/stdout",
                      errPath = child.files.path + "/stderr";
    writeFile(inPath, options.input);
    int inputPipe[2] = {-1, -1};
    // Close-on-exec matters for the write end: a program that inherited it would hold its own
    // input open and never see the end. The copy dup2 makes on 0 does not carry the flag and
    // survives.
    if (options.inputKeptOpen && pipe2(inputPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return child;
    }
    const bool filtered = options.blockWritesBeforeFailure >= 0;
    int listenerSocket[2] = {-1, -1};
    if (filtered && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, listenerSocket) != 0) {
        ADD_FAILURE() << "socketpair: " << std::strerror(errno);
        return child;
    }
    std::vector<std::string> args{TOSSTIME_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8",
                                 "LC_ALL=C.UTF-8", "HOME=" + options.workDir};
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    // Pointers are taken only after both lists are complete, since growing a vector moves its
    // strings. All this is done before the fork because another thread may hold the allocator's
    // lock at that moment, and the child must not need it.
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    child.pid = fork();
    if (child.pid == 0) {
        setsid();  // no controlling terminal
        const int in = options.inputKeptOpen ? inputPipe[0] : open(inPath.c_str(), O_RDONLY);
        int out = -1;
        if (options.output == ScriptOutput::Full) {
            out = open("/dev/full", O_WRONLY);
        } else if (options.output == ScriptOutput::BrokenPipe) {
            int unread[2];
            if (pipe(unread) == 0) {
                // With the only read end closed before exec, the very first write already finds no
                // reader.
                close(unread[0]);
                out = unread[1];
            }
        } else {
            out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child leaves by _exit, so the test process's exit handlers and buffered output are
        // not run twice. 126 stands for streams or directory, 125 for limit or filter, 127 for a
        // failed exec.
        if (in < 0 || out < 0 || err < 0 || chdir(options.workDir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd : {in, out, err}) {
            // A descriptor that already has one of the numbers 0 to 2 is in its place and must
            // stay open.
            if (fd > 2) close(fd);
        }
        // Closing waits until the files are open, because open takes the lowest free number and
        // would fill the gap.
        if (options.output == ScriptOutput::Closed) close(1);
        if (options.errorsClosed) close(2);
        // Blocked and ignored signals are inherited through execve, so the test process's own
        // settings are reset here.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // As a user's shell leaves it: a write beyond the limit raises the
        // signal, which ends a program that does not see to it.
        signal(SIGXFSZ, SIG_DFL);
        // 0 is a real limit, under which no file can grow. The limit also covers the files that
        // gather standard output and error.
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        // The filter is installed last and stays in force through execve, so the program's first
        // block write is already caught.
        if (filtered) {
            const int listener = filterBlockWrites();
            if (listener < 0) _exit(125);
            sendDescriptor(listenerSocket[1], listener);
            close(listener);
        }
        execve(TOSSTIME_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    if (inputPipe[0] >= 0) close(inputPipe[0]);
    child.input = inputPipe[1];
    if (child.pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    if (filtered) {
        // The parent's copy of the child's end has to go first; otherwise receiveDescriptor would
        // wait for ever on a child that exited without sending.
        close(listenerSocket[1]);
        const int listener = child.pid > 0 ? receiveDescriptor(listenerSocket[0]) : -1;
        close(listenerSocket[0]);
        if (listener >= 0) {
            // The thread takes over the listener and closes it. Until it answers, a caught write
            // keeps the program waiting.
            child.filter =
                std::thread(answerBlockWrites, listener, options.blockWritesBeforeFailure);
        } else {
            ADD_FAILURE() << "the block-write filter could not be installed";
        }
    }
    // Without a kept-open pipe `input` is -1 and the program reads the stdin file instead. Input
    // larger than the pipe holds makes this write wait for the program to read.
    if (child.input >= 0 && !options.input.empty()) {
        if (write(child.input, options.input.data(), options.input.size()) < 0) {
            ADD_FAILURE() << "writing the input: " << std::strerror(errno);
        }
    }
    return child;
}

bool waitUntilPausing(ScriptChild& child, int timeoutMilliseconds) {
    return waitUntilIn(child, timeoutMilliseconds, sleeping);
}

bool waitUntilReadingInput(ScriptChild& child, int timeoutMilliseconds) {
    return waitUntilIn(child, timeoutMilliseconds, waitingForInput);
}

void closeInput(ScriptChild& child) {
    if (child.input >= 0) close(child.input);
    // The -1 makes a second call harmless: runScript closes the input, and finishScript does so
    // again.
    child.input = -1;
}

HeadlessResult finishScript(ScriptChild& child, int timeoutMilliseconds) {
    HeadlessResult result;
    const auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMilliseconds));
    // The input is still open during this wait, so a program that reads to the end of its input
    // needs closeInput beforehand or it runs into the timeout.
    while (!child.exited && child.pid > 0) {
        reap(child, WNOHANG);
        if (child.exited) break;
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the run did not end in " << scaled(timeoutMilliseconds) << " ms";
            kill(child.pid, SIGKILL);
            reap(child, 0);
            // Replaces the status reap has just stored for the kill, so a timeout is reported as
            // -1.
            child.status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    closeInput(child);
    // The join comes after the program's end, which is what ends the thread. It is also required,
    // since destroying a ScriptChild whose thread is still joinable terminates the test process.
    if (child.filter.joinable()) child.filter.join();
    result.status = child.status;
    result.out = readFile(child.files.path + "/stdout");
    result.err = readFile(child.files.path + "/stderr");
    return result;
}

HeadlessResult runScript(const ScriptOptions& options, int timeoutMilliseconds) {
    ScriptChild child = startScript(options);
    closeInput(child);
    return finishScript(child, timeoutMilliseconds);
}

}  // namespace tt::e2e
