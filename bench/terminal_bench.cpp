// How many bytes the program sends to the terminal: the start-up screens, a
// full menu draw, one echoed keystroke, a refused answer and the quit. The
// real program runs on a pty; bytes are counted between two quiet points.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
    pid_t pid = -1;
    int master = -1;
};

// Longer than the longest pause of the program (the searching message), so
// a quiet point is the program waiting for a key.
constexpr int quietMilliseconds = 1500;

Child start(const std::string& workDir, const std::string& term) {
    Child child;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    std::vector<std::string> env = {"TERM=" + term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                    "HOME=" + workDir, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char program[] = TOSSTIME_BINARY;
    char* argv[] = {program, nullptr};
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    if (child.pid == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(126);
        execve(program, argv, envp.data());
        _exit(127);
    }
    if (child.pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    fcntl(child.master, F_SETFL, fcntl(child.master, F_GETFL) | O_NONBLOCK);
    return child;
}

// Bytes read until the program has been quiet for a while (or has ended).
long countUntilQuiet(Child& child) {
    long bytes = 0;
    auto lastOutput = Clock::now();
    while (Clock::now() - lastOutput < std::chrono::milliseconds(quietMilliseconds)) {
        pollfd fd{child.master, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(child.master, buffer, sizeof buffer);
        if (n <= 0) break;  // the program ended and the pty closed
        bytes += n;
        lastOutput = Clock::now();
    }
    return bytes;
}

void type(Child& child, const std::string& keys) {
    if (write(child.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        std::perror("write");
    }
}

void measure(const std::string& demo, const std::string& term) {
    const std::string workDir =
        (std::filesystem::temp_directory_path() / ("tosstime-bench-" + term)).string();
    std::filesystem::remove_all(workDir);
    std::filesystem::copy(demo, workDir, std::filesystem::copy_options::recursive);

    Child child = start(workDir, term);
    const long startUp = countUntilQuiet(child);
    type(child, "1");
    const long keystroke = countUntilQuiet(child);
    type(child, "\x7f");
    const long backspace = countUntilQuiet(child);
    type(child, "9\r");
    const long refused = countUntilQuiet(child);
    type(child, "2\r");
    const long analysis = countUntilQuiet(child);
    type(child, "\r");
    const long menu = countUntilQuiet(child);
    type(child, "4\r");
    const long quit = countUntilQuiet(child);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.master);
    std::filesystem::remove_all(workDir);

    std::printf("TERM=%s\n", term.c_str());
    std::printf("  start-up (banner, then menu)        %7ld bytes\n", startUp);
    std::printf("  one echoed keystroke                %7ld bytes\n", keystroke);
    std::printf("  one backspace                       %7ld bytes\n", backspace);
    std::printf("  refused answer (bell, menu again)   %7ld bytes\n", refused);
    std::printf("  analysis of the demo log on screen  %7ld bytes\n", analysis);
    std::printf("  full menu draw after the analysis   %7ld bytes\n", menu);
    std::printf("  quit (banner, farewell, last screen) %6ld bytes\n", quit);
    std::printf("  exit status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string demo =
        argc > 1 ? argv[1]
                 : (std::filesystem::path(__FILE__).parent_path().parent_path() / "demo").string();
    if (!std::filesystem::exists(demo)) {
        std::fprintf(stderr, "no demo directory at %s (give it as the argument)\n", demo.c_str());
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    for (const char* term : {"xterm-256color", "screen"}) measure(demo, term);
    return 0;
}
