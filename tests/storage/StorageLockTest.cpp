// The line locks where a project lies on an NFS share, a Windows share or storage that cannot
// lock: run with flock given those semantics (StorageLockShim, named by KVD_STORAGE_LOCKS). A
// held GPS write-back works on the shares, and goes on as the only writer, saying so once,
// where nothing locks; a pair reader beside two writers is never refused and never mixed.
// Run with flock as it is (StorageShim.*), the shim gives a share client's other answers: a lock
// folder refused for a moment, and attributes kept of a file another computer replaced or
// removed.
#include "KVD3/XmlDom.h"
#include "KVD_Edit/GPSINFO/Array3D.h"
#include "KVD_Edit/GPSINFO/GPSDataSample.h"
#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/GPSINFO/TraceHeaderFields.h"
#include "Tamsel/DT1File.h"
#include "Tamsel/LinePair.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/PendingReplacement.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "tests/support/GridProject.h"
#include "tests/support/KilledSave.h"
#include "tests/support/RadarLineGenerator.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TH = TraceHeaderField;

namespace {

using Clock = std::chrono::steady_clock;

// The semantics the shim gives flock in this run: "nfs", "smb", "none", or "" without it.
std::string Storage() {
    const char *mode = std::getenv("KVD_STORAGE_LOCKS");
    return mode ? mode : "";
}

// Whether flock behaves as the storage named: a run without the shim would prove nothing.
bool ShimInForce(const std::string &folder) {
    const std::string probe = folder + "/probe";
    kvdtest::WriteFile(probe, "x");
    const int readOnly = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
    const int locked = ::flock(readOnly, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    ::close(readOnly);
    ::unlink(probe.c_str());
    const std::string mode = Storage();
    return (mode == "nfs" && locked == EBADF) || (mode == "none" && locked == ENOLCK) ||
           (mode == "smb" && locked == 0);
}

struct StorageLocks : ::testing::Test {
    kvdtest::TempDir dir;
    kvdtest::CaptureSink sink;
    kvdtest::SRadarLine line;
    std::string base, hd, dt1;
    SLocalWorldDef def;
    CGPSInfo gps;

    void SetUp() override {
        if (Storage().empty())
            GTEST_SKIP() << "run only with the storage lock shim (the StorageLocks.* tests)";
        ASSERT_TRUE(ShimInForce(dir.Path())) << "flock does not behave as " << Storage();
        line.traces = 60;
        line.samples = 32;
        line.step = 0.5;
        line.synthetic = false;
        base = dir.File("LINE01");
        hd = base + ".hd";
        dt1 = base + ".dt1";
        ASSERT_TRUE(kvdtest::WriteRadarLine(base, line));
        gps.SetLWCDefinition(&def);
        CGPSDataSample reader;
        reader.AddLine(&gps, 0, 0, 0, line.step, line.traces, "LINE01.dt1");
        kvdtest::WriteFile(dir.File("fixes.gps"), kvdtest::GpsFileText(4, 15));
        ORQ::CStr errors;
        ASSERT_EQ(reader.LoadGpsFile(&gps, dir.File("fixes.gps").c_str(), 0, 0, line.traces, errors,
                                     false),
                  4)
            << errors;
    }

    // Merges (positions in) or removes (positions out); the write-back's error text.
    std::string Write(bool merge) {
        return CGPSDataSample().WriteToLineFiles(&gps, hd.c_str(), dt1.c_str(), true, 0, 0, !merge,
                                                 false);
    }

    // The traces of the line on disk that carry a position.
    int TracesWithPosition() const {
        CArray3D block;
        if (block.ReadDt1(dt1.c_str(), line.traces, line.samples) != 0)
            return -1;
        int with = 0;
        for (int t = 0; t < line.traces; ++t) {
            block.Seek(-64, t, 0);
            with += TH::Get<double>(block.Element(), TH::kLongitude) != 0 ? 1 : 0;
        }
        return with;
    }
};

// A line whose header and first trace carry the number of the write that made them.
bool WriteTagged(const std::string &base, long tag) {
    kvdtest::SRadarLine line;
    line.traces = 40;
    line.samples = 64;
    line.synthetic = false;
    line.extraHeaderLines = {"WRITE TAG = " + std::to_string(tag)};
    line.fiducials = {{0, "tag " + std::to_string(tag)}};
    const std::string hdText = kvdtest::RadarHeaderText(line);
    const std::string dt1Bytes = kvdtest::RadarTraceBytes(line);
    ORQ::CFileGroupReplacement group(ORQ::kLineFileExtensions);
    ORQ::CFileReplacement &d = group.Add(base + ".dt1");
    ORQ::CFileReplacement &h = group.Add(base + ".hd");
    return d.Open() && d.Write(dt1Bytes.data(), dt1Bytes.size()) && d.Finish() && h.Open() &&
           h.Write(hdText.data(), hdText.size()) && h.Finish() && group.Commit();
}

long HeaderTag(const ORQ::Tamsel &header) {
    for (int i = 0; const char *text = header.GetComment(i); ++i)
        if (std::strncmp(text, "WRITE TAG", 9) == 0)
            if (const char *equals = std::strchr(text, '='))
                return std::atol(equals + 1);
    return -1;
}

long TraceTag(const CDT1File &traces) {
    const std::string text = traces.GetFiducial(0).m_text;
    return text.compare(0, 4, "tag ") == 0 ? std::atol(text.c_str() + 4) : -1;
}

} // namespace

// Every GPS write-back holds its line from its read to its commit. On the shares it is done as on
// a local disk, without a word; where nothing locks it is done all the same, and the folder is
// named once, for all the write-backs, as one that cannot lock (never as busy).
TEST_F(StorageLocks, AHeldGpsWriteBackIsDoneAndStorageWithoutLocksIsSaidOnce) {
    EXPECT_EQ(Write(true), "");
    EXPECT_EQ(TracesWithPosition(), line.traces);
    EXPECT_EQ(Write(false), "");
    EXPECT_EQ(TracesWithPosition(), 0);
    EXPECT_EQ(Write(true), "");
    EXPECT_EQ(TracesWithPosition(), line.traces);
    EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
    if (Storage() != "none") {
        EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
        return;
    }
    ASSERT_EQ(sink.Messages().size(), 1u) << sink.AllTexts();
    const std::string &text = sink.Messages()[0].text;
    EXPECT_NE(text.find("The folder " + dir.Path() + " cannot lock files"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("busy"), std::string::npos) << text;
}

// A write-back committed with others (as the attach of many lines commits them) is done on the
// shares and where nothing locks as one alone is.
TEST_F(StorageLocks, AWriteBackCommittedWithOthersIsDoneAsOneAlone) {
    {
        CLineWritesTogether together;
        EXPECT_EQ(Write(true), "");
        EXPECT_EQ(TracesWithPosition(), 0) << "the line waits for the commit";
        EXPECT_EQ(together.Finish(), "");
    }
    EXPECT_EQ(TracesWithPosition(), line.traces);
    EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
    EXPECT_EQ(sink.Messages().size(), Storage() == "none" ? 1u : 0u) << sink.AllTexts();
}

// A project that lists one data file twice writes its line twice in one commit: where nothing
// locks and temporaries have names, the second write must not take the first one's temporaries,
// waiting for the commit, for stale ones (the first would then fail after its record, and the
// next reader carry out a record whose temporaries are gone: a new header with old traces).
TEST_F(StorageLocks, TwoWritesOfOneLineCommittedTogetherKeepEachOthersTemporaries) {
    {
        CLineWritesTogether together;
        EXPECT_EQ(Write(true), "");
        EXPECT_EQ(Write(true), "");
        EXPECT_EQ(together.Finish(), "");
    }
    EXPECT_EQ(TracesWithPosition(), line.traces);
    EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
}

// Two writers of one pair without pause in other processes and a reader here: for 8 s every load
// holds the header and trace file of one write, and none is refused as busy. (Where nothing
// locks, two writers break the premise that this program writes alone.)
TEST_F(StorageLocks, APairReaderBesideTwoWritersIsNeverRefusedNorMixed) {
    if (Storage() == "none")
        GTEST_SKIP() << "storage without locks has one writer, this program";
    const std::string tagged = dir.File("X03");
    ASSERT_TRUE(WriteTagged(tagged, 0));
    pid_t writers[2];
    for (int i = 0; i < 2; ++i)
        if ((writers[i] = ::fork()) == 0)
            for (long tag = (i + 1) * 1000000000L;; ++tag)
                WriteTagged(tagged, tag);
    int loaded = 0, busy = 0, failed = 0, mixed = 0;
    const auto end = Clock::now() + std::chrono::seconds(8);
    while (Clock::now() < end) {
        ORQ::Tamsel header;
        CDT1File traces;
        const int result = ORQ::LoadLinePair(tagged + ".hd", tagged + ".dt1", header, traces);
        busy += result == ORQ::LINE_PAIR_BUSY;
        failed += result != ORQ::LINE_PAIR_BUSY && result != ORQ::LINE_PAIR_LOADED;
        if (result == ORQ::LINE_PAIR_LOADED) {
            ++loaded;
            mixed += HeaderTag(header) != TraceTag(traces);
        }
    }
    for (const pid_t pid : writers) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(failed, 0) << sink.AllTexts();
    EXPECT_GT(loaded, 100);
}

// smbnetfs answers EIO to a line's lock folder made while another client removes one, and to
// every new name in its folder for a moment after: the lock is made once that passes, not
// refused as a failing disk would be.
TEST(StorageShim, ALockFolderRefusedWithEioForAMomentIsMadeAfter) {
    if (!Storage().empty())
        GTEST_SKIP() << "run without flock's emulation (StorageShim.shareClient)";
    using Refuse = void (*)(int);
    using Left = int (*)();
    const auto refuse = reinterpret_cast<Refuse>(::dlsym(RTLD_DEFAULT, "KvdShimRefuseLockFolders"));
    const auto left =
        reinterpret_cast<Left>(::dlsym(RTLD_DEFAULT, "KvdShimLockFoldersLeftToRefuse"));
    if (!refuse || !left)
        GTEST_SKIP() << "run only with the storage lock shim (StorageShim.shareClient)";
    kvdtest::RealFileSystem share(kvdtest::RealFileSystem::Kind::Smb);
    if (!share.IsMounted())
        GTEST_SKIP() << share.Reason();
    const std::string path = share.Path() + "/.LINE01.kvd-lock";
    refuse(3);
    ORQ::CReplacementLock lock;
    EXPECT_TRUE(lock.Take(path, 20000)) << std::strerror(errno);
    EXPECT_EQ(left(), 0) << "the lock folder was not asked for again after each refusal";
    struct stat st {};
    EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    lock.Release();
}

// A project is stamped at its open as the storage has it, not from the attributes a share's
// client kept of the file it replaced: else its save asks whether another program changed it.
TEST(StorageShim, AProjectIsStampedAtItsOpenAsTheStorageHasIt) {
    const auto staleTimesOf =
        reinterpret_cast<void (*)(const char *)>(::dlsym(RTLD_DEFAULT, "KvdShimStaleTimesOf"));
    if (!Storage().empty())
        GTEST_SKIP() << "run without flock's emulation (StorageShim.shareClient)";
    if (!staleTimesOf)
        GTEST_SKIP() << "run only with the storage lock shim (StorageShim.shareClient)";
    kvdtest::TempDir dir;
    const std::string path = dir.File("p.kvd");
    kvdtest::WriteFile(path, "<?xml version=\"1.0\"?><r>project</r>");
    staleTimesOf(".kvd");
    CXmlDom dom;
    const short loaded = dom.LoadFile(path.c_str());
    staleTimesOf("");
    ASSERT_EQ(loaded, 1);
    EXPECT_EQ(dom.GetFileStamp().CompareAfresh(path), ORQ::CFileStamp::FILE_UNCHANGED);
}

// A line's record that another computer's writer removed as it is read here, which the share's
// client still shows, is asked after afresh: the line reads on, not held back as unreadable.
TEST(StorageShim, ARecordGoneAsItIsReadIsAskedAfterAfresh) {
    if (!Storage().empty())
        GTEST_SKIP() << "run without flock's emulation (StorageShim.shareClient)";
    const auto ghostsOf =
        reinterpret_cast<void (*)(const char *)>(::dlsym(RTLD_DEFAULT, "KvdShimGhostsOf"));
    if (!ghostsOf)
        GTEST_SKIP() << "run only with the storage lock shim (StorageShim.shareClient)";
    kvdtest::TempDir dir;
    const std::string hd = dir.File("LINE01.hd");
    kvdtest::WriteFile(hd, "header");
    ghostsOf(".kvd-intent");
    std::string why;
    const ORQ::EPendingReplacement result =
        ORQ::FinishPendingReplacementOf(hd, ORQ::kLineFileExtensions, &why);
    ghostsOf("");
    EXPECT_EQ(result, ORQ::PENDING_NONE) << why;
}
