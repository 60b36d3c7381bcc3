// The flushes of lines committed together (run with FlushShim, which notes each flush and each
// name a file gets, fails the flush KVD_FAIL_FLUSH counts to, and refuses hard links while
// KVD_NO_LINKS is set): every temporary and the record are flushed before they have a name, the
// temporaries of all the lines one after another, the lines share one record, and a flush that
// fails leaves the lines it was for as they were.
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/PendingReplacement.h"
#include "tests/support/HeldWriter.h"
#include "tests/support/KilledSave.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using ORQ::CFileGroupReplacement;
using ORQ::CFileReplacement;

namespace {

const std::vector<std::string> kLine = {"hd", "dt1"};
const std::vector<std::string> kLines = {"L1", "L2", "L3", "L4", "L5"};

struct FlushOrder : ::testing::Test {
    kvdtest::TempDir dir;
    std::string log;

    void SetUp() override {
        const char *named = std::getenv("KVD_FLUSH_LOG");
        if (!named || !*named)
            GTEST_SKIP() << "run only with the flush shim (the FlushOrder test)";
        log = named;
        WriteOld();
    }

    // Each line's pair as "old".
    void WriteOld() {
        for (const std::string &line : kLines)
            for (const char *ext : {".hd", ".dt1"})
                kvdtest::WriteFile(dir.File(line + ext), "old " + line + ext);
    }

    // Each line's pair written "new" into its temporaries, not yet committed.
    std::vector<std::unique_ptr<CFileGroupReplacement>> Written() {
        std::vector<std::unique_ptr<CFileGroupReplacement>> groups;
        for (const std::string &line : kLines) {
            groups.push_back(std::make_unique<CFileGroupReplacement>(kLine));
            for (const char *ext : {".hd", ".dt1"}) {
                CFileReplacement &m = groups.back()->Add(dir.File(line + ext));
                const std::string text = "new " + line + ext;
                EXPECT_TRUE(m.Open() && m.Write(text.data(), text.size()) && m.Finish());
            }
        }
        return groups;
    }

    // "old" or "new" when both files of the line hold it, else what they hold.
    std::string PairOf(const std::string &line) {
        ORQ::FinishPendingReplacementOf(dir.File(line + ".hd"), kLine);
        const std::string hd = kvdtest::ReadFile(dir.File(line + ".hd")),
                          dt1 = kvdtest::ReadFile(dir.File(line + ".dt1"));
        for (const char *what : {"old", "new"})
            if (hd == std::string(what) + " " + line + ".hd" &&
                dt1 == std::string(what) + " " + line + ".dt1")
                return what;
        return "torn: " + hd + " / " + dt1;
    }

    // The events noted since the log was last emptied, as "kind id" lines.
    std::vector<std::string> Events() {
        std::vector<std::string> events;
        std::istringstream in(kvdtest::ReadFile(log));
        for (std::string line; std::getline(in, line);)
            events.push_back(line);
        return events;
    }
};

} // namespace

// Where the disk has no hard links, each line has a record of its own.
TEST_F(FlushOrder, EachFileIsFlushedAtTheCommitBeforeItHasANameAndTheLinesShareOneRecord) {
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links");
        auto groups = Written();
        // Only the commit's events: the flushes are its own.
        kvdtest::WriteFile(log, "");
        std::vector<bool> done;
        {
            std::unique_ptr<kvdtest::ScopedEnv> noLinks;
            if (!links)
                noLinks = std::make_unique<kvdtest::ScopedEnv>("KVD_NO_LINKS", "1");
            done = CFileGroupReplacement::CommitTogether(kvdtest::GroupPointers(groups));
        }
        EXPECT_EQ(std::count(done.begin(), done.end(), true), 5);
        for (const std::string &line : kLines)
            EXPECT_EQ(PairOf(line), "new") << line;

        const std::vector<std::string> events = Events();
        ASSERT_FALSE(events.empty()) << "the shim noted nothing";
        std::set<std::string> flushed, temporaries, records;
        std::vector<size_t> flushRuns;
        std::string lastKind;
        for (const std::string &event : events) {
            const std::string kind = event.substr(0, event.find(' '));
            const std::string id = event.substr(kind.size());
            if (kind == "flush")
                flushed.insert(id);
            if (kind == "name" || kind == "rename") {
                EXPECT_TRUE(flushed.count(id)) << event << ": not flushed at the commit before";
            }
            if (kind == "rename")
                temporaries.insert(id);
            if (kind == "flush") {
                if (lastKind == "flush")
                    ++flushRuns.back();
                else
                    flushRuns.push_back(1);
            }
            lastKind = kind;
        }
        for (const std::string &event : events)
            if (event.rfind("name ", 0) == 0 && !temporaries.count(event.substr(4)))
                records.insert(event.substr(4));
        // The ten temporaries in a row, then the records: one for all, or one a line.
        const std::vector<size_t> runs =
            links ? std::vector<size_t>{10, 1} : std::vector<size_t>{10, 1, 1, 1, 1, 1};
        EXPECT_EQ(flushRuns, runs);
        EXPECT_EQ(records.size(), links ? 1u : 5u);
        WriteOld();
    }
}

// The flush that fails is the n-th of the commit: a temporary's (3: the second line's first
// file) or the record's (11: the one of all five lines), committed together or alone.
TEST_F(FlushOrder, AFlushThatFailsLeavesTheLinesItWasForOldAndNothingBeside) {
    const struct {
        const char *fail;
        bool together;
        const char *lines;
    } rows[] = {
        {"3", true, "L2"}, {"11", true, "L1 L2 L3 L4 L5"}, {"1", false, "L1"}, {"3", false, "L1"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.fail) + (row.together ? " together" : " alone"));
        auto groups = Written();
        std::vector<bool> done;
        {
            kvdtest::ScopedEnv fail("KVD_FAIL_FLUSH", row.fail);
            if (row.together)
                done = CFileGroupReplacement::CommitTogether(kvdtest::GroupPointers(groups));
            else
                done = {groups.front()->Commit()};
        }
        for (size_t i = 0; i < done.size(); ++i) {
            const bool failing = std::string(row.lines).find(kLines[i]) != std::string::npos;
            EXPECT_EQ(done[i], !failing) << kLines[i];
            EXPECT_EQ(PairOf(kLines[i]), failing ? "old" : "new") << kLines[i];
            if (failing) {
                EXPECT_EQ(groups[i]->Error(), EIO);
                EXPECT_NE(groups[i]->Why().find("Input/output error"), std::string::npos)
                    << groups[i]->Why();
            }
        }
        groups.clear();
        EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
        WriteOld();
    }
}

// A rename refused after it took the target (a Windows share's client, while the temporary is
// held open): the new file is put in the target's place by a second rename once the temporary is
// closed; when that is refused too, the temporary stays as the only whole copy and the
// replacement names it, never removing it.
TEST_F(FlushOrder, ARefusedRenameThatTookTheTargetLeavesAWholeCopy) {
    const std::string project = dir.File("site.kvd");
    kvdtest::WriteFile(project, "old");
    {
        kvdtest::ScopedEnv takes("KVD_RENAME_TAKES_TARGET", "site.kvd");
        EXPECT_TRUE(ORQ::ReplaceFileContent(project, "new")) << std::strerror(errno);
        EXPECT_EQ(kvdtest::ReadFile(project), "new") << "the closed temporary was not put in place";
        EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
    }
    kvdtest::ScopedEnv always("KVD_RENAME_TAKES_TARGET", "site.kvd*");
    CFileReplacement file(project);
    ASSERT_TRUE(file.Open() && file.Write("newer", 5) && file.Finish());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), EBUSY);
    ASSERT_FALSE(file.KeptAt().empty());
    file.Discard();
    EXPECT_EQ(kvdtest::ReadFile(file.KeptAt()), "newer") << "the only whole copy was removed";
    // The sweeps leave it too while the target is gone.
    ORQ::RemoveStaleTemporaries(project);
    EXPECT_TRUE(kvdtest::FileExists(file.KeptAt()));
}
