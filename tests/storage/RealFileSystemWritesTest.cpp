// The file replacement on the file systems a project lives on, mounted for real through their
// FUSE drivers: a file saved over itself, many lines committed together, and writers and the
// open's tidy of one line killed at random. Each keeps every file whole (old or new) and leaves
// nothing but the files in the folder, whatever the file system lacks.
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FileReplacement.h"
#include "orq_utils/storage/ReplacementSweep.h"
#include "orq_utils/storage/StorageTraits.h"
#include "tests/support/LineRounds.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using kvdtest::RealFileSystem;

namespace {

// Runs check on a fresh folder of each kind of file system, mounted for it alone; kinds that
// cannot be mounted here are named, and the test skips only when none could.
template <typename Check> void OnEachFileSystem(Check check) {
    std::string skipped;
    int ran = 0;
    for (const auto &kind : RealFileSystem::AllKinds()) {
        SCOPED_TRACE(kind.name);
        RealFileSystem fs(kind.kind);
        if (!fs.IsMounted()) {
            skipped += std::string(kind.name) + ": " + fs.Reason() + "\n";
            continue;
        }
        ++ran;
        // A folder of its own: the root of a FAT stick also lists its volume label.
        const std::string folder = fs.Path() + "/project";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
        check(folder, fs);
    }
    if (!skipped.empty())
        std::printf("not mounted here:\n%s", skipped.c_str());
    if (ran == 0)
        GTEST_SKIP() << skipped;
}

} // namespace

TEST(RealFileSystemWrites, AFileSavedOverItselfIsReplacedAndNothingStaysBeside) {
    OnEachFileSystem([](const std::string &folder, RealFileSystem &fs) {
        const std::string project = folder + "/Demo.kvd";
        ASSERT_TRUE(ORQ::ReplaceFileContent(project, "<first/>")) << std::strerror(errno);
        ASSERT_TRUE(ORQ::ReplaceFileContent(project, "<second/>")) << std::strerror(errno);
        EXPECT_EQ(kvdtest::ReadFile(project), "<second/>");
        EXPECT_EQ(fs.FilesIn(folder), std::vector<std::string>{"Demo.kvd"});
    });
}

TEST(RealFileSystemWrites, FortyLinesCommittedTogetherAreAllWrittenAndNothingStaysBeside) {
    OnEachFileSystem([](const std::string &folder, RealFileSystem &fs) {
        constexpr int kLines = 40;
        std::vector<std::string> expected;
        for (int i = 0; i < kLines; ++i) {
            const std::string stem = folder + "/LX" + std::to_string(10000 + i);
            kvdtest::WriteFile(stem + ".hd", "old header\n");
            kvdtest::WriteFile(stem + ".dt1", "old traces\n");
            expected.push_back("LX" + std::to_string(10000 + i) + ".dt1");
            expected.push_back("LX" + std::to_string(10000 + i) + ".hd");
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::unique_ptr<ORQ::CFileGroupReplacement>> groups;
        std::vector<ORQ::CFileGroupReplacement *> pointers;
        for (int i = 0; i < kLines; ++i) {
            const std::string stem = folder + "/LX" + std::to_string(10000 + i);
            groups.push_back(
                std::make_unique<ORQ::CFileGroupReplacement>(kvdtest::kLinePairExtensions));
            for (const char *ext : {".dt1", ".hd"}) {
                ORQ::CFileReplacement &file = groups.back()->Add(stem + ext);
                const std::string text = std::string("new ") + ext + "\n";
                ASSERT_TRUE(file.Open() && file.Write(text.data(), text.size()) && file.Finish())
                    << stem << ext << ": " << std::strerror(file.Error());
            }
            pointers.push_back(groups.back().get());
        }
        const std::vector<bool> committed = ORQ::CFileGroupReplacement::CommitTogether(pointers);
        for (int i = 0; i < kLines; ++i) {
            const std::string stem = folder + "/LX" + std::to_string(10000 + i);
            EXPECT_TRUE(committed[i]) << stem << ": " << groups[i]->Why();
            EXPECT_EQ(kvdtest::ReadFile(stem + ".hd"), "new .hd\n") << stem;
            EXPECT_EQ(kvdtest::ReadFile(stem + ".dt1"), "new .dt1\n") << stem;
        }
        groups.clear();
        EXPECT_EQ(fs.FilesIn(folder), expected);
    });
}

// Two writers of one line and the open's tidy, killed at random, a read after each round: the
// line is always one write's pair, and nothing stays after the tidy.
TEST(RealFileSystemWrites, TwoWritersAndTheOpensTidyKilledAtRandomLeaveAWholePair) {
    OnEachFileSystem([](const std::string &folder, RealFileSystem &fs) {
        kvdtest::CaptureSink sink;
        const kvdtest::SKilledRounds r = kvdtest::RunKilledRounds(folder, 200, 8, &fs);
        EXPECT_TRUE(r.failures.empty()) << testing::PrintToString(r.failures);
        // Names no writer makes, which the file system's own checker shows the driver broke,
        // end the rounds on that disk: said, and not taken for a fault of the writes.
        if (!r.driverDamage.empty())
            std::printf("the driver broke the folder's entries after %s", r.driverDamage.c_str());
        else
            EXPECT_GE(r.done, 5) << "too few rounds within the time";
        EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
    });
}

// What the storage probe finds on each file system, the answers every writer's road rests on
// (measured on these drivers: fusefat refuses modes, exFAT and smbnetfs have no hard links, no
// FUSE driver has RENAME_NOREPLACE or unnamed temporaries, sshfs numbers each link apart,
// smbnetfs neither renames nor removes an open file, and only a driver over a block device of
// this computer keeps locks that every writer sees).
TEST(RealFileSystemWrites, TheProbeFindsWhatEachFileSystemCanDo) {
    using Kind = RealFileSystem::Kind;
    OnEachFileSystem([](const std::string &folder, RealFileSystem &fs) {
        const Kind kind = fs.GetKind();
        const ORQ::SStorageTraits t = ORQ::ProbeStorage(folder);
        EXPECT_TRUE(t.probed);
        EXPECT_EQ(t.modes, kind != Kind::Fat32);
        EXPECT_EQ(t.hardLinks, kind == Kind::Ntfs || kind == Kind::Sshfs);
        EXPECT_EQ(t.linksKeepInode, kind == Kind::Ntfs);
        EXPECT_FALSE(t.renameNoReplace);
        EXPECT_FALSE(t.unnamedTemporaries);
        EXPECT_EQ(t.renamesOpenFiles, kind != Kind::Smb);
        EXPECT_EQ(t.removesOpenFiles, kind != Kind::Smb);
        // Only exFAT is mounted from a block device here (a loop device); ntfs-3g and fusefat
        // read their image files themselves, as a network client reads its share.
        EXPECT_EQ(t.locksReachOtherComputers, kind == Kind::ExFat);
        EXPECT_EQ(fs.FilesIn(folder), std::vector<std::string>{}) << "the probe left a name";
    });
}

// A line held for a read-change-write, then committed, the kernel made to forget its files
// after the hold and again after the record was written (most of these drivers give them new
// numbers then): the header is still the one held, the header the hold kept open is let go
// before the new files are renamed over the old ones, so that no driver keeps the old one under
// a hidden name of its own beside them (sshfs: ".fuse_hidden..."), and the record goes.
TEST(RealFileSystemWrites, AHeldLineIsCommittedWhateverTheKernelForgotAndLeavesNothingBeside) {
    OnEachFileSystem([](const std::string &folder, RealFileSystem &fs) {
        const std::string stem = folder + "/LX10000";
        kvdtest::WriteFile(stem + ".hd", "old header\n");
        kvdtest::WriteFile(stem + ".dt1", "old traces\n");
        std::vector<std::string> afterRenames;
        ORQ::CFileGroupReplacement::SOptions options;
        options.onStep = [&](ORQ::CFileGroupReplacement::EStep step) {
            if (step == ORQ::CFileGroupReplacement::STEP_RECORD) {
                EXPECT_TRUE(RealFileSystem::ForgetFiles());
            }
            if (step == ORQ::CFileGroupReplacement::STEP_RENAMES)
                afterRenames = fs.FilesIn(folder);
        };
        ORQ::CFileGroupReplacement group(kvdtest::kLinePairExtensions, options);
        ASSERT_TRUE(group.Hold(stem + ".hd")) << group.Why();
        ASSERT_TRUE(RealFileSystem::ForgetFiles()) << std::strerror(errno);
        for (const char *ext : {".dt1", ".hd"}) {
            ORQ::CFileReplacement &file = group.Add(stem + ext);
            const std::string text = std::string("new ") + ext + "\n";
            ASSERT_TRUE(file.Open() && file.Write(text.data(), text.size()) && file.Finish())
                << stem << ext << ": " << std::strerror(file.Error());
        }
        ASSERT_TRUE(group.Commit()) << group.Why();
        EXPECT_EQ(kvdtest::ReadFile(stem + ".hd"), "new .hd\n");
        ASSERT_FALSE(afterRenames.empty()) << "the commit did not reach its renames";
        for (const std::string &name : afterRenames)
            EXPECT_EQ(name.find(".fuse_hidden"), std::string::npos) << name << " held open";
        EXPECT_EQ(fs.FilesIn(folder), (std::vector<std::string>{"LX10000.dt1", "LX10000.hd"}));
    });
}
