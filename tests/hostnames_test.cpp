// Names on a POSIX host: code page 437 names against a tree whose names are
// UTF-8, under a UTF-8 and under the C locale, and in another character set;
// directories that may be searched but not read, as an ordinary user; and a
// directory of 100,000 entries in which a name typed as it stands is found
// without reading the directory's list.
#ifndef _WIN32

#include "host/hostnames.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "fake_host.h"
#include "files/channels.h"
#include "files/config.h"
#include "files/dosnames.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tt::testing::readFile;
using tt::testing::writeFile;

// The locale of the environment for one test, and the host's character set
// read again from it; the earlier one comes back at the end.
class LocaleOfTest {
   public:
    explicit LocaleOfTest(const char* locale) {
        if (const char* earlier = std::getenv("LC_ALL")) previous_ = earlier;
        ::setenv("LC_ALL", locale, 1);
        tt::readHostCharset();
    }
    ~LocaleOfTest() {
        if (previous_) {
            ::setenv("LC_ALL", previous_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
        tt::readHostCharset();
    }
    LocaleOfTest(const LocaleOfTest&) = delete;
    LocaleOfTest& operator=(const LocaleOfTest&) = delete;

   private:
    std::optional<std::string> previous_;
};

// Host names as UTF-8 bytes, written out so that the test says what is on
// the disk.
const std::string buero = "B\xC3\xBCro";                                // Büro
const std::string ninoLog = "ni\xC3\xB1o.log";                          // niño.log
const std::string boxTxt = "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97.txt";  // ╔═╗.txt
const std::string cafeTxt = "CAF\xC3\xA9.TXT";                          // CAFé.TXT
const std::string latinCafe = "caf\xE9.txt";                  // caf, é in ISO 8859-1: not UTF-8
const std::string nihonLog = "\xE6\x97\xA5\xE6\x9C\xAC.log";  // 日本.log
const std::string smileLog = "\xE2\x98\xBA.log";  // ☺.log: the glyph of 01h, which no name holds

class HostNameConversion : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "tthn"));
    }
    void TearDown() override {
        tt::closeAll();
        tt::testing::leaveScratchDir(scratch);
    }
    std::string at(const std::string& entry) const { return scratch.dir.string() + "/" + entry; }
    // The host names in a directory of the scratch one.
    std::set<std::string> names(const std::string& dir = ".") const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(scratch.dir / dir)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }
    tt::testing::ScratchDir scratch;
};

TEST_F(HostNameConversion, ConvertsCodePage437ToUtf8AndBack) {
    struct Case {
        const char* part;  // code page 437
        const char* host;  // UTF-8
    };
    const Case cases[] = {
        {"WM.LOG", "WM.LOG"},
        {"CAF\x82", "CAF\xC3\xA9"},                                // é
        {"B\x81RO", "B\xC3\xBCRO"},                                // ü
        {"NI\xA4O", "NI\xC3\xB1O"},                                // ñ
        {"\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},  // ╔═╗
        {"\xB0\xDB", "\xE2\x96\x91\xE2\x96\x88"},                  // ░█
        {"\xE1\xE6", "\xC3\x9F\xC2\xB5"},                          // ßµ
        {"A\xFF", "A\xC2\xA0"},                                    // the no-break space
        {"A\x7F", "A\x7F"},                                        // DEL is the host's DEL
    };
    for (const char* locale : {"C.UTF-8", "C"}) {
        LocaleOfTest inLocale(locale);
        EXPECT_EQ(tt::hostCharset(), "UTF-8") << locale;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.part);
            std::string host;
            ASSERT_TRUE(tt::hostNameOf(c.part, host));
            EXPECT_EQ(host, c.host);
            std::string back;
            ASSERT_TRUE(tt::dosNameOf(host, back));
            EXPECT_EQ(back, c.part);
        }
        // Host names that no code page 437 name stands for.
        const std::string noForm[] = {
            nihonLog,       smileLog,
            "\xE2\x8C\x82",                      // ⌂, the glyph of DEL
            latinCafe,      "\xC3",              // cut short
            "\xC0\xAF",     "\xE0\x80\xAF",      // overlong
            "\xED\xA0\x80", "\xF0\x9F\x98\x80",  // a surrogate, a character past 64K
            "\x80",         "A\xC3\x28",
        };
        for (const std::string& host : noForm) {
            SCOPED_TRACE(host);
            std::string part;
            EXPECT_FALSE(tt::dosNameOf(host, part));
        }
    }
}

// Typed names reach entries named in UTF-8, found and created, whether the
// locale says UTF-8 or says nothing (the C locale of cron and scripts).
TEST_F(HostNameConversion, FindsAndCreatesUtf8NamesInEitherLocale) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        LocaleOfTest inLocale(locale);
        fs::create_directory(buero);
        writeFile(buero + "/wm.log", "log\r\n");
        writeFile(ninoLog, "nino\r\n");
        writeFile(boxTxt, "box\r\n");
        writeFile(nihonLog, "nihon\r\n");
        writeFile(latinCafe, "latin\r\n");
        struct Case {
            std::string name;      // typed: code page 437
            std::string resolves;  // host entry, relative to the scratch directory
        };
        const Case cases[] = {
            {"B\x81ro\\wm.log", buero + "/wm.log"},
            {"b\x81RO\\WM.LOG", buero + "/wm.log"},
            {"NI\xA4O.LOG", ninoLog},
            {"\xC9\xCD\xBB.txt", boxTxt},
            // Written in the host's own characters, as in a TOSSTIME.CFG edited
            // on the host: found by its bytes.
            {buero + "\\wm.log", buero + "/wm.log"},
            {nihonLog, nihonLog},
            // caf\xE9 is not UTF-8: no code page 437 name reaches it, and é
            // (82h) is created under its own name.
            {"caf\x82.txt", cafeTxt},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(tt::hostPathOf(c.name), at(c.resolves));
        }

        tt::openOutput("caf\x82.txt", 2);
        tt::writeLine(2, "created");
        tt::closeChannel(2);
        EXPECT_EQ(readFile(cafeTxt), "created\r\n");
        EXPECT_EQ(readFile(latinCafe), "latin\r\n");
        tt::openInput("CAF\x82.TXT", 1);
        EXPECT_EQ(tt::readField(1), "created");
        tt::closeChannel(1);
        tt::openAppend("b\x81ro\\\xC9\xCD.log", 2);
        tt::writeLine(2, "appended");
        tt::closeChannel(2);
        EXPECT_EQ(names(buero), (std::set<std::string>{"wm.log", "\xE2\x95\x94\xE2\x95\x90.LOG"}));

        for (const auto& entry : fs::directory_iterator(scratch.dir)) fs::remove_all(entry);
    }
}

// A name stored decomposed (the letter, then its accent, as some systems
// and copies store it) is the same name as the composed one: a typed name
// finds it either way, and what is created keeps the composed form.
TEST_F(HostNameConversion, DecomposedNamesAreComparedComposed) {
    const std::string bueroDecomposed = "Bu\xCC\x88ro";     // B, u, U+0308, r, o
    const std::string ninoDecomposed = "NIN\xCC\x83O.LOG";  // N, U+0303
    const std::string cafeDecomposed = "cafe\xCC\x81.txt";  // e, U+0301
    const struct {
        const char* host;
        const char* part;
    } conversions[] = {
        {"Bu\xCC\x88ro", "B\x81ro"},   {"A\xCC\x8A", "\x8F"},  // Å
        {"y\xCC\x88", "\x98"},                                 // ÿ
        {"c\xCC\xA7z", "\x87z"},                               // ç
        {"\xC3\xBC\xCC\x88", nullptr},  // ü with a second diaeresis: no form
        {"o\xCC\x8B", nullptr},         // ő has no code page 437 form
        {"\xCC\x88u", nullptr},         // an accent before its letter
    };
    for (const auto& c : conversions) {
        SCOPED_TRACE(c.host);
        std::string part;
        EXPECT_EQ(tt::dosNameOf(c.host, part), c.part != nullptr);
        if (c.part != nullptr) {
            EXPECT_EQ(part, c.part);
        }
    }
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        LocaleOfTest inLocale(locale);
        fs::create_directory(bueroDecomposed);
        writeFile(bueroDecomposed + "/wm.log", "log\r\n");
        writeFile(ninoDecomposed, "nino\r\n");
        writeFile(cafeDecomposed, "cafe\r\n");
        EXPECT_EQ(tt::hostPathOf("B\x81ro\\wm.log"), at(bueroDecomposed + "/wm.log"));
        EXPECT_EQ(tt::hostPathOf("\\" + scratch.dir.string().substr(1) + "\\b\x81RO\\WM.LOG"),
                  at(bueroDecomposed + "/wm.log"));
        EXPECT_EQ(tt::hostPathOf("ni\xA5o.log"), at(ninoDecomposed));  // Ñ
        tt::openInput("CAF\x82.TXT", 1);
        EXPECT_EQ(tt::readField(1), "cafe");
        tt::closeChannel(1);
        // Appending finds the decomposed file and writes nothing beside it.
        tt::openAppend("caf\x82.txt", 2);
        tt::writeLine(2, "more");
        tt::closeChannel(2);
        EXPECT_EQ(readFile(cafeDecomposed), "cafe\r\nmore\r\n");
        EXPECT_EQ(names(),
                  (std::set<std::string>{bueroDecomposed, ninoDecomposed, cafeDecomposed}));
        for (const auto& entry : fs::directory_iterator(scratch.dir)) fs::remove_all(entry);
    }
}

// The setup dialog's dirPath holds the bytes typed, so the file reads the
// same on every system, while it is written into the directory the host
// names in its own characters.
TEST_F(HostNameConversion, TheConfigurationKeepsTheTypedBytes) {
    LocaleOfTest inLocale("C.UTF-8");
    fs::create_directory(buero);
    std::string typedDir = "C:" + scratch.dir.string() + "\\B\x81ro\\";
    for (char& c : typedDir) c = c == '/' ? '\\' : c;
    tt::saveConfig({typedDir, "wm.log"});
    EXPECT_EQ(readFile(buero + "/TOSSTIME.CFG"), typedDir + "\r\nwm.log\r\n");
    EXPECT_EQ(names(), std::set<std::string>{buero});
}

// A disk that takes only part of a write: the file of the converted name
// keeps its old bytes, and nothing is made under another name; then the
// save goes through.
TEST_F(HostNameConversion, ASaveOnAFullDiskKeepsTheConvertedFile) {
    LocaleOfTest inLocale("C.UTF-8");
    fs::create_directory(buero);
    writeFile(buero + "/" + cafeTxt, "old\r\n");
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "room enough");
        std::vector<tt::testing::HostFault> faults;
        if (full) faults.push_back({tt::HostCall::Write, 1, tt::HostStatus::Ok, false, 4});
        tt::testing::HostFaults hostile(std::move(faults));
        tt::openOutput("b\x81ro\\caf\x82.txt", 2);
        tt::writeLine(2, "tossed");
        try {
            tt::closeChannel(2);
            EXPECT_FALSE(full) << "no failure";
        } catch (const tt::Failure& failure) {
            EXPECT_EQ(failure.code, tt::FailureCode::DiskFull);
        }
        EXPECT_EQ(readFile(buero + "/" + cafeTxt), full ? "old\r\n" : "tossed\r\n");
        EXPECT_EQ(names(buero), std::set<std::string>{cafeTxt});
        EXPECT_EQ(names(), std::set<std::string>{buero});
    }
}

// A locale of another character set: names are in its bytes; a character
// it lacks leaves the name's bytes as they stand.
TEST_F(HostNameConversion, UsesTheCharacterSetOfTheLocale) {
    LocaleOfTest inLocale("C.UTF-8");
    ASSERT_TRUE(tt::useHostCharset("ISO-8859-1"));
    EXPECT_EQ(tt::hostCharset(), "ISO-8859-1");
    EXPECT_FALSE(tt::useHostCharset("NO-SUCH-CHARSET"));
    EXPECT_EQ(tt::hostCharset(), "ISO-8859-1");
    std::string converted;
    EXPECT_TRUE(tt::dosNameOf("B\xFCro", converted));
    EXPECT_EQ(converted, "B\x81ro");
    EXPECT_FALSE(tt::hostNameOf("\xC9", converted));  // ╔ is not in ISO 8859-1

    fs::create_directory("B\xFCro");
    writeFile("B\xFCro/wm.log", "log\r\n");
    EXPECT_EQ(tt::hostPathOf("b\x81ro\\WM.LOG"), at("B\xFCro/wm.log"));
    EXPECT_EQ(tt::hostPathOf("caf\x82.txt"), at("CAF\xE9.TXT"));
    EXPECT_EQ(tt::hostPathOf("\xC9.txt"), at("\xC9.TXT"));
    tt::readHostCharset();
    EXPECT_EQ(tt::hostCharset(), "UTF-8");
}

// --- directories that may be searched but not read ---------------------------

// Runs `body` in a child process as an ordinary user: as root, as user and
// group nobody, since root reads every directory whatever its mode. Gives
// back what the body gave, or nothing when no ordinary user can be had.
std::optional<std::string> asOrdinaryUser(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        std::string said;
        try {
            said = body();
        } catch (const tt::Failure& failure) {
            said = "failure " + std::to_string(static_cast<int>(failure.code));
        } catch (const std::exception& error) {
            said = error.what();
        }
        std::size_t at = 0;
        while (at < said.size()) {
            const ssize_t written = ::write(pipeEnds[1], said.data() + at, said.size() - at);
            if (written <= 0) ::_exit(4);
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return said;
}

class UnlistableDirectory : public HostNameConversion {
   protected:
    void SetUp() override {
        HostNameConversion::SetUp();
        fs::create_directories("wm/sub");
        fs::create_directory("wm/wildmail.dir");
        fs::create_directory("wm/" + buero);
        for (const char* file :
             {"wm.log", "sub/wm.log", "tosstime.cfg", "Mixed.Log", "longname.text"}) {
            writeFile(fs::path("wm") / file, std::string(file) + "\r\n");
        }
        writeFile("wm/tosstime.log", "old\r\n");
        // The directories belong to the user the lookups run as, who may
        // search and write them but not read their lists.
        if (::geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator("wm")) {
                ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
            }
            ASSERT_EQ(::chown("wm", 65534, 65534), 0);
        }
        fs::permissions(scratch.dir, fs::perms(0711));
        fs::permissions("wm/sub", fs::perms(0311));
        fs::permissions("wm", fs::perms(0311));
    }
    void TearDown() override {
        fs::permissions(scratch.dir / "wm", fs::perms(0755));
        fs::permissions(scratch.dir / "wm/sub", fs::perms(0755));
        HostNameConversion::TearDown();
    }
};

TEST_F(UnlistableDirectory, FindsNamesTypedAsTheyStandAndInEitherCase) {
    struct Case {
        std::string name;      // typed, from within wm
        std::string resolves;  // host entry, relative to wm
    };
    const Case cases[] = {
        {"wm.log", "wm.log"},
        {"WM.LOG", "wm.log"},
        {"sub\\wm.log", "sub/wm.log"},
        {"SUB\\WM.LOG", "sub/wm.log"},
        {"TOSSTIME.CFG", "tosstime.cfg"},
        {"TOSSTIME.LOG", "tosstime.log"},
        {"Mixed.Log", "Mixed.Log"},
        {"longname.text", "longname.text"},
        {"LONGNAME.TEXT", "longname.text"},
        {"WildmailDirectory", "wildmail.dir"},
        {"B\x81ro", buero},
        {buero, buero},
        // What cannot be seen without the list: another mix of cases, a
        // name only its shape reaches, a file yet to be made.
        {"MIXED.LOG", "MIXED.LOG"},
        {"new.log", "NEW.LOG"},
    };
    LocaleOfTest inLocale("C.UTF-8");
    const std::string wm = scratch.dir.string() + "/wm";
    const std::optional<std::string> said = asOrdinaryUser([&] {
        fs::current_path(wm);
        std::vector<std::string> entries;
        std::string lines;
        // Proof that the list cannot be read.
        lines +=
            tt::listHostEntries(wm, entries) == tt::HostListing::Refused ? "refused\n" : "read\n";
        for (const Case& c : cases) {
            try {
                lines += tt::hostPathOf(c.name) + "\n";
            } catch (const tt::Failure& failure) {
                lines += "failure " + std::to_string(static_cast<int>(failure.code)) + "\n";
            }
        }
        // Item 3's save and the configuration's load, as the program asks.
        try {
            tt::openAppend("TOSSTIME.LOG", 2);
            tt::writeLine(2, "run");
            tt::closeChannel(2);
            tt::openInput("TOSSTIME.CFG", 1);
            lines += tt::readField(1) + "\n";
            tt::closeChannel(1);
        } catch (const tt::Failure& failure) {
            lines += "failure " + std::to_string(static_cast<int>(failure.code)) + "\n";
        }
        return lines;
    });
    if (!said) GTEST_SKIP() << "no ordinary user to run as: cannot become user nobody";
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < said->size()) {
        const std::size_t end = said->find('\n', at);
        if (end == std::string::npos) break;
        lines.push_back(said->substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), std::size(cases) + 2) << *said;
    ASSERT_EQ(lines[0], "refused") << "the directory's list could be read";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(lines[i + 1], wm + "/" + cases[i].resolves) << cases[i].name;
    }
    EXPECT_EQ(lines.back(), "tosstime.cfg");
    fs::permissions("wm", fs::perms(0755));
    EXPECT_EQ(readFile("wm/tosstime.log"), "old\r\nrun\r\n");
    EXPECT_FALSE(fs::exists("wm/TOSSTIME.LOG"));
}

// --- a directory of 100,000 entries ------------------------------------------

TEST_F(HostNameConversion, ANameTypedAsItStandsIsFoundWithoutTheList) {
    fs::create_directory("mail");
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "mail/IN%06d.PKT", i);
        const int file = ::open(name, O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0) << name;
        ::close(file);
    }
    writeFile("mail/wm.log", "log\r\n");
    writeFile("mail/TOSSTIME.LOG", "");
    fs::create_directory("mail/sub");
    fs::current_path("mail");

    struct Case {
        const char* name;
        const char* resolves;
        std::size_t lists;  // directory lists read
    };
    const Case cases[] = {
        {"wm.log", "wm.log", 0},
        {"TOSSTIME.LOG", "TOSSTIME.LOG", 0},
        {"IN099999.PKT", "IN099999.PKT", 0},
        {"sub\\wm.log", "sub/WM.LOG", 1},  // sub is there; its list, to find nothing
        {"WM.LOG", "wm.log", 1},
        {"SUB\\NEW.LOG", "sub/NEW.LOG", 2},  // one list for each directory
        {"NEW.LOG", "NEW.LOG", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = tt::hostListingsRead;
        EXPECT_EQ(tt::hostPathOf(c.name), at(std::string("mail/") + c.resolves));
        EXPECT_EQ(tt::hostListingsRead - before, c.lists);
    }
    // Item 3's own opens: the results file and the log.
    const std::size_t before = tt::hostListingsRead;
    tt::openAppend("TOSSTIME.LOG", 2);
    tt::openInput("wm.log", 1);
    EXPECT_EQ(tt::readField(1), "log");
    tt::closeAll();
    EXPECT_EQ(tt::hostListingsRead, before);
}

}  // namespace

#endif  // _WIN32
