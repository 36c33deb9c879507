// How close the analysis comes to the input and output it cannot avoid.
//
// Five logs of about 200 MB: the demo log repeated (about 800 bytes a run),
// a dense generated one (every run of about 200 bytes reported), one of NUL
// bytes only, one of separators only (an empty field every byte and a half)
// and the demo log with LF-only line ends. On each, menu item 2 (screen
// only) is set against the read floor, a pass of 512-byte reads that adds
// up every byte in a loop the compiler vectorises (the benchmarks are built
// -O3, as Release builds are); menu item 3 (TOSSTIME.LOG written) against
// the read-and-write floor, the same reads with the volume item 3 writes
// going out in 512-byte writes as the input goes by; --csv and --json (and
// --summary, where the program has it) against item 2 of the program. The
// read floor opens the log as any program does; the same floor with the
// log's access time left alone (O_NOATIME, as the program opens it) is
// shown beside it, and so is the read-and-write floor with its output put
// on the disk at its close, as the program's save of TOSSTIME.LOG is (the
// aims are set against the floors without). Every figure is measured in a child process of its own:
// CPU time (user + system, from wait4) and wall time, the median of several
// rounds in which all the measurements take turns. The analysis runs two
// ways: in-process (scanLog with the model console, nothing presented) and
// the real program headless (standard input a pipe, standard output thrown
// away). The program is built as it ships: Release with link-time
// optimisation, laid out by the counts of a training run, as `make run`
// and the package build it (scripts/build-trained). Each figure
// with an aim has it printed beside it.
//
// Then: a headless item-3 run over the demo directory, and the program on
// a pseudo-terminal against the same program headless.
//
// Usage: analysis_bench [rounds] [realistic|dense|nul|separators|lfonly|all] [noterminal]
// With TOSSTIME_BENCH_COMPARE set to another build of the program, that
// build is measured headless as well, in the same rounds.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/scanner.h"
#include "base/state.h"
#include "bench_log.h"
#include "console/console.h"
#include "files/channels.h"
#include "files/config.h"

namespace {

namespace fs = std::filesystem;
using tt::bench::Cost;
using tt::bench::median;

constexpr std::size_t logBytes = 200u * 1000 * 1000;
constexpr long denseRuns = 1000000;  // about 200 bytes each
constexpr std::size_t block = 512;

volatile unsigned long sink = 0;

// The read floor: the log in 512-byte reads, every byte added up. When
// `outBytes` is not 0, that many bytes go to `outPath` in 512-byte writes,
// each one as soon as the input read so far calls for it. With `noAtime`
// the log is opened as the program opens it, its access time left alone;
// with `synced` the output is put on the disk at its close, as a save of
// TOSSTIME.LOG is.
bool floorPass(const fs::path& log, std::size_t inBytes, std::size_t outBytes,
               const fs::path& outPath, bool noAtime = false, bool synced = false) {
    const int in = open(log.c_str(), O_RDONLY | (noAtime ? O_NOATIME : 0));
    if (in < 0) return false;
    int out = -1;
    if (outBytes > 0) {
        out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) return false;
    }
    unsigned char buffer[block];
    unsigned char outBuffer[block] = {};
    unsigned long sum = 0;
    std::size_t read = 0;
    std::size_t written = 0;
    for (ssize_t n; (n = ::read(in, buffer, block)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) sum += buffer[i];
        read += static_cast<std::size_t>(n);
        if (out < 0) continue;
        // Output due so far, in proportion to the input read.
        const std::size_t due =
            static_cast<std::size_t>(static_cast<double>(outBytes) * static_cast<double>(read) /
                                     static_cast<double>(inBytes));
        while (written + block <= std::min(due, outBytes)) {
            std::memcpy(outBuffer, buffer, block);
            if (::write(out, outBuffer, block) != static_cast<ssize_t>(block)) return false;
            written += block;
        }
    }
    if (out >= 0) {
        if (written < outBytes) {
            const std::size_t rest = outBytes - written;
            if (::write(out, outBuffer, rest) != static_cast<ssize_t>(rest)) return false;
        }
        if (synced && fsync(out) != 0) return false;
        close(out);
    }
    close(in);
    sink = sum;
    return true;
}

// The model console, and Enter for the one key wait item 2 ends with.
void useModelConsole() {
    tt::bench::useModelConsoleOnly();
    tt::backend.readKey = [](tt::KeyPress& key, int wait) {
        if (wait == 0) return false;
        key = tt::KeyPress{tt::Key::Enter, 0};
        return true;
    };
}

// Menu item 2 or 3 in this process, as the menu runs it.
bool analyseInProcess(int item) {
    try {
        useModelConsole();
        tt::resetConsole();
        tt::tossRun = tt::TossRun{};
        tt::config.logName = "WM.LOG";
        tt::menuChoice = static_cast<float>(item);
        if (item == 3) {
            tt::openAppend("TOSSTIME.LOG", 2);
            tt::runMode = tt::RunMode::SavingResults;
        }
        tt::scanLog();
        tt::runMode = tt::RunMode::Normal;
        tt::closeAll();
        return true;
    } catch (...) {
        return false;
    }
}

const std::string item2Keys = "2\r\r4\r";
const std::string item3Keys = "3\r4\r";

struct LogCase {
    const char* name;
    const char* description;
    fs::path dir;
    std::size_t inBytes = 0;
    std::size_t outBytes = 0;  // what item 3 appends to an empty TOSSTIME.LOG
    long reports = 0;
};

// The measurements of one log.
enum Measure {
    ReadFloor,
    ReadFloorNoAtime,
    Item2InProcess,
    Item2Program,
    Item2Compared,
    CsvProgram,
    JsonProgram,
    SummaryProgram,
    ReadWriteFloor,
    ReadWriteFloorSynced,
    Item3InProcess,
    Item3Program,
    Item3Compared,
    measureCount
};

// Another build of the program to set beside this one, or null.
const char* comparedProgram = nullptr;
// The program has --summary.
bool withSummary = false;

// Each measurement, in the order printed, with the one its ratios are
// taken against (itself for a floor).
struct MeasureLine {
    Measure measure;
    const char* name;
    Measure against;
};

const MeasureLine measureLines[measureCount] = {
    {ReadFloor, "read floor (512-byte reads)", ReadFloor},
    {ReadFloorNoAtime, "  the same, O_NOATIME", ReadFloor},
    {Item2InProcess, "item 2, in-process", ReadFloor},
    {Item2Program, "item 2, program headless", ReadFloor},
    {Item2Compared, "item 2, compared build", ReadFloor},
    {CsvProgram, "--csv, against item 2", Item2Program},
    {JsonProgram, "--json, against item 2", Item2Program},
    {SummaryProgram, "--summary, against item 2", Item2Program},
    {ReadWriteFloor, "read-and-write floor", ReadWriteFloor},
    {ReadWriteFloorSynced, "  the same, synced at its close", ReadWriteFloor},
    {Item3InProcess, "item 3, in-process", ReadWriteFloor},
    {Item3Program, "item 3, program headless", ReadWriteFloor},
    {Item3Compared, "item 3, compared build", ReadWriteFloor},
};

// The aim for a measurement on a log, as the most its CPU median may be
// against the one it is set against; 0 where there is none.
double aimFor(const LogCase& c, Measure m) {
    const std::string name = c.name;
    if (m == CsvProgram || m == JsonProgram || m == SummaryProgram) return 1.05;
    if (name == "realistic") {
        if (m == Item2Program) return 1.55;
        if (m == Item3Program) return 1.45;
    }
    if (name == "separators" && m == Item2Program) return 2.5;
    if (name == "dense" && m == Item3Program) return 1.8;
    if ((name == "NUL" || name == "LF-only") && (m == Item2Program || m == Item3Program)) {
        return 2.0;
    }
    return 0;
}

// The measurements taken in every round.
std::vector<Measure> measuresTaken() {
    std::vector<Measure> taken;
    for (const MeasureLine& line : measureLines) {
        const Measure m = line.measure;
        if ((m == Item2Compared || m == Item3Compared) && comparedProgram == nullptr) continue;
        if (m == SummaryProgram && !withSummary) continue;
        taken.push_back(m);
    }
    return taken;
}

Cost measureOnce(const LogCase& c, Measure measure) {
    const fs::path log = c.dir / "WM.LOG";
    std::error_code ignored;
    fs::remove(c.dir / "TOSSTIME.LOG", ignored);
    fs::remove(c.dir / "FLOOR.OUT", ignored);
    switch (measure) {
        case ReadFloor:
            return tt::bench::inChild(c.dir, [&] { return floorPass(log, c.inBytes, 0, {}); });
        case ReadFloorNoAtime:
            return tt::bench::inChild(c.dir,
                                      [&] { return floorPass(log, c.inBytes, 0, {}, true); });
        case ReadWriteFloor:
            return tt::bench::inChild(
                c.dir, [&] { return floorPass(log, c.inBytes, c.outBytes, c.dir / "FLOOR.OUT"); });
        case ReadWriteFloorSynced:
            return tt::bench::inChild(c.dir, [&] {
                return floorPass(log, c.inBytes, c.outBytes, c.dir / "FLOOR.OUT", false, true);
            });
        case Item2InProcess:
            return tt::bench::inChild(c.dir, [] { return analyseInProcess(2); });
        case Item3InProcess:
            return tt::bench::inChild(c.dir, [] { return analyseInProcess(3); });
        case Item2Program:
            return tt::bench::runProgramHeadless(c.dir, item2Keys);
        case Item3Program:
            return tt::bench::runProgramHeadless(c.dir, item3Keys);
        case CsvProgram:
            return tt::bench::runProgramHeadless(c.dir, "", TOSSTIME_BINARY, "--csv");
        case JsonProgram:
            return tt::bench::runProgramHeadless(c.dir, "", TOSSTIME_BINARY, "--json");
        case SummaryProgram:
            return tt::bench::runProgramHeadless(c.dir, "", TOSSTIME_BINARY, "--summary");
        case Item2Compared:
            return tt::bench::runProgramHeadless(c.dir, item2Keys, comparedProgram);
        default:
            return tt::bench::runProgramHeadless(c.dir, item3Keys, comparedProgram);
    }
}

// Whether the program's usage text names the option.
bool programHas(const char* option) {
    const std::string command = std::string(TOSSTIME_BINARY) + " --help";
    std::FILE* help = popen(command.c_str(), "r");
    if (help == nullptr) return false;
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, help)) > 0;) text.append(chunk, n);
    pclose(help);
    return text.find(option) != std::string::npos;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One unmeasured pass: the page cache takes the log, and item 3 of the
// program and of the in-process analysis must write the same file.
void prepare(LogCase& c) {
    c.inBytes = fs::file_size(c.dir / "WM.LOG");
    Cost warm = tt::bench::inChild(c.dir, [&] { return floorPass(c.dir / "WM.LOG", 1, 0, {}); });
    tt::bench::runProgramHeadless(c.dir, item3Keys);
    const std::string program = readAll(c.dir / "TOSSTIME.LOG");
    fs::remove(c.dir / "TOSSTIME.LOG");
    tt::bench::inChild(c.dir, [] { return analyseInProcess(3); });
    const std::string inProcess = readAll(c.dir / "TOSSTIME.LOG");
    fs::remove(c.dir / "TOSSTIME.LOG");
    c.outBytes = program.size();
    for (std::size_t at = 0; (at = program.find("Start Time :", at)) != std::string::npos; ++at) {
        ++c.reports;
    }
    if (program != inProcess || !warm.ok) {
        std::printf(
            "  the program and the in-process analysis wrote different results (%zu and"
            " %zu bytes)\n",
            program.size(), inProcess.size());
    }
}

void report(const LogCase& c, const std::array<std::vector<Cost>, measureCount>& costs) {
    std::printf("\n%s log (%s): %.1f MB, %ld runs reported, %.1f MB to TOSSTIME.LOG\n", c.name,
                c.description, static_cast<double>(c.inBytes) / 1e6, c.reports,
                static_cast<double>(c.outBytes) / 1e6);
    std::printf("  %-30s %7s %7s %7s %7s %13s  %s\n", "", "CPU s", "ratio", "wall s", "ratio",
                "least CPU s", "aim (CPU ratio)");
    std::array<double, measureCount> cpuMedian{};
    std::array<double, measureCount> wallMedian{};
    std::array<double, measureCount> cpuLeast{};
    for (const MeasureLine& line : measureLines) {
        const Measure m = line.measure;
        if (costs[m].empty()) continue;
        std::vector<double> cpu;
        std::vector<double> wall;
        for (const Cost& cost : costs[m]) {
            cpu.push_back(cost.cpu);
            wall.push_back(cost.wall);
        }
        cpuMedian[m] = median(cpu);
        wallMedian[m] = median(wall);
        // The least CPU time of the rounds, the one least disturbed by the
        // other work on the machine, with its ratio to the floor's least.
        cpuLeast[m] = *std::min_element(cpu.begin(), cpu.end());
        if (line.against == m) {
            std::printf("  %-30s %7.3f %7s %7.3f %7s %7.3f\n", line.name, cpuMedian[m], "",
                        wallMedian[m], "", cpuLeast[m]);
            continue;
        }
        const Measure a = line.against;
        const double ratio = cpuMedian[m] / cpuMedian[a];
        std::printf("  %-30s %7.3f %6.2fx %7.3f %6.2fx %7.3f %4.2fx", line.name, cpuMedian[m],
                    ratio, wallMedian[m], wallMedian[m] / wallMedian[a], cpuLeast[m],
                    cpuLeast[m] / cpuLeast[a]);
        if (const double aim = aimFor(c, m); aim > 0) {
            std::printf("  <= %.2fx  %s", aim, ratio <= aim ? "met" : "NOT MET");
        }
        std::printf("\n");
    }
}

// The machine's load average over the last minute, 5 and 15 minutes.
void printLoad(const char* when) {
    double load[3] = {};
    if (getloadavg(load, 3) == 3) {
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    }
}

// --- the program on a pseudo-terminal ---------------------------------------

using Clock = std::chrono::steady_clock;

// Item 3 then item 4 on a pseudo-terminal of 80x25, each answer typed once
// the menu prompt has appeared, as an operator would. Returns wall seconds.
double runOnTerminal(const fs::path& dir) {
    auto start = Clock::now();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int fd = -1;
    const pid_t child = forkpty(&fd, nullptr, nullptr, &size);
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        execl(TOSSTIME_BINARY, TOSSTIME_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string prompt = "selection";
    std::string seen;
    int menus = 0;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        if (menus == 2) continue;
        seen.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t at; menus < 2 && (at = seen.find(prompt)) != std::string::npos;) {
            seen.erase(0, at + prompt.size());
            const char* answer = menus == 0 ? "3\r" : "4\r";
            if (write(fd, answer, 2) < 0) return -1;
            ++menus;
        }
        if (seen.size() > prompt.size()) seen.erase(0, seen.size() - prompt.size());
    }
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("  (the program ended with status %d)\n", status);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The terminal costs the pauses the program makes there (measured on an
// empty log and taken off) and the screens it sends.
void terminalAgainstHeadless(const fs::path& base, int rounds) {
    const fs::path empty = base / "terminal-empty";
    const fs::path full = base / "terminal-50MB";
    for (const fs::path& dir : {empty, full}) {
        fs::create_directories(dir);
        tt::bench::writeConfig(dir);
    }
    tt::bench::writeLog(empty / "WM.LOG", 0);
    tt::bench::writeLog(full / "WM.LOG", denseRuns / 4);
    std::vector<double> terminal, headless, terminalEmpty, headlessEmpty;
    for (int round = 0; round < rounds; ++round) {
        for (const fs::path& dir : {empty, full}) {
            fs::remove(dir / "TOSSTIME.LOG");
            const double onTerminal = runOnTerminal(dir);
            fs::remove(dir / "TOSSTIME.LOG");
            const double alone = tt::bench::runProgramHeadless(dir, item3Keys).wall;
            (dir == empty ? terminalEmpty : terminal).push_back(onTerminal);
            (dir == empty ? headlessEmpty : headless).push_back(alone);
        }
    }
    const double t = median(terminal), h = median(headless);
    const double te = median(terminalEmpty), he = median(headlessEmpty);
    std::printf(
        "\nthe program on a %.1f MB dense log, item 3 then item 4, wall time, medians of %d\n",
        static_cast<double>(fs::file_size(full / "WM.LOG")) / 1e6, rounds);
    std::printf("  pseudo-terminal              %8.3f s  (empty log %.3f s)\n", t, te);
    std::printf("  headless (stdin a pipe)      %8.3f s  (empty log %.3f s)\n", h, he);
    std::printf("  ratio terminal / headless    %8.2fx  (the analysis alone %.2fx)\n", t / h,
                (t - te) / (h - he));
    fs::remove_all(empty);
    fs::remove_all(full);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1) rounds = 5;
    const std::string which = argc > 2 ? argv[2] : "all";
    const bool withTerminal = !(argc > 3 && std::string(argv[3]) == "noterminal");
    comparedProgram = std::getenv("TOSSTIME_BENCH_COMPARE");
    withSummary = programHas("--summary");
    const std::vector<Measure> measures = measuresTaken();

    char pattern[] = "/tmp/tosstime-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path base = pattern;

    std::vector<LogCase> cases;
    if (which == "all" || which == "realistic") {
        cases.push_back({"realistic", "the demo log repeated", base / "realistic"});
    }
    if (which == "all" || which == "dense") {
        cases.push_back({"dense", "generated, every run reported", base / "dense"});
    }
    if (which == "all" || which == "nul") {
        cases.push_back({"NUL", "NUL bytes only", base / "nul"});
    }
    if (which == "all" || which == "separators") {
        cases.push_back({"separators", "commas and CR LF only", base / "separators"});
    }
    if (which == "all" || which == "lfonly") {
        cases.push_back({"LF-only", "the realistic log without its CRs", base / "lfonly"});
    }
    for (LogCase& c : cases) {
        fs::create_directories(c.dir);
        tt::bench::writeConfig(c.dir);
        const std::string name = c.name;
        if (name == "realistic") {
            tt::bench::writeRealisticLog(c.dir / "WM.LOG", logBytes);
        } else if (name == "dense") {
            tt::bench::writeLog(c.dir / "WM.LOG", denseRuns);
        } else if (name == "NUL") {
            tt::bench::writeNulLog(c.dir / "WM.LOG", logBytes);
        } else if (name == "separators") {
            tt::bench::writeSeparatorLog(c.dir / "WM.LOG", logBytes);
        } else {
            tt::bench::writeRealisticLog(c.dir / "CR.LOG", logBytes);
            tt::bench::dropCarriageReturns(c.dir / "CR.LOG", c.dir / "WM.LOG");
            fs::remove(c.dir / "CR.LOG");
        }
        prepare(c);
    }

    std::printf(
        "analysis against its I/O floor: medians of %d rounds, all measurements taking\n"
        "turns in every round; each one a child process, CPU = user + system time from\n"
        "wait4. in-process = scanLog with the model console (nothing presented);\n"
        "program headless = the real tosstime, keys from a pipe, output thrown away,\n"
        "built as it ships (Release, link-time optimisation, laid out by a training\n"
        "run's counts). The floors add up every\n"
        "byte in a vectorised loop. The machine is shared: figures are noisy, ratios\n"
        "within a round more telling; the load average is printed before and after.\n",
        rounds);
    printLoad("before the rounds");
    std::vector<std::array<std::vector<Cost>, measureCount>> costs(cases.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            for (std::size_t k = 0; k < measures.size(); ++k) {
                // Each round starts at another measurement, so none always
                // follows the same one.
                const Measure m = measures[(k + static_cast<std::size_t>(round)) % measures.size()];
                costs[i][m].push_back(measureOnce(cases[i], m));
            }
        }
    }
    printLoad("after the rounds");
    for (std::size_t i = 0; i < cases.size(); ++i) report(cases[i], costs[i]);
    for (const LogCase& c : cases) fs::remove_all(c.dir);

    // The demo directory: a whole headless item-3 run, start to end.
    const fs::path demo = base / "demo";
    fs::copy(tt::bench::demoDirectory(), demo, fs::copy_options::recursive);
    std::vector<double> demoWall;
    for (int round = 0; round < rounds; ++round) {
        std::error_code ignored;
        fs::remove(demo / "TOSSTIME.LOG", ignored);
        demoWall.push_back(tt::bench::runProgramHeadless(demo, item3Keys).wall);
    }
    std::printf(
        "\nthe demo directory, headless item 3 then item 4: %.4f s wall (median of %d;"
        " aim well under 0.1 s)\n",
        median(demoWall), rounds);
    fs::remove_all(demo);

    if (withTerminal) terminalAgainstHeadless(base, rounds);
    fs::remove_all(base);
    return 0;
}
