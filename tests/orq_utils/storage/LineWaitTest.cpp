// A wait for a line another process holds tells the program's hook which line it waits for and
// how long it may still last, about every tenth of a second, and once that it is over: the busy
// dialog says so while the person waits.
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, int>> g_told;

void Record(const ORQ::SLineWait &wait) {
    g_told.emplace_back(wait.line, wait.leftMs);
}

} // namespace

TEST(LineWait, TellsWhichLineAndHowLongTheWaitMayStillLastAndWhenItIsOver) {
    kvdtest::TempDir dir;
    const std::string lockPath = dir.File(".gps01.kvd-lock");
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ORQ::CReplacementLock lock;
        char byte = lock.Take(lockPath, 0) ? 1 : 0;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);

    g_told.clear();
    ORQ::CReplacementLock::SetWaitHook(&Record);
    ORQ::CReplacementLock lock;
    const bool taken = lock.Take(lockPath, 700, "GPS01");
    const int err = errno;
    ORQ::CReplacementLock::SetWaitHook(nullptr);
    char byte = 0;
    (void)!::write(go[1], &byte, 1);
    ::waitpid(holder, nullptr, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);

    EXPECT_FALSE(taken);
    EXPECT_EQ(err, EWOULDBLOCK);
    ASSERT_GE(g_told.size(), 2u);
    for (size_t i = 0; i < g_told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_told[i].first, "GPS01");
        if (i + 1 < g_told.size()) {
            EXPECT_GE(g_told[i].second, 0);
            EXPECT_LT(g_told[i].second, 700);
        }
        if (i > 0 && i + 1 < g_told.size()) {
            EXPECT_LE(g_told[i].second, g_told[i - 1].second);
        }
    }
    EXPECT_EQ(g_told.back().second, -1) << "the end of the wait is told";
}

// What the busy display says: which line, for whom, and how long at most; a holder of another
// computer that has not renewed its lock is waited for until its lease ends, and said so.
TEST(LineWait, SaysWhatItWaitsForAndHowLongAtMost) {
    const struct {
        const char *name;
        ORQ::SLineWait wait;
        const char *text;
    } rows[] = {
        {"a holder at work",
         {"GPS01", 1200, "computer vm, process 7", 0},
         "Waiting for another program to finish writing the files of the line GPS01 (at most 2 s "
         "more)"},
        {"a holder not heard from",
         {"GPS01", 21500, "computer vm, process 7", 9400},
         "Waiting for the line GPS01: the program that writes it (computer vm, process 7) has not "
         "been heard from for 9 s, and its unfinished writes are taken over if it stays silent (at "
         "most 22 s more)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ORQ::CFileGroupReplacement::WaitText(row.wait), row.text);
    }
}
