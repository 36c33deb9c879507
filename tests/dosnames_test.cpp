// DOS-style names on the host: the drive and character rules, "." and "..",
// the 8.3 shape, and the lookup of typed parts among host entries without
// regard to case.
#include "files/dosnames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "files/channels.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::optional<tt::FailureCode> resolveFailure(std::string_view name) {
    try {
        tt::resolveDosName(name);
    } catch (const tt::Failure& failure) {
        return failure.code;
    }
    return std::nullopt;
}

// Drive C's root and a path on drive C as the host writes them: "/" and
// "/tmp" where drive C is the single root, "C:" and "C:/tmp" on Windows.
#ifdef _WIN32
const std::string rootOfC = "C:";
std::string onDriveC(const std::string& path) {
    return "C:" + path;
}
#else
const std::string rootOfC = "/";
std::string onDriveC(const std::string& path) {
    return path;
}
#endif

// The typed parts of a resolved name, in order.
std::vector<std::string> typedParts(std::string_view name) {
    std::vector<std::string> parts;
    for (const tt::NamePart& part : tt::resolveDosName(name).parts) {
        if (part.typed) parts.push_back(part.text);
    }
    return parts;
}

TEST(DosNames, ShapesPartsToEightDotThree) {
    struct Case {
        const char* part;
        const char* shaped;  // nullptr: BadFileName
    };
    const Case cases[] = {
        {"ABC", "ABC"},
        {"ABCDEFGH", "ABCDEFGH"},
        {"ABCDEFGHI", "ABCDEFGH.I"},
        {"ABCDEFGHIJKLM", "ABCDEFGH.IJK"},
        {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
        {"A.BCDE", "A.BCD"},
        {"TOSSTIME.CFG", "TOSSTIME.CFG"},
        {"A B", "A B"},
        {"ABCDEFGHI.TXT", nullptr},
        {"A.B.C", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        if (c.shaped == nullptr) {
            try {
                tt::shapePart(c.part);
                ADD_FAILURE() << "no failure";
            } catch (const tt::Failure& failure) {
                EXPECT_EQ(failure.code, tt::FailureCode::BadFileName);
            }
        } else {
            EXPECT_EQ(tt::shapePart(c.part), c.shaped);
        }
    }
}

TEST(DosNames, TellsHostEntriesThatAreDosNames) {
    struct Case {
        const char* entry;
        bool dosName;
    };
    const Case cases[] = {
        {"wm.log", true},
        {"Mixed.Cfg", true},
        {"TOSSTIME", true},
        {"A", true},
        {"A.", true},
        {"longfilename", false},
        {"mailer dir", false},
        {"longfilename.txt", false},
        {"wm.log.old", false},
        {"TOSSTIME.LOG~", false},
        {"TOSSTIME.CFG.bak", false},
        {".profile", false},
        {"WM.LOGS", false},
        {"a+b.txt", false},
        {"x;1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(tt::isDosName(c.entry), c.dosName);
    }
}

TEST(DosNames, RefusesBadNames) {
    using tt::FailureCode;
    const std::pair<std::string, FailureCode> cases[] = {
        {"", FailureCode::BadFileNameOrNumber},     {"A:X", FailureCode::DeviceUnavailable},
        {"d:\\X", FailureCode::DeviceUnavailable},  {"A:X:", FailureCode::DeviceUnavailable},
        {"Q:*", FailureCode::DeviceUnavailable},    {"1:X", FailureCode::DeviceUnavailable},
        {"*.LOG", FailureCode::BadFileName},        {"WM.?OG", FailureCode::BadFileName},
        {"C:X:Y", FailureCode::BadFileName},        {"A\"B", FailureCode::BadFileName},
        {"A\001B", FailureCode::BadFileName},       {"A.B.C", FailureCode::BadFileName},
        {"\\DIR.X.Y\\A", FailureCode::BadFileName}, {"ABCDEFGHI.TXT", FailureCode::BadFileName},
        {"\\..", FailureCode::BadFileName},         {"C:\\A\\..\\..\\X", FailureCode::BadFileName},
        {"\\...", FailureCode::BadFileName},
    };
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolveFailure(name), code);
    }
    for (char c : std::string("+,:;<=>[]|")) {
        SCOPED_TRACE(c);
        EXPECT_EQ(resolveFailure(std::string("AB") + c + "C"), FailureCode::BadFileName);
    }
}

// The limit counts what the name gives: the working directory stands in as
// "C:\" whatever its real length.
TEST(DosNames, LimitsTheNameTo129Characters) {
    std::string parts;
    while (parts.size() < 126) parts += "ABCDEFG\\";
    parts.resize(126);
    EXPECT_EQ(resolveFailure(parts), std::nullopt);
    EXPECT_EQ(resolveFailure(parts + "X"), tt::FailureCode::BadFileName);
    EXPECT_EQ(resolveFailure("C:\\" + parts), std::nullopt);
    EXPECT_EQ(resolveFailure("C:\\" + parts + "XX"), tt::FailureCode::BadFileName);
}

TEST(DosNames, ResolvesDotsCaseAndSeparators) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(typedParts("c:\\abc\\def.txt"), (Parts{"ABC", "DEF.TXT"}));
    EXPECT_EQ(typedParts("/abc/def.txt"), (Parts{"ABC", "DEF.TXT"}));
    EXPECT_EQ(typedParts("\\A\\.\\B\\..\\C"), (Parts{"A", "C"}));
    EXPECT_EQ(typedParts("\\A\\\\B\\"), (Parts{"A", "B"}));
    EXPECT_EQ(typedParts("\\longdirectory\\x"), (Parts{"LONGDIRE.CTO", "X"}));
    // ".." takes a part away before any part is shaped: one that could not be
    // shaped is no failure once it is gone.
    EXPECT_EQ(typedParts("\\ABCDEFGHI.TXT\\..\\X"), (Parts{"X"}));
    EXPECT_TRUE(tt::resolveDosName("C:\\").parts.empty());
    EXPECT_EQ(tt::hostPathOf("C:\\"), rootOfC);
    EXPECT_EQ(tt::hostPathOf("\\A\\.."), rootOfC);
}

// Each test runs in a fresh directory of its own.
class HostNames : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(tt::testing::enterScratchDir(scratch, "ttdn"));
    }
    void TearDown() override {
        tt::closeAll();
        tt::testing::leaveScratchDir(scratch);
    }
    static void touch(const fs::path& path) { tt::testing::writeFile(path, "x\r\n"); }
    std::string at(const std::string& entry) const { return scratch.dir.string() + "/" + entry; }
    tt::testing::ScratchDir scratch;
};

TEST_F(HostNames, RelativeNamesStartInTheWorkingDirectory) {
    std::size_t depth = 0;
    for (const fs::path& part : scratch.dir.relative_path()) depth += !part.empty();
    std::string up;
    for (std::size_t i = 0; i < depth; ++i) up += "..\\";
    EXPECT_EQ(tt::hostPathOf("X.TXT"), at("X.TXT"));
    EXPECT_EQ(tt::hostPathOf("C:X.TXT"), at("X.TXT"));
    EXPECT_EQ(tt::hostPathOf(".\\X.TXT"), at("X.TXT"));
    EXPECT_EQ(tt::hostPathOf("..\\" + scratch.dir.filename().string() + "\\x.txt"), at("X.TXT"));
    EXPECT_EQ(tt::hostPathOf(up + "TMP"), onDriveC("/tmp"));
    EXPECT_EQ(resolveFailure(up + "..\\TMP"), tt::FailureCode::BadFileName);
}

// A working directory that is gone cannot be read: relative names fail,
// names from the root do not need it.
TEST_F(HostNames, AnUnreadableWorkingDirectoryIsAMissingDevice) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps a current directory from being removed";
#endif
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(scratch.dir / "gone");
    EXPECT_EQ(resolveFailure("X.TXT"), tt::FailureCode::DeviceUnavailable);
    EXPECT_EQ(resolveFailure("C:X.TXT"), tt::FailureCode::DeviceUnavailable);
    EXPECT_EQ(tt::hostPathOf("C:\\TMP"), onDriveC("/tmp"));
}

TEST_F(HostNames, MatchesHostEntriesWithoutRegardToCase) {
    fs::create_directory("wildmail");
    touch("wildmail/wm.log");
    touch("longname.text");
    touch("averyverylongname");
    EXPECT_EQ(tt::hostPathOf("WILDMAIL\\WM.LOG"), at("wildmail/wm.log"));
    EXPECT_EQ(tt::hostPathOf("Wildmail/Wm.Log"), at("wildmail/wm.log"));
    EXPECT_EQ(tt::hostPathOf("longname.text"), at("longname.text"));
    EXPECT_EQ(tt::hostPathOf("LongName.Text"), at("longname.text"));
    // Its 8.3 shape is another name: that file is not there.
    EXPECT_EQ(tt::hostPathOf("LONGNAME.TEX"), at("LONGNAME.TEX"));
    EXPECT_EQ(tt::hostPathOf("averyverylongname"), at("averyverylongname"));
    EXPECT_EQ(tt::hostPathOf("wildmail\\new.log"), at("wildmail/NEW.LOG"));
    EXPECT_EQ(tt::hostPathOf("nodir\\new.log"), at("NODIR/NEW.LOG"));
    std::string absolute =
        "C:/" + scratch.dir.relative_path().generic_string() + "\\WILDMAIL\\WM.LOG";
    for (char& c : absolute) c = c == '/' ? '\\' : c;
    EXPECT_EQ(tt::hostPathOf(absolute), at("wildmail/wm.log"));
}

TEST_F(HostNames, PrefersTheExactNameThenTheFirstInByteOrder) {
#ifdef _WIN32
    GTEST_SKIP() << "names that differ in case only are one file on Windows";
#endif
    touch("wm.log");
    touch("Wm.log");
    touch("wm.log.old");
    EXPECT_EQ(tt::hostPathOf("wm.log"), at("wm.log"));
    EXPECT_EQ(tt::hostPathOf("WM.LOG"), at("Wm.log"));
    touch("WM.LOG");
    EXPECT_EQ(tt::hostPathOf("WM.LOG"), at("WM.LOG"));
    EXPECT_EQ(tt::hostPathOf("wM.lOg"), at("WM.LOG"));
}

// A name finds the entry of its own name, or one that is a DOS name equal
// to its 8.3 shape; never a backup, a rotated log or a sibling that merely
// shapes alike, which a write would damage.
TEST_F(HostNames, NeverFindsANeighbourThatShapesAlike) {
    struct Case {
        std::vector<const char*> entries;  // files; a trailing '/' makes a directory
        const char* name;                  // as typed
        const char* resolves;              // the host entry, relative to the scratch directory
    };
    const Case cases[] = {
        {{"TOSSTIME.LOG.bak"}, "TOSSTIME.LOG", "TOSSTIME.LOG"},
        {{"tosstime.log.1"}, "TOSSTIME.LOG", "TOSSTIME.LOG"},
        {{"TOSSTIME.LOG~"}, "TOSSTIME.LOG", "TOSSTIME.LOG"},
        {{"TOSSTIME.CFG.orig"}, "TOSSTIME.CFG", "TOSSTIME.CFG"},
        {{"TOSSTIME.CFG.bak", "tosstime.cfg"}, "TOSSTIME.CFG", "tosstime.cfg"},
        {{"wm.log.1", "WM.LOG"}, "wm.log", "WM.LOG"},
        {{"wm.log", "WM.LOG.1"}, "WM.LOG", "wm.log"},
        {{"WildmailDirOld/", "WildmailDirectory/"}, "WildmailDirectory", "WildmailDirectory"},
        {{"WildmailDirOld/", "WildmailDirectory/"}, "wildmaildirectory", "WildmailDirectory"},
        {{"WildmailDirOld/"}, "WildmailDirectory", "WILDMAIL.DIR"},
        {{"wildmail.dir/", "WildmailDirOld/"}, "WildmailDirectory", "wildmail.dir"},
        {{"longfilename"}, "LONGFILE.NAM", "LONGFILE.NAM"},
        {{"LONGFILE.NAM", "longfilename"}, "longfilename", "longfilename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = scratch.dir / "case";
        fs::create_directory(dir);
        fs::current_path(dir);
        for (std::string entry : c.entries) {
            if (entry.back() == '/') {
                fs::create_directory(entry.substr(0, entry.size() - 1));
            } else {
                touch(entry);
            }
        }
        EXPECT_EQ(tt::hostPathOf(c.name), (dir / c.resolves).generic_string());
        fs::current_path(scratch.dir);
        fs::remove_all(dir);
    }
}

TEST_F(HostNames, CreatedFilesGetTheUpperCaseName) {
    tt::openOutput("results.txt", 2);
    tt::writeLine(2, "x");
    tt::closeChannel(2);
    EXPECT_TRUE(fs::exists(at("RESULTS.TXT")));
    tt::openAppend("longresults", 2);
    tt::closeChannel(2);
    EXPECT_TRUE(fs::exists(at("LONGRESU.LTS")));
}

// The same file under two names is the same file for the already-open test.
TEST_F(HostNames, NamesOfOneHostFileAreTheSameFile) {
    touch("wm.log");
    std::vector<const char*> others = {"wm.log", "c:WM.LOG", ".\\WM.LOG"};
#ifndef _WIN32
    // Links to files need a privilege on Windows.
    fs::create_symlink("wm.log", "link.log");
    others.push_back("LINK.LOG");
#endif
    tt::openInput("WM.LOG", 1);
    for (const char* other : others) {
        SCOPED_TRACE(other);
        try {
            tt::openAppend(other, 2);
            ADD_FAILURE() << "no failure";
        } catch (const tt::Failure& failure) {
            EXPECT_EQ(failure.code, tt::FailureCode::FileAlreadyOpen);
        }
    }
}

TEST_F(HostNames, RunsFromALongLowerCaseWorkingDirectory) {
    fs::path deep =
        scratch.dir / "a very long lower-case directory.name.with.dots" / "and deeper still";
    fs::create_directories(deep);
    fs::current_path(deep);
    tt::testing::writeFile("TOSSTIME.CFG", "C:\\WM\\\r\nwm.log\r\n");
    tt::openInput("tosstime.cfg", 1);
    EXPECT_EQ(tt::readField(1), "C:\\WM\\");
    EXPECT_EQ(tt::readField(1), "wm.log");
    tt::closeChannel(1);
    tt::openAppend("TOSSTIME.LOG", 2);
    tt::writeLine(2, "run");
    tt::closeChannel(2);
    EXPECT_TRUE(fs::exists(deep / "TOSSTIME.LOG"));
    EXPECT_EQ(tt::hostPathOf("..\\X"), (deep.parent_path() / "X").generic_string());
}

}  // namespace
