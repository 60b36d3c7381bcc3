/*
 * Tests replacing a file's content through a temporary file that is committed over the target.
 * ReplaceFileContent covers the one-call path, and CFileReplacement covers the stepwise Open,
 * Write, Finish and Commit sequence, which only changes the target on a successful Commit. The
 * checks cover kept permissions, symlinks, failures, and per-instance write faults. A final test
 * checks that ProbeStorage reports storage traits without leaving files behind.
 */
#include "orq_utils/storage/FileReplacement.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

using kvdtest::FileExists;
using kvdtest::ReadFile;
using kvdtest::TempDir;
using kvdtest::WriteFile;
using ORQ::CFileReplacement;
using ORQ::ReplaceFileContent;

namespace {

int FileCount(const std::string &folder) {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        n += e.is_regular_file() || e.is_symlink() ? 1 : 0;
    return n;
}

unsigned ModeOf(const std::string &path) {
    struct stat st {};
    // A failed stat records a test failure but still returns the masked zeroed mode.
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask keeps permission, setuid, setgid and sticky bits and drops the file-type bits, so a
    // regular file at 0100640 gives 0640.
    return st.st_mode & 07777;
}

} // namespace

TEST(FileReplacement, ReplacesKeepingPermissionsAndLeavesNothingBeside) {
    TempDir dir;
    const std::string path = dir.File("f.bin");
    WriteFile(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(ReplaceFileContent(path, std::string("new\0data", 8)));
    EXPECT_EQ(ReadFile(path), std::string("new\0data", 8));
    EXPECT_EQ(ModeOf(path), 0640u);
    // The third argument false is the no-flush variant, and an empty string must still produce an
    // empty file.
    ASSERT_TRUE(ReplaceFileContent(path, "", false)) << "an empty file, without flushing";
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(FileCount(dir.Path()), 1);
}

TEST(FileReplacement, NewFileGetsTheModeOfAnyNewFile) {
    TempDir dir;
    // With umask 027, a plain new file gets 0666 & ~027 = 0640, which must differ from a temp
    // file's usual 0600.
    const mode_t old = ::umask(027);
    const bool ok = ReplaceFileContent(dir.File("new.ini"), "[a]\n");
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ModeOf(dir.File("new.ini")), 0640u)
        << "0666 less the umask, not the temp file's 0600";
}

TEST(FileReplacement, ALinkStaysALinkAndItsFileIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    WriteFile(dir.File("real/data.hd"), "old");
    std::filesystem::create_symlink(dir.File("real/data.hd"), dir.File("link.hd"));
    ASSERT_TRUE(ReplaceFileContent(dir.File("link.hd"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.hd")));
    EXPECT_EQ(ReadFile(dir.File("real/data.hd")), "new");
    EXPECT_EQ(FileCount(dir.Path()), 1);
    EXPECT_EQ(FileCount(dir.File("real")), 1);
}

TEST(FileReplacement, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    // errno is cleared so that ENOENT can only come from this call.
    errno = 0;
    EXPECT_FALSE(ReplaceFileContent(dir.File("no/such/f"), "x"));
    EXPECT_EQ(errno, ENOENT);
    // Root bypasses permission checks, so the read-only file and locked folder cases run only for
    // other users.
    if (::geteuid() != 0) {
        // A file the user made read-only is not replaced, although its folder allows a rename.
        WriteFile(dir.File("ro.hd"), "old");
        ::chmod(dir.File("ro.hd").c_str(), 0444);
        EXPECT_FALSE(ReplaceFileContent(dir.File("ro.hd"), "new"));
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(ReadFile(dir.File("ro.hd")), "old");
        // A folder that may not be written.
        std::filesystem::create_directory(dir.File("locked"));
        WriteFile(dir.File("locked/a.ini"), "old");
        ::chmod(dir.File("locked").c_str(), 0555);
        EXPECT_FALSE(ReplaceFileContent(dir.File("locked/a.ini"), "new"));
        ::chmod(dir.File("locked").c_str(), 0755);
        EXPECT_EQ(ReadFile(dir.File("locked/a.ini")), "old");
        EXPECT_EQ(FileCount(dir.File("locked")), 1);
    }
    // As non-root, ro.hd is the only counted file, since locked is a folder. As root, neither
    // exists and the failed call left nothing, giving 0.
    EXPECT_EQ(FileCount(dir.Path()), geteuid() != 0 ? 1 : 0);
}

TEST(FileReplacement, TargetIsUntouchedUntilCommitAndAnUncommittedTempGoes) {
    TempDir dir;
    const std::string path = dir.File("LINE01.DT1");
    WriteFile(path, "old");
    {
        CFileReplacement file(path);
        ASSERT_TRUE(file.Open());
        // An empty TempPath means the temporary has no name, so its location cannot be checked.
        if (!file.TempPath().empty()) {
            EXPECT_EQ(file.TempPath().find(dir.Path() + "/"), 0u) << "beside the target";
        }
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Finish());
        EXPECT_FALSE(file.Write("x", 1)) << "finished";
        EXPECT_EQ(ReadFile(path), "old");
        // Here the old content still sits at the target; only leaving the scope without Commit
        // removes the temporary.
        EXPECT_EQ(FileCount(dir.Path()), file.TempPath().empty() ? 1 : 2)
            << "the temporary file, where it has a name, is the only other file";
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FileCount(dir.Path()), 1);

    CFileReplacement file(path);
    // Commit fails before Open, and then before Finish, and the second failure sets a nonzero
    // Error.
    EXPECT_FALSE(file.Commit()) << "nothing written yet";
    ASSERT_TRUE(file.Open());
    EXPECT_FALSE(file.Commit()) << "not finished";
    EXPECT_NE(file.Error(), 0);
    // Calling Open again clears that error and starts a fresh temporary.
    ASSERT_TRUE(file.Open()) << "a new attempt starts afresh";
    EXPECT_EQ(file.Error(), 0);
    ASSERT_TRUE(file.Write("abc", 3));
    ASSERT_TRUE(file.Finish());
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFile(path), "abc");
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(FileCount(dir.Path()), 1);
}

// The faults a test hands to a replacement steer that replacement alone: its writes go in pieces,
// each reported with the bytes written so far, while another replacement writes as the program.
TEST(FileReplacement, WriteFaultsSteerOnlyTheReplacementTheyAreHandedTo) {
    TempDir dir;
    const std::string path = dir.File("LINE01.HD");
    std::vector<std::pair<std::string, size_t>> reports;
    ORQ::SWriteFaults faults;
    faults.chunk = 4;
    // Each report carries the running total: 10 bytes in chunks of 4 give 4, 8 and 10.
    faults.afterChunk = [&](const std::string &target, size_t written) {
        reports.emplace_back(target, written);
    };
    CFileReplacement faulted(path, faults);
    ASSERT_TRUE(faulted.Open());
    ASSERT_TRUE(faulted.Write("0123456789", 10));
    const std::vector<std::pair<std::string, size_t>> pieces = {
        {faulted.Target(), 4}, {faulted.Target(), 8}, {faulted.Target(), 10}};
    EXPECT_EQ(reports, pieces) << "pieces of at most chunk bytes, each reported";
    ASSERT_TRUE(faulted.Finish() && faulted.Commit());
    EXPECT_EQ(ReadFile(path), "0123456789") << "the pieces make the whole file";

    reports.clear();
    ASSERT_TRUE(ReplaceFileContent(path, "written as the program writes"));
    // The faults belong to the faulted object only, so a plain replacement of the same path
    // triggers no callback.
    EXPECT_TRUE(reports.empty()) << "no fault reaches a replacement it was not handed to";
}

// An ext4 disk answers every probe as able, and the probe leaves no name of its own behind.
TEST(StorageTraits, ALocalDiskCanDoEverythingAndTheProbeLeavesNothing) {
    kvdtest::TempDir dir;
    const ORQ::SStorageTraits traits = ORQ::ProbeStorage(dir.Path());
    EXPECT_TRUE(traits.probed);
    // Every probe file must be gone, even when the filesystem check below skips the rest.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    struct statfs fs {};
    if (::statfs(dir.Path().c_str(), &fs) != 0 || fs.f_type != 0xEF53)
        GTEST_SKIP() << "the test folder is not on ext4";
    EXPECT_TRUE(traits.modes && traits.hardLinks && traits.linksKeepInode &&
                traits.renameNoReplace && traits.unnamedTemporaries && traits.locks &&
                traits.renamesOpenFiles && traits.locksReachOtherComputers);
}
