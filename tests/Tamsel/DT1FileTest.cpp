/*
 * Tests CDT1File, the reader of radar trace files, on files that the line generator writes into a
 * temporary folder. They cover how the file's size against the header's counts leads to success,
 * refusal or a note, which trace headers yield fiducials and skip traces, and how samples, headers
 * and data views are reached by index. Each trace is (samples + 64) * 2 bytes: a 128-byte header
 * followed by 16-bit samples. MarkTrace patches header bytes in that layout before the file is
 * written. CaptureSink collects the messages the reader sends, so tests can count and read them as
 * well as GetLastMessage.
 */
#include "Tamsel/DT1File.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FolderListing.h"
#include "tests/support/RadarLineGenerator.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using kvdtest::CaptureSink;
using kvdtest::SRadarLine;
using kvdtest::TempDir;
using kvdtest::WriteFile;

namespace {

// Twenty traces of 50 samples: each trace is (50 + 64) * 2 = 228 bytes, the file 4560.
SRadarLine SmallLine() {
    SRadarLine line;
    line.traces = 20;
    line.samples = 50;
    return line;
}

// Sets a trace header's comment flag, skip bit and comment in a trace file image.
void MarkTrace(std::string &bytes, const SRadarLine &line, int trace, float flag, bool skip,
               const std::string &comment) {
    // Trace 7 of SmallLine starts at 7 * 228 = 1596. The comment flag is the float at +96, the
    // skip bit is the value 4 in the byte at +88, and the comment is the 28 bytes from +100.
    const size_t at = size_t(trace) * (line.samples + 64) * 2;
    std::memcpy(&bytes[at + 96], &flag, 4);
    bytes[at + 88] = static_cast<char>(skip ? 4 : 0);
    // The comment field is zeroed first so a shorter comment ends in NULs; a 28-character comment
    // fills it with none.
    std::memset(&bytes[at + 100], 0, 28);
    std::memcpy(&bytes[at + 100], comment.data(), std::min<size_t>(comment.size(), 28));
}

} // namespace

TEST(TraceFileSize, ExactLoadsShorterFailsLongerLoadsWithANote) {
    TempDir dir;
    CaptureSink sink;
    const SRadarLine line = SmallLine();
    const std::string bytes = kvdtest::RadarTraceBytes(line);
    ASSERT_EQ(bytes.size(), size_t(20 * (50 + 64) * 2));
    WriteFile(dir.File("exact.dt1"), bytes);
    WriteFile(dir.File("short.dt1"), bytes.substr(0, bytes.size() - 1));
    // One whole extra trace of 228 bytes past what 20 traces need.
    WriteFile(dir.File("long.dt1"), bytes + bytes.substr(0, (50 + 64) * 2));

    CDT1File f;
    EXPECT_EQ(f.Load(dir.File("exact.dt1").c_str(), 20, 50), 0);
    EXPECT_EQ(f.GetLastMessage(), "");
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_EQ(f.TrcCnt(), 20u);
    EXPECT_EQ(f.SmpCnt(), 50u);
    EXPECT_EQ(f.GetFileName(), dir.File("exact.dt1"));

    // One byte short fails with -1 and leaves the reader empty: no data, no traces, no file name.
    EXPECT_EQ(f.Load(dir.File("short.dt1").c_str(), 20, 50), -1);
    EXPECT_FALSE(f.GetRawDataCdpPtr()->Holds()) << "no partial data";
    EXPECT_EQ(f.TrcCnt(), 0u);
    EXPECT_EQ(f.GetFileName(), "");
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_NE(sink.Messages()[0].text.find("shorter"), std::string::npos);

    sink.Clear();
    EXPECT_EQ(f.Load(dir.File("long.dt1").c_str(), 20, 50), 0);
    const std::string note = "Number of data points in .DT1 file exceeds \"Traces x Points per "
                             "Trace\" defined in .HD file.\nOnly 20 traces will be loaded\nNote: "
                             "File maybe corrupted.";
    EXPECT_EQ(f.GetLastMessage(), note);
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].text, note);
    EXPECT_EQ(f.TrcCnt(), 20u);

    // A later load of a fitting file leaves the note as it was.
    EXPECT_EQ(f.Load(dir.File("exact.dt1").c_str(), 20, 50), 0);
    EXPECT_EQ(f.GetLastMessage(), note);
}

TEST(TraceFileSize, BadCountsAndUnreadableFilesGiveMinusTwoAndAMessage) {
    TempDir dir;
    CaptureSink sink;
    WriteFile(dir.File("a.dt1"), kvdtest::RadarTraceBytes(SmallLine()));
    WriteFile(dir.File("empty.dt1"), "");
    CDT1File f;
    ASSERT_EQ(f.Load(dir.File("a.dt1").c_str(), 20, 50), 0);
    // The first four refusals reject the counts themselves: zero traces, negative samples, and
    // products too large to hold, such as 100000 traces of 100064 shorts each.
    EXPECT_EQ(f.Load(dir.File("a.dt1").c_str(), 0, 50), -2);
    EXPECT_EQ(f.TrcCnt(), 20u) << "refused counts change nothing";
    EXPECT_EQ(f.Load(dir.File("a.dt1").c_str(), 20, -1), -2);
    EXPECT_EQ(f.Load(dir.File("a.dt1").c_str(), 2000000000L, 2000000000L), -2);
    EXPECT_EQ(f.Load(dir.File("a.dt1").c_str(), 100000, 100000), -2); // 20 GB
    EXPECT_EQ(f.Load(dir.File("missing.dt1").c_str(), 20, 50), -2);
    EXPECT_EQ(f.Load(dir.File("empty.dt1").c_str(), 20, 50), -2);
    EXPECT_EQ(f.Load(dir.Path().c_str(), 20, 50), -2);
    EXPECT_EQ(f.Load(nullptr, 20, 50), -2);
    // By the end of the refusals the reader holds no traces and no fiducials; the eight refused
    // loads give eight non-empty messages.
    EXPECT_EQ(f.TrcCnt(), 0u);
    EXPECT_EQ(f.GetFiducialCount(), 0);
    EXPECT_EQ(sink.Messages().size(), 8u) << sink.AllTexts();
    for (const auto &m : sink.Messages())
        EXPECT_FALSE(m.text.empty());
    // The count refusals name the trace file as the trace file, not as its header.
    for (int i : {0, 1, 2, 3}) {
        const std::string &text = sink.Messages()[size_t(i)].text;
        EXPECT_EQ(text.find("The trace file " + dir.File("a.dt1") + " was not loaded: its header "),
                  0u)
            << text;
    }
    // With nothing loaded, Save fails with -1 and writes no file.
    EXPECT_EQ(f.Save(dir.File("x.dt1").c_str(), true), -1);
    EXPECT_FALSE(kvdtest::FileExists(dir.File("x.dt1")));
}

// Of the traces marked below, only 7 (flag 1.7), 10 and 14 add fiducials to the generator's two at
// 2 and 5. The skip bit alone makes 9, 10 and 12 skip traces, whatever their flag or comment.
TEST(TraceFileFiducials, CommentsAndSkipTracesFromTheTraceHeaders) {
    TempDir dir;
    SRadarLine line = SmallLine();
    line.fiducials = {{2, "Fence"}, {5, "Road centre line 28 chars!!!"}};
    std::string bytes = kvdtest::RadarTraceBytes(line);
    MarkTrace(bytes, line, 7, 1.7f, false, "flag 1.7");
    MarkTrace(bytes, line, 8, 0.0f, false, "no flag");
    MarkTrace(bytes, line, 9, 1.0f, true, "skip");
    MarkTrace(bytes, line, 10, 1.0f, true, "SKIP here");
    MarkTrace(bytes, line, 11, 1.0f, false, "Skipped");
    MarkTrace(bytes, line, 12, 0.0f, true, "");
    MarkTrace(bytes, line, 13, 2.0f, false, "flag 2");
    MarkTrace(bytes, line, 14, 1.0f, false, "SKIP");
    WriteFile(dir.File("f.dt1"), bytes);

    CDT1File f;
    ASSERT_EQ(f.Load(dir.File("f.dt1").c_str(), line.traces, line.samples), 0);
    ASSERT_EQ(f.GetFiducialCount(), 5);
    EXPECT_EQ(f.GetFiducial(0).m_text, "Fence");
    EXPECT_EQ(f.GetFiducial(0).m_trace, 2);
    EXPECT_EQ(f.GetFiducial(1).m_text, "Road centre line 28 chars!!!");
    EXPECT_EQ(f.GetFiducial(2).m_trace, 7);
    EXPECT_EQ(f.GetFiducial(3).m_text, "SKIP here");
    EXPECT_EQ(f.GetFiducial(3).m_trace, 10);
    EXPECT_EQ(f.GetFiducial(4).m_text, "SKIP") << "without the skip bit it is a comment";
    // Indices outside the lists give trace -1 and an empty text.
    EXPECT_EQ(f.GetFiducial(5).m_trace, -1);
    EXPECT_EQ(f.GetFiducial(5).m_text, "");
    EXPECT_EQ(f.GetFiducial(-1).m_trace, -1);
    ASSERT_EQ(f.GetSkipTraceCount(), 3);
    EXPECT_EQ(f.GetSkipTraceIndex(0), 9);
    EXPECT_EQ(f.GetSkipTraceIndex(1), 10);
    EXPECT_EQ(f.GetSkipTraceIndex(2), 12);
    EXPECT_EQ(f.GetSkipTraceIndex(3), -1);
    EXPECT_EQ(f.GetSkipTraceIndex(-1), -1);
}

TEST(TraceFileFiducials, GeneratorSkipTracesAndGarbageHeaders) {
    TempDir dir;
    SRadarLine line = SmallLine();
    line.skipTraces = {3, 4};
    line.fiducials = {{0, "Start"}};
    std::string bytes = kvdtest::RadarTraceBytes(line);
    // Trace 6: a NaN comment flag and a comment without its NUL must not upset the reader.
    const size_t at = 6 * (line.samples + 64) * 2;
    std::memset(&bytes[at + 96], 0xff, 32);
    WriteFile(dir.File("g.dt1"), bytes);
    CDT1File f;
    ASSERT_EQ(f.Load(dir.File("g.dt1").c_str(), line.traces, line.samples), 0);
    // Only the generator's fiducial at trace 0 and its two skip traces are found; trace 6 adds
    // neither.
    EXPECT_EQ(f.GetFiducialCount(), 1);
    EXPECT_EQ(f.GetSkipTraceCount(), 2);
}

TEST(TraceFileAccess, RawSamplesHeadersAndViews) {
    TempDir dir;
    SRadarLine line = SmallLine();
    line.gpsType = 3;
    const std::string bytes = kvdtest::RadarTraceBytes(line);
    WriteFile(dir.File("v.dt1"), bytes);
    CDT1File f;
    ASSERT_EQ(f.Load(dir.File("v.dt1").c_str(), line.traces, line.samples), 0);

    const size_t traceBytes = (line.samples + 64) * 2;
    short value = 0;
    int16_t expected = 0;
    // Sample index -64 reads the trace's first header short, so indices -64 to 49 cover header and
    // samples here, as the refusals of -65 and 50 below show.
    ASSERT_TRUE(f.GetRawData(value, 3L, -64L));
    std::memcpy(&expected, &bytes[3 * traceBytes], 2);
    EXPECT_EQ(value, expected);
    ASSERT_TRUE(f.GetRawData(value, 3L, 49L));
    std::memcpy(&expected, &bytes[3 * traceBytes + 128 + 49 * 2], 2);
    EXPECT_EQ(value, expected);
    // Fractional indices round to the nearest trace and sample: 2.6 reads trace 3, 48.5 reads
    // sample 49.
    ASSERT_TRUE(f.GetRawData(value, 2.6, 48.5));
    std::memcpy(&expected, &bytes[3 * traceBytes + 128 + 49 * 2], 2);
    EXPECT_EQ(value, expected);
    EXPECT_FALSE(f.GetRawData(value, -1L, 0L));
    EXPECT_FALSE(f.GetRawData(value, 20L, 0L));
    EXPECT_FALSE(f.GetRawData(value, 0L, 50L));
    EXPECT_FALSE(f.GetRawData(value, 0L, -65L));
    EXPECT_FALSE(f.GetRawData(value, 1e300, 0.0));

    const DT1TraceHeader *h = f.GetTraceHdrPtr(5L);
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(h->m_x, line.x0 + 5 * line.dx);
    EXPECT_DOUBLE_EQ(h->m_y, line.y0 + 5 * line.dy);
    EXPECT_DOUBLE_EQ(h->m_z, line.z0 + 5 * line.dz);
    // 4.5 rounds up to trace 5, giving the same header pointer.
    EXPECT_EQ(f.GetTraceHdrPtr(4.5), h);
    EXPECT_EQ(f.GetTraceHdrPtr(5), h);
    EXPECT_TRUE(f.GetRawData(value, 5, -64));
    EXPECT_EQ(f.GetTraceHdrPtr(20L), nullptr);
    EXPECT_EQ(f.GetTraceHdrPtr(-1L), nullptr);

    ClvrDataPtr headers, samples;
    ASSERT_TRUE(f.GetDataCdp(headers, IDT1File::TraceHeaders));
    // Index (8, 5, 0) of the header view lies 32 bytes into trace 5's header, so the view and the
    // pointer address the same block.
    EXPECT_EQ(headers.At(8, 5, 0), reinterpret_cast<const char *>(h) + 32);
    ASSERT_TRUE(f.GetDataCdp(samples, IDT1File::TraceSamples));
    // The sample view's first axis ends at 49, the last sample index.
    EXPECT_EQ(samples.Axes().m_axis[0].m_last, 49);
    EXPECT_FALSE(f.GetDataCdp(samples, static_cast<IDT1File::ECdpType>(3)));

    // A copy shares the block and keeps it alive.
    CDT1File copy = f;
    EXPECT_EQ(copy.GetRawDataCdpPtr()->Origin(), f.GetRawDataCdpPtr()->Origin());
    // Resetting the original leaves the copy's data readable up to its last trace and sample.
    f = CDT1File();
    EXPECT_EQ(copy.TrcCnt(), 20u);
    EXPECT_TRUE(copy.GetRawData(value, 19L, 49L));
}

TEST(TraceFileAccess, WindowsNamesAndOddSampleCounts) {
    TempDir dir;
    SRadarLine line = SmallLine();
    line.samples = 51; // traces start at offsets that are not multiples of 8
    line.gpsType = 3;
    line.dt1Extension = ".DT1";
    ASSERT_TRUE(kvdtest::WriteRadarLine(dir.File("LINE01"), line));
    CDT1File f;
    // A backslashed path with a lower-case name finds LINE01.DT1, and GetFileName gives the name
    // as it is on disk.
    ASSERT_EQ(f.Load((dir.Path() + "\\line01.dt1").c_str(), line.traces, line.samples), 0);
    EXPECT_EQ(f.GetFileName(), dir.File("LINE01.DT1"));
    // Trace 1's header starts at byte (51 + 64) * 2 = 230, so its doubles are read from an offset
    // not aligned to 8.
    const DT1TraceHeader *h = f.GetTraceHdrPtr(1L);
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(h->m_y, line.y0 + line.dy);
}

// A reader of many lines measures each trace file through its folder's listing: the count is
// the one a stat gives, also for a line whose replacement by a larger file was stopped after its
// record, when the record was written after the folder was read.
TEST(TraceFileAccess, CapacityThroughAFolderListingIsTheFilesAfterItsPendingReplacement) {
    TempDir dir;
    SRadarLine line = SmallLine();
    const std::string dt1 = dir.File("LINE01.dt1");
    ASSERT_TRUE(kvdtest::WriteRadarLine(dir.File("LINE01"), line));
    ORQ::CFolderListing listing(dir.Path());
    // Before any replacement, the listing's count and a direct stat agree: 20 traces.
    EXPECT_EQ(CDT1File::TraceCapacity(dt1, line.samples, listing), line.traces);
    EXPECT_EQ(CDT1File::TraceCapacity(dt1.c_str(), line.samples), line.traces);

    SRadarLine longer = line;
    longer.traces = 35;
    const std::string bytes = kvdtest::RadarTraceBytes(longer);
    ORQ::CFileGroupReplacement::SOptions stopped;
    // The replacement stops after writing its record, leaving the 35-trace file pending and Commit
    // failing.
    stopped.stopAfter = ORQ::CFileGroupReplacement::STEP_RECORD;
    ORQ::CFileGroupReplacement group(ORQ::kLineFileExtensions, stopped);
    ORQ::CFileReplacement &d = group.Add(dt1);
    EXPECT_TRUE(d.Open() && d.Write(bytes.data(), bytes.size()) && d.Finish());
    EXPECT_FALSE(group.Commit());

    // The listing was read before the replacement, yet the measure gives 35: TraceCapacity
    // finishes the pending replacement first, and its record is gone afterwards.
    EXPECT_EQ(CDT1File::TraceCapacity(dt1, line.samples, listing), 35)
        << "the replacement is finished before the file is measured";
    EXPECT_FALSE(kvdtest::FileExists(ORQ::ReplacementRecordPath(dt1)));
}
