// The end-to-end harness: a pseudo-terminal with libvterm as the screen on
// its far side, and a plain pipe runner for headless runs.
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tt::e2e {

// Holds one program under test: its process, its side of the pty and the libvterm screen its
// output is drawn on. libvterm's callbacks are given this object's address, so it must stay in
// place for as long as vt lives.
struct Terminal {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;   // kept open so the modes can be read after the program ends
    int errors = -1;  // the read end of standard error's pipe, with Options::errorsApart
    // The only libvterm object that is freed; screen and state are obtained from it and go with
    // it.
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    int rows = 25;
    int columns = 80;
    int bells = 0;
    bool altScreen = false;
    // This and the next two fields follow what libvterm reports through onTermProp, so they are as
    // fresh as the last drain.
    bool cursorVisible = true;
    bool cursorBlink = false;
    int cursorShape = 0;
    std::string output;
    // How much of `output` had come at the last resize that changed the
    // size; none is awaited after one that left it as it was.
    std::size_t outputAtResize = 0;
    // Tells waitForResized whether new output must come before the resize counts as answered.
    bool resized = false;
    std::string errorOutput;
    std::string cutSequence;  // a control sequence whose end has not come yet
    // The program's read count (bytesReadBy) that means every byte sent so
    // far has been read; -1 when its reads cannot be seen.
    long long readsWanted = 0;
    // The modes of the new pty, taken before the program is started, for comparison with
    // termiosNow.
    termios before{};
    bool exited = false;
    // Stays -1 until the program is reaped; then it holds what exitStatusOf makes of the wait
    // status.
    int status = -1;

    Terminal() = default;
    // A copy would close the same descriptors and kill the same process a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal();
};

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit. A remainder below one
// millisecond is cut to 0 and so counts as expired.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The strings behind an execve environment or argument vector.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    // The pointers borrow the strings' own buffers: the vector of strings must outlive them and
    // stay unchanged until execve. The null pointer added last marks the end of the list.
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Builds the whole environment from nothing, so that no setting of the test runner's own reaches
// the program. An empty term leaves TERM unset instead of setting it to an empty value. The extra
// entries are appended and replace none of those before them.
std::vector<std::string> cleanEnvironment(const std::string& term, const std::string& locale,
                                          const std::string& home,
                                          const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    if (!term.empty()) env.push_back("TERM=" + term);
    env.push_back("LANG=" + locale);
    env.push_back("LC_ALL=" + locale);
    env.push_back("HOME=" + home);
    env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Encodes one code point in one to four bytes, six bits to each byte after the first. U+2500 takes
// the three-byte branch: 0x2500 >> 12 is 2, giving E2, the middle six bits are 0x14, giving 94,
// and the low six are 0, giving 80.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ANSI colour order (red before blue) back to the PC's (blue before red).
constexpr int pcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's 16 colours as RGB, to place colours given as RGB.
constexpr int pcRgb[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// Compares squared distances, which order the colours as the true distances would. The first
// colour wins a tie. RGB 160,80,0 gives colour 6, at 10*10 + 5*5 = 125.
int nearestPcColour(int red, int green, int blue) {
    int best = 0;
    // Negative means that no colour has been measured yet, so the first one is always taken.
    long bestDistance = -1;
    for (int pc = 0; pc < 16; ++pc) {
        const long dr = red - pcRgb[pc][0];
        const long dg = green - pcRgb[pc][1];
        const long db = blue - pcRgb[pc][2];
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = pc;
            bestDistance = distance;
        }
    }
    return best;
}

// Takes the colour by value because the conversion to RGB below overwrites it in place. Default
// colours are settled first, by the caller's choice, since the terminal does not say which colour
// they are.
int pcColourOf(Terminal& t, VTermColor colour, int defaultColour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return defaultColour;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        const int index = colour.indexed.idx;
        // The low three bits pick the hue, which is reordered, and bit 3 is the bright half, which
        // is kept: ANSI 9 gives pcOfAnsi[1] + 8 = 12.
        return pcOfAnsi[index & 7] + (index & 8);
    }
    // Indexes from 16 up and direct colours both end here, as the nearest of the 16.
    vterm_screen_convert_color_to_rgb(t.screen, &colour);
    return nearestPcColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// Notes the bytes on their way to the program that it will read itself, so
// that waitQuiet knows when it has read them. The count read before the
// write is a floor: the program cannot have read these bytes yet. The line
// discipline keeps some bytes from it: a signal's or flow control's
// character, and a line still being typed in canonical mode, which is why
// nothing is counted then.
void expectRead(Terminal& t, std::string_view bytes) {
    // Once the reads could not be seen, the count stays off for the life of the terminal.
    if (t.readsWanted < 0) return;
    termios modes{};
    if (t.slave < 0 || tcgetattr(t.slave, &modes) != 0 || (modes.c_lflag & ICANON) != 0) return;
    long long count = 0;
    for (char c : bytes) {
        const cc_t byte = static_cast<cc_t>(c);
        // These characters are compared with the modes in force now, so a program that has turned
        // ISIG off is expected to read Ctrl-C like any other byte.
        const bool signal =
            (modes.c_lflag & ISIG) != 0 &&
            (byte == modes.c_cc[VINTR] || byte == modes.c_cc[VQUIT] || byte == modes.c_cc[VSUSP]);
        const bool flow = (modes.c_iflag & IXON) != 0 &&
                          (byte == modes.c_cc[VSTART] || byte == modes.c_cc[VSTOP]);
        if (!signal && !flow) ++count;
    }
    const long long before = bytesReadBy(t.pid);
    if (before < 0) {
        t.readsWanted = -1;
        return;
    }
    // The larger of the two is the base, as bytes sent earlier may still be unread. With 100 read
    // and 105 wanted, three more bytes make it 108; with 110 already read they make it 113.
    t.readsWanted = std::max(t.readsWanted, before) + count;
}

// True when the program has read every byte sent, or its reads cannot be seen.
bool allRead(Terminal& t) {
    // An ended program reads nothing more, so waiting for it would only run into the timeout.
    if (t.readsWanted < 0 || t.exited) return true;
    const long long read = bytesReadBy(t.pid);
    return read < 0 || read >= t.readsWanted;
}

// The words of /proc/<pid>/<file>, empty when it cannot be read.
std::vector<std::string> procWords(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The tests fetch cells when they need them, so changes need no record; the callback only reports
// itself as handled.
int onDamage(VTermRect, void*) {
    return 1;
}

int onMoveCursor(VTermPos, VTermPos, int, void*) {
    return 1;
}

// Copies the properties that tests ask about into the Terminal given as user data. The return
// value of 1 matters: libvterm takes a property as set only when the callback accepts it.
int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    Terminal& t = *static_cast<Terminal*>(user);
    switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            t.cursorVisible = value->boolean;
            break;
        case VTERM_PROP_CURSORBLINK:
            t.cursorBlink = value->boolean;
            break;
        case VTERM_PROP_CURSORSHAPE:
            t.cursorShape = value->number;
            break;
        case VTERM_PROP_ALTSCREEN:
            t.altScreen = value->boolean;
            break;
        default:
            break;
    }
    return 1;
}

int onBell(void* user) {
    ++static_cast<Terminal*>(user)->bells;
    return 1;
}

// Answers of the terminal (cursor position reports, device attributes) go
// back to the program as input.
void onTerminalOutput(const char* bytes, size_t length, void* user) {
    Terminal& t = *static_cast<Terminal*>(user);
    // Must come before the write, like in send: once the bytes are out, the program may read them
    // before its count is looked at.
    expectRead(t, std::string_view(bytes, length));
    while (length > 0 && t.master >= 0) {
        const ssize_t n = write(t.master, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

// Callbacks left null by the empty initialiser are skipped by libvterm.
VTermScreenCallbacks screenCallbacks() {
    VTermScreenCallbacks callbacks{};
    callbacks.damage = onDamage;
    callbacks.movecursor = onMoveCursor;
    callbacks.settermprop = onTermProp;
    callbacks.bell = onBell;
    return callbacks;
}

// libvterm keeps a pointer to this table instead of a copy, so it has to outlive every terminal.
const VTermScreenCallbacks callbacks = screenCallbacks();

// libvterm 0.1.4 reads direct colour in its colon form only without the
// colour space's field: "38:2::R:G:B", as terminfo's direct-colour entries
// send it and terminals read it, reaches it as "38:2:R:G:B" (and "48:2::"
// likewise), or it would take the empty field for red. A control sequence
// cut off at the end of a read waits for its rest.
void feedScreen(Terminal& t, const char* bytes, std::size_t count) {
    // What was held back from the last read goes in front of the new bytes, so the sequence is
    // seen whole.
    std::string text = std::move(t.cutSequence);
    // A string that was moved from has no promised content, so it is emptied explicitly.
    t.cutSequence.clear();
    text.append(bytes, count);
    std::string fed;
    fed.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find("\x1b[", at);
        if (start == std::string::npos) {
            fed.append(text, at, std::string::npos);
            break;
        }
        fed.append(text, at, start - at);
        // Skips the parameters up to the final byte, which lies between 0x40 and 0x7E and ends the
        // sequence.
        std::size_t end = start + 2;
        while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
        if (end == text.size()) {
            // Nothing of the unfinished sequence is fed yet; it is kept from its escape character
            // on.
            t.cutSequence = text.substr(start);
            break;
        }
        std::string sequence = text.substr(start, end + 1 - start);
        for (const char* form : {"38:2::", "48:2::"}) {
            for (std::size_t f = sequence.find(form); f != std::string::npos;
                 f = sequence.find(form, f)) {
                // Removes the second of the two colons: in ESC[38:2::255:0:0m the form is found at
                // 2, the character at 7 goes, and 38:2:255:0:0 is left. The search resumes at the
                // same place, and each removal shortens the text, so the loop ends.
                sequence.erase(f + 5, 1);
            }
        }
        fed += sequence;
        at = end + 1;
    }
    // The callbacks run inside this call, so the screen, the cursor fields and any answers to the
    // program are up to date when it returns.
    vterm_input_write(t.vt, fed.data(), fed.size());
}

// Reads what is waiting on the master without blocking; true if anything came.
bool drain(Terminal& t) {
    bool any = false;
    char buffer[4096];
    // The loop relies on the master being non-blocking: when nothing is left, read fails with
    // EAGAIN and ends it.
    while (t.master >= 0) {
        const ssize_t n = read(t.master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        any = true;
        // The raw bytes are kept here, before feedScreen rewrites any colours, so output holds
        // exactly what the program sent.
        t.output.append(buffer, static_cast<size_t>(n));
        feedScreen(t, buffer, static_cast<size_t>(n));
    }
    return any;
}

// Takes what is waiting on standard error's pipe without blocking.
void drainErrors(Terminal& t) {
    char buffer[4096];
    // Without a separate pipe the descriptor is -1 and the loop does not run.
    while (t.errors >= 0) {
        const ssize_t n = read(t.errors, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        t.errorOutput.append(buffer, static_cast<size_t>(n));
    }
}

// Collects the program's exit status if it has ended.
void reap(Terminal& t) {
    // A process can be waited for once only, and its number may then belong to another, so an
    // ended program is not asked about again.
    if (t.exited || t.pid < 0) return;
    int waitStatus = 0;
    if (waitpid(t.pid, &waitStatus, WNOHANG) == t.pid) {
        t.exited = true;
        t.status = exitStatusOf(waitStatus);
    }
}

// Setting the descriptor to -1 makes a second call harmless and tells the loops elsewhere that it
// is gone.
void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

TempDir makeTempDirIn(const char* pattern) {
    // mkdtemp writes the final name over the X's in this string, so it needs a buffer of its own
    // that can be changed.
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    TempDir dir;
    if (mkdtemp(path.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        // The path stays empty, which tells the destructor of TempDir that there is nothing to
        // remove.
        return dir;
    }
    dir.path = path;
    return dir;
}

}  // namespace

Terminal::~Terminal() {
    // The test on pid matters: after a failed start it is still -1, and kill with -1 would signal
    // every process the user may signal.
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        // Collects the killed program, which would otherwise remain as a zombie until the test run
        // ends.
        waitpid(pid, nullptr, 0);
    }
    closeFd(master);
    closeFd(slave);
    closeFd(errors);
    if (vt != nullptr) vterm_free(vt);
}

// Stands in this file because delete needs the full definition of Terminal, which is here.
void TerminalDeleter::operator()(Terminal* terminal) const {
    delete terminal;
}

// Reads the environment once, at the first call, so the answer cannot change during a run. Unset
// or empty means 25; any other value than 24 or 25 ends the test run with status 2.
int windowRows() {
    static const int rows = [] {
        const char* text = std::getenv("TOSSTIME_E2E_ROWS");
        if (text == nullptr || *text == '\0') return 25;
        const std::string_view given(text);
        if (given != "24" && given != "25") {
            std::fprintf(stderr, "TOSSTIME_E2E_ROWS is neither 24 nor 25: '%s'\n", text);
            std::exit(2);
        }
        return given == "24" ? 24 : 25;
    }();
    return rows;
}

double timeoutScale() {
    static const double scale = [] {
        const char* text = std::getenv("TOSSTIME_TEST_TIMEOUT_SCALE");
        if (text == nullptr || *text == '\0') return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // The whole text must be a number: for "2x" the parse stops at the x and the value is
        // refused. Infinity and NaN parse as numbers, hence the check for a finite one.
        if (*end != '\0' || !std::isfinite(value) || value <= 0) {
            // A scale that is not taken as given would hide why a test waits
            // as it does: the run stops here instead.
            std::fprintf(stderr, "TOSSTIME_TEST_TIMEOUT_SCALE is not a positive number: '%s'\n",
                         text);
            std::exit(2);
        }
        return value;
    }();
    return scale;
}

// Rounds to the nearest millisecond: with a scale of 1.5, 250 becomes 375.
int scaled(int milliseconds) {
    return static_cast<int>(std::lround(milliseconds * timeoutScale()));
}

// Looks for the word after "rchar:", a running total of what the process has read from files as
// well as from the terminal. Callers therefore compare it with an earlier count and never with
// zero.
long long bytesReadBy(pid_t pid) {
    const std::vector<std::string> words = procWords(pid, "io");
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "rchar:") return std::stoll(words[i + 1]);
    }
    return -1;
}

// Looks at the system call the program is blocked in, without disturbing it. Only poll and select
// calls count as waiting for input.
bool waitingForInput(pid_t pid) {
    // The call's number and its arguments in hexadecimal; "running" or
    // nothing when it is in none.
    const std::vector<std::string> call = procWords(pid, "syscall");
    // A process blocked outside any system call shows fewer than four words, so this also guards
    // the access to call[3].
    if (call.size() < 4 || call[0] == "running") return false;
    const long number = std::stol(call[0]);
#ifdef SYS_poll
    // call[1] to call[3] are the first three arguments, and poll's third is its timeout. Zero is
    // only a look at the input; no limit shows as a large nonzero number and counts as waiting.
    if (number == SYS_poll) return std::stoull(call[3], nullptr, 16) != 0;  // the timeout
#endif
#ifdef SYS_select
    if (number == SYS_select) return true;
#endif
    return number == SYS_ppoll || number == SYS_pselect6;
}

// The counterpart of waitingForInput for timed pauses. Not every platform defines all of these
// call numbers, hence the conditions.
bool sleeping(pid_t pid) {
    const std::vector<std::string> call = procWords(pid, "syscall");
    if (call.empty() || call[0] == "running") return false;
    const long number = std::stol(call[0]);
#ifdef SYS_nanosleep
    if (number == SYS_nanosleep) return true;
#endif
#ifdef SYS_clock_nanosleep_time64
    if (number == SYS_clock_nanosleep_time64) return true;
#endif
    return number == SYS_clock_nanosleep;
}

TempDir::~TempDir() {
    if (path.empty()) return;
    std::error_code ignored;
    // The error_code form is used because an exception must not leave a destructor; what cannot be
    // removed is left behind.
    std::filesystem::remove_all(path, ignored);
}

TempDir makeTempDir() {
    return makeTempDirIn("tosstime-e2e-XXXXXX");
}

TempDir makeDemoCopy() {
    TempDir dir = makeTempDir();
    const std::filesystem::path demo = std::filesystem::path(TOSSTIME_SOURCE_DIR) / "demo";
    // The demo's own files only: a run of the program in demo/ leaves its
    // TOSSTIME.LOG there, which is the user's and no part of a test.
    for (const char* name : {"TOSSTIME.CFG", "WM.LOG"}) {
        std::error_code error;
        std::filesystem::copy_file(demo / name, std::filesystem::path(dir.path) / name, error);
        // Records the failure and goes on, so one run reports every file that could not be copied.
        if (error) ADD_FAILURE() << "copying " << demo / name << ": " << error.message();
    }
    return dir;
}

// Binary mode keeps CR LF pairs as they are in the file. A file that cannot be opened reads as an
// empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held before.
void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The last line gets its line end too: a and b give "a\r\nb\r\n", and no lines give an empty text.
std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Opens the pty, forks the program onto it and then sets up the screen. On failure it reports to
// the test and returns null, and the Terminal's destructor closes whatever was already open.
TerminalPtr startTerminal(const Options& options) {
    TerminalPtr t(new Terminal);
    t->rows = options.rows;
    t->columns = options.columns;
    // Zero turns on the counting of reads, and -1 makes allRead answer true at once.
    t->readsWanted = options.readsSeen ? 0 : -1;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    // The size is set as the pty is opened, so the program finds the right one at its very first
    // look.
    if (openpty(&t->master, &t->slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return nullptr;
    }
    tcgetattr(t->slave, &t->before);
    int errorPipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copy that dup2 makes
    // as standard error does not inherit the flag.
    if (options.errorsApart && pipe2(errorPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return nullptr;
    }
    t->errors = errorPipe[0];

    const std::string home = options.workDir.empty() ? "/" : options.workDir;
    // The vectors are built before the fork, so the child only has to use them.
    std::vector<std::string> env =
        cleanEnvironment(options.term, options.locale, home, options.extraEnv);
    std::vector<std::string> args{options.program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> envp = pointersTo(env);
    std::vector<char*> argv = pointersTo(args);

    t->pid = fork();
    if (t->pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        closeFd(errorPipe[1]);
        return nullptr;
    }
    if (t->pid == 0) {
        // If the child kept the master open, closing it in hangUp would not hang up the terminal.
        close(t->master);
        const int slave = dup(t->slave);
        close(t->slave);
        // Starts a new session with the pty as its controlling terminal and as descriptors 0 to 2.
        // The redirection of standard error must follow it, or it would be undone here.
        if (login_tty(slave) != 0) _exit(126);
        if (errorPipe[1] >= 0 && dup2(errorPipe[1], STDERR_FILENO) < 0) _exit(126);
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
        sigset_t none;
        sigemptyset(&none);
        // Blocked and ignored signals are carried over by execve, so the program would otherwise
        // start with the test runner's settings.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        // A negative limit means none. With SIGXFSZ back at its default, a write past the limit
        // ends a program that does not handle the signal.
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        execve(options.program.c_str(), argv.data(), envp.data());
        // _exit skips the exit handlers and the buffered output that the child has copied from the
        // test runner.
        _exit(127);
    }
    // drain reads until nothing is left and would hang on a blocking master.
    fcntl(t->master, F_SETFL, fcntl(t->master, F_GETFL) | O_NONBLOCK);
    // While the parent held the write end, the pipe could never report its end.
    closeFd(errorPipe[1]);
    if (t->errors >= 0) fcntl(t->errors, F_SETFL, fcntl(t->errors, F_GETFL) | O_NONBLOCK);

    t->vt = vterm_new(options.rows, options.columns);
    vterm_set_utf8(t->vt, 1);
    t->screen = vterm_obtain_screen(t->vt);
    t->state = vterm_obtain_state(t->vt);
    vterm_screen_set_callbacks(t->screen, &callbacks, t.get());
    // Without this libvterm would not give the alternate screen a buffer of its own, and a
    // program's switch to it would not take place.
    vterm_screen_enable_altscreen(t->screen, 1);
    vterm_output_set_callback(t->vt, onTerminalOutput, t.get());
    // Comes after the callbacks are set, so the cursor's initial properties reach onTermProp.
    vterm_screen_reset(t->screen, 1);
    return t;
}

Session startSession(TempDir dir, Options options) {
    Session session{std::move(dir), nullptr};
    // The path is read from the session because dir has already been moved from.
    options.workDir = session.dir.path;
    session.terminal = startTerminal(options);
    return session;
}

void send(Terminal& t, std::string_view bytes) {
    expectRead(t, bytes);
    while (!bytes.empty() && t.master >= 0) {
        const ssize_t n = write(t.master, bytes.data(), bytes.size());
        // The master is non-blocking, so a full input queue shows as EAGAIN; the poll waits up to
        // 50 ms for room before the next try.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd fd{t.master, POLLOUT, 0};
            poll(&fd, 1, 50);
            continue;
        }
        if (n <= 0) {
            ADD_FAILURE() << "writing to the pty: " << std::strerror(errno);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Returns as soon as output has been taken, or after the wait if none came. The wait is not scaled
// here; callers with a deadline scale that.
void pump(Terminal& t, int waitMilliseconds) {
    if (t.master < 0) return;
    pollfd fd{t.master, POLLIN, 0};
    if (poll(&fd, 1, waitMilliseconds) > 0) drain(t);
}

// Tests the condition at least once, even with a timeout of zero, and always on fresh output.
bool waitUntil(Terminal& t, const std::function<bool(Terminal&)>& done, int timeoutMilliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMilliseconds));
    for (;;) {
        pump(t, 0);
        if (done(t)) return true;
        if (millisecondsLeft(deadline) == 0) return false;
        // Short waits are needed because a condition may change with no output at all, as when the
        // program enters a key wait.
        pump(t, std::min(20, millisecondsLeft(deadline)));
    }
}

// screenText ends each row with a newline, so a text that runs over the edge of a row is not found
// unless it contains that newline.
bool waitForText(Terminal& t, std::string_view text, int timeoutMilliseconds) {
    return waitUntil(
        t, [&](Terminal& u) { return screenText(u).find(text) != std::string::npos; },
        timeoutMilliseconds);
}

bool waitForRowText(Terminal& t, int row, std::string_view text, int timeoutMilliseconds) {
    return waitUntil(
        t, [&](Terminal& u) { return rowText(u, row).find(text) != std::string::npos; },
        timeoutMilliseconds);
}

bool waitForCursor(Terminal& t, int row, int column, bool visible, int timeoutMilliseconds) {
    return waitUntil(
        t,
        [&](Terminal& u) {
            const CursorInfo at = cursor(u);
            return at.row == row && at.column == column && at.visible == visible;
        },
        timeoutMilliseconds);
}

bool waitQuiet(Terminal& t, int quietMilliseconds, int timeoutMilliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMilliseconds));
    const auto quiet = std::chrono::milliseconds(scaled(quietMilliseconds));
    // The quiet clock starts once the program has read what was sent, and
    // again at each write of its.
    bool taken = false;
    auto lastOutput = Clock::now();
    for (;;) {
        if (!taken && allRead(t)) {
            taken = true;
            lastOutput = Clock::now();
        }
        if (taken && Clock::now() - lastOutput >= quiet) return true;
        if (millisecondsLeft(deadline) == 0) return false;
        // After hangUp no output can arrive any more, so the terminal counts as quiet.
        if (t.master < 0) return true;
        pollfd fd{t.master, POLLIN, 0};
        // poll can also report a condition that brings no bytes, so only a drain that took
        // something restarts the clock.
        if (poll(&fd, 1, std::min(10, millisecondsLeft(deadline))) > 0 && drain(t)) {
            lastOutput = Clock::now();
        }
        // Notices the end of the program, after which allRead no longer holds the wait back.
        reap(t);
    }
}

bool inKeyWait(Terminal& t) {
    return !t.exited && allRead(t) && waitingForInput(t.pid);
}

bool inPause(Terminal& t) {
    return !t.exited && allRead(t) && sleeping(t.pid);
}

bool waitForKeyWait(Terminal& t, int timeoutMilliseconds) {
    // Two looks apart, both in a wait: the program's own zero-time looks at
    // its input (before a wait, to throw typed-ahead keys away) take far less.
    int looks = 0;
    return waitUntil(
        t, [&](Terminal& u) { return (looks = inKeyWait(u) ? looks + 1 : 0) >= 2; },
        timeoutMilliseconds);
}

// Rows count from 1, as in all the harness's calls, while libvterm counts from 0. The text covers
// the full width, with blanks for empty cells; a wide glyph adds one character for two columns, so
// places in the text can differ from screen columns.
std::string rowText(Terminal& t, int row) {
    pump(t, 0);
    std::string text;
    for (int column = 0; column < t.columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(t.screen, VTermPos{row - 1, column}, &cell);
        if (cell.chars[0] == static_cast<std::uint32_t>(-1))
            continue;  // right half of a wide glyph
        if (cell.chars[0] == 0) {
            text += ' ';
            continue;
        }
        // A cell can hold a base character followed by combining ones; a zero ends the list if it
        // is not full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            appendUtf8(text, cell.chars[i]);
        }
    }
    return text;
}

std::string screenText(Terminal& t) {
    std::string text;
    for (int row = 1; row <= t.rows; ++row) text += rowText(t, row) + '\n';
    return text;
}

CellInfo cellAt(Terminal& t, int row, int column) {
    pump(t, 0);
    VTermScreenCell cell{};
    vterm_screen_get_cell(t.screen, VTermPos{row - 1, column - 1}, &cell);
    CellInfo info;
    info.text.clear();
    if (cell.chars[0] == 0 || cell.chars[0] == static_cast<std::uint32_t>(-1)) {
        info.text = " ";
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            appendUtf8(info.text, cell.chars[i]);
        }
    }
    info.bold = cell.attrs.bold;
    info.blink = cell.attrs.blink;
    if (cell.attrs.reverse) std::swap(cell.fg, cell.bg);
    info.fg = pcColourOf(t, cell.fg, 7);
    info.bg = pcColourOf(t, cell.bg, 0);
    // Bold is shown as the bright half of the palette, as on a PC: 7 with bold becomes 15.
    if (info.bold && info.fg < 8) info.fg += 8;
    return info;
}

namespace {

// Keeps the colour as the program sent it, with no mapping to the PC's palette: an index stays in
// ANSI order, and 170,85,0 is packed as 0xAA5500.
SentColour sentColour(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return {};
    if (VTERM_COLOR_IS_INDEXED(&colour)) return {SentColour::Indexed, colour.indexed.idx};
    return {SentColour::Rgb, colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue};
}

}  // namespace

// Unlike cellAt, leaves foreground and background in place under reverse video and returns that
// attribute as a flag.
SentColours sentColoursAt(Terminal& t, int row, int column) {
    pump(t, 0);
    VTermScreenCell cell{};
    vterm_screen_get_cell(t.screen, VTermPos{row - 1, column - 1}, &cell);
    return {sentColour(cell.fg), sentColour(cell.bg), cell.attrs.bold != 0,
            cell.attrs.reverse != 0};
}

CursorInfo cursor(Terminal& t) {
    pump(t, 0);
    VTermPos position{};
    vterm_state_get_cursorpos(t.state, &position);
    CursorInfo info;
    info.row = position.row + 1;
    info.column = position.col + 1;
    info.visible = t.cursorVisible;
    info.shape = t.cursorShape;
    info.blinking = t.cursorBlink;
    return info;
}

// Follows the shell's convention: a program killed by SIGKILL, signal 9, gives 137.
int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

pid_t programId(const Terminal& t) {
    return t.pid;
}

int bellCount(const Terminal& t) {
    return t.bells;
}

bool onAlternateScreen(const Terminal& t) {
    return t.altScreen;
}

// Returns a reference to the live buffer without reading first: it grows with later pumps and is
// emptied by clearOutput.
const std::string& output(const Terminal& t) {
    return t.output;
}

const std::string& errorOutput(Terminal& t) {
    drainErrors(t);
    return t.errorOutput;
}

void clearOutput(Terminal& t) {
    t.output.clear();
    // The mark is a position in output, so it has to go back to the start with it; otherwise
    // waitForResized would compare against a length that no longer exists.
    t.outputAtResize = 0;
}

void resize(Terminal& t, int rows, int columns) {
    // Output written for the old size has to be drawn before the screen changes.
    pump(t, 0);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // Has to be worked out before the new size is stored below.
    t.resized = rows != t.rows || columns != t.columns;
    vterm_set_size(t.vt, rows, columns);
    t.rows = rows;
    t.columns = columns;
    t.outputAtResize = t.output.size();
    // Comes last because the program may be signalled and redraw at once; by then the screen has
    // its new size and the output mark is set.
    ioctl(t.master, TIOCSWINSZ, &size);
}

bool waitForResized(Terminal& t, int timeoutMilliseconds) {
    int looks = 0;
    return waitUntil(
        t,
        [&](Terminal& u) {
            // Until a changed size has brought output, a program still in its old key wait would
            // look finished. As in waitForKeyWait, two looks in a row must agree.
            if ((u.resized && u.output.size() <= u.outputAtResize) || u.exited || !allRead(u) ||
                !waitingForInput(u.pid)) {
                looks = 0;
                return false;
            }
            return ++looks >= 2;
        },
        timeoutMilliseconds);
}

// Takes the last output, then closes both ends, so the program's terminal is gone. Afterwards the
// reading and writing calls find a master of -1 and do nothing.
void hangUp(Terminal& t) {
    pump(t, 0);
    closeFd(t.master);
    closeFd(t.slave);
}

void signalProgram(Terminal& t, int signalNumber) {
    // The number of an ended program may already belong to another process.
    if (t.pid > 0 && !t.exited) kill(t.pid, signalNumber);
}

int waitExit(Terminal& t, int timeoutMilliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMilliseconds));
    for (;;) {
        reap(t);
        if (t.exited) break;
        if (millisecondsLeft(deadline) == 0) {
            ADD_FAILURE() << "the program did not end in " << scaled(timeoutMilliseconds) << " ms";
            kill(t.pid, SIGKILL);
            waitpid(t.pid, nullptr, 0);
            // Marks the program as collected, so that neither the destructor nor signalProgram
            // uses its number again.
            t.exited = true;
            t.status = -1;
            return -1;
        }
        // Output has to be taken while waiting, since a program blocked on a full pty could not
        // end.
        pump(t, 10);
    }
    // Everything the program wrote before it ended is waiting on the master.
    while (t.master >= 0) {
        pollfd fd{t.master, POLLIN, 0};
        // The slave is still open on this side, so no end of file comes; 50 ms without output is
        // taken as the end.
        if (poll(&fd, 1, 50) <= 0 || !drain(t)) break;
    }
    return t.status;
}

const termios& termiosBefore(const Terminal& t) {
    return t.before;
}

// Works after the program has ended, as the slave is kept open, but not after hangUp. On failure
// the returned modes are all zero.
termios termiosNow(const Terminal& t) {
    termios modes{};
    if (t.slave < 0 || tcgetattr(t.slave, &modes) != 0) {
        ADD_FAILURE() << "the pty's modes cannot be read";
    }
    return modes;
}

// Runs the program with pipes in place of a terminal and serves all three from one loop, so that
// neither side can block the other on a full pipe.
HeadlessResult runHeadless(const std::string& workDir, std::string_view input,
                           const std::string& term, const std::string& locale,
                           int timeoutMilliseconds) {
    HeadlessResult result;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    std::vector<std::string> env = cleanEnvironment(term, locale, workDir, {});
    std::vector<std::string> args{TOSSTIME_BINARY};
    std::vector<char*> envp = pointersTo(env);
    std::vector<char*> argv = pointersTo(args);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: nothing reaches a real screen
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The originals must go once they are duplicated: with its own copy of in[1] open, the
        // program would never see the end of its input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execve(TOSSTIME_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    // The parent's copies of the write ends must be closed, or the reads below would never reach
    // end of file.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        for (int fd : {in[1], out[0], err[0]}) close(fd);
        return result;
    }
    // POLLOUT promises room for some bytes only, so a blocking write of a long input could stall
    // while the program waits for its output to be read.
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    // With nothing to send, the program sees the end of its input at once.
    if (input.empty()) closeFd(in[1]);

    // The program may stop reading early: a write to a closed pipe must not
    // end the test run.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    // Set after the fork, so the program does not inherit it; the old handling is put back after
    // the loop.
    sigaction(SIGPIPE, &ignore, &previous);

    const auto deadline = Clock::now() + std::chrono::milliseconds(scaled(timeoutMilliseconds));
    // Runs until both output pipes have reached their end, which is the sign that nothing more
    // will come.
    while (out[0] >= 0 || err[0] >= 0) {
        if (millisecondsLeft(deadline) == 0) {
            ADD_FAILURE() << "the headless run did not end in " << scaled(timeoutMilliseconds)
                          << " ms";
            kill(pid, SIGKILL);
            break;
        }
        // poll skips entries whose descriptor is -1, so closed pipes can stay in the array.
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        if (poll(fds, 3, std::min(50, millisecondsLeft(deadline))) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                closeFd(i == 0 ? out[0] : err[0]);
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = write(in[1], input.data(), input.size());
            if (n > 0) input.remove_prefix(static_cast<size_t>(n));
            // Closing the pipe marks the end of the input. A program that has closed its side
            // makes the write fail with EPIPE, which also ends the sending.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) closeFd(in[1]);
        }
    }
    closeFd(in[1]);
    closeFd(out[0]);
    closeFd(err[0]);
    sigaction(SIGPIPE, &previous, nullptr);
    int waitStatus = 0;
    // Collects the program in either case; after a timeout the status is that of the SIGKILL, 137,
    // unless it had already ended.
    waitpid(pid, &waitStatus, 0);
    result.status = exitStatusOf(waitStatus);
    return result;
}

}  // namespace tt::e2e
