// The file replacement where the storage refuses what a local disk allows (run with FlushShim,
// which gives the calls those refusals): a name taken without replacing where there are neither
// hard links nor renames without replacing, a write given up on a Windows share, renames and
// removals refused as busy for seconds, and the project save's message when a refused rename
// took the project file with it.
#include "KVD3/KVDXmlFile.h"
#include "KVD_Edit/app/document/KvdGprDataFiles.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FileReplacement.h"
#include "tests/support/KilledSave.h"
#include "tests/support/ProjectBuilder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using ORQ::CFileReplacement;

namespace {

struct StorageRefusals : ::testing::Test {
    kvdtest::TempDir dir;

    void SetUp() override {
        const char *log = std::getenv("KVD_FLUSH_LOG");
        if (!log || !*log)
            GTEST_SKIP() << "run only with the flush shim (the FlushOrder test)";
    }

    // A replacement of the file name in the folder, written with text and finished.
    bool Written(CFileReplacement &file, const std::string &text) {
        return file.Open() && file.Write(text.data(), text.size()) && file.Finish();
    }
};

} // namespace

// Without hard links and renames without replacing, the name is reserved by a file made
// exclusively: a file another made under that name meanwhile stays as it is.
TEST_F(StorageRefusals, ANameTakenWithoutReplacingKeepsAFileMadeMeanwhile) {
    kvdtest::ScopedEnv noLinks("KVD_NO_LINKS", "1"), noReplace("KVD_NO_RENAME_NOREPLACE", "1"),
        named("KVD_NO_UNNAMED", "1");
    const std::string path = dir.File("new.kvd");
    CFileReplacement file(path);
    ASSERT_TRUE(Written(file, "ours")) << std::strerror(file.Error());
    ASSERT_FALSE(file.Traits().hardLinks || file.Traits().renameNoReplace ||
                 file.Traits().unnamedTemporaries)
        << "the shim did not take the storage's links and renames away";
    kvdtest::WriteFile(path, "theirs");
    EXPECT_FALSE(file.CommitNew());
    EXPECT_EQ(file.Error(), EEXIST);
    EXPECT_EQ(kvdtest::ReadFile(path), "theirs") << "the file made meanwhile was replaced";
}

// A Windows share removes no file held open: a write given up there closes its temporary before
// removing it, and leaves nothing behind.
TEST_F(StorageRefusals, AWriteGivenUpOnAWindowsShareLeavesNoTemporary) {
    kvdtest::ScopedEnv share("KVD_SHARE_OPEN_FILES", "1"), named("KVD_NO_UNNAMED", "1");
    CFileReplacement file(dir.File("site.kvd"));
    ASSERT_TRUE(Written(file, "new")) << std::strerror(file.Error());
    ASSERT_FALSE(file.Traits().removesOpenFiles) << "the shim did not make a share of the folder";
    ASSERT_FALSE(file.TempPath().empty());
    file.Discard();
    EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
}

// A Windows share renames nothing over a file held open, here or on another computer: a line
// held for a read-change-write keeps none of its files open there, so that another writer of the
// line puts its files in place meanwhile; the held write then finds the line changed.
TEST_F(StorageRefusals, ALineHeldOnAWindowsShareLetsAnotherWriteOfItThrough) {
    kvdtest::ScopedEnv share("KVD_SHARE_OPEN_FILES", "1"), named("KVD_NO_UNNAMED", "1");
    const std::vector<std::string> line = {"hd", "dt1"};
    kvdtest::WriteFile(dir.File("a.hd"), "old");
    kvdtest::WriteFile(dir.File("a.dt1"), "old");
    ORQ::CFileGroupReplacement held(line);
    ASSERT_TRUE(held.Hold(dir.File("a.hd"))) << held.Why();
    {
        ORQ::CFileGroupReplacement other(line);
        CFileReplacement &hd = other.Add(dir.File("a.hd"));
        ASSERT_TRUE(Written(hd, "theirs"));
        ASSERT_TRUE(Written(other.Add(dir.File("a.dt1")), "theirs"));
        ASSERT_FALSE(hd.Traits().renamesOpenFiles) << "the shim did not make a share of the folder";
        EXPECT_TRUE(other.Commit()) << "the hold kept the other write out: " << other.Why();
    }
    EXPECT_EQ(kvdtest::ReadFile(dir.File("a.hd")), "theirs");
    ASSERT_TRUE(Written(held.Add(dir.File("a.hd")), "ours"));
    ASSERT_TRUE(Written(held.Add(dir.File("a.dt1")), "ours"));
    EXPECT_FALSE(held.Commit());
    EXPECT_EQ(held.Error(), ESTALE) << held.Why();
    EXPECT_EQ(kvdtest::ReadFile(dir.File("a.hd")), "theirs");
}

// A share's client refuses to rename or remove a file a moment after it was closed (EBUSY), more
// than a second on a busy machine: a rename over the target, and a temporary's removal, refused
// for four seconds are done all the same.
TEST_F(StorageRefusals, ARenameOrRemovalRefusedAsBusyForSecondsIsDoneAllTheSame) {
    const struct {
        const char *name;
        const char *file;
        bool commit; // the rename over the target, else the temporary's removal
    } rows[] = {{"rename", "moved.txt", true}, {"removal", "dropped.txt", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        kvdtest::ScopedEnv named("KVD_NO_UNNAMED", "1");
        const std::string path = dir.File(row.file);
        kvdtest::WriteFile(path, "old");
        CFileReplacement file(path);
        ASSERT_TRUE(Written(file, "new")) << std::strerror(file.Error());
        {
            kvdtest::ScopedEnv busy("KVD_BUSY_FOR", std::string("4000:") + row.file);
            if (row.commit) {
                EXPECT_TRUE(file.Commit()) << std::strerror(file.Error());
            } else {
                file.Discard();
            }
        }
        EXPECT_EQ(kvdtest::ReadFile(path), row.commit ? "new" : "old");
        EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
    }
}

// A project save whose refused rename took the project file with it says where the project's new
// content is kept, and the copy there holds it.
TEST_F(StorageRefusals, ASaveThatLostTheProjectFileSaysWhereItsContentIsKept) {
    kvdtest::CaptureSink sink;
    const std::string project = dir.File("site.kvd");
    kvdtest::XmlNode data = kvdtest::DataNode();
    kvdtest::AddSettings(data);
    kvdtest::WriteFile(project, kvdtest::ProjectText(data));
    CKvdGprDataFiles holder;
    ASSERT_EQ(holder.LoadKvdXmlFile(project.c_str()), 1) << sink.AllTexts();
    holder.GetKvdXmlFile()->GotoRootNode();
    holder.GetKvdXmlFile()->SetNodeAttribute("mark", "1");
    kvdtest::ScopedEnv takes("KVD_RENAME_TAKES_TARGET", "site.kvd*");
    EXPECT_NE(holder.SaveKvdXmlFile(nullptr), 0);
    std::string kept;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind(".site.kvd.tmp", 0) == 0)
            kept = entry.path().string();
    ASSERT_FALSE(kept.empty()) << "no copy of the new content is left";
    EXPECT_NE(kvdtest::ReadFile(kept).find("mark=\"1\""), std::string::npos);
    EXPECT_EQ(holder.GetSaveFailure(),
              ORQ::SystemReason(EBUSY) +
                  "\nThe project file is gone from its folder: its new content is kept in " + kept +
                  ".");
}
