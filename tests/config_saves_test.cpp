// TOSSTIME.CFG saved among the user's own files: the new file is the
// program's own, made new under a name no user file has, so a user's
// TOSSTIME.CFG.NEW, links and other neighbours are never touched; a first
// save makes nothing under the name TOSSTIME.CFG until the whole file takes
// it, whenever the program is killed; owner, group and mode are kept; and a
// directory that takes no new file still lets a file the user may write be
// rewritten, in place.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "fake_host.h"
#include "files/channels.h"
#include "files/config.h"

namespace analysis_test {
namespace {

namespace fs = std::filesystem;
using tt::HostCall;
using tt::HostStatus;
using tt::testing::HostFault;
using tt::testing::HostFaults;

const std::string oldConfig = crlf({"C:\\OLD\\", "OLD.LOG"});
const std::string newConfig = crlf({"C:.\\", "NEW.LOG"});
const std::string notes = "the user's own notes\r\n";

class ConfigBeside : public AnalysisTest {
   protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        tt::config = {"C:.\\", "NEW.LOG"};
    }
    void TearDown() override {
        tt::discardAll();
        AnalysisTest::TearDown();
    }

    // The save as the setup dialog makes it, its failures raised. True when
    // it was made.
    static bool save(std::vector<HostFault> faults = {}) {
        HostFaults hostile(std::move(faults));
        try {
            writeConfig();
            return true;
        } catch (const tt::Failure&) {
            tt::discardAll();
            return false;
        }
    }
    static void writeConfig() {
        tt::openOutput("TOSSTIME.CFG", 2);
        tt::beginWhole(2);
        tt::writeLine(2, tt::config.dirPath);
        tt::writeLine(2, tt::config.logName);
        tt::endWhole(2);
        tt::closeChannel(2);
    }

    // The names in the test's directory.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }
};

#ifndef _WIN32
// A neighbour named as the new file of a careless program would be: a file
// of the user's, a hard link to another, a link to another and a link to
// nowhere. None of them is opened, written, followed or removed, whether
// the save is made, is a first one, or fails.
TEST_F(ConfigBeside, AUsersTosstimeCfgNewAndLinksOfThatNameAreNeverTouched) {
    struct Neighbour {
        const char* name;
        std::function<void()> make;
    };
    const Neighbour neighbours[] = {
        {"a file of that name", [] { writeFile("TOSSTIME.CFG.NEW", notes); }},
        {"a hard link to the notes", [] { fs::create_hard_link("NOTES.TXT", "TOSSTIME.CFG.NEW"); }},
        {"a link to the notes", [] { fs::create_symlink("NOTES.TXT", "TOSSTIME.CFG.NEW"); }},
        {"a link to nowhere", [] { fs::create_symlink("NOWHERE.TXT", "TOSSTIME.CFG.NEW"); }},
        {"a pipe of that name", [] { ASSERT_EQ(::mkfifo("TOSSTIME.CFG.NEW", 0644), 0); }},
    };
    struct Save {
        const char* name;
        bool existed;
        std::vector<HostFault> faults;
    };
    const Save saves[] = {
        {"revising", true, {}},
        {"a first save", false, {}},
        {"revising, the disk full",
         true,
         {HostFault{HostCall::Write, 1, HostStatus::DiskFull, false, {}}}},
        {"a first save, the rename refused",
         false,
         {HostFault{HostCall::Replace, 1, HostStatus::AccessDenied, true, {}}}},
    };
    for (const Neighbour& neighbour : neighbours) {
        for (const Save& s : saves) {
            SCOPED_TRACE(std::string(neighbour.name) + ", " + s.name);
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
            writeFile("NOTES.TXT", notes);
            neighbour.make();
            const fs::file_status before = fs::symlink_status("TOSSTIME.CFG.NEW");
            if (s.existed) writeFile("TOSSTIME.CFG", oldConfig);
            const bool made = save(s.faults);
            EXPECT_EQ(made, s.faults.empty());
            if (made || s.existed) {
                EXPECT_EQ(readFile("TOSSTIME.CFG"), made ? newConfig : oldConfig);
            }
            EXPECT_EQ(readFile("NOTES.TXT"), notes);
            EXPECT_EQ(fs::symlink_status("TOSSTIME.CFG.NEW").type(), before.type());
            if (fs::is_regular_file(fs::symlink_status("TOSSTIME.CFG.NEW"))) {
                EXPECT_EQ(readFile("TOSSTIME.CFG.NEW"), notes);
            }
            std::set<std::string> expected = {"NOTES.TXT", "TOSSTIME.CFG.NEW"};
            if (made || s.existed) expected.insert("TOSSTIME.CFG");
            EXPECT_EQ(names(), expected);
        }
    }
}

// The new file while it is written: a name of its own beside the old one,
// no DOS name, made afresh by every save.
TEST_F(ConfigBeside, TheNewFileHasANameOfItsOwnWhileItIsWritten) {
    writeFile("TOSSTIME.CFG", oldConfig);
    std::set<std::string> seen;
    for (int round = 0; round < 2; ++round) {
        tt::openOutput("TOSSTIME.CFG", 2);
        std::set<std::string> during = names();
        during.erase("TOSSTIME.CFG");
        ASSERT_EQ(during.size(), 1u);
        const std::string name = *during.begin();
        EXPECT_TRUE(name.starts_with(".TOSSTIME.CFG.") && name.ends_with(".tmp")) << name;
        seen.insert(name);
        tt::writeLine(2, "C:.\\");
        tt::writeLine(2, "NEW.LOG");
        tt::closeChannel(2);
        EXPECT_EQ(names(), std::set<std::string>{"TOSSTIME.CFG"});
    }
    EXPECT_EQ(seen.size(), 2u);
}

// The program killed at each host call of a save: TOSSTIME.CFG is missing,
// the old file or the whole new one, never empty or in part; no file of
// another name ever becomes it. Only the new file, under its own name, may
// be left behind by a kill, which nothing can clean up.
TEST_F(ConfigBeside, AKillAtAnyStepOfASaveLeavesNoFileOrAWholeOne) {
    for (bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun ? "a first save" : "revising");
        int calls = 0;
        {
            if (!firstRun) writeFile("TOSSTIME.CFG", oldConfig);
            HostFaults counting;
            writeConfig();
            calls = tt::testing::hostCalls();
        }
        ASSERT_GT(calls, 3);
        for (int nth = 1; nth <= calls + 1; ++nth) {
            SCOPED_TRACE("killed at host call " + std::to_string(nth));
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
            if (!firstRun) writeFile("TOSSTIME.CFG", oldConfig);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                static int killAt = 0;
                static int count = 0;
                killAt = nth;
                tt::hostFault = [](HostCall, std::size_t&) {
                    if (++count == killAt) ::kill(::getpid(), SIGKILL);
                    return HostStatus::Ok;
                };
                try {
                    writeConfig();
                } catch (...) {
                    ::_exit(3);
                }
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
            EXPECT_EQ(killed, nth <= calls);
            if (fs::exists("TOSSTIME.CFG")) {
                const std::string now = readFile("TOSSTIME.CFG");
                EXPECT_TRUE(now == newConfig || (!firstRun && now == oldConfig)) << now;
            } else {
                EXPECT_TRUE(firstRun);
            }
            if (!killed) {
                EXPECT_EQ(readFile("TOSSTIME.CFG"), newConfig);
            }
            std::set<std::string> left = names();
            left.erase("TOSSTIME.CFG");
            EXPECT_LE(left.size(), 1u);
            for (const std::string& name : left) EXPECT_TRUE(name.starts_with(".TOSSTIME.CFG."));
        }
    }
}

// --- owners and directories -------------------------------------------------

constexpr uid_t someUser = 65534;  // nobody
constexpr gid_t someGroup = 65534;

// Runs `body` in a child process that is the other user, not root: true
// when it exited with status 0.
bool asSomeUser(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(someGroup) != 0 || ::setuid(someUser) != 0) {
            ::_exit(4);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct stat statOf(const char* path) {
    struct stat info {};
    EXPECT_EQ(::stat(path, &info), 0) << path;
    return info;
}

// Root revising a file that is another user's: the new file is that user's
// still, with its group and mode, so the user can go on revising it.
TEST_F(ConfigBeside, RootRevisingAnotherUsersFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    writeFile("TOSSTIME.CFG", oldConfig);
    ASSERT_EQ(::chown("TOSSTIME.CFG", someUser, someGroup), 0);
    ASSERT_EQ(::chmod("TOSSTIME.CFG", 0640), 0);
    ASSERT_TRUE(save());
    EXPECT_EQ(readFile("TOSSTIME.CFG"), newConfig);
    const struct stat after = statOf("TOSSTIME.CFG");
    EXPECT_EQ(after.st_uid, someUser);
    EXPECT_EQ(after.st_gid, someGroup);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), std::set<std::string>{"TOSSTIME.CFG"});
    // And that user revises it afterwards.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    tt::config = {"C:.\\", "USER.LOG"};
    EXPECT_TRUE(asSomeUser([] { return save(); }));
    EXPECT_EQ(readFile("TOSSTIME.CFG"), crlf({"C:.\\", "USER.LOG"}));
    EXPECT_EQ(statOf("TOSSTIME.CFG").st_uid, someUser);
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
}

// A directory only root may write, a TOSSTIME.CFG the user may write: the
// file is rewritten in place, whole, its owner and mode as they were. A save
// in place that cannot be finished puts the old bytes back; a file the user
// may not write is refused as ever.
TEST_F(ConfigBeside, ADirectoryOnlyRootMayWriteStillLetsTheUsersFileBeRewritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a directory only root may write";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string config;  // what the save writes
        std::vector<HostFault> faults;
        mode_t mode;
        bool saved;
    };
    const Case cases[] = {
        {"shorter than the old", "C:\\", {}, 0644, true},
        {"longer than the old", "C:\\A\\MUCH\\LONGER\\DIRECTORY\\NAME\\", {}, 0600, true},
        {"the disk full",
         "C:\\A\\MUCH\\LONGER\\DIRECTORY\\NAME\\",
         {HostFault{HostCall::Write, 1, HostStatus::DiskFull, false, {}}},
         0644,
         false},
        {"the disk taking part",
         "C:\\A\\MUCH\\LONGER\\DIRECTORY\\NAME\\",
         {HostFault{HostCall::Write, 1, HostStatus::Ok, false, 7}},
         0644,
         false},
        {"the cut refused for good",
         "C:\\",
         {HostFault{HostCall::Truncate, 1, HostStatus::AccessDenied, true, {}}},
         0644,
         false},
        {"the sync finding the disk full",
         "C:\\",
         {HostFault{HostCall::Sync, 1, HostStatus::DiskFull, false, {}}},
         0644,
         false},
        {"a file the user may not write", "C:\\", {}, 0444, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("ROOTONLY");
        ASSERT_TRUE(fs::create_directory("ROOTONLY"));
        ASSERT_EQ(::chmod("ROOTONLY", 0755), 0);
        writeFile("ROOTONLY/TOSSTIME.CFG", oldConfig);
        ASSERT_EQ(::chown("ROOTONLY/TOSSTIME.CFG", someUser, someGroup), 0);
        ASSERT_EQ(::chmod("ROOTONLY/TOSSTIME.CFG", c.mode), 0);
        tt::config = {c.config, "W.LOG"};
        const std::vector<HostFault> faults = c.faults;
        const bool saved = asSomeUser([&] {
            if (::chdir("ROOTONLY") != 0) return false;
            return save(faults);
        });
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(readFile("ROOTONLY/TOSSTIME.CFG"), saved ? crlf({c.config, "W.LOG"}) : oldConfig);
        const struct stat after = statOf("ROOTONLY/TOSSTIME.CFG");
        EXPECT_EQ(after.st_uid, someUser);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(std::distance(fs::directory_iterator("ROOTONLY"), fs::directory_iterator()), 1);
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
}
#endif

}  // namespace
}  // namespace analysis_test
