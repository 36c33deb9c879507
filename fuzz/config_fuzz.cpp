// Start-up over an arbitrary TOSSTIME.CFG: loading always ends, with the
// first two fields as the Wildmail directory and log name, or, when the file
// holds fewer than two fields, in the setup dialog as for a missing file.
//
// The expected fields come from a reference of the field rules of its own,
// written from what the rules say rather than how the reader works:
// - the data end at the first 1Ah byte (or the end of the file);
// - blanks before a field are skipped; nothing but blanks left: no field;
// - a field opening with a quote runs to the next quote, NULs dropped; after
//   the quote, blanks and then one comma or one line end (CR, with an LF
//   right after it) are passed over, anything else begins the next field;
// - any other field runs to a comma or to a CR that does not come straight
//   after an LF of the field; the comma, or the CR and an LF right after it,
//   go with it. LF, CR and NUL bytes inside it are dropped; then trailing
//   blanks go, leading blanks and tabs go, and a field then opening with a
//   quote is what lies between it and the next quote (or its end).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/state.h"
#include "console/console.h"
#include "control/program.h"
#include "control/trap.h"
#include "files/channels.h"
#include "files/config.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// --- the reference -----------------------------------------------------------

struct FieldText {
    std::string_view data;  // up to the end mark
    std::size_t at = 0;

    bool more() const { return at < data.size(); }
    char peek() const { return data[at]; }
};

std::string withoutBytes(std::string_view text, std::string_view dropped) {
    std::string kept;
    for (char c : text) {
        if (dropped.find(c) == std::string_view::npos) kept.push_back(c);
    }
    return kept;
}

std::string quotedField(FieldText& in) {
    const std::size_t open = in.at;
    const std::size_t close = in.data.find('"', open + 1);
    if (close == std::string_view::npos) {
        in.at = in.data.size();
        return withoutBytes(in.data.substr(open + 1), std::string_view("\0", 1));
    }
    std::string text =
        withoutBytes(in.data.substr(open + 1, close - open - 1), std::string_view("\0", 1));
    in.at = close + 1;
    while (in.more() && in.peek() == ' ') ++in.at;
    if (in.more() && in.peek() == ',') {
        ++in.at;
    } else if (in.more() && in.peek() == '\r') {
        ++in.at;
        if (in.more() && in.peek() == '\n') ++in.at;
    }
    return text;
}

std::string plainField(FieldText& in) {
    std::size_t end = in.at;
    bool afterLf = false;
    while (end < in.data.size()) {
        const char c = in.data[end];
        if (c == ',' || (c == '\r' && !afterLf)) break;
        afterLf = c == '\n';
        ++end;
    }
    std::string text =
        withoutBytes(in.data.substr(in.at, end - in.at), std::string_view("\n\r\0", 3));
    in.at = end;
    if (in.more() && in.peek() == ',') {
        ++in.at;
    } else if (in.more()) {  // the CR
        ++in.at;
        if (in.more() && in.peek() == '\n') ++in.at;
    }
    const std::size_t last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    if (text[first] != '"') return text.substr(first);
    const std::size_t close = text.find('"', first + 1);
    return text.substr(first + 1, (close == std::string::npos ? text.size() : close) - first - 1);
}

std::optional<std::string> nextField(FieldText& in) {
    while (in.more() && in.peek() == ' ') ++in.at;
    if (!in.more()) return std::nullopt;
    return in.peek() == '"' ? quotedField(in) : plainField(in);
}

// --- the harness -------------------------------------------------------------

std::string workDir;

void removeWorkDir() {
    std::remove((workDir + "/TOSSTIME.CFG").c_str());
    rmdir(workDir.c_str());
}

// One directory for the whole run, entered once.
bool enterWorkDir() {
    char pattern[] = "/tmp/tosstime-config-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    workDir = pattern;
    std::atexit(removeWorkDir);
    return true;
}

void writeConfig(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen("TOSSTIME.CFG", "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

// The one place that knows how the program ends from inside a step: as at
// start-up, under the trap and with the endings of the program, the setup
// dialog (with no keys to answer it) ends at its first entry. True when the
// body was ended that way.
template <class Body>
bool endedProgram(Body&& body) {
    tt::installTrap();
    try {
        tt::runWithEndings(body);
    } catch (const tt::ProgramEnd& end) {
        check(end.status == 0);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = enterWorkDir();
    (void)ready;
    writeConfig(data, size);
    tt::resetConsole();
    tt::runMode = tt::RunMode::Normal;
    tt::config = {};

    // The default backend: no keys, the end of input at the first wait.
    const bool dialog = endedProgram([] { tt::loadConfig(); });

    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FieldText in{bytes.substr(0, bytes.find('\x1A'))};
    const std::optional<std::string> dirPath = nextField(in);
    const std::optional<std::string> logName = dirPath ? nextField(in) : std::nullopt;
    check(dialog == !logName.has_value());
    if (!dialog) {
        check(tt::config.dirPath == *dirPath);
        check(tt::config.logName == *logName);
    }
    check(!tt::channelOpen(1));
    tt::closeAll();
    return 0;
}
