// The line's lock file of a share: whose maker is gone here is taken over at once; another
// computer's, and one whose text cannot be read, once it stayed unrenewed for the lease period by
// the taker's clock, whatever its dates say.
#include "orq_utils/storage/DotLock.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementSweep.h"

#include "tests/support/LineRounds.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string Host() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string LockText(const std::string &host, long pid, int renewal = 0) {
    return "kvd line lock\nhost " + host + "\npid " + std::to_string(pid) + "\ntime 0\ntoken " +
           host + "-" + std::to_string(pid) + "-0-1\nrenewed 000000000000 000000000" +
           std::to_string(renewal) + "\n";
}

// A lease of 30 s on a clock the test moves.
struct SFakeLease {
    ORQ::CLockLease::Clock::time_point now{};
    ORQ::CLockLease lease{ORQ::SLeaseTerms(), [this] { return now; }};
    ORQ::EDotLock Try(const std::string &path, std::string &token) {
        ORQ::SDotLockHolder holder;
        ORQ::CLockLease::SJudgement seen;
        return ORQ::TryDotLock(path, lease, token, holder, seen);
    }
};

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

TEST(DotLock, ALockIsTakenOverOnlyOnceItsHolderEnded) {
    using std::chrono::milliseconds;
    struct Row {
        const char *name;
        std::string text;
        bool renewed; // renewed a moment before the lease would end
        ORQ::EDotLock atOnce, afterPeriod;
    };
    const Row rows[] = {
        {"made here by a process that is gone", LockText(Host(), GonePid()), false,
         ORQ::DOT_LOCK_TOOK_STALE, ORQ::DOT_LOCK_TOOK_STALE},
        {"made here by a live process", LockText(Host(), ::getppid()), false, ORQ::DOT_LOCK_HELD,
         ORQ::DOT_LOCK_HELD},
        {"made by another computer, renewed", LockText("far-away", 4242), true, ORQ::DOT_LOCK_HELD,
         ORQ::DOT_LOCK_HELD},
        {"made by another computer, left unrenewed", LockText("far-away", 4242), false,
         ORQ::DOT_LOCK_HELD, ORQ::DOT_LOCK_TOOK_STALE},
        {"without its text", "", false, ORQ::DOT_LOCK_HELD, ORQ::DOT_LOCK_TOOK_STALE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        kvdtest::TempDir dir;
        const std::string path = dir.File(".line.kvd-lock");
        kvdtest::WriteFile(path, row.text);
        SetAge(path, 3600); // its dates say nothing
        SFakeLease fake;
        std::string token;
        ORQ::EDotLock result = fake.Try(path, token);
        EXPECT_EQ(result, row.atOnce);
        if (result == ORQ::DOT_LOCK_HELD) {
            fake.now += fake.lease.Terms().period - milliseconds(1);
            EXPECT_EQ(fake.Try(path, token), ORQ::DOT_LOCK_HELD) << "taken before its lease ended";
            if (row.renewed)
                kvdtest::WriteFile(path, LockText("far-away", 4242, 1));
            fake.now += milliseconds(2);
            result = fake.Try(path, token);
            EXPECT_EQ(result, row.afterPeriod);
        }
        if (result == ORQ::DOT_LOCK_HELD) {
            EXPECT_EQ(kvdtest::ReadFile(path).size(), row.text.size()) << "a live lock was touched";
            continue;
        }
        ASSERT_EQ(fake.Try(path, token), ORQ::DOT_LOCK_MADE);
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
        EXPECT_EQ(SFakeLease().Try(dir.File(".line.kvd-lock"), token), ORQ::DOT_LOCK_HELD);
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
    SFakeLease fake;
    kvdtest::WriteFile(guard, LockText(Host(), ::getppid()));
    EXPECT_EQ(fake.Try(lock, token), ORQ::DOT_LOCK_HELD);
    ORQ::TidyReplacementFolder(dir.Path(), {"hd", "dt1"});
    EXPECT_TRUE(kvdtest::FileExists(guard)) << "a live taker's guard went";
    EXPECT_TRUE(kvdtest::FileExists(lock)) << "the lock was taken from the taker at work";

    kvdtest::WriteFile(guard, LockText(Host(), GonePid()));
    EXPECT_EQ(fake.Try(lock, token), ORQ::DOT_LOCK_TOOK_STALE);
    EXPECT_FALSE(kvdtest::FileExists(guard)) << "a gone taker's guard stayed";
    EXPECT_EQ(fake.Try(lock, token), ORQ::DOT_LOCK_TOOK_STALE);
    EXPECT_EQ(fake.Try(lock, token), ORQ::DOT_LOCK_MADE);
    kvdtest::WriteFile(guard, LockText(Host(), GonePid()));
    ORQ::TidyReplacementFolder(dir.Path(), {"hd", "dt1"});
    EXPECT_FALSE(kvdtest::FileExists(guard)) << "the tidy kept a gone taker's guard";
}

// Through smbnetfs two clients may both make one file with O_CREAT|O_EXCL at the same moment:
// there the lock is a folder, which the server makes for one only. Two processes, one through
// each client of a share, take and let go the line's lock, turn after turn both at one moment:
// their holdings, noted by this computer's clock, never overlap, and nothing stays beside the line
// after the open's tidy.
TEST(DotLock, TwoClientsOfAShareNeverHoldTheLockAtOnce) {
    kvdtest::RealFileSystem share(kvdtest::RealFileSystem::Kind::Smb,
                                  kvdtest::RealFileSystem::Clients::TwoWithCaches);
    if (!share.IsMounted())
        GTEST_SKIP() << share.Reason();
    kvdtest::TempDir logs;
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::vector<pid_t> holders;
    for (const std::string &folder : {share.Path(), share.SecondPath()}) {
        const std::string log = logs.File(folder == share.Path() ? "a" : "b");
        holders.push_back(kvdtest::Start([=] {
            std::string held;
            for (int turn = 0; turn < 25; ++turn) {
                // Both try at the same moment each turn.
                std::this_thread::sleep_until(start + turn * std::chrono::milliseconds(150));
                ORQ::CReplacementLock lock;
                if (!lock.Take(folder + "/.line.kvd-lock", 20000)) {
                    kvdtest::WriteFile(log, "failed: " + std::string(std::strerror(errno)));
                    ::_exit(3);
                }
                struct stat st {};
                if (::lstat((folder + "/.line.kvd-lock").c_str(), &st) != 0 ||
                    !S_ISDIR(st.st_mode)) {
                    kvdtest::WriteFile(log, "the lock is no folder, which one client alone makes");
                    ::_exit(4);
                }
                const auto from = std::chrono::steady_clock::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const auto to = std::chrono::steady_clock::now();
                lock.Release();
                held += std::to_string(from.time_since_epoch().count()) + " " +
                        std::to_string(to.time_since_epoch().count()) + "\n";
            }
            kvdtest::WriteFile(log, held);
            ::_exit(0);
        }));
    }
    for (const pid_t holder : holders) {
        int status = 0;
        while (::waitpid(holder, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << ": " << kvdtest::ReadFile(logs.File("a"))
            << kvdtest::ReadFile(logs.File("b"));
    }
    std::vector<std::pair<long long, long long>> a, b;
    for (const auto &[name, spans] : {std::pair{"a", &a}, std::pair{"b", &b}}) {
        std::istringstream in(kvdtest::ReadFile(logs.File(name)));
        for (long long from, to; in >> from >> to;)
            spans->push_back({from, to});
    }
    ASSERT_EQ(a.size() + b.size(), 50u);
    int overlaps = 0;
    for (const auto &x : a)
        for (const auto &y : b)
            overlaps += x.first < y.second && y.first < x.second;
    EXPECT_EQ(overlaps, 0) << "the two held the lock at once";
    // A maker's marker that a refused removal left goes at the next open's tidy.
    ORQ::TidyReplacementFolder(share.Path(), {"hd", "dt1"});
    EXPECT_EQ(kvdtest::FilesIn(share.Path()), std::vector<std::string>{}) << "left behind";
}

// One message for the lines taken over from one holder: who, when by its clock, which lines.
TEST(DotLock, ATakeoverIsSaidOnceForAllTheLinesOfItsHolder) {
    ORQ::SDotLockHolder holder;
    ORQ::ParseDotLock(LockText("vm", 31566), holder);
    const std::string one = ORQ::CLockLease::TakeoverText(holder, {"LX00007"});
    EXPECT_EQ(one, "The program on computer vm (process 31566) stopped writing before it had "
                   "finished with the line LX00007. This program has taken over its locks, and its "
                   "unfinished writes are completed or undone: nothing was lost.");
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i)
        lines.push_back("L" + std::to_string(i));
    const std::string many = ORQ::CLockLease::TakeoverText(holder, lines);
    EXPECT_NE(many.find("the lines L0, L1, L2, L3, L4, L5, L6, L7, L8, L9 and 2 more."),
              std::string::npos)
        << many;
}
