#include "orq_utils/storage/FileStamp.h"
#include "orq_utils/storage/FolderListing.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WholeSecondDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using kvdtest::ReadFile;
using kvdtest::TempDir;
using kvdtest::WriteFile;
using ORQ::CByteDigest;
using ORQ::CFileStamp;

namespace {

// Sets the file's modification time (seconds and nanoseconds since the epoch).
void SetModified(const std::string &path, time_t sec, long nsec) {
    const timespec times[2] = {{0, UTIME_OMIT}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

timespec ModifiedOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

time_t Now() {
    return ::time(nullptr);
}

CFileStamp StampOf(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    const CFileStamp stamp = CFileStamp::OfOpenFile(fd);
    ::close(fd);
    return stamp;
}

uint64_t DigestOf(const std::string &bytes) {
    CByteDigest digest;
    digest.Add(bytes.data(), bytes.size());
    return digest.Value();
}

// Writes bytes as a new file beside path and renames it over path, as editors save.
void ReplaceByRename(const std::string &path, const std::string &bytes) {
    WriteFile(path + ".new", bytes);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

constexpr const char *kBytes = "<Project><Data/></Project>\n";
constexpr const char *kOther = "<Project><Atad/></Project>\n"; // the same size

} // namespace

// What another program may do to a stamped file after it was stamped, an hour after its last
// write (so the metadata decide alone), and what the stamp makes of it.
TEST(FileStamp, TellsAnotherProgramsWriteFromTheFileItStamped) {
    struct SCase {
        const char *name;
        std::function<void(const std::string &path, const timespec &stamped)> change;
        CFileStamp::EFileChange expected;
    };
    const SCase cases[] = {
        {"left alone", [](const std::string &, const timespec &) {}, CFileStamp::FILE_UNCHANGED},
        {"read by another",
         [](const std::string &path, const timespec &) { EXPECT_EQ(ReadFile(path), kBytes); },
         CFileStamp::FILE_UNCHANGED},
        {"grown",
         [](const std::string &path, const timespec &) {
             WriteFile(path, std::string(kBytes) + "<!-- -->");
         },
         CFileStamp::FILE_CHANGED},
        {"written in place, same size, new time",
         [](const std::string &path, const timespec &) {
             WriteFile(path, kOther);
             SetModified(path, Now() - 1800, 0);
         },
         CFileStamp::FILE_CHANGED},
        {"its time alone changed",
         [](const std::string &path, const timespec &stamped) {
             SetModified(path, stamped.tv_sec, stamped.tv_nsec + 1);
         },
         CFileStamp::FILE_CHANGED},
        {"replaced by rename with the same bytes and time",
         [](const std::string &path, const timespec &stamped) {
             ReplaceByRename(path, kBytes);
             SetModified(path, stamped.tv_sec, stamped.tv_nsec);
         },
         CFileStamp::FILE_CHANGED},
        {"replaced by a folder",
         [](const std::string &path, const timespec &) {
             ASSERT_EQ(::unlink(path.c_str()), 0);
             ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
         },
         CFileStamp::FILE_CHANGED},
        {"removed",
         [](const std::string &path, const timespec &) { ASSERT_EQ(::unlink(path.c_str()), 0); },
         CFileStamp::FILE_GONE},
        {"renamed away",
         [](const std::string &path, const timespec &) {
             ASSERT_EQ(std::rename(path.c_str(), (path + ".old").c_str()), 0);
         },
         CFileStamp::FILE_GONE},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("site.kvd");
        WriteFile(path, kBytes);
        SetModified(path, Now() - 3600, 123456789);
        const CFileStamp stamp = StampOf(path);
        ASSERT_TRUE(stamp.IsKnown());
        EXPECT_FALSE(stamp.NeedsDigest()) << "an hour after its last write the time decides";
        c.change(path, ModifiedOf(path));
        EXPECT_EQ(stamp.Compare(path), c.expected);
        EXPECT_EQ(stamp.CompareAfresh(path), c.expected) << "asked of the storage afresh";
    }
    TempDir dir;
    WriteFile(dir.File("site.kvd"), kBytes);
    const CFileStamp stamp = StampOf(dir.File("site.kvd"));
    EXPECT_EQ(stamp.Compare(dir.File("no-such-folder/site.kvd")), CFileStamp::FILE_GONE)
        << "a folder that is not there";
    EXPECT_EQ(stamp.Compare(dir.File("site.kvd/x")), CFileStamp::FILE_GONE)
        << "a path through a file";
    EXPECT_EQ(CFileStamp().Compare(dir.File("site.kvd")), CFileStamp::FILE_UNKNOWN)
        << "an empty stamp vouches for nothing";
    EXPECT_EQ(stamp.CompareAfresh(dir.File("no-such-folder/site.kvd")), CFileStamp::FILE_GONE);
    EXPECT_EQ(stamp.CompareAfresh(dir.File("site.kvd/x")), CFileStamp::FILE_GONE);
    EXPECT_EQ(CFileStamp().CompareAfresh(dir.File("site.kvd")), CFileStamp::FILE_UNKNOWN);
}

// A stamp taken within the file system's time tick of the file's last write cannot tell a write
// in the same tick by its metadata: it needs the digest of the bytes, and then reads the file
// where the metadata agree. Without the digest it vouches for nothing.
TEST(FileStamp, WithinTheTimesTickTheBytesDecide) {
    struct STime {
        const char *name;
        time_t offset; // from now, seconds
        long nsec;
        bool needsDigest;
    };
    const STime times[] = {
        {"an hour ago", -3600, 5000, false},
        {"a minute from now (a clock ahead)", 60, 5000, true},
        {"this second, in whole seconds (a disk that keeps no more)", 0, 0, true},
        {"ten seconds ago, in whole seconds", -10, 0, false},
    };
    for (const STime &t : times) {
        SCOPED_TRACE(t.name);
        TempDir dir;
        const std::string path = dir.File("site.kvd");
        WriteFile(path, kBytes);
        SetModified(path, Now() + t.offset, t.nsec);
        EXPECT_EQ(StampOf(path).NeedsDigest(), t.needsDigest);
    }

    struct SCase {
        const char *name;
        bool digest;
        const char *after; // written in place, the time then set back; null: left alone
        CFileStamp::EFileChange expected;
    };
    const SCase cases[] = {
        {"left alone", true, nullptr, CFileStamp::FILE_UNCHANGED},
        {"the same bytes written again in the tick", true, kBytes, CFileStamp::FILE_UNCHANGED},
        {"other bytes of the same size in the tick", true, kOther, CFileStamp::FILE_CHANGED},
        {"no digest given", false, nullptr, CFileStamp::FILE_CHANGED},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("site.kvd");
        WriteFile(path, kBytes);
        SetModified(path, Now() + 60, 5000);
        CFileStamp stamp = StampOf(path);
        ASSERT_TRUE(stamp.NeedsDigest());
        if (c.digest)
            stamp.SetDigest(DigestOf(kBytes));
        if (c.after) {
            const timespec stamped = ModifiedOf(path);
            WriteFile(path, c.after);
            SetModified(path, stamped.tv_sec, stamped.tv_nsec);
        }
        EXPECT_EQ(stamp.Compare(path), c.expected);
        EXPECT_EQ(stamp.CompareAfresh(path), c.expected) << "asked of the storage afresh";
    }
}

// The digest of a stream is the same however the stream is cut, and tells apart streams that
// differ in one bit, in a trailing zero byte or in the order of their words.
TEST(FileStamp, DigestDependsOnTheBytesOnly) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += char(i * 7 + 3);
    const uint64_t whole = DigestOf(bytes);
    for (size_t piece : {size_t(1), size_t(3), size_t(7), size_t(8), size_t(9), size_t(64)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        CByteDigest digest;
        for (size_t at = 0; at < bytes.size(); at += piece)
            digest.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(digest.Value(), whole);
    }
    struct SCase {
        const char *name;
        std::string other;
    };
    std::string flipped = bytes;
    flipped[500] ^= 0x10;
    std::string swapped = bytes.substr(8, 8) + bytes.substr(0, 8) + bytes.substr(16);
    const SCase cases[] = {
        {"one bit", flipped},
        {"a zero byte more", bytes + std::string(1, '\0')},
        {"one byte less", bytes.substr(0, bytes.size() - 1)},
        {"two words swapped", swapped},
        {"empty", std::string()},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(DigestOf(c.other), whole);
    }
    EXPECT_NE(DigestOf(std::string()), DigestOf(std::string(1, '\0')));
}

// The clock rule every comparison of file and folder times follows, against file systems whose
// clocks keep times in steps: a time of whole seconds (ext3, ext4 with small inodes), of even
// seconds (FAT), of tens of milliseconds (exFAT) and of the kernel's tick. A file system takes a
// change's time from the kernel's tick clock, which lags the clock a reader reads by up to a
// tick, and cuts it down to its step. Whenever a change after the reading can get the time the
// reading saw, the rule must say that time proves nothing; a few seconds on, it proves again.
TEST(FileTimeRule, NoChangeHidesWithinTheStepOfTheFileSystemsClock) {
    constexpr int64_t kSecond = 1000000000LL;
    timespec resolution{};
    ASSERT_EQ(clock_getres(CLOCK_REALTIME_COARSE, &resolution), 0);
    const int64_t tick = std::max<int64_t>(int64_t(resolution.tv_nsec), 1);
    const struct {
        const char *name;
        int64_t step; // the file system's step, nanoseconds
    } clocks[] = {
        {"whole seconds", kSecond},
        {"two seconds (FAT)", 2 * kSecond},
        {"tens of milliseconds (exFAT)", 10000000},
        {"the kernel's tick", 1},
    };
    const auto at = [](int64_t ns) { return timespec{time_t(ns / kSecond), long(ns % kSecond)}; };
    const int64_t start = int64_t(Now()) * kSecond;
    for (const auto &clock : clocks) {
        SCOPED_TRACE(clock.name);
        int missed = 0;
        // Writes spread over a few seconds at odd moments, each read at moments after it.
        for (int64_t write = start; write < start + 5 * kSecond; write += 37000001) {
            for (const int64_t lag : {int64_t(0), tick}) {
                const int64_t kept = (write - lag) / clock.step * clock.step;
                for (int64_t read = write; read < write + 3 * kSecond; read += 7000003) {
                    // A change at the reading or later keeps the time when its own lagging
                    // clock still lies in the step of the time kept.
                    const bool changeCanKeepIt = read - tick < kept + clock.step;
                    if (changeCanKeepIt && !ORQ::TimeMayHideChange(at(kept), at(read)))
                        ++missed;
                }
                EXPECT_FALSE(ORQ::TimeMayHideChange(at(kept), at(kept + 3 * kSecond)))
                    << "the time proves nothing even seconds after it";
            }
        }
        EXPECT_EQ(missed, 0) << "readings at which a later change keeps the time read";
    }
}

namespace {

// Waits until the next second of the clock has run a little (the file system's clock lags by
// a tick), so that what follows within a few milliseconds falls in one second of its clock.
void WaitForNextSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t second = now.tv_sec;
    while (now.tv_sec == second || now.tv_nsec < 50000000) {
        ::usleep(1000);
        clock_gettime(CLOCK_REALTIME, &now);
    }
}

bool SameTime(const timespec &a, const timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// On a disk that keeps whole seconds, a change within the second of the last one leaves the
// times as they were: neither a folder's listing nor a file's stamp takes it as no change. A
// rename over a line's header must not leave the grid pairing one write's header with another
// write's trace file, nor a write of the same size pass for the file read.
TEST(FileTimeRule, OnAWholeSecondDiskNoChangeWithinTheSecondPassesAsNone) {
    const kvdtest::WholeSecondDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << "no whole-second disk: " << disk.Reason();
    const struct {
        const char *name;
        // Within one second: the state taken, the change, and whether the state took the
        // change as none; timesKept: whether the change kept the times, as it must for the row
        // to test anything.
        bool (*run)(const std::string &folder, bool &timesKept);
    } rows[] = {
        {"a header renamed over (the folder's listing)",
         [](const std::string &folder, bool &timesKept) {
             WriteFile(folder + "/a.hd", "hd");
             WriteFile(folder + "/a.dt1", "dt1");
             const timespec before = ModifiedOf(folder);
             const ORQ::CFolderListing listing(folder);
             ReplaceByRename(folder + "/a.hd", "other hd");
             timesKept = SameTime(ModifiedOf(folder), before);
             return listing.UnchangedSinceReading();
         }},
        {"a file written in place at its size (the file's stamp)",
         [](const std::string &folder, bool &timesKept) {
             const std::string path = folder + "/site.kvd";
             WriteFile(path, kBytes);
             const timespec before = ModifiedOf(path);
             CFileStamp stamp = StampOf(path);
             stamp.SetDigest(DigestOf(kBytes));
             WriteFile(path, kOther);
             timesKept = SameTime(ModifiedOf(path), before);
             return stamp.Compare(path) == CFileStamp::FILE_UNCHANGED;
         }},
    };
    int tries = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A try the second ran out under is made again.
        bool timesKept = false;
        for (int attempt = 0; attempt < 5 && !timesKept; ++attempt) {
            const std::string folder = disk.Path() + "/try" + std::to_string(++tries);
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            WaitForNextSecond();
            const bool unchanged = row.run(folder, timesKept);
            if (timesKept) {
                EXPECT_FALSE(unchanged) << "a change within the second passed as none";
            }
        }
        EXPECT_TRUE(timesKept) << "no try kept its change within one second";
    }
}
