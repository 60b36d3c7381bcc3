// Two computers on one share, as a share mounted twice shows it (two clients of one served
// folder), each mount's processes under a computer name of their own: a writer and a reader of
// one line through each mount for 20 s, and the same with a writer killed at random. No read ever
// finds a header of one write with the traces of another, both files are there at the end, and each
// mount gets its writes in. A local disk mounted twice (a bind mount) keeps its flock, whose locks
// are the same through both paths.
#include "Tamsel/LinePair.h"
#include "orq_utils/storage/LockLease.h"
#include "orq_utils/storage/PendingReplacement.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"
#include "tests/support/LineRounds.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TwiceMountedDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using kvdtest::RealFileSystem;
using Clock = std::chrono::steady_clock;

namespace {

// What the processes of a run counted, each into a file of its own beside the test (one line a
// commit or a read, so a killed writer's count stands).
struct SRun {
    kvdtest::TempDir counts;
    std::string Log(const std::string &who) const { return counts.File(who); }
    int Lines(const std::string &who, const std::string &start = std::string()) const {
        std::ifstream in(Log(who));
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.compare(0, start.size(), start) == 0 ? 1 : 0;
        return n;
    }
};

// Gives this process (and the processes it starts) a computer name of its own: a lock of a
// process gone on this computer is taken over at once, but a killed process's last requests
// through its mount may still be under way then, which only its own computer's next requests
// through the same mount are sure to follow. Two mounts under one name would be one computer
// that mounted the share twice.
bool BecomeComputer(const std::string &name) {
    return ::unshare(CLONE_NEWUTS) == 0 && ::sethostname(name.data(), name.size()) == 0;
}

// Runs work in a child of this process on the second mount's computer.
pid_t StartOnComputerB(const std::function<void()> &work) {
    return kvdtest::Start([&] {
        if (!BecomeComputer("computer-b"))
            ::_exit(2);
        work();
    });
}

void Append(const std::string &log, const std::string &line) {
    std::ofstream(log, std::ios::app) << line << "\n";
}

// Writes the line through folder until deadline, one log line a commit.
[[noreturn]] void Writer(const std::string &folder, const std::string &who, const std::string &log,
                         Clock::time_point deadline) {
    for (unsigned long n = 0; Clock::now() < deadline; ++n)
        if (kvdtest::WriteTagged(folder,
                                 who + std::to_string(::getpid()) + "-" + std::to_string(n)))
            Append(log, "commit");
    ::_exit(0);
}

// Reads the line through folder with the program's pair reader, as the program's loaders read
// (a pending record carried out first): "whole", "busy: <why>", or
// "mixed ..." (a header of one write with the traces of another).
std::string ReadPair(const std::string &folder) {
    std::string hd, dt1;
    const ORQ::ELinePairRead read = ORQ::ReadLinePair(
        folder + "/GPS01.hd", folder + "/GPS01.dt1", nullptr,
        [&](const ORQ::CLinePairCheck &, int) {
            // As the program's loaders do: a record a killed writer left is
            // carried out before the files are read.
            ORQ::FinishPendingReplacementOf(folder + "/GPS01.hd", kvdtest::kLinePairExtensions);
            hd = kvdtest::TagOf(folder + "/GPS01.hd");
            dt1 = kvdtest::TagOf(folder + "/GPS01.dt1");
            return true;
        });
    if (read == ORQ::PAIR_READ_BUSY)
        return std::string("busy: ") + std::strerror(errno);
    if (hd.empty() || hd != dt1)
        return "mixed: header \"" + hd + "\", traces \"" + dt1 + "\"" +
               (kvdtest::FileExists(folder + "/GPS01.hd") ? "" : " (no header)");
    return "whole";
}

// Reads the line through folder until deadline, one log line a read.
[[noreturn]] void Reader(const std::string &folder, const std::string &log,
                         Clock::time_point deadline) {
    while (Clock::now() < deadline)
        Append(log, ReadPair(folder));
    ::_exit(0);
}

void Reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// A writer and a reader through each of the two folders for seconds, the first's on this
// process's computer, "computer-a"; with killWriter, the first mount's writer is killed at
// random moments and started again.
void RunTwoComputers(const std::string &first, const std::string &second, double seconds,
                     bool killWriter, SRun &run) {
    ASSERT_TRUE(BecomeComputer("computer-a")) << std::strerror(errno);
    ASSERT_TRUE(kvdtest::WriteTagged(first, "first"));
    const auto deadline = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    std::vector<pid_t> children = {
        StartOnComputerB([&] { Writer(second, "b", run.Log("writer b"), deadline); }),
        kvdtest::Start([&] { Reader(first, run.Log("reader a"), deadline); }),
        StartOnComputerB([&] { Reader(second, run.Log("reader b"), deadline); })};
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> life(5, 400);
    while (Clock::now() < deadline) {
        const pid_t writer =
            kvdtest::Start([&] { Writer(first, "a", run.Log("writer a"), deadline); });
        if (!killWriter) {
            Reap(writer);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(life(random)));
        kvdtest::KillAndReap(writer);
        Append(run.Log("kills"), "kill");
    }
    for (pid_t child : children)
        Reap(child);
}

void ExpectTwoComputersKeepThePairWhole(const std::string &first, const std::string &second,
                                        bool killWriter) {
    kvdtest::CaptureSink sink;
    SRun run;
    RunTwoComputers(first, second, 20, killWriter, run);
    const int mixedA = run.Lines("reader a", "mixed"), mixedB = run.Lines("reader b", "mixed");
    std::printf("commits %d and %d, reads %d and %d (busy %d and %d), kills %d\n",
                run.Lines("writer a"), run.Lines("writer b"), run.Lines("reader a"),
                run.Lines("reader b"), run.Lines("reader a", "busy"), run.Lines("reader b", "busy"),
                run.Lines("kills"));
    EXPECT_EQ(mixedA + mixedB, 0) << kvdtest::ReadFile(run.Log("reader a"))
                                  << kvdtest::ReadFile(run.Log("reader b"));
    EXPECT_GE(run.Lines("writer a"), 1) << "no write got through the first mount";
    EXPECT_GE(run.Lines("writer b"), 1) << "no write got through the second mount";
    EXPECT_GE(run.Lines("reader a", "whole") + run.Lines("reader b", "whole"), 1);
    // Read once more as the next open would: one write's pair, both files there.
    ORQ::FinishPendingReplacementOf(first + "/GPS01.hd", kvdtest::kLinePairExtensions);
    EXPECT_EQ(ReadPair(first), "whole");
    EXPECT_TRUE(kvdtest::FileExists(first + "/GPS01.hd") &&
                kvdtest::FileExists(first + "/GPS01.dt1"));
}

// sshfs: a Windows share through smbnetfs keeps the same promise, but its writes take a second
// or more each under four processes, too few for a run of this length to be sure of both.
const RealFileSystem::Kind kShares[] = {RealFileSystem::Kind::Sshfs};

} // namespace

TEST(TwoComputers, WritersAndReadersThroughTwoMountsNeverMixAPair) {
    for (const RealFileSystem::Kind kind : kShares) {
        SCOPED_TRACE(RealFileSystem::NameOf(kind));
        RealFileSystem share(kind, RealFileSystem::Clients::Two);
        if (!share.IsMounted())
            GTEST_SKIP() << share.Reason();
        EXPECT_FALSE(ORQ::StorageTraitsOf(share.Path()).locksReachOtherComputers);
        ExpectTwoComputersKeepThePairWhole(share.Path(), share.SecondPath(), false);
    }
}

TEST(TwoComputers, AWriterKilledAtRandomOnOneMountNeverMixesAPair) {
    for (const RealFileSystem::Kind kind : kShares) {
        SCOPED_TRACE(RealFileSystem::NameOf(kind));
        RealFileSystem share(kind, RealFileSystem::Clients::Two);
        if (!share.IsMounted())
            GTEST_SKIP() << share.Reason();
        ExpectTwoComputersKeepThePairWhole(share.Path(), share.SecondPath(), true);
    }
}

// A local disk reached by two paths keeps flock: no lock file is made for it.
TEST(TwoComputers, ALocalDiskMountedTwiceKeepsItsFlock) {
    kvdtest::TwiceMountedDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    EXPECT_TRUE(ORQ::StorageTraitsOf(disk.Path()).locksReachOtherComputers);
    EXPECT_TRUE(ORQ::StorageTraitsOf(disk.SecondPath()).locksReachOtherComputers);
    SRun run;
    RunTwoComputers(disk.Path(), disk.SecondPath(), 5, false, run);
    EXPECT_EQ(run.Lines("reader a", "mixed") + run.Lines("reader b", "mixed"), 0);
    EXPECT_GE(run.Lines("writer a"), 1);
    EXPECT_GE(run.Lines("writer b"), 1);
}

namespace {

using Group = ORQ::CFileGroupReplacement;

// The lease of a taker in these tests: 8 s, where the program's holders renew every 3 s.
ORQ::SLeaseTerms ShortLease() {
    ORQ::SLeaseTerms terms;
    terms.period = std::chrono::milliseconds(8000);
    terms.renewEvery = std::chrono::milliseconds(1000);
    return terms;
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Writes both files of the line stem of folder, tagged tag, as one group.
bool WriteLine(const std::string &folder, const std::string &stem, const std::string &tag,
               const Group::SOptions &options) {
    Group group(kvdtest::kLinePairExtensions, options);
    const std::string text = "tag " + tag + "\n";
    ORQ::CFileReplacement &d = group.Add(folder + "/" + stem + ".dt1");
    ORQ::CFileReplacement &h = group.Add(folder + "/" + stem + ".hd");
    return d.Open() && d.Write(text.data(), text.size()) && d.Finish() && h.Open() &&
           h.Write(text.data(), text.size()) && h.Finish() && group.Commit();
}

// Waits up to 20 s for a line starting with start in log.
bool AwaitLog(const SRun &run, const std::string &who, const std::string &start) {
    for (int i = 0; i < 2000 && run.Lines(who, start) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return run.Lines(who, start) > 0;
}

// The number after start on its first line in who's log.
long long Logged(const SRun &run, const std::string &who, const std::string &start) {
    std::ifstream in(run.Log(who));
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, start.size(), start) == 0)
            return std::atoll(line.c_str() + start.size());
    return -1;
}

// What the busy display said last while a wait lasted.
std::string g_lastWait;
void NoteWait(const ORQ::SLineWait &wait) {
    if (wait.leftMs >= 0)
        g_lastWait = Group::WaitText(wait);
}

const RealFileSystem::Kind kLeaseShares[] = {RealFileSystem::Kind::Sshfs,
                                             RealFileSystem::Kind::Smb};

} // namespace

// A holder on computer A whose write outlives the lease of a taker on computer B (held 12 s at
// its temporaries, B judging by 8 s): B waits for it, writes after it, and says nothing.
TEST(TwoComputers, AHolderWhoseCommandOutlivesTheLeaseKeepsItsLine) {
    for (const RealFileSystem::Kind kind : kLeaseShares) {
        SCOPED_TRACE(RealFileSystem::NameOf(kind));
        RealFileSystem share(kind, RealFileSystem::Clients::Two);
        if (!share.IsMounted())
            GTEST_SKIP() << share.Reason();
        ASSERT_TRUE(BecomeComputer("computer-a")) << std::strerror(errno);
        ASSERT_TRUE(WriteLine(share.Path(), "LX01", "old", {}));
        SRun run;
        const pid_t a = kvdtest::Start([&] {
            Group::SOptions slow;
            slow.onStep = [&](Group::EStep step) {
                if (step != Group::STEP_TEMPORARIES)
                    return;
                Append(run.Log("a"), "held " + std::to_string(NowMs()));
                std::this_thread::sleep_for(std::chrono::seconds(12));
            };
            const bool written = WriteLine(share.Path(), "LX01", "a", slow);
            Append(run.Log("a"), "done " + std::to_string(NowMs()));
            ::_exit(written ? 0 : 1);
        });
        ASSERT_TRUE(AwaitLog(run, "a", "held"));
        const pid_t b = StartOnComputerB([&] {
            kvdtest::CaptureSink sink;
            ORQ::CLockLease lease(ShortLease());
            Group::SOptions options;
            options.lease = &lease;
            options.lockWaitMs = 30000;
            options.onStep = [&](Group::EStep step) {
                if (step == Group::STEP_TEMPORARIES)
                    Append(run.Log("b"), "held " + std::to_string(NowMs()));
            };
            const bool written = WriteLine(share.SecondPath(), "LX01", "b", options);
            Append(run.Log("b"), "messages " + std::to_string(sink.Messages().size()));
            ::_exit(written ? 0 : 1);
        });
        int statusA = 0, statusB = 0;
        ::waitpid(a, &statusA, 0);
        ::waitpid(b, &statusB, 0);
        EXPECT_EQ(statusA, 0) << "the holder's write failed";
        EXPECT_EQ(statusB, 0) << "the waiting write failed";
        EXPECT_GE(Logged(run, "b", "held "), Logged(run, "a", "done "))
            << "computer B took the line while computer A wrote it";
        EXPECT_EQ(Logged(run, "b", "messages "), 0) << "a live holder's lock was said taken over";
        EXPECT_EQ(kvdtest::TagOf(share.Path() + "/LX01.hd"), "b");
        EXPECT_EQ(kvdtest::TagOf(share.Path() + "/LX01.dt1"), "b");
    }
}

// A writer on computer A, holding three lines, killed at a rename of one of them or at the
// making of its lock: a command over the three lines on computer B takes them over within a
// minute, says so once, writes them, and leaves nothing of A's on the share.
TEST(TwoComputers, AHolderKilledIsTakenOverWithinAMinuteWithOneMessageAndNothingLeft) {
    const char *const lines[] = {"LX01", "LX02", "LX03"};
    for (const RealFileSystem::Kind kind : kLeaseShares)
        for (const bool atRename : {true, false}) {
            SCOPED_TRACE(std::string(RealFileSystem::NameOf(kind)) +
                         (atRename ? ", killed at a rename" : ", killed making a lock"));
            RealFileSystem share(kind, RealFileSystem::Clients::Two);
            if (!share.IsMounted())
                GTEST_SKIP() << share.Reason();
            ASSERT_TRUE(BecomeComputer("computer-a")) << std::strerror(errno);
            const std::string first = share.Path();
            for (const char *line : lines)
                ASSERT_TRUE(WriteLine(first, line, "old", {}));
            SRun run;
            Reap(kvdtest::Start([&] {
                ORQ::CReplacementLock two, three;
                two.Take(ORQ::ReplacementLockPath(first + "/LX02.hd"), 0);
                three.Take(ORQ::ReplacementLockPath(first + "/LX03.hd"), 0);
                if (atRename) {
                    Group::SOptions killed;
                    killed.onStep = [](Group::EStep step) {
                        if (step == Group::STEP_FIRST_RENAME)
                            ::kill(::getpid(), SIGKILL);
                    };
                    WriteLine(first, "LX01", "a", killed);
                }
                // What a maker killed at a lock's making leaves: its marker, which holds its
                // text, and where locks are folders, the folder it made.
                const std::string lock = ORQ::ReplacementLockPath(first + "/LX01.hd");
                const std::string token = ORQ::NewMakerToken();
                kvdtest::WriteFile(lock + ".maker-" + token,
                                   "kvd line lock\nhost computer-a\npid " +
                                       std::to_string(::getpid()) + "\ntime 0\ntoken " + token +
                                       "\n");
                if (!ORQ::StorageTraitsOf(first).hardLinks)
                    ::mkdir(lock.c_str(), 0755);
                else
                    ::link((lock + ".maker-" + token).c_str(), lock.c_str());
                ::kill(::getpid(), SIGKILL);
            }));
            Reap(StartOnComputerB([&] {
                kvdtest::CaptureSink sink;
                ORQ::CLockLease lease(ShortLease());
                Group::SOptions options;
                options.lease = &lease;
                // A wait shorter than the lease lasts until the lease ends.
                options.lockWaitMs = 3000;
                ORQ::CReplacementLock::SetWaitHook(&NoteWait);
                const long long start = NowMs();
                int written = 0;
                int whole = 0;
                {
                    ORQ::CLineCommand command;
                    // Read first, as the open reads them (a record a killed write left carried
                    // out first), then written.
                    for (const char *line : lines) {
                        const std::string stem = share.SecondPath() + "/" + line;
                        whole += ORQ::ReadLinePair(
                                     stem + ".hd", stem + ".dt1", nullptr,
                                     [](const ORQ::CLinePairCheck &, int) { return true; }, 3000,
                                     lease) == ORQ::PAIR_READ_WHOLE;
                    }
                    for (const char *line : lines)
                        written += WriteLine(share.SecondPath(), line, "b", options) ? 1 : 0;
                    command.Say();
                }
                Append(run.Log("b"), "whole " + std::to_string(whole));
                Append(run.Log("b"), "written " + std::to_string(written));
                Append(run.Log("b"), "ms " + std::to_string(NowMs() - start));
                Append(run.Log("b"), "messages " + std::to_string(sink.Messages().size()));
                Append(run.Log("b"), "waited: " + g_lastWait);
                Append(run.Log("b"), sink.AllTexts());
                ::_exit(0);
            }));
            EXPECT_EQ(Logged(run, "b", "whole "), 3) << kvdtest::ReadFile(run.Log("b"));
            EXPECT_EQ(Logged(run, "b", "written "), 3) << kvdtest::ReadFile(run.Log("b"));
            EXPECT_LT(Logged(run, "b", "ms "), 60000) << "not taken over within a minute";
            EXPECT_EQ(Logged(run, "b", "messages "), 1) << kvdtest::ReadFile(run.Log("b"));
            const std::string said = kvdtest::ReadFile(run.Log("b"));
            EXPECT_NE(said.find("waited: Waiting for the line LX0"), std::string::npos)
                << "the wait did not say it waits for a holder not heard from: " << said;
            for (const char *named :
                 {"computer computer-a", "LX01", "LX02", "LX03", "nothing was lost"})
                EXPECT_NE(said.find(named), std::string::npos) << named << " not said: " << said;
            std::vector<std::string> expected;
            for (const char *line : lines) {
                expected.push_back(line + std::string(".dt1"));
                expected.push_back(line + std::string(".hd"));
                EXPECT_EQ(kvdtest::TagOf(first + "/" + line + ".hd"), "b") << line;
                EXPECT_EQ(kvdtest::TagOf(first + "/" + line + ".dt1"), "b") << line;
            }
            // The question whether a file held open can be removed (StorageTraitsOf) leaves it to
            // sshfs's client under a name of its own, which a race in that client keeps at times.
            std::vector<std::string> left = share.FilesIn(first);
            left.erase(std::remove_if(
                           left.begin(), left.end(),
                           [](const std::string &n) { return n.rfind(".fuse_hidden", 0) == 0; }),
                       left.end());
            EXPECT_EQ(left, expected) << "left on the share";
        }
}
