// The whole program under random files and keys. Each session makes a
// scratch directory with a TOSSTIME.CFG, a Wildmail log and a TOSSTIME.LOG
// taken from the demo directory (as they are, mutated, cut, random, missing
// or not plain files at all) and some neighbours, runs the program there
// headless with a random key stream on its standard input, perhaps a signal,
// and checks what it left:
// - no sanitizer report on standard error and no crash signal;
// - an exit status of 0 or 255, or 128 + a signal the driver sent;
// - an end within the time bound (the program is killed after it);
// - TOSSTIME.LOG unchanged, or its old content with whole six-line reports
//   appended where appending starts;
// - TOSSTIME.CFG unchanged or a whole file of the setup dialog's two lines;
// - every other file unchanged, and no new file but those two.
// Each finding is saved as a case directory (the files before and after,
// the keys, what the driver did, the program's standard error) that
// `--replay` runs again.
//
// Running as root, the program is run as the user nobody, so that an answer
// naming the root directory cannot write there. Random keys never type a
// dot or a separator, and every scripted answer has at most one dot and
// none: a path typed in the setup dialog stays inside the scratch directory
// or names the root, never a directory above.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string program;
    std::string demo = "demo";
    std::string findings = "fuzz-findings";
    double seconds = 10;
    long sessions = -1;  // < 0: as many as the time allows
    unsigned long seed = 0;
    int jobs = 1;
    int timeoutSeconds = 10;
    std::string replay;
};

Options options;

// --- files -------------------------------------------------------------------

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

enum class Kind { File, Directory, Link, Fifo, Other };

// One entry of a scratch tree: its path below the top, and its content or
// link target.
struct Entry {
    std::string path;
    Kind kind = Kind::File;
    std::string bytes;
};

using Tree = std::map<std::string, Entry>;

void makeEntry(const fs::path& top, const Entry& entry) {
    const fs::path path = top / entry.path;
    std::error_code ignored;
    switch (entry.kind) {
        case Kind::File:
            writeBytes(path, entry.bytes);
            break;
        case Kind::Directory:
            fs::create_directory(path, ignored);
            break;
        case Kind::Link:
            fs::create_symlink(entry.bytes, path, ignored);
            break;
        case Kind::Fifo:
            mkfifo(path.c_str(), 0666);
            break;
        case Kind::Other:
            break;
    }
}

void makeTree(const fs::path& top, const Tree& tree) {
    for (const auto& [path, entry] : tree) makeEntry(top, entry);  // a directory before its entries
}

// What a directory holds, links and FIFOs as they are, never followed.
Tree readTree(const fs::path& top) {
    Tree tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(top, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        Entry entry;
        entry.path = it->path().lexically_relative(top).string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) {
            entry.kind = Kind::Link;
            entry.bytes = fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entry.kind = Kind::Directory;
        } else if (fs::is_fifo(status)) {
            entry.kind = Kind::Fifo;
        } else if (fs::is_regular_file(status)) {
            entry.bytes = readBytes(it->path());
        } else {
            entry.kind = Kind::Other;
        }
        tree[entry.path] = entry;
    }
    return tree;
}

// Hands the tree to the user the program runs as.
void giveTree(const fs::path& top, uid_t user, gid_t group) {
    if (lchown(top.c_str(), user, group) != 0) return;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(top, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (lchown(it->path().c_str(), user, group) != 0) return;
    }
}

// --- a session ---------------------------------------------------------------

struct Session {
    Tree tree;
    std::string keys;
    int signal = 0;  // sent after signalAfterMs, 0 for none
    int signalAfterMs = 0;
    int closeAfterMs = 0;  // standard input is closed then, once every key is written
    int sliceBytes = 0;    // > 0: the keys are written in slices, a pause after each
    int slicePauseMs = 0;
};

struct Outcome {
    bool timedOut = false;
    bool signalled = false;
    int status = 0;  // the exit status, or the signal that ended it
    std::string errors;
    Tree after;
};

std::string actionsText(const Session& s) {
    std::ostringstream out;
    out << "signal " << s.signal << "\nsignal-after-ms " << s.signalAfterMs << "\nclose-after-ms "
        << s.closeAfterMs << "\nslice-bytes " << s.sliceBytes << "\nslice-pause-ms "
        << s.slicePauseMs << "\n";
    return out.str();
}

void readActions(const std::string& text, Session& s) {
    std::istringstream in(text);
    std::string word;
    int value;
    while (in >> word >> value) {
        if (word == "signal") s.signal = value;
        if (word == "signal-after-ms") s.signalAfterMs = value;
        if (word == "close-after-ms") s.closeAfterMs = value;
        if (word == "slice-bytes") s.sliceBytes = value;
        if (word == "slice-pause-ms") s.slicePauseMs = value;
    }
}

long millisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

[[noreturn]] void runChild(const fs::path& top, int input, int output, int errors) {
    if (chdir(top.c_str()) != 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    if (geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    const std::string home = "HOME=" + top.string();
    char* const argv[] = {const_cast<char*>(options.program.c_str()), nullptr};
    char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"),
                          const_cast<char*>("TERM=dumb"),
                          const_cast<char*>(home.c_str()),
                          const_cast<char*>("ASAN_OPTIONS=detect_leaks=1"),
                          const_cast<char*>("UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"),
                          nullptr};
    execve(options.program.c_str(), argv, envp);
    _exit(127);
}

Outcome run(const Session& s, const fs::path& top, const fs::path& errorsFile) {
    Outcome outcome;
    makeTree(top, s.tree);
    if (geteuid() == 0) giveTree(top, 65534, 65534);

    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errors < 0) std::abort();
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) runChild(top, in[0], out[1], errors);
    close(in[0]);
    close(out[1]);
    close(errors);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    fcntl(out[0], F_SETFL, O_NONBLOCK);

    const Clock::time_point start = Clock::now();
    std::size_t written = 0;
    long nextSliceAt = 0;
    bool inputOpen = true;
    bool signalSent = s.signal == 0;
    bool outputOpen = true;
    int status = 0;
    bool exited = false;
    // The time bound counts from the driver's last doing (a key written, the
    // input closed, a signal sent): slow typing is no hang of the program.
    long lastDoing = 0;
    while (!exited || outputOpen) {
        const long now = millisecondsSince(start);
        if (!exited && now - lastDoing > options.timeoutSeconds * 1000L) {
            kill(child, SIGKILL);
            outcome.timedOut = true;
        }
        // A signal before the program has set up its handlers would only
        // show how any process ends: it waits until a key has been read
        // (or, with no keys to read, a while longer).
        int unread = 0;
        if (inputOpen) ioctl(in[1], FIONREAD, &unread);
        const bool started = static_cast<std::size_t>(unread) < written ||
                             (s.keys.empty() && now >= s.signalAfterMs + 300);
        if (!exited && !signalSent && now >= s.signalAfterMs && started) {
            kill(child, s.signal);
            signalSent = true;
            lastDoing = now;
        }
        if (inputOpen && written < s.keys.size() && now >= nextSliceAt) {
            std::size_t piece = s.keys.size() - written;
            if (s.sliceBytes > 0 && piece > static_cast<std::size_t>(s.sliceBytes)) {
                piece = static_cast<std::size_t>(s.sliceBytes);
            }
            const ssize_t n = write(in[1], s.keys.data() + written, piece);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                lastDoing = now;
                if (s.sliceBytes > 0) nextSliceAt = now + s.slicePauseMs;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                written = s.keys.size();  // the program no longer reads
            }
        }
        if (inputOpen && written == s.keys.size() && now >= s.closeAfterMs && signalSent) {
            close(in[1]);
            inputOpen = false;
            lastDoing = now;
        }
        pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        const nfds_t count = inputOpen && written < s.keys.size() ? 2 : 1;
        if (outputOpen) {
            poll(fds, count, 5);
            char buffer[65536];
            ssize_t n;
            while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            }
            if (n == 0) outputOpen = false;
        } else {
            usleep(2000);
        }
        if (!exited && waitpid(child, &status, WNOHANG) == child) exited = true;
    }
    if (inputOpen) close(in[1]);
    close(out[0]);
    if (WIFSIGNALED(status)) {
        outcome.signalled = true;
        outcome.status = WTERMSIG(status);
    } else {
        outcome.status = WEXITSTATUS(status);
    }
    outcome.errors = readBytes(errorsFile);
    outcome.after = readTree(top);
    return outcome;
}

// --- the checks --------------------------------------------------------------

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

std::string leafOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Appending writes over the first 1Ah among the last 128 bytes, else at the end.
std::size_t appendPoint(const std::string& old) {
    const std::size_t from = old.size() > 128 ? old.size() - 128 : 0;
    const std::size_t mark = old.find('\x1A', from);
    return mark == std::string::npos ? old.size() : mark;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The length of a whole six-line report at `at`, or 0.
std::size_t reportAt(const std::string& text, std::size_t at) {
    std::string_view lines[6];
    std::size_t from = at;
    for (std::string_view& line : lines) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) return 0;
        line = std::string_view(text).substr(from, end - from);
        if (line.find_first_of("\r\n") != std::string_view::npos) return 0;
        from = end + 2;
    }
    const bool whole = lines[0].find(" on ") != std::string_view::npos &&
                       startsWith(lines[2], "Elapsed Time (minutes) = ") &&
                       startsWith(lines[3], "Number of messages tossed: ") &&
                       startsWith(lines[4], "Tossing rate (msg/min) = ") && lines[5].empty();
    return whole ? from - at : 0;
}

std::optional<std::string> checkResults(const std::string& old, const std::string& now) {
    if (now == old) return std::nullopt;
    const std::size_t start = appendPoint(old);
    if (now.compare(0, start, old, 0, start) != 0) return "old content of TOSSTIME.LOG changed";
    std::size_t at = start;
    // Old data that end inside a line get a line end before the first report.
    if (start > 0 && old[start - 1] != '\n') {
        if (now.compare(at, 2, "\r\n") != 0) return "a report does not start on a line of its own";
        at += 2;
    }
    const std::size_t first = at;
    while (std::size_t length = reportAt(now, at)) at += length;
    if (at == first) return "TOSSTIME.LOG changed without a whole report";
    const std::string rest = at < old.size() ? old.substr(at) : std::string();
    if (now.compare(at, std::string::npos, rest) != 0) {
        return "TOSSTIME.LOG holds more than whole reports after its old content";
    }
    return std::nullopt;
}

// What the setup dialog writes: "<drive>:<path>\" and the log name, each a line.
std::optional<std::string> checkConfig(const std::string& now) {
    const std::size_t end = now.find("\r\n");
    const bool whole = end != std::string::npos && end >= 3 && now[1] == ':' &&
                       now[end - 1] == '\\' && now.size() >= end + 4 &&
                       now.compare(now.size() - 2, 2, "\r\n") == 0 &&
                       now.find_first_of("\r\n", end + 2) == now.size() - 2 &&
                       now.substr(0, end).find_first_of("\r\n") == std::string::npos;
    if (!whole) return "TOSSTIME.CFG changed into something the setup dialog does not write";
    return std::nullopt;
}

std::vector<std::string> check(const Session& s, const Outcome& o) {
    std::vector<std::string> found;
    for (const char* report : {"Sanitizer", "runtime error:", "LeakSanitizer"}) {
        if (o.errors.find(report) != std::string::npos) {
            found.push_back(std::string("sanitizer report (") + report + ")");
            break;
        }
    }
    if (o.timedOut) {
        found.push_back("no end within " + std::to_string(options.timeoutSeconds) + " s");
    } else if (o.signalled && !(s.signal != 0 && o.status == s.signal)) {
        // The signal the driver sent may still find the default action at the
        // very end, after the program has given its handlers back.
        found.push_back("ended by signal " + std::to_string(o.status));
    } else if (!o.signalled) {
        const bool documented = o.status == 0 || o.status == 255 ||
                                (s.signal != 0 && s.signal != SIGINT && o.status == 128 + s.signal);
        if (!documented) found.push_back("exit status " + std::to_string(o.status));
    }
    for (const auto& [path, before] : s.tree) {
        auto it = o.after.find(path);
        if (it == o.after.end()) {
            found.push_back(path + " is gone");
            continue;
        }
        const Entry& after = it->second;
        if (after.kind != before.kind) {
            found.push_back(path + " changed its kind");
        } else if (after.bytes != before.bytes) {
            const std::string leaf = leafOf(path);
            std::optional<std::string> fault;
            if (sameIgnoringCase(path, "TOSSTIME.LOG")) {
                fault = checkResults(before.bytes, after.bytes);
            } else if (sameIgnoringCase(leaf, "TOSSTIME.CFG") && after.kind == Kind::File) {
                fault = checkConfig(after.bytes);
            } else {
                fault = path + " changed";
            }
            if (fault) found.push_back(*fault);
        }
    }
    for (const auto& [path, after] : o.after) {
        if (s.tree.count(path) != 0) continue;
        std::optional<std::string> fault;
        if (after.kind == Kind::File && path == "TOSSTIME.LOG") {
            fault = checkResults("", after.bytes);
        } else if (after.kind == Kind::File && leafOf(path) == "TOSSTIME.CFG") {
            fault = checkConfig(after.bytes);
        } else {
            fault = "new entry " + path;
        }
        if (fault) found.push_back(*fault);
    }
    return found;
}

// --- making sessions ---------------------------------------------------------

struct Seeds {
    std::string config;   // the demo's TOSSTIME.CFG
    std::string log;      // the demo's Wildmail log
    std::string results;  // TOSSTIME.LOG from a run of the demo
};

Seeds seeds;

struct Random {
    std::mt19937_64 engine;
    std::size_t below(std::size_t n) { return n == 0 ? 0 : engine() % n; }
    bool percent(int p) { return static_cast<int>(below(100)) < p; }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }
    char byte() { return static_cast<char>(below(256)); }
};

// One byte of a file the driver makes: any byte, and two times in five one
// that the program reads specially (the fields' separators, quote, blanks
// and end mark, a NUL, the drive and directory marks of a configured path).
char fileByte(Random& r) {
    static const char special[] = {'\r', '\n', ',', '"', ' ', '\0', '\x1A', ':', '\\', '\t'};
    return r.percent(40) ? r.pick(special) : r.byte();
}

std::string randomBytes(Random& r, std::size_t most) {
    std::string bytes(r.below(most + 1), '\0');
    for (char& c : bytes) c = fileByte(r);
    return bytes;
}

std::string mutate(Random& r, std::string text) {
    const std::size_t changes = 1 + r.below(8);
    for (std::size_t i = 0; i < changes; ++i) {
        const std::size_t at = r.below(text.size() + 1);
        switch (r.below(6)) {
            case 0:
                if (at < text.size()) text[at] = fileByte(r);
                break;
            case 1:
                text.insert(at, randomBytes(r, 8));
                break;
            case 2:
                text.erase(at, r.below(64));
                break;
            case 3: {
                const std::size_t from = r.below(text.size() + 1);
                text.insert(at, text.substr(from, r.below(200)));
                break;
            }
            case 4:
                text.resize(at);
                break;
            default: {
                // a line of the demo log somewhere else
                const std::size_t from = r.below(seeds.log.size());
                const std::size_t end = seeds.log.find('\n', from);
                text.insert(at,
                            seeds.log.substr(from, end == std::string::npos ? 40 : end - from + 1));
            }
        }
    }
    return text;
}

void addFile(Tree& tree, const std::string& path, std::string bytes) {
    tree[path] = Entry{path, Kind::File, std::move(bytes)};
}

// Not a plain file. A dangling link only where the program just reads: one
// it writes through would rightly make the file the link names.
void addSpecial(Random& r, Tree& tree, const std::string& path, bool written) {
    switch (r.below(written ? 3 : 4)) {
        case 0:
            tree[path] = Entry{path, Kind::Link, "/dev/zero"};
            break;
        case 1:
            tree[path] = Entry{path, Kind::Fifo, ""};
            break;
        case 2:
            tree[path] = Entry{path, Kind::Directory, ""};
            break;
        default:
            tree[path] = Entry{path, Kind::Link, "nowhere"};
    }
}

void addConfig(Random& r, Tree& tree) {
    static const char* const logNames[] = {"wm.log",   "LOG2.TXT",      "sub\\WM.LOG",
                                           "NOPE.LOG", "C:\\dev\\zero", "averyverylongname.log",
                                           "WM.LOG.1", "\"WM.LOG\"",    ""};
    const std::size_t choice = r.below(100);
    if (choice < 30) {
        addFile(tree, "TOSSTIME.CFG", seeds.config);
    } else if (choice < 55) {
        addFile(tree, "TOSSTIME.CFG", mutate(r, seeds.config));
    } else if (choice < 60) {
        addFile(tree, "TOSSTIME.CFG", randomBytes(r, 64));
    } else if (choice < 65) {
        addFile(tree, "TOSSTIME.CFG", seeds.config.substr(0, seeds.config.find('\n') + 1));
    } else if (choice < 70) {
        addFile(tree, "tosstime.cfg", seeds.config);
    } else if (choice < 75) {
        addSpecial(r, tree, "TOSSTIME.CFG", true);
    } else if (choice < 85) {
        addFile(tree, "TOSSTIME.CFG", "C:\\X\\\r\n" + std::string(r.pick(logNames)) + "\r\n");
    }  // else missing
}

void addLog(Random& r, Tree& tree) {
    const std::string name = r.percent(90) ? "WM.LOG" : "wm.log";
    const std::size_t choice = r.below(100);
    if (choice < 30) {
        addFile(tree, name, seeds.log);
    } else if (choice < 65) {
        addFile(tree, name, mutate(r, seeds.log));
    } else if (choice < 75) {
        addFile(tree, name, seeds.log.substr(0, r.below(seeds.log.size())));
    } else if (choice < 78) {
        addFile(tree, name, "");
    } else if (choice < 81) {
        addFile(tree, name, randomBytes(r, 4096));
    } else if (choice < 85) {
        addSpecial(r, tree, name, false);
    } else if (choice < 90) {
        std::string big;
        for (int i = 0; i < 10; ++i) big += seeds.log;
        addFile(tree, name, big);
    }  // else missing
}

void addResults(Random& r, Tree& tree) {
    const std::string name = r.percent(92) ? "TOSSTIME.LOG" : "tosstime.log";
    const std::size_t choice = r.below(100);
    if (choice < 25) {
        addFile(tree, name, seeds.results);
    } else if (choice < 35) {
        std::string old = seeds.results;
        old.insert(old.size() - r.below(std::min<std::size_t>(old.size(), 127) + 1), "\x1A");
        addFile(tree, name, old);
    } else if (choice < 40) {
        addFile(tree, name, randomBytes(r, 300));
    } else if (choice < 45) {
        addFile(tree, name, mutate(r, seeds.results));
    } else if (choice < 48) {
        addFile(tree, name, "");
    }  // else missing
}

void addNeighbours(Random& r, Tree& tree) {
    static const char* const names[] = {"TOSSTIME.LOG.bak",  "tosstime.log.1", "TOSSTIME.LOG~",
                                        "TOSSTIME.CFG.orig", "wm.log.1",       "WM.LOG~",
                                        "TOSSTIME.CFG.bak"};
    const std::size_t count = r.below(4);
    for (std::size_t i = 0; i < count; ++i) {
        addFile(tree, r.pick(names), r.percent(50) ? seeds.config : randomBytes(r, 100));
    }
    if (r.percent(20)) {
        tree["sub"] = Entry{"sub", Kind::Directory, ""};
        if (r.percent(50)) addFile(tree, "sub/TOSSTIME.CFG", seeds.config);
        if (r.percent(50)) addFile(tree, "sub/WM.LOG", seeds.log);
    }
}

// Random typing never holds a dot or a separator (see the top of the file).
char typedByte(Random& r) {
    char c = r.byte();
    return c == '.' || c == '/' || c == '\\' ? 'x' : c;
}

void addLineEnd(Random& r, std::string& keys) {
    static const char* const ends[] = {"\r", "\r", "\r", "\n", "\r\n"};
    keys += r.pick(ends);
}

std::string makeKeys(Random& r) {
    static const char* const menu[] = {"1",  "2",  "3", "4", "0",  "5",   "12",
                                       " 3", "3 ", "a", "",  "-1", "&H3", "\"2\""};
    static const char* const answers[] = {
        "C",           "c",   "D",      "CC",          "",
        ":",           ".",   "sub",    "SUB",         "nodir",
        "WM.LOG",      "a b", "x,y",    "\"q\"",       "Y",
        "y",           "yes", "YES",    "N",           "n",
        "no",          "x",   "wm.log", "missing.log", "TOSSTIME.LOG",
        "TOSSTIME.CFG"};
    static const char editing[] = {8, 127, 27, 21, 5, 29, 28, 11, 14, 2, 6, 18, 9, 20, 10};
    static const char* const escapes[] = {"\x1b[A",  "\x1b[B",  "\x1b[C", "\x1b[D",    "\x1bOP",
                                          "\x1b[3~", "\x1b[2~", "\x1b[H", "\x1b[1;5D", "\x1b"};
    std::string keys;
    const std::size_t length = r.percent(10) ? r.below(8000) : r.below(600);
    while (keys.size() < length) {
        const std::size_t choice = r.below(110);
        if (choice >= 100) {
            // The setup dialog answered through: drive, path, yes, log name, yes.
            static const char* const drives[] = {"C", "c", "C", "D"};
            static const char* const paths[] = {".", ".", "sub", "", "nodir", "SUB"};
            static const char* const logs[] = {"WM.LOG", "wm.log", "NEW.LOG", ""};
            static const char* const yes[] = {"Y", "y", "yes", "Y", "n"};
            for (const char* answer :
                 {r.pick(drives), r.pick(paths), r.pick(yes), r.pick(logs), r.pick(yes)}) {
                keys += answer;
                addLineEnd(r, keys);
            }
        } else if (choice < 30) {
            keys += r.pick(menu);
            addLineEnd(r, keys);
        } else if (choice < 55) {
            keys += r.pick(answers);
            addLineEnd(r, keys);
        } else if (choice < 70) {
            for (std::size_t n = 1 + r.below(10); n > 0; --n) keys += r.pick(editing);
        } else if (choice < 75) {
            keys += r.pick(escapes);
        } else if (choice < 77) {
            keys += '\x03';
        } else if (choice < 82) {
            for (std::size_t n = 1 + r.below(20); n > 0; --n) {
                keys += static_cast<char>(128 + r.below(128));
            }
        } else if (choice < 87) {
            for (std::size_t n = 100 + r.below(300); n > 0; --n) {
                keys += static_cast<char>(' ' + r.below(95));
                if (keys.back() == '.' || keys.back() == '/' || keys.back() == '\\')
                    keys.back() = '_';
            }
            addLineEnd(r, keys);
        } else {
            for (std::size_t n = 1 + r.below(30); n > 0; --n) keys += typedByte(r);
        }
    }
    return keys;
}

Session makeSession(Random& r) {
    Session s;
    addConfig(r, s.tree);
    addLog(r, s.tree);
    addResults(r, s.tree);
    addNeighbours(r, s.tree);
    s.keys = makeKeys(r);
    const std::size_t choice = r.below(100);
    if (choice < 15) {
        static const int signals[] = {SIGINT, SIGTERM, SIGHUP};
        s.signal = r.pick(signals);
        s.signalAfterMs = static_cast<int>(r.below(400));
        s.closeAfterMs = s.signalAfterMs + static_cast<int>(r.below(300));
    } else if (choice < 25) {
        s.sliceBytes = 1 + static_cast<int>(r.below(50));
        s.slicePauseMs = static_cast<int>(r.below(20));
        // about two seconds of typing at most
        const std::size_t fewest =
            s.keys.size() * static_cast<std::size_t>(s.slicePauseMs) / 2000 + 1;
        s.sliceBytes = std::max(s.sliceBytes, static_cast<int>(fewest));
        s.closeAfterMs = static_cast<int>(r.below(200));
    }
    return s;
}

// --- cases -------------------------------------------------------------------

void saveTree(const fs::path& dir, const Tree& tree) {
    fs::create_directories(dir);
    makeTree(dir, tree);
}

void saveCase(const fs::path& dir, const Session& s, const Outcome& o,
              const std::vector<std::string>& found, const fs::path& errorsFile) {
    fs::create_directories(dir);
    saveTree(dir / "before", s.tree);
    saveTree(dir / "after", o.after);
    writeBytes(dir / "keys", s.keys);
    writeBytes(dir / "actions", actionsText(s));
    std::error_code ignored;
    fs::copy_file(errorsFile, dir / "stderr", fs::copy_options::overwrite_existing, ignored);
    for (const char* name : {"TOSSTIME.CFG", "WM.LOG", "TOSSTIME.LOG"}) {
        auto it = s.tree.find(name);
        if (it != s.tree.end() && it->second.kind == Kind::File) {
            static const std::map<std::string, std::string> shortNames = {
                {"TOSSTIME.CFG", "cfg"}, {"WM.LOG", "log"}, {"TOSSTIME.LOG", "results"}};
            writeBytes(dir / shortNames.at(name), it->second.bytes);
        }
    }
    std::string what;
    for (const std::string& line : found) what += line + "\n";
    what += "status " + std::to_string(o.status) + (o.signalled ? " (signal)" : "") + "\n";
    writeBytes(dir / "what", what);
}

// Runs one session in a fresh scratch directory; the findings it makes.
std::vector<std::string> runSession(const Session& s, Outcome& outcome, fs::path& errorsFile) {
    char pattern[] = "/tmp/tosstime-drive-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    const fs::path scratch = pattern;
    chmod(pattern, 0755);  // the user the program runs as goes through it
    const fs::path top = scratch / "c";
    fs::create_directory(top);
    errorsFile = scratch / "stderr";
    outcome = run(s, top, errorsFile);
    std::vector<std::string> found = check(s, outcome);
    return found;
}

void removeScratch(const fs::path& errorsFile) {
    std::error_code ignored;
    fs::remove_all(errorsFile.parent_path(), ignored);
}

// What the sessions came to; the last four show how far they reached.
struct Counts {
    long sessions = 0;
    long findings = 0;
    long saved = 0;       // TOSSTIME.LOG took reports
    long configured = 0;  // a TOSSTIME.CFG was written
    long failed = 0;      // ended with status 255
    long signalled = 0;   // ended by a signal the driver sent
};

void tally(Counts& counts, const Session& s, const Outcome& o) {
    for (const auto& [path, after] : o.after) {
        auto before = s.tree.find(path);
        const bool changed = before == s.tree.end() || before->second.bytes != after.bytes;
        if (changed && path == "TOSSTIME.LOG") ++counts.saved;
        if (changed && sameIgnoringCase(leafOf(path), "TOSSTIME.CFG")) ++counts.configured;
    }
    if (!o.signalled && o.status == 255) ++counts.failed;
    if (s.signal != 0 && (o.signalled || o.status == 128 + s.signal)) ++counts.signalled;
}

Counts work(int worker, Clock::time_point deadline, long quota) {
    Random r{std::mt19937_64(options.seed * 1000003ull + static_cast<unsigned>(worker))};
    Counts counts;
    while (Clock::now() < deadline && (quota < 0 || counts.sessions < quota)) {
        const Session s = makeSession(r);
        Outcome outcome;
        fs::path errorsFile;
        const std::vector<std::string> found = runSession(s, outcome, errorsFile);
        ++counts.sessions;
        tally(counts, s, outcome);
        if (!found.empty()) {
            ++counts.findings;
            const fs::path dir = fs::path(options.findings) /
                                 ("case-" + std::to_string(options.seed) + "-" +
                                  std::to_string(worker) + "-" + std::to_string(counts.sessions));
            saveCase(dir, s, outcome, found, errorsFile);
            std::fprintf(stderr, "finding in %s: %s\n", dir.c_str(), found.front().c_str());
        }
        removeScratch(errorsFile);
    }
    return counts;
}

// The demo's files, and the TOSSTIME.LOG that one analysis of it saves.
void loadSeeds() {
    seeds.config = readBytes(fs::path(options.demo) / "TOSSTIME.CFG");
    seeds.log = readBytes(fs::path(options.demo) / "WM.LOG");
    if (seeds.config.empty() || seeds.log.empty()) {
        std::fprintf(stderr, "program_driver: no demo files in %s\n", options.demo.c_str());
        std::exit(2);
    }
    Session s;
    addFile(s.tree, "TOSSTIME.CFG", seeds.config);
    addFile(s.tree, "WM.LOG", seeds.log);
    s.keys = "3\r4\r";
    Outcome outcome;
    fs::path errorsFile;
    const std::vector<std::string> found = runSession(s, outcome, errorsFile);
    auto it = outcome.after.find("TOSSTIME.LOG");
    if (!found.empty() || it == outcome.after.end()) {
        std::fprintf(stderr, "program_driver: the demo analysis did not save its reports (%s)\n",
                     found.empty() ? "no TOSSTIME.LOG" : found.front().c_str());
        std::exit(2);
    }
    seeds.results = it->second.bytes;
    removeScratch(errorsFile);
}

int replay(const fs::path& dir) {
    Session s;
    for (auto& [path, entry] : readTree(dir / "before")) s.tree[path] = entry;
    s.keys = readBytes(dir / "keys");
    readActions(readBytes(dir / "actions"), s);
    Outcome outcome;
    fs::path errorsFile;
    const std::vector<std::string> found = runSession(s, outcome, errorsFile);
    std::fwrite(outcome.errors.data(), 1, outcome.errors.size(), stderr);
    for (const std::string& line : found) std::printf("finding: %s\n", line.c_str());
    std::printf("status %d%s; %s\n", outcome.status, outcome.signalled ? " (signal)" : "",
                found.empty() ? "no finding" : "finding reproduced");
    removeScratch(errorsFile);
    return found.empty() ? 0 : 1;
}

void usage() {
    std::fprintf(stderr,
                 "usage: program_driver --program PATH [--demo DIR] [--seconds N] [--sessions N]\n"
                 "                      [--jobs N] [--seed N] [--timeout N] [--findings DIR]\n"
                 "       program_driver --program PATH --replay CASE_DIR\n");
    std::exit(2);
}

void parseOptions(int argc, char** argv) {
    options.seed = static_cast<unsigned long>(std::time(nullptr));
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 == argc) usage();
        const char* value = argv[++i];
        if (flag == "--program") {
            options.program = fs::absolute(value).string();
        } else if (flag == "--demo") {
            options.demo = value;
        } else if (flag == "--seconds") {
            options.seconds = std::atof(value);
        } else if (flag == "--sessions") {
            options.sessions = std::atol(value);
        } else if (flag == "--jobs") {
            options.jobs = std::max(1, std::atoi(value));
        } else if (flag == "--seed") {
            options.seed = std::strtoul(value, nullptr, 10);
        } else if (flag == "--timeout") {
            options.timeoutSeconds = std::max(1, std::atoi(value));
        } else if (flag == "--findings") {
            options.findings = fs::absolute(value).string();
        } else if (flag == "--replay") {
            options.replay = value;
        } else {
            usage();
        }
    }
    if (options.program.empty()) usage();
}

// Run as root, the program runs as nobody, who may not pass through the
// directories of the build (a checkout in a private directory): a copy of it
// in a directory of its own that everyone may enter is what is run. Gives
// that directory, to be removed at the end; empty when none was needed.
fs::path programNobodyReaches() {
    if (geteuid() != 0) return {};
    char pattern[] = "/tmp/tosstime-drive-program-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    chmod(pattern, 0755);
    const fs::path copy = fs::path(pattern) / "tosstime";
    fs::copy_file(options.program, copy);
    chmod(copy.c_str(), 0755);
    options.program = copy.string();
    return pattern;
}

int drive() {
    if (!options.replay.empty()) return replay(options.replay);
    loadSeeds();

    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(options.seconds * 1000));
    // Each worker is a process of its own and reports its counts on a pipe.
    std::vector<int> reports;
    for (int worker = 0; worker < options.jobs; ++worker) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        const pid_t pid = fork();
        if (pid < 0) std::abort();
        if (pid == 0) {
            close(fds[0]);
            const long quota = options.sessions < 0
                                   ? -1
                                   : (options.sessions + options.jobs - 1 - worker) / options.jobs;
            const Counts counts = work(worker, deadline, quota);
            char line[160];
            const int length = std::snprintf(line, sizeof line, "%ld %ld %ld %ld %ld %ld\n",
                                             counts.sessions, counts.findings, counts.saved,
                                             counts.configured, counts.failed, counts.signalled);
            if (write(fds[1], line, static_cast<std::size_t>(length)) < 0) _exit(1);
            _exit(0);
        }
        close(fds[1]);
        reports.push_back(fds[0]);
    }
    Counts total;
    for (int fd : reports) {
        char buffer[160] = {};
        std::size_t got = 0;
        ssize_t n;
        while (got < sizeof buffer - 1 &&
               (n = read(fd, buffer + got, sizeof buffer - 1 - got)) > 0) {
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        Counts c;
        if (std::sscanf(buffer, "%ld %ld %ld %ld %ld %ld", &c.sessions, &c.findings, &c.saved,
                        &c.configured, &c.failed, &c.signalled) == 6) {
            total.sessions += c.sessions;
            total.findings += c.findings;
            total.saved += c.saved;
            total.configured += c.configured;
            total.failed += c.failed;
            total.signalled += c.signalled;
        } else {
            ++total.findings;  // a worker that died is a finding of the driver itself
        }
    }
    while (wait(nullptr) > 0) {
    }
    std::printf(
        "program_driver: %ld sessions (%ld saved reports, %ld wrote TOSSTIME.CFG, %ld ended with "
        "status 255, %ld ended by a signal sent)\n",
        total.sessions, total.saved, total.configured, total.failed, total.signalled);
    std::printf("program_driver: %ld sessions, %ld findings%s%s (seed %lu)\n", total.sessions,
                total.findings, total.findings > 0 ? ", saved in " : "",
                total.findings > 0 ? options.findings.c_str() : "", options.seed);
    return total.findings > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    parseOptions(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    const fs::path copied = programNobodyReaches();
    const int status = drive();
    if (!copied.empty()) {
        std::error_code ignored;
        fs::remove_all(copied, ignored);
    }
    return status;
}
