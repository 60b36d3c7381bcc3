// Saves stopped by SIGKILL part-way through their writes: the old file stays byte-identical and
// nothing (no temporary, no partial file) is left beside it for the next start to trip over.
#include "tests/support/KilledSave.h"
#include "orq_utils/storage/FileReplacement.h"
#include "orq_utils/ZipArchive.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

using kvdtest::KilledSaveLeavesFolderAsItWas;
using kvdtest::ReadFile;
using kvdtest::TempDir;
using kvdtest::WriteFile;

namespace {

// Bytes that do not compress, so an archive of them is as large as they are.
std::string NoiseBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

bool WriteArchive(const std::string &path, const std::string &content,
                  const ORQ::SWriteFaults &faults = {}) {
    HZIP hz = CreateZip(path.c_str(), nullptr, faults);
    if (!hz)
        return false;
    // The add's result is kept rather than returned at once, so the archive is always closed
    // before returning.
    const bool added =
        ZipAdd(hz, "data.bin", content.data(), static_cast<unsigned>(content.size())) == ZR_OK;
    // CloseZipZ is called first, so the handle is closed even when the add failed; the result is
    // true only when both succeed.
    return CloseZipZ(hz) == ZR_OK && added;
}

} // namespace

// Each call to KilledSaveLeavesFolderAsItWas kills the save at a different byte count: the first
// byte, 150000 of the 200000 bytes, and just after the last byte, before the rename; then the save
// runs with no faults, and the new bytes must be in place.
TEST(KilledSave, ReplacedFileStaysOldAndNothingIsLeftBeside) {
    TempDir dir;
    const std::string path = dir.File("LINE01.DT1");
    WriteFile(path, "old content");
    // Noise does not compress, so whatever form the save writes, the kill counts land inside the
    // content.
    const std::string bytes = NoiseBytes(200000, 1);
    auto save = [&](const ORQ::SWriteFaults &faults) {
        return ORQ::ReplaceFileContent(path, bytes, true, faults);
    };
    EXPECT_TRUE(KilledSaveLeavesFolderAsItWas(dir.Path(), save, 1));
    EXPECT_TRUE(KilledSaveLeavesFolderAsItWas(dir.Path(), save, 150000));
    EXPECT_TRUE(KilledSaveLeavesFolderAsItWas(dir.Path(), save, bytes.size()))
        << "killed after the last byte, before the rename";
    // An empty SWriteFaults sets no kill, so the same lambda runs the save to its end.
    ASSERT_TRUE(save({})) << "the same save run to its end";
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST(KilledSave, FileCreatedOnlyIfAbsentNeverAppearsHalfWritten) {
    TempDir dir;
    const std::string path = dir.File("line01.GPS");
    const std::string bytes = NoiseBytes(50000, 2);
    auto create = [&](const ORQ::SWriteFaults &faults) {
        return ORQ::CreateFileContent(path, bytes, 0666, true, faults);
    };
    EXPECT_TRUE(KilledSaveLeavesFolderAsItWas(dir.Path(), create, 1000));
    ASSERT_TRUE(create({}));
    EXPECT_EQ(ReadFile(path), bytes);

    // A name that is taken keeps its file, whatever the new content.
    errno = 0;
    // With the default arguments the create must refuse a taken name with EEXIST and leave the
    // file's bytes as they were.
    EXPECT_FALSE(ORQ::CreateFileContent(path, "other"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(path), bytes);
    // Only line01.GPS is in the folder, so neither the killed create nor the refused one left a
    // temporary.
    EXPECT_EQ(kvdtest::ReadFolder(dir.Path()).size(), 1u) << "no temporary file left";
}

TEST(KilledSave, ZipArchiveStaysOld) {
    TempDir dir;
    const std::string path = dir.File("project.zip");
    ASSERT_TRUE(WriteArchive(path, "the old archive's only entry"));
    const std::string oldArchive = ReadFile(path);
    const std::string content = NoiseBytes(100000, 3);
    EXPECT_TRUE(KilledSaveLeavesFolderAsItWas(
        dir.Path(),
        [&](const ORQ::SWriteFaults &faults) { return WriteArchive(path, content, faults); }, 5000,
        "project.zip"));
    EXPECT_EQ(ReadFile(path), oldArchive);
    // The noise content differs from the old text, so a finished write must change the archive's
    // bytes.
    ASSERT_TRUE(WriteArchive(path, content));
    EXPECT_NE(ReadFile(path), oldArchive);
}

TEST(KilledSave, UnzippedFileStaysOld) {
    TempDir dir;
    const std::string archive = dir.File("in.zip");
    const std::string content = NoiseBytes(100000, 4);
    ASSERT_TRUE(WriteArchive(archive, content));
    const std::string target = dir.File("data.bin");
    WriteFile(target, "old data");
    auto unzip = [&](const ORQ::SWriteFaults &faults) {
        HZIP hz = OpenZip(archive.c_str(), nullptr);
        if (!hz)
            return false;
        const bool ok = UnzipItem(hz, 0, target.c_str(), faults) == ZR_OK;
        // The archive is closed whether or not the unzip worked, and the lambda succeeds only if
        // both did.
        return CloseZipU(hz) == ZR_OK && ok;
    };
    // The kill falls after 4096 of the 100000 bytes, well before the unzipped file is complete.
    EXPECT_TRUE(KilledSaveLeavesFolderAsItWas(dir.Path(), unzip, 4096, "data.bin"));
    ASSERT_TRUE(unzip({}));
    EXPECT_EQ(ReadFile(target), content);
}
