// The GPS write-back replaces a line's .hd and .dt1 as one group: stopped after any step of the
// group, or killed at any moment of a merge/remove loop, the next reader of the line finds a
// header and a trace file that belong together, and no temporary file stays after the next
// write.
#include "KVD_Edit/GPSINFO/Array3D.h"
#include "KVD_Edit/GPSINFO/GPSDataSample.h"
#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/GPSINFO/TraceHeaderFields.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "tests/support/GridProject.h"
#include "tests/support/HeldWriter.h"
#include "tests/support/KilledSave.h"
#include "tests/support/RadarLineGenerator.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace TH = TraceHeaderField;

namespace {

struct LinePair : ::testing::Test {
    kvdtest::TempDir dir;
    kvdtest::CaptureSink sink;
    kvdtest::SRadarLine line;
    std::string base, hd, dt1;
    SLocalWorldDef def;
    CGPSInfo gps;

    void SetUp() override {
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

    // Merges (positions in) or removes (positions out) with the line write options given; the
    // write-back's error text.
    std::string Write(bool merge, const ORQ::CFileGroupReplacement::SOptions &options = {}) {
        CGPSDataSample sample;
        sample.SetLineWriteOptions(options);
        return sample.WriteToLineFiles(&gps, hd.c_str(), dt1.c_str(), true, 0, 0, !merge, false);
    }

    // Reads the line as the program does (which finishes a pending replacement first): "new"
    // for a header with positions over traces with positions, "old" for neither, anything
    // else tells how the pair is torn.
    std::string ReadPair() const {
        ORQ::Tamsel header;
        if (header.Load(hd.c_str(), ORQ::ST_FILE) || !header.GetTamsel())
            return "the header does not load: " + header.GetLastMessage();
        const ORQ::STamsel &h = *header.GetTamsel();
        CArray3D block;
        if (block.ReadDt1(dt1.c_str(), h.m_traces, h.m_points) != 0)
            return "the trace file does not load";
        int withPosition = 0;
        for (int t = 0; t < h.m_traces; ++t) {
            block.Seek(-64, t, 0);
            withPosition += TH::Get<double>(block.Element(), TH::kLongitude) != 0 ? 1 : 0;
        }
        if (h.m_gpsType == GPS_LATLONG && withPosition == h.m_traces)
            return "new";
        if (h.m_gpsType == GPS_NONE && withPosition == 0)
            return "old";
        return "torn: header GPS type " + std::to_string(int(h.m_gpsType)) + " over " +
               std::to_string(withPosition) + " of " + std::to_string(h.m_traces) +
               " traces with positions";
    }

    // How many traces of the trace file hold a position, and how many a topography value.
    std::pair<int, int> PositionsAndTopography() const {
        CArray3D block;
        EXPECT_EQ(block.ReadDt1(dt1.c_str(), line.traces, line.samples), 0);
        int positions = 0, elevations = 0;
        for (int t = 0; t < line.traces && block.Seek(-64, t, 0); ++t) {
            positions += TH::Get<double>(block.Element(), TH::kLongitude) != 0 ? 1 : 0;
            elevations += TH::Get<float>(block.Element(), TH::kTopography) != 0 ? 1 : 0;
        }
        return {positions, elevations};
    }
};

} // namespace

TEST_F(LinePair, MergeStoppedAfterEachStepReadsAsAWholePair) {
    using Group = ORQ::CFileGroupReplacement;
    const struct {
        Group::EStep step;
        const char *expected;
    } rows[] = {{Group::STEP_TEMPORARIES, "old"},
                {Group::STEP_RECORD, "new"},
                {Group::STEP_RENAMES, "new"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.step);
        ASSERT_EQ(Write(false), "");
        ASSERT_EQ(ReadPair(), "old");
        Group::SOptions stopped;
        stopped.stopAfter = row.step;
        EXPECT_NE(Write(true, stopped), "") << "a stopped write-back reports its failure";
        EXPECT_EQ(ReadPair(), row.expected);
        EXPECT_FALSE(kvdtest::FileExists(ORQ::ReplacementRecordPath(hd)))
            << "the read finished the record";
        ASSERT_EQ(Write(false), "") << sink.AllTexts();
        EXPECT_EQ(ReadPair(), "old");
        EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "")
            << "the next write-back of the line leaves no temporary";
    }
}

// A child merges and removes GPS on one line without end and is killed at random moments:
// after every kill the line reads as a whole pair, and the next write-back leaves nothing.
TEST_F(LinePair, KilledMergeAndRemoveNeverTearThePair) {
    ASSERT_EQ(Write(false), "");
    auto loop = [&] {
        for (bool merge = true;; merge = !merge)
            Write(merge);
    };
    int merged = 0;
    auto check = [&](int kill) -> std::string {
        const std::string pair = ReadPair();
        if (pair != "new" && pair != "old")
            return pair;
        merged += pair == "new" ? 1 : 0;
        const std::string error = Write(kill % 2 == 0);
        if (!error.empty())
            return "the next write-back failed: " + error;
        return kvdtest::DescribeLeftovers(dir.Path());
    };
    const kvdtest::SRandomKills run = kvdtest::KillAtRandomMoments(loop, check, 120, 12000, 55);
    EXPECT_TRUE(run.failures.empty()) << testing::PrintToString(run.failures);
    EXPECT_GE(run.kills, 100) << "too few kills within the time";
    EXPECT_GT(merged, 0) << "some kill came after a merge";
    EXPECT_LT(merged, run.kills) << "some kill came after a removal";
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
}

// A write-back of a line that another program is writing at the same moment waits a while for
// it, then gives up with a message that names the line and says nothing was changed; both
// files stay as the other program leaves them.
TEST_F(LinePair, AWriteBackOfALineAnotherProgramKeepsFailsWithAMessage) {
    using Group = ORQ::CFileGroupReplacement;
    ASSERT_EQ(Write(false), "");
    const std::string oldHd = kvdtest::ReadFile(hd), oldDt1 = kvdtest::ReadFile(dt1);
    // The other program writes the pair as it is.
    kvdtest::CHeldWriter other(
        [&](const Group::SOptions &options) {
            Group group(ORQ::kLineFileExtensions, options);
            ORQ::CFileReplacement &d = group.Add(dt1);
            ORQ::CFileReplacement &h = group.Add(hd);
            return d.Open() && d.Write(oldDt1.data(), oldDt1.size()) && d.Finish() && h.Open() &&
                   h.Write(oldHd.data(), oldHd.size()) && h.Finish() && group.Commit();
        },
        {Group::STEP_TEMPORARIES});
    ASSERT_EQ(other.WaitHeld(10000), Group::STEP_TEMPORARIES);
    Group::SOptions shortWait;
    shortWait.lockWaitMs = 200;
    const std::string error = Write(true, shortWait);
    EXPECT_NE(error.find("another program is writing the files of the line LINE01"),
              std::string::npos)
        << error;
    EXPECT_EQ(kvdtest::ReadFile(hd), oldHd);
    EXPECT_EQ(kvdtest::ReadFile(dt1), oldDt1);
    other.Go();
    EXPECT_EQ(other.Wait(10000), 0);
    EXPECT_EQ(ReadPair(), "old");
    EXPECT_EQ(Write(true), "") << "the line is free again";
    EXPECT_EQ(ReadPair(), "new");
    EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
    EXPECT_FALSE(kvdtest::FileExists(ORQ::ReplacementLockPath(hd)));
}

// A GPS write-back and a topography merge of one line in two processes at once, the first held
// in its write after it read the line: the second waits for it and adds its change to the
// first one's, or, kept past its wait, is refused with its message; never is one change lost
// without a word.
TEST_F(LinePair, AGpsWriteBackAndATopographyMergeOfOneLineNeverLoseEitherInSilence) {
    using Group = ORQ::CFileGroupReplacement;
    kvdtest::WriteFile(dir.File("line.ctp"), "# POSITION, ELEVATION\r\n1,10.0\r\n60,12.0\r\n");
    ASSERT_EQ(
        CGPSDataSample().LoadTopoFile(&gps, dir.File("line.ctp").c_str(), 0, 0, line.traces, false),
        0);
    const struct {
        const char *name;
        bool gpsFirst;
        int waitMs; // of the second writer; 0 the usual wait
    } rows[] = {{"topography waits for GPS", true, 0},
                {"GPS waits for topography", false, 0},
                {"topography refused while GPS is written", true, 300},
                {"GPS refused while topography is written", false, 300}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(kvdtest::WriteRadarLine(base, line));
        auto merge = [&](bool gpsMode, const Group::SOptions &options) {
            CGPSDataSample sample;
            sample.SetLineWriteOptions(options);
            return sample.WriteToLineFiles(&gps, hd.c_str(), dt1.c_str(), gpsMode, 0, 0, false,
                                           false);
        };
        kvdtest::CHeldWriter first(
            [&](const Group::SOptions &options) { return merge(row.gpsFirst, options).empty(); },
            {Group::STEP_TEMPORARIES});
        ASSERT_EQ(first.WaitHeld(10000), Group::STEP_TEMPORARIES);
        std::thread letGo;
        Group::SOptions secondOptions;
        if (row.waitMs)
            secondOptions.lockWaitMs = row.waitMs;
        else
            letGo = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                first.Go();
            });
        const std::string second = merge(!row.gpsFirst, secondOptions);
        if (letGo.joinable())
            letGo.join();
        else
            first.Go();
        EXPECT_EQ(first.Wait(10000), 0);

        ORQ::Tamsel header;
        ASSERT_FALSE(header.Load(hd.c_str(), ORQ::ST_FILE));
        const auto [positions, elevations] = PositionsAndTopography();
        const bool secondKept = row.waitMs == 0;
        EXPECT_EQ(positions, row.gpsFirst || secondKept ? line.traces : 0);
        EXPECT_EQ(elevations, !row.gpsFirst || secondKept ? line.traces : 0);
        EXPECT_EQ(header.GetTamsel()->m_gpsType,
                  row.gpsFirst || secondKept ? GPS_LATLONG : GPS_NONE);
        if (secondKept)
            EXPECT_EQ(second, "");
        else
            EXPECT_NE(second.find("another program is writing the files of the line LINE01"),
                      std::string::npos)
                << second;
        EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
    }
}

// Write-backs committed together wait beside their lines until the commit; a line another
// writer changed after it was read is written again at the commit, over that change: neither
// is lost.
TEST_F(LinePair, WriteBacksCommittedTogetherKeepAChangeMadeBetweenTheReadAndTheCommit) {
    kvdtest::WriteFile(dir.File("line.ctp"), "# POSITION, ELEVATION\r\n1,10.0\r\n60,12.0\r\n");
    ASSERT_EQ(
        CGPSDataSample().LoadTopoFile(&gps, dir.File("line.ctp").c_str(), 0, 0, line.traces, false),
        0);
    CLineWritesTogether together;
    ASSERT_EQ(Write(true), "");
    EXPECT_EQ(ReadPair(), "old") << "the line waits for the commit";
    // Another writer (a thread has no writes waiting) merges topography into the line meanwhile.
    std::thread([&] {
        EXPECT_EQ(CGPSDataSample().WriteToLineFiles(&gps, hd.c_str(), dt1.c_str(), false, 0, 0,
                                                    false, false),
                  "");
    }).join();
    EXPECT_EQ(together.Finish(), "");
    EXPECT_FALSE(together.Failed());

    ORQ::Tamsel header;
    ASSERT_FALSE(header.Load(hd.c_str(), ORQ::ST_FILE));
    EXPECT_EQ(header.GetTamsel()->m_gpsType, GPS_LATLONG);
    const auto [positions, elevations] = PositionsAndTopography();
    EXPECT_EQ(positions, line.traces);
    EXPECT_EQ(elevations, line.traces);
    EXPECT_EQ(kvdtest::DescribeLeftovers(dir.Path()), "");
}

// A line that cannot be written is told once, naming its file with the system's reason below:
// written alone by the result and its done, written with others by its done at the commit and in
// the failures of the lines written together. Its files stay as they were.
TEST_F(LinePair, AFailedLineIsToldOnceWithItsFileAndTheSystemsReason) {
    struct Case {
        const char *name;
        std::function<void()> spoil; // makes the line's write fail
        std::string text;            // the whole error, or its first line when reasonOpen
        bool reasonOpen = false;     // the reason's words come from the storage, not checked
        bool atCommit = false;       // the failure comes at the commit
    };
    const auto folderFor = [](const std::string &path) {
        ASSERT_EQ(std::remove(path.c_str()), 0);
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    };
    const Case cases[] = {
        {"the trace file is a folder", [&] { folderFor(dt1); },
         "Unable to load data " + dt1 + "\nIs a directory\n"},
        {"the header is a folder", [&] { folderFor(hd); },
         "Unable to load data " + hd + "\nit is not a file\n"},
        {"no room for the trace file", nullptr,
         "Error saving to File " + dt1 + ".\nFile too large\n"},
        {"the commit is stopped", nullptr, "Error saving to File " + hd + ".", true, true},
    };
    for (const bool together : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (together ? ", written together" : ", alone"));
            // A fresh line each time.
            for (const std::string &path : {hd, dt1})
                if (::rmdir(path.c_str()) != 0)
                    std::remove(path.c_str());
            ASSERT_TRUE(kvdtest::WriteRadarLine(base, line));
            const std::string hdBefore = kvdtest::ReadFile(hd), dt1Before = kvdtest::ReadFile(dt1);
            if (c.spoil)
                c.spoil();
            std::vector<std::string> told;
            const LineWriteDone done = [&](const ORQ::CStr &error) { told.push_back(error); };
            std::optional<CLineWritesTogether> writes;
            if (together)
                writes.emplace();
            std::string result, failures;
            {
                std::optional<kvdtest::ScopedFileSizeLimit> full;
                if (std::string(c.name) == "no room for the trace file")
                    full.emplace(4096);
                CGPSDataSample sample;
                if (c.atCommit) {
                    ORQ::CFileGroupReplacement::SOptions stopped;
                    stopped.stopAfter = ORQ::CFileGroupReplacement::STEP_TEMPORARIES;
                    sample.SetLineWriteOptions(stopped);
                }
                result = sample.WriteToLineFiles(&gps, hd.c_str(), dt1.c_str(), true, 0, 0, false,
                                                 false, {}, done);
                if (writes)
                    failures = writes->Finish();
            }
            ASSERT_EQ(told.size(), 1u) << "told once";
            const std::string error = told[0];
            if (c.reasonOpen) {
                EXPECT_EQ(error.substr(0, c.text.size() + 1), c.text + "\n");
                EXPECT_GT(error.size(), c.text.size() + 2) << "a reason follows: " << error;
                EXPECT_EQ(error.back(), '\n');
            } else {
                EXPECT_EQ(error, c.text);
            }
            EXPECT_EQ(result, together && c.atCommit ? "" : error)
                << "a line written together waits for its commit";
            if (writes && c.spoil == nullptr && !c.atCommit) {
                // Listed with the room it needs, among the lines left for want of room.
                const std::string head = std::string(CLineWritesTogether::kNoRoomHeading) +
                                         "LINE01 needs ",
                                  tail = " KB free in " + dir.Path() + ": File too large\n";
                EXPECT_EQ(failures.rfind(head, 0), 0u) << failures;
                EXPECT_EQ(failures.substr(failures.size() - std::min(failures.size(), tail.size())),
                          tail);
                EXPECT_EQ(writes->Failures(), std::vector<std::string>{failures});
            } else if (writes) {
                EXPECT_EQ(failures, error);
                EXPECT_EQ(writes->Failures(), std::vector<std::string>{error});
            }
            if (!c.spoil) {
                EXPECT_EQ(kvdtest::ReadFile(hd), hdBefore);
                EXPECT_EQ(kvdtest::ReadFile(dt1), dt1Before);
            }
        }
    }
}

namespace {

using kvdtest::RealFileSystem;

// Lines of about 38 KB each with their positions read, on a 16 MB FAT32 stick (fusefat, which
// answers a full disk with EPERM and tells no free room).
struct LinesOnAStick : ::testing::Test {
    static constexpr int kLines = 8;
    RealFileSystem fs{RealFileSystem::Kind::Fat32, RealFileSystem::Clients::One, 16 << 20};
    kvdtest::CaptureSink sink;
    SLocalWorldDef def;
    CGPSInfo gps;

    void SetUp() override {
        if (!fs.IsMounted())
            GTEST_SKIP() << "FAT32 not mounted: " << fs.Reason();
        kvdtest::SRadarLine line;
        line.traces = 200;
        line.samples = 32;
        line.synthetic = false;
        gps.SetLWCDefinition(&def);
        kvdtest::WriteFile(fs.Path() + "/fixes.gps", kvdtest::GpsFileText(4, 15));
        CGPSDataSample reader;
        for (int i = 0; i < kLines; ++i) {
            ASSERT_TRUE(kvdtest::WriteRadarLine(Base(i), line));
            reader.AddLine(&gps, 0, 0, i, line.step, line.traces,
                           ("L" + std::to_string(i)).c_str());
            ORQ::CStr errors;
            ASSERT_EQ(reader.LoadGpsFile(&gps, (fs.Path() + "/fixes.gps").c_str(), 0, i,
                                         line.traces, errors, false),
                      4);
        }
    }
    std::string Base(int i) const { return fs.Path() + "/L" + std::to_string(i); }
    long long LineBytes() const { return kvdtest::ReadFile(Base(0) + ".dt1").size() + 1024; }

    // Writes every line's positions in, the lines committed together; what their Finish says.
    std::string WriteAll(const ORQ::CFileGroupReplacement::SOptions &options,
                         const std::function<void()> &progress = {}) {
        CLineWritesTogether writes;
        for (int i = 0; i < kLines; ++i) {
            CGPSDataSample sample;
            sample.SetLineWriteOptions(options);
            sample.WriteToLineFiles(&gps, (Base(i) + ".hd").c_str(), (Base(i) + ".dt1").c_str(),
                                    true, 0, i, false, false, progress);
        }
        return writes.Finish();
    }
    // How many lines' headers say their positions were added.
    int Written() const {
        int written = 0;
        for (int i = 0; i < kLines; ++i)
            written += kvdtest::ReadFile(Base(i) + ".hd").find("LatLong") != std::string::npos;
        return written;
    }
};

} // namespace

// Room for three and a half lines' new files: once a line finds no room, the lines waiting are
// committed and later lines wait no more than fitted, so that no later line runs out of room
// again: only the line that first met the full disk has its trace file written twice.
TEST_F(LinesOnAStick, LaterLinesWaitNoMoreThanFittedBeforeTheDiskWasFull) {
    ASSERT_TRUE(RealFileSystem::FillLeaving(fs.Path() + "/filler.bin", LineBytes() * 7 / 2));
    std::map<std::string, int> begun; // trace file -> its writes begun
    ORQ::CFileGroupReplacement::SOptions counted;
    counted.writeFaults.chunk = 4096;
    counted.writeFaults.afterChunk = [&](const std::string &target, size_t written) {
        if (written <= 4096 && target.compare(target.size() - 4, 4, ".dt1") == 0)
            ++begun[target];
    };
    EXPECT_EQ(WriteAll(counted), "");
    EXPECT_EQ(Written(), kLines);
    std::vector<std::string> twice;
    for (const auto &[target, writes] : begun)
        if (writes > 1)
            twice.push_back(target);
    EXPECT_EQ(twice, std::vector<std::string>{Base(3) + ".dt1"});
}

// Another program fills the stick between the lines' new files and their commit together: each
// line is written again alone (here once the room is back, as the line is read again), as a line
// whose new files found no room is; none fails or is left half written.
TEST_F(LinesOnAStick, ALineWhoseCommitFoundNoRoomIsWrittenAgainAlone) {
    const std::string filler = fs.Path() + "/filler.bin";
    bool filled = false, full = false;
    ORQ::CFileGroupReplacement::SOptions fillAtCommit;
    fillAtCommit.onStep = [&](ORQ::CFileGroupReplacement::EStep step) {
        if (step == ORQ::CFileGroupReplacement::STEP_TEMPORARIES && !filled)
            filled = full = RealFileSystem::FillLeaving(filler, 0);
    };
    const auto roomBack = [&] { full = full && ::unlink(filler.c_str()) != 0; };
    EXPECT_EQ(WriteAll(fillAtCommit, roomBack), "");
    EXPECT_TRUE(filled);
    EXPECT_EQ(Written(), kLines);
    EXPECT_EQ(kvdtest::DescribeLeftovers(fs.Path()), "");
}
