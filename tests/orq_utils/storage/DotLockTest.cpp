// The line's lock file of a share: whose maker is gone is taken over at once, another
// computer's is waited for until it is minutes old, and one whose text cannot be read is judged by
// the markers its makers leave, or by its age.
#include "orq_utils/storage/DotLock.h"
#include "orq_utils/storage/ReplacementSweep.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Host() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string LockText(const std::string &host, long pid) {
    return "kvd line lock\nhost " + host + "\npid " + std::to_string(pid) + "\ntime 0\ntoken " +
           host + "-" + std::to_string(pid) + "-0-1\n";
}

// A process id that no process has here.
long GonePid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void SetAge(const std::string &path, time_t seconds) {
    const timespec when[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), when, 0);
}

} // namespace

TEST(DotLock, AStaleLockIsTakenOverAndALiveOneWaitedFor) {
    struct Row {
        const char *name;
        std::string text;
        time_t age;
        ORQ::EDotLock expected;
        bool byAge;
    };
    const Row rows[] = {
        {"made here by a process that is gone", LockText(Host(), GonePid()), 0,
         ORQ::DOT_LOCK_TOOK_STALE, false},
        {"made here by a live process", LockText(Host(), ::getppid()), 3600, ORQ::DOT_LOCK_HELD,
         false},
        {"made by another computer", LockText("far-away", 4242), 60, ORQ::DOT_LOCK_HELD, false},
        {"made by another computer long ago", LockText("far-away", 4242),
         ORQ::kStaleLockSeconds + 60, ORQ::DOT_LOCK_TOOK_STALE, true},
        {"without its text, new", "", 0, ORQ::DOT_LOCK_HELD, false},
        {"without its text, long ago", "", ORQ::kStaleLockSeconds + 60, ORQ::DOT_LOCK_TOOK_STALE,
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        kvdtest::TempDir dir;
        const std::string path = dir.File(".line.kvd-lock");
        kvdtest::WriteFile(path, row.text);
        SetAge(path, row.age);
        std::string token;
        ORQ::SDotLockHolder holder;
        bool byAge = false;
        EXPECT_EQ(ORQ::TryDotLock(path, token, holder, byAge), row.expected);
        EXPECT_EQ(byAge, row.byAge);
        if (row.expected == ORQ::DOT_LOCK_HELD) {
            EXPECT_EQ(kvdtest::ReadFile(path), row.text) << "a live lock was touched";
            continue;
        }
        ASSERT_EQ(ORQ::TryDotLock(path, token, holder, byAge), ORQ::DOT_LOCK_MADE);
        ORQ::RemoveDotLock(path, token);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "something stayed beside the lock";
    }
}

// Inputs the fuzz target of the lock reader was seeded with or found: each reads to a maker, or
// is refused, and a new lock file of that text that names no process gone here is waited for.
TEST(DotLock, FuzzReproducersAreReadOrRefusedAndNeverTakenWhileNew) {
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(KVD_TEST_DATA_DIR "/fuzz")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("dot-lock-", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++seen;
        const std::string text = kvdtest::ReadFile(entry.path().string());
        ORQ::SDotLockHolder holder;
        if (ORQ::ParseDotLock(text, holder)) {
            EXPECT_FALSE(ORQ::DescribeHolder(holder).empty());
        }
        kvdtest::TempDir dir;
        kvdtest::WriteFile(dir.File(".line.kvd-lock"), text);
        std::string token;
        bool byAge = false;
        EXPECT_EQ(ORQ::TryDotLock(dir.File(".line.kvd-lock"), token, holder, byAge),
                  ORQ::DOT_LOCK_HELD);
    }
    EXPECT_GE(seen, 3);
}

// The names a probe of the storage makes stay only while their maker may be at work: the open's
// tidy removes those of a process of this computer that is gone, and another computer's once
// they are minutes old.
TEST(DotLock, TheTidyRemovesTheNamesOfAKilledProbeAndKeepsALiveOnes) {
    kvdtest::TempDir dir;
    const struct {
        std::string maker;
        time_t age;
        bool stays;
    } cases[] = {
        {Host() + "-" + std::to_string(GonePid()) + "-0-1", 0, false},
        {Host() + "-" + std::to_string(::getpid()) + "-0-1", 0, true},
        {"elsewhere-12-0-1", 60, true},
        {"elsewhere-12-0-2", 11 * 60, false},
    };
    for (const auto &c : cases) {
        kvdtest::WriteFile(dir.File(".kvd-probe.f." + c.maker), "");
        SetAge(dir.File(".kvd-probe.f." + c.maker), c.age);
    }
    ORQ::TidyReplacementFolder(dir.Path(), {"hd", "dt1"});
    for (const auto &c : cases)
        EXPECT_EQ(c.stays, kvdtest::FileExists(dir.File(".kvd-probe.f." + c.maker))) << c.maker;
}

// Takers of a stale lock go one at a time: while a live taker's guard stands beside it the lock
// is left to that taker; a guard whose taker is gone goes, at a try or with the open's tidy,
// and the lock is then taken over.
TEST(DotLock, AStaleLockIsLeftToTheTakerAtWorkAndAGoneTakersGuardGoes) {
    kvdtest::TempDir dir;
    const std::string lock = dir.File(".line.kvd-lock"), guard = lock + ".taker";
    kvdtest::WriteFile(lock, LockText(Host(), GonePid()));
    std::string token;
    ORQ::SDotLockHolder holder;
    bool byAge = false;
    kvdtest::WriteFile(guard, LockText(Host(), ::getppid()));
    EXPECT_EQ(ORQ::TryDotLock(lock, token, holder, byAge), ORQ::DOT_LOCK_HELD);
    ORQ::TidyReplacementFolder(dir.Path(), {"hd", "dt1"});
    EXPECT_TRUE(kvdtest::FileExists(guard)) << "a live taker's guard went";
    EXPECT_TRUE(kvdtest::FileExists(lock)) << "the lock was taken from the taker at work";

    kvdtest::WriteFile(guard, LockText(Host(), GonePid()));
    EXPECT_EQ(ORQ::TryDotLock(lock, token, holder, byAge), ORQ::DOT_LOCK_TOOK_STALE);
    EXPECT_FALSE(kvdtest::FileExists(guard)) << "a gone taker's guard stayed";
    EXPECT_EQ(ORQ::TryDotLock(lock, token, holder, byAge), ORQ::DOT_LOCK_TOOK_STALE);
    EXPECT_EQ(ORQ::TryDotLock(lock, token, holder, byAge), ORQ::DOT_LOCK_MADE);
    kvdtest::WriteFile(guard, LockText(Host(), GonePid()));
    ORQ::TidyReplacementFolder(dir.Path(), {"hd", "dt1"});
    EXPECT_FALSE(kvdtest::FileExists(guard)) << "the tidy kept a gone taker's guard";
}
