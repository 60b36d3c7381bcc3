/*
 * Tests how CGPSDataSample loads three kinds of input into a CGPSInfo: GPS sentence files,
 * position/elevation files and trace-header positions. They also test how it writes the resulting
 * positions back into generated radar line files. GpsFixture ties a temporary directory, a local
 * world definition handed to the CGPSInfo in SetUp, and one reader. Every test registers a line
 * with AddLine before loading into it, then inspects the stored points through GetPoint and
 * FindLine. WriteBackFixture adds a generated line and reads its trace headers back by byte offset
 * to check what WriteToLineFiles stored.
 */
#include "KVD_Edit/GPSINFO/GPSDataSample.h"

#include "KVD_Edit/GPSINFO/Array3D.h"
#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/GPSINFO/TraceHeaderFields.h"
#include "Tamsel/Tamsel.h"
#include "tests/support/RadarLineGenerator.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <dirent.h>
#include <sys/stat.h>

namespace TH = TraceHeaderField;

namespace {

// "$GPGGA" sentence of a position in degrees and minutes (14 commas).
std::string Gga(const std::string &lat, char ns, const std::string &lon, char ew, double alt) {
    // Only the position, the hemisphere letters and the altitude vary; the time, fix fields and
    // checksum text are fixed, and the altitude is printed with one decimal.
    ORQ::CStr s;
    s.Format("$GPGGA,120000.00,%s,%c,%s,%c,1,08,0.9,%.1f,M,-34.0,M,,0000*47", lat.c_str(), ns,
             lon.c_str(), ew, alt);
    return s;
}

struct GpsFixture : ::testing::Test {
    kvdtest::TempDir dir;
    SLocalWorldDef def;
    CGPSInfo gps;
    CGPSDataSample reader;
    ORQ::CStr errors;

    // The definition must be attached before any load, because the first fix picks its zone (the
    // first test checks ZoneA and Zone afterwards); def is a member, so it outlives every use by
    // gps.
    void SetUp() override { gps.SetLWCDefinition(&def); }

    // Writes the text and returns the full path, so a test can both create a file and pass its
    // name on in one step.
    std::string Write(const std::string &name, const std::string &text) {
        kvdtest::WriteFile(dir.File(name), text);
        return dir.File(name);
    }
    // Always reads line (0, 0); the returned pointer is dereferenced unchecked, so the trace must
    // lie within a line already registered by AddLine.
    const CGPSInfo::SPointSource &Src(int trace, int source) {
        return gps.GetPoint(0, 0, trace)->source[source];
    }
};

// Fixes at traces 1 and 11 of a 15-trace line: 43.5 N 80.25 W at 250 m, 43.5009 N at 252 m.
const char *kTwoFixes =
    "Trace #1 at position 0.000000\r\n"
    "$GPGGA,120000.00,4330.0000,N,08015.0000,W,1,08,0.9,250.0,M,-34.0,M,,0000*47\r\n"
    "Trace #11 at position 0.500000\r\n"
    "$GPGGA,120010.00,4330.0540,N,08015.0000,W,1,08,0.9,252.0,M,-34.0,M,,0000*47\r\n";

} // namespace

TEST_F(GpsFixture, GpsFileFillsEveryTraceBetweenBeforeAndAfterTheFixes) {
    // Written on Windows: CR LF line ends and an upper-case extension, opened by another case.
    Write("LINE01.GPS", kTwoFixes);
    // The step 0.05 agrees with the file's own positions: trace 11 sits at (11 − 1) × 0.05 = 0.5.
    reader.AddLine(&gps, 0, 0, 0, 0.05, 15, "LINE01.DT1");
    // The result is the number of fixes read; the path differs from the written name only in case,
    // so the lookup must match names regardless of case.
    EXPECT_EQ(reader.LoadGpsFile(&gps, dir.File("line01.gps").c_str(), 0, 0, 15, errors, false), 2);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(gps.HasGPSData());
    EXPECT_TRUE(gps.GetUpdateState());
    // Trace 11 is the last trace that carries a fix, although the line runs on to trace 15.
    EXPECT_EQ(gps.FindLine(0, 0, -1)->lastGpsTrace, 11);

    const auto &t1 = Src(1, CGPSInfo::SOURCE_RAW);
    EXPECT_EQ(t1.zone, 17);
    EXPECT_EQ(t1.letter, 'T');
    // 4330.0000 is 43° 30′ = 43.5 N and 08015.0000 is 80° 15′ = 80.25 W, which falls in UTM zone
    // 17, band T.
    EXPECT_NEAR(t1.easting, 560633.340, 0.001);
    EXPECT_NEAR(t1.northing, 4816614.559, 0.001);
    // Together with the loop below, which expects kind 2 at this trace, this shows KIND_FILLED
    // equals 2.
    EXPECT_EQ(t1.kind, CGPSInfo::KIND_FILLED);
    EXPECT_EQ(def.ZoneA, 17); // the first fix chose the project's zone
    EXPECT_EQ(def.Zone, 17);

    // Only traces 1 and 11 carry raw fixes; every trace has a trace-layer position.
    for (int t = 1; t <= 15; ++t) {
        // The raw layer keeps only real fixes, while the trace layer is filled at every trace, and
        // each point records its own trace number.
        EXPECT_EQ(Src(t, CGPSInfo::SOURCE_RAW).kind, (t == 1 || t == 11) ? 2 : 0) << t;
        EXPECT_EQ(Src(t, CGPSInfo::SOURCE_TRACE).kind, 2) << t;
        EXPECT_EQ(gps.GetPoint(0, 0, t)->trace, t);
    }
    const auto &t6 = Src(6, CGPSInfo::SOURCE_TRACE);
    const auto &t11 = Src(11, CGPSInfo::SOURCE_TRACE);
    // Trace 6 lies halfway between traces 1 and 11, so its elevation is (250 + 252) / 2 = 251 and
    // its position is the mean of the two fixes.
    EXPECT_NEAR(t6.gpsElevation, 251.0, 1e-9);
    EXPECT_NEAR(t6.northing, (t1.northing + t11.northing) / 2, 1e-6);
    EXPECT_NEAR(t6.easting, (t1.easting + t11.easting) / 2, 1e-6);
    // Traces after the last fix repeat that fix rather than extrapolating from it.
    for (int t = 12; t <= 15; ++t) {
        EXPECT_EQ(Src(t, 1).easting, t11.easting);
        EXPECT_EQ(Src(t, 1).northing, t11.northing);
        EXPECT_EQ(Src(t, 1).gpsElevation, 252.0);
    }
    // The raw sentence text is kept per trace; rfind at position 0 is a prefix test.
    EXPECT_EQ(gps.FindLine(0, 0, -1)->Sentence(1).rfind("$GPGGA,120000.00", 0), 0u);
}

TEST_F(GpsFixture, FirstFixLateDuplicatesAndTraceLayerOption) {
    // The fixes sit at traces 10, 12 and 14, and the one at 12 repeats trace 10's position
    // exactly.
    const std::string path =
        Write("a.gps", "Trace #10\n" + Gga("4330.0000", 'N', "08015.0000", 'W', 250) +
                           "\nTrace #12\n" + Gga("4330.0000", 'N', "08015.0000", 'W', 250) +
                           "\nTrace #14\n" + Gga("4330.0100", 'N', "08015.0000", 'W', 250) + "\n");
    reader.AddLine(&gps, 0, 0, 0, 0.05, 15, "a");
    // The repeat at trace 12 is counted but not stored.
    EXPECT_EQ(reader.LoadGpsFile(&gps, path.c_str(), 0, 0, 15, errors, true), 3);
    EXPECT_FALSE(gps.HasGPSData()); // trace layer only
    EXPECT_EQ(Src(10, CGPSInfo::SOURCE_RAW).kind, 0);
    EXPECT_EQ(Src(12, CGPSInfo::SOURCE_TRACE).kind, 2);
    EXPECT_NE(gps.GetPoint(0, 0, 12), nullptr);
    // No sentence is kept for the duplicate, yet a point still exists at trace 12 because the
    // trace layer covers every trace.
    EXPECT_TRUE(gps.FindLine(0, 0, -1)->Sentence(12).empty());
    // Traces before the first fix take that fix's position.
    for (int t = 1; t < 10; ++t)
        EXPECT_EQ(Src(t, 1).northing, Src(10, 1).northing) << t;
    // Had the duplicate been stored, trace 12 would equal trace 10; the midpoint of traces 10 and
    // 14 shows it was skipped.
    EXPECT_NEAR(Src(12, 1).northing, (Src(10, 1).northing + Src(14, 1).northing) / 2, 1e-6);
}

TEST_F(GpsFixture, MalformedAndTooFewAreBothReportedAndBadTraceNumbersIgnored) {
    const std::string good = Gga("4330.0000", 'N', "08015.0000", 'W', 250);
    // Only the sentence at trace 4 is usable. Trace 2 has a fifteenth comma, and 9999 minutes
    // gives trace 3 no position. 4294967297 is 2³² + 1, which would become 1 if truncated to 32
    // bits.
    const std::string path =
        Write("bad.gps",
              good + "\n"                        // before any "Trace #": ignored
                  + "Trace #-3\n" + good + "\n"  // no current trace: ignored
                  + "Trace #0\n" + good + "\n"   // the same
                  + "Trace #2\n" + good + ",9\n" // 15 commas
                  + "Trace #3\n" + Gga("9999.0000", 'N', "08015.0000", 'W', 1) + "\n" // no position
                  + "Trace #4\n" + good +
                  "\n"
                  // beyond the int range: past the line's end, not wrapped round to trace 1
                  + "Trace #4294967297\n" + good + "\n");
    reader.AddLine(&gps, 0, 0, 0, 0.05, 6, "bad");
    // A single usable fix is both counted and reported as too few, after the heading and the
    // per-trace messages, each joined by a newline.
    EXPECT_EQ(reader.LoadGpsFile(&gps, path.c_str(), 0, 0, 6, errors, false), 1);
    EXPECT_EQ(errors, "The following errors occurred when attempting to load GPS data\n"
                      "(erroneous data ignored):\n"
                      "\nMalformed GPS data for Trace 2 in " +
                          path + "." + "\nMalformed GPS data for Trace 3 in " + path + "." +
                          "\nToo few defined GPS points were found in the file " + path);
    // The trace-3 sentence did not yield a point with an empty zone.
    EXPECT_EQ(Src(3, CGPSInfo::SOURCE_RAW).kind, 0); // not stored as zone 0
    EXPECT_EQ(Src(4, CGPSInfo::SOURCE_RAW).zone, 17);
    // The oversized trace number did not land on trace 1, but trace 1's trace-layer value still
    // comes from trace 4's fix.
    EXPECT_EQ(Src(1, CGPSInfo::SOURCE_RAW).kind, 0);
    EXPECT_EQ(Src(1, CGPSInfo::SOURCE_TRACE).zone, 17);

    ORQ::CStr missing;
    // A file that cannot be opened returns −1, with a message that has neither the heading nor a
    // leading newline.
    EXPECT_EQ(reader.LoadGpsFile(&gps, dir.File("none.gps").c_str(), 0, 0, 6, missing, false), -1);
    EXPECT_EQ(missing, "Unable to open File " + dir.File("none.gps"));
}

TEST_F(GpsFixture, FixesOfAnotherZoneAreStoredInTheProjectsZone) {
    // 78.5 W lies in zone 17 too, 77.9 W in zone 18: stored in zone 17 all the same.
    const std::string path =
        Write("z.gps", "Trace #1\n" + Gga("4330.0000", 'N', "07830.0000", 'W', 1) + "\nTrace #2\n" +
                           Gga("4330.0000", 'N', "07754.0000", 'W', 1) + "\n");
    reader.AddLine(&gps, 0, 0, 0, 1, 2, "z");
    EXPECT_EQ(reader.LoadGpsFile(&gps, path.c_str(), 0, 0, 2, errors, false), 2);
    // The second fix keeps the project's zone, which was set by the first, and its easting grows
    // because it lies further east.
    EXPECT_EQ(Src(2, CGPSInfo::SOURCE_RAW).zone, 17);
    EXPECT_GT(Src(2, CGPSInfo::SOURCE_RAW).easting, Src(1, CGPSInfo::SOURCE_RAW).easting);
}

TEST_F(GpsFixture, PositionFileInterpolatesAndReportsBadLines) {
    reader.AddLine(&gps, 0, 0, 0, 1, 6, "p");
    // Lines starting with '#' are skipped as a header, and CR LF endings are accepted.
    const std::string ok = Write("p.ctp", "# Elevations\r\n# of a line\r\n# POSITION, ELEVATION\r\n"
                                          "3,10.0\r\n5,12.0\r\n");
    EXPECT_EQ(reader.LoadTopoFile(&gps, ok.c_str(), 0, 0, 6, false), 0);
    // Traces before 3 take 10, trace 4 is halfway at 11, and traces after 5 take 12; the raw layer
    // keeps DBL_MAX wherever the file gives no value.
    const double expected[] = {10, 10, 10, 11, 12, 12};
    for (int t = 1; t <= 6; ++t) {
        EXPECT_DOUBLE_EQ(Src(t, CGPSInfo::SOURCE_TRACE).topography, expected[t - 1]) << t;
        EXPECT_EQ(Src(t, CGPSInfo::SOURCE_RAW).topography, t == 3   ? 10.0
                                                           : t == 5 ? 12.0
                                                                    : DBL_MAX)
            << t;
    }
    EXPECT_TRUE(gps.HasTopoData());

    // Without a header the first line is data.
    EXPECT_EQ(reader.LoadTopoFile(&gps, Write("n.ctp", "1,5\n6,10\n").c_str(), 0, 0, 6, false), 0);
    // Between trace 1 at 5 and trace 6 at 10, trace 2 gets 5 + (10 − 5) × 1/5 = 6.
    EXPECT_DOUBLE_EQ(Src(2, CGPSInfo::SOURCE_TRACE).topography, 6.0);

    // A line with a third field returns −2, and the values read before it stay stored.
    EXPECT_EQ(
        reader.LoadTopoFile(&gps, Write("a.ctp", "2,1.0\n4,1.0,2.0\n").c_str(), 0, 0, 6, false),
        -2);
    EXPECT_EQ(Src(2, CGPSInfo::SOURCE_RAW).topography, 1.0); // read before the bad line
    // Both trace 0 and a trace number that goes backwards return −3.
    EXPECT_EQ(reader.LoadTopoFile(&gps, Write("b.ctp", "0,1.0\n").c_str(), 0, 0, 6, false), -3);
    EXPECT_EQ(reader.LoadTopoFile(&gps, Write("c.ctp", "4,1\n3,2\n").c_str(), 0, 0, 6, false), -3);
    // A trace number beyond the int range is past the line's end, not trace 1 again.
    EXPECT_EQ(reader.LoadTopoFile(&gps, Write("d.ctp", "2,3.0\n4294967297,9.0\n").c_str(), 0, 0, 6,
                                  false),
              0);
    // n.ctp had set trace 1 to 5, so this shows that no older raw value is left at trace 1 and
    // that the wrapped number did not land there.
    EXPECT_EQ(Src(1, CGPSInfo::SOURCE_RAW).topography, DBL_MAX);
    EXPECT_EQ(reader.LoadTopoFile(&gps, dir.File("none.ctp").c_str(), 0, 0, 6, false), -1);
}

TEST_F(GpsFixture, LineGpsFromTraceHeadersOrGpsFileIntoTheCallersErrors) {
    kvdtest::SRadarLine line;
    line.traces = 8;
    line.samples = 32;
    // gpsType 3 puts positions in the trace headers; x0 and y0 are the same 80.25 W 43.5 N as the
    // sentence tests, and dy makes each trace move north.
    line.gpsType = 3;
    line.x0 = -80.25;
    line.y0 = 43.5;
    line.dy = 1e-5;
    ASSERT_TRUE(kvdtest::WriteRadarLine(dir.File("LINE"), line));
    ORQ::Tamsel hd;
    // Load returns false on success.
    ASSERT_FALSE(hd.Load(dir.File("LINE.hd").c_str(), ORQ::ST_FILE));
    reader.AddLine(&gps, 0, 0, 0, 0.05, 8, "LINE");
    // With no GPS file given, the header positions feed the trace layer, which gives the same
    // easting as the GGA test for the same point.
    EXPECT_EQ(reader.LoadLineGps(&gps, nullptr, &hd, 0, 0, 8), 0);
    EXPECT_NEAR(Src(1, CGPSInfo::SOURCE_TRACE).easting, 560633.340, 0.001);
    EXPECT_EQ(Src(1, CGPSInfo::SOURCE_TRACE).gpsElevation, line.z0);
    EXPECT_GT(Src(8, CGPSInfo::SOURCE_TRACE).northing, Src(1, CGPSInfo::SOURCE_TRACE).northing);

    // A trace file of the wrong size is reported, not read.
    kvdtest::WriteFile(dir.File("LINE.dt1"), kvdtest::ReadFile(dir.File("LINE.dt1")) + "x");
    // Errors are appended to the caller's text, each with a leading newline, and the earlier text
    // is kept.
    ORQ::CStr collected = "\nError: earlier";
    EXPECT_EQ(reader.LoadLineGps(&gps, nullptr, &hd, 0, 0, 8, &collected), -1);
    EXPECT_EQ(collected, "\nError: earlier\nUnable to load data " + dir.File("LINE.dt1"));

    // No positions in the header: the GPS file, whose problems join the collected errors.
    line.gpsType = 0;
    ASSERT_TRUE(kvdtest::WriteRadarLine(dir.File("PLAIN"), line));
    ASSERT_FALSE(hd.Load(dir.File("PLAIN.hd").c_str(), ORQ::ST_FILE));
    const std::string gpsPath =
        Write("PLAIN.GPS", "Trace #2\n" + Gga("4330.0000", 'N', "08015.0000", 'W', 1) + "\n");
    reader.AddLine(&gps, 0, 1, 1, 0.05, 8, "PLAIN");
    collected.clear();
    // Too few fixes is reported but is not a failure: the single fix at trace 2 still fills the
    // trace layer, trace 1 included.
    EXPECT_EQ(reader.LoadLineGps(&gps, gpsPath.c_str(), &hd, 0, 1, 8, &collected), 0);
    EXPECT_EQ(collected, "\nToo few defined GPS points were found in the file " + gpsPath);
    EXPECT_EQ(gps.GetPoint(0, 1, 1)->source[CGPSInfo::SOURCE_TRACE].kind, 2);

    // A line with neither: registered with its trace count, no point stored.
    reader.AddLine(&gps, 0, 2, 2, 0.05, 8, "PLAIN");
    EXPECT_EQ(reader.LoadLineGps(&gps, nullptr, &hd, 0, 2, 8), 0);
    // The line is registered with its trace count but with no stored points; GetPoint still
    // returns an empty point for trace 8.
    EXPECT_EQ(gps.FindLine(0, 2, -1)->pointCount, 8);
    EXPECT_TRUE(gps.FindLine(0, 2, -1)->points.empty());
    EXPECT_EQ(gps.GetPoint(0, 2, 8)->source[CGPSInfo::SOURCE_TRACE].kind, 0);
}

// Write-back into generated lines.
struct WriteBackFixture : GpsFixture {
    kvdtest::SRadarLine line;
    std::string hdPath, dt1Path;

    void MakeLine(int traces, const std::string &unit = "m") {
        line.traces = traces;
        line.samples = 64;
        line.unit = unit;
        hdPath = dir.File("LINE01.hd");
        dt1Path = dir.File("LINE01.dt1");
        ASSERT_TRUE(kvdtest::WriteRadarLine(dir.File("LINE01"), line));
        // The step comes from the generated line, so positions agree with what its header
        // declares.
        reader.AddLine(&gps, 0, 0, 0, line.step, traces, "LINE01.dt1");
    }
    // Raw fixes 0.0009 degrees of latitude apart at the given traces.
    void LoadFixes(const std::vector<int> &traces) {
        std::string text;
        for (size_t i = 0; i < traces.size(); ++i) {
            ORQ::CStr lat;
            lat.Format("%.4f", 4330.0 + 0.054 * double(i));
            text += "Trace #" + std::to_string(traces[i]) + "\n" +
                    Gga(lat, 'N', "08015.0000", 'W', 250 + 2.0 * double(i)) + "\n";
        }
        // Every listed trace must produce a stored fix, so a duplicated trace in the list would
        // fail here.
        ASSERT_EQ(reader.LoadGpsFile(&gps, Write("fixes.gps", text).c_str(), 0, 0, line.traces,
                                     errors, false),
                  int(traces.size()));
    }
    // Each trace record is a 128-byte header followed by 2 bytes per sample. With 64 samples,
    // records are 256 bytes long, and trace 3 starts at byte 512.
    std::string Header(int trace) { // 1-based
        const std::string bytes = kvdtest::ReadFile(dt1Path);
        return bytes.substr(size_t(trace - 1) * (128 + 2 * size_t(line.samples)), 128);
    }
    template <class T> T Field(int trace, size_t offset) {
        return TH::Get<T>(Header(trace).data(), offset);
    }
    // A default STamsel is returned if the load gives no header, so a failed load shows up as
    // mismatched fields.
    ORQ::STamsel LoadHd() {
        ORQ::Tamsel hd;
        EXPECT_FALSE(hd.Load(hdPath.c_str(), ORQ::ST_FILE));
        return hd.GetTamsel() ? *hd.GetTamsel() : ORQ::STamsel();
    }
    // The sorted names, including "." and "..", are compared before and after a write to show that
    // no extra file appeared.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir.Path().c_str())) {
            while (dirent *e = readdir(d))
                names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WriteBackFixture, MergeInterpolatesBetweenFixesAndMarksOnlyThoseTraces) {
    MakeLine(30);
    LoadFixes({1, 11, 21});
    const std::string before = kvdtest::ReadFile(dt1Path);
    EXPECT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false, false),
        "");

    for (int t = 1; t <= 30; ++t) {
        // Only traces strictly between two fixes are flagged: the fix traces 1, 11 and 21 are not,
        // and neither are traces 22–30 after the last fix.
        const bool interpolated = (t >= 2 && t <= 10) || (t >= 12 && t <= 20);
        EXPECT_EQ((Field<int32_t>(t, TH::kFlags) & TH::kInterpolated) != 0, interpolated) << t;
    }
    EXPECT_NEAR(Field<double>(1, TH::kLatitude), 43.5, 1e-9);
    EXPECT_NEAR(Field<double>(1, TH::kLongitude), -80.25, 1e-9);
    EXPECT_NEAR(Field<double>(11, TH::kLatitude), 43.5009, 1e-9);
    // Trace 6 is halfway: 43.5 + 0.0009 / 2 = 43.50045.
    EXPECT_NEAR(Field<double>(6, TH::kLatitude), 43.50045, 1e-7);
    EXPECT_NEAR(Field<double>(6, TH::kElevation), 251.0, 1e-9);
    for (int t = 22; t <= 30; ++t) {
        EXPECT_EQ(Field<double>(t, TH::kLatitude), Field<double>(21, TH::kLatitude));
        // After the last fix, traces keep the third fix's elevation, 250 + 2 × 2 = 254.
        EXPECT_EQ(Field<double>(t, TH::kElevation), 254.0);
    }
    EXPECT_EQ(Field<float>(5, TH::kTopography), 0.0f); // the other kind's field stays
    EXPECT_EQ(LoadHd().m_gpsType, GPS_LATLONG);
    // Samples are untouched.
    const std::string after = kvdtest::ReadFile(dt1Path);
    ASSERT_EQ(after.size(), before.size());
    // With 64 two-byte samples, bytes 128–255 are exactly trace 1's samples.
    EXPECT_EQ(after.substr(128, 128), before.substr(128, 128));
}

TEST_F(WriteBackFixture, RemovingGpsAndTopographyClearsOnlyTheirOwnFields) {
    MakeLine(12, "ft");
    LoadFixes({1, 12});
    // The topography file has 10 m at trace 1 and 21 m at trace 12; the third argument of
    // WriteToLineFiles selects GPS (true) or topography (false).
    ASSERT_EQ(
        reader.LoadTopoFile(&gps, Write("t.ctp", "1,10.0\n12,21.0\n").c_str(), 0, 0, 12, false), 0);
    ASSERT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false, false),
        "");
    ASSERT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), false, 0, 0, false, false),
        "");
    // Topography in the header's unit (feet), the GPS elevation in metres.
    EXPECT_NEAR(Field<float>(1, TH::kTopography), 10.0 / 0.3048, 1e-3);
    EXPECT_NEAR(Field<float>(12, TH::kTopography), 21.0 / 0.3048, 1e-3);
    // Trace 2 gets 10 + (21 − 10) × 1/11 = 11 m, written as 11 / 0.3048 ft.
    EXPECT_NEAR(Field<float>(2, TH::kTopography), 11.0 / 0.3048, 1e-3);
    EXPECT_EQ(Field<double>(12, TH::kElevation), 252.0);
    ORQ::STamsel hd = LoadHd();
    // The header's elevation pair holds the largest value in x and the smallest in y.
    EXPECT_NEAR(hd.m_elevation.x, 21.0 / 0.3048, 1e-3); // maximum
    EXPECT_NEAR(hd.m_elevation.y, 10.0 / 0.3048, 1e-3);

    // Remove topography: the topography float goes, the GPS elevation double stays.
    ASSERT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), false, 0, 0, true, false),
        "");
    for (int t = 1; t <= 12; ++t) {
        EXPECT_EQ(Field<float>(t, TH::kTopography), 0.0f);
        EXPECT_NE(Field<double>(t, TH::kLatitude), 0.0);
    }
    EXPECT_EQ(Field<double>(12, TH::kElevation), 252.0);
    hd = LoadHd();
    EXPECT_EQ(hd.m_elevation.x, 0.0);
    EXPECT_EQ(hd.m_elevation.y, 0.0);
    EXPECT_EQ(hd.m_gpsType, GPS_LATLONG);

    // Remove GPS: positions and type go.
    ASSERT_EQ(reader.LoadTopoFile(&gps, dir.File("t.ctp").c_str(), 0, 0, 12, false), 0);
    ASSERT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), false, 0, 0, false, false),
        "");
    ASSERT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, true, false),
        "");
    for (int t = 1; t <= 12; ++t) {
        EXPECT_EQ(Field<double>(t, TH::kLongitude), 0.0);
        EXPECT_EQ(Field<double>(t, TH::kLatitude), 0.0);
        EXPECT_NE(Field<float>(t, TH::kTopography), 0.0f);
    }
    EXPECT_EQ(LoadHd().m_gpsType, GPS_NONE);
}

TEST_F(WriteBackFixture, MergeWithoutFixesChangesNeitherFile) {
    MakeLine(10);
    const std::string hd = kvdtest::ReadFile(hdPath), dt1 = kvdtest::ReadFile(dt1Path);
    EXPECT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false, false),
        "");
    EXPECT_EQ(kvdtest::ReadFile(hdPath), hd);
    EXPECT_EQ(kvdtest::ReadFile(dt1Path), dt1);
}

TEST_F(WriteBackFixture, LongLineKeepsCallingTheProgressHookAndIsWrittenWhole) {
    // Longer than one block of the read and of the write, so both go in several parts.
    constexpr int kTraces = 5000;
    MakeLine(kTraces);
    LoadFixes({1, 2500, kTraces});
    const std::string before = kvdtest::ReadFile(dt1Path);
    ASSERT_GT(before.size(), size_t(CArray3D::kProgressBytes));
    int calls = 0;
    EXPECT_EQ(reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false,
                                      false, [&calls] { ++calls; }),
              "");
    // 5000 / 256 gives at least 19 calls.
    EXPECT_GE(calls, kTraces / 256) << "the hook is called at least every 256 traces' worth";

    const std::string after = kvdtest::ReadFile(dt1Path);
    ASSERT_EQ(after.size(), before.size());
    const size_t traceBytes = 128 + 2 * size_t(line.samples);
    EXPECT_EQ(after.substr(after.size() - traceBytes + 128),
              before.substr(before.size() - traceBytes + 128))
        << "the samples of the last trace, in the last block, are as they were";
    // The trace that starts the second block is written like its neighbours.
    const int secondBlock = int(CArray3D::kProgressBytes / traceBytes) + 1;
    // This trace lies between the fixes at 1 and 2500, so it must be flagged and lie north of its
    // neighbour like any other trace.
    EXPECT_NE(Field<int32_t>(secondBlock, TH::kFlags) & TH::kInterpolated, 0);
    EXPECT_GT(Field<double>(secondBlock, TH::kLatitude),
              Field<double>(secondBlock - 1, TH::kLatitude));
    EXPECT_NEAR(Field<double>(kTraces, TH::kLatitude), 43.5018, 1e-9);
}

TEST_F(WriteBackFixture, UnreadableFilesAreRefusedAndNothingIsWritten) {
    MakeLine(10);
    LoadFixes({1, 10});
    // One byte over the size the header implies.
    kvdtest::WriteFile(dt1Path, kvdtest::ReadFile(dt1Path) + "x");
    const std::string hd = kvdtest::ReadFile(hdPath), dt1 = kvdtest::ReadFile(dt1Path);
    EXPECT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false, false),
        "Unable to load data " + dt1Path +
            "\nthe file holds more than the traces its header names\n");
    // The file grown by one byte, cut by two, ends one byte short of the expected size.
    kvdtest::WriteFile(dt1Path, dt1.substr(0, dt1.size() - 2)); // one byte short
    EXPECT_EQ(
        reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false, false),
        "Unable to load data " + dt1Path + "\nthe file holds fewer traces than its header names\n");
    EXPECT_EQ(kvdtest::ReadFile(hdPath), hd);
    EXPECT_EQ(kvdtest::ReadFile(dt1Path), dt1.substr(0, dt1.size() - 2));

    const std::string missing = dir.File("NONE.hd");
    // A missing header is reported with the system's error text, and the trace file stays as it
    // was.
    EXPECT_EQ(
        reader.WriteToLineFiles(&gps, missing.c_str(), dt1Path.c_str(), true, 0, 0, false, false),
        "Unable to load data " + missing + "\nNo such file or directory\n");
    EXPECT_EQ(kvdtest::ReadFile(dt1Path), dt1.substr(0, dt1.size() - 2));
}

// Another program (another computer attaching the same GPS file) writes the same positions
// into the line while this write reads it: the line holds them already, is left as that program
// wrote it, and the write counts as done.
TEST_F(WriteBackFixture, AWriteThatMeetsAnotherWriteOfTheSamePositionsLeavesTheLineAndSucceeds) {
    MakeLine(30);
    LoadFixes({1, 11, 21});
    // The hook runs many times; only its first call performs the competing write.
    bool otherWrote = false;
    struct stat theirs {};
    const auto progress = [&] {
        if (otherWrote)
            return;
        otherWrote = true;
        // A separate reader writes the same positions into the same files before the outer write
        // commits.
        CGPSDataSample other;
        EXPECT_EQ(
            other.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false, false),
            "");
        ::stat(hdPath.c_str(), &theirs);
    };
    EXPECT_EQ(reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false,
                                      false, progress),
              "");
    ASSERT_TRUE(otherWrote) << "the write never called its progress between read and commit";
    struct stat now {};
    ASSERT_EQ(::stat(hdPath.c_str(), &now), 0);
    // The test treats an unchanged inode as proof that the outer write did not put a new header
    // file in place.
    EXPECT_EQ(now.st_ino, theirs.st_ino) << "the line was written again over the same positions";
    EXPECT_NEAR(Field<double>(1, TH::kLatitude), 43.5, 1e-9);
    EXPECT_EQ(LoadHd().m_gpsType, GPS_LATLONG);
}

using kvdtest::ScopedFileSizeLimit;

TEST_F(WriteBackFixture, FailedWriteOfEitherFileLeavesBothByteIdentical) {
    MakeLine(30);
    LoadFixes({1, 11, 21});
    const std::string hd = kvdtest::ReadFile(hdPath), dt1 = kvdtest::ReadFile(dt1Path);
    const auto files = Listing();
    ASSERT_GT(dt1.size(), 4096u);
    {
        // Within this scope, writing past 4096 bytes fails, and the failure is reported as "File
        // too large".
        ScopedFileSizeLimit limit(4096); // the trace file cannot be written
        EXPECT_EQ(reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false,
                                          false),
                  "Error saving to File " + dt1Path + ".\nFile too large\n");
    }
    EXPECT_EQ(kvdtest::ReadFile(hdPath), hd);
    EXPECT_EQ(kvdtest::ReadFile(dt1Path), dt1);
    // The failed write leaves no extra file in the directory.
    EXPECT_EQ(Listing(), files); // no temporary file left behind

    // A header far larger than its trace file: the trace file is written, the header is not.
    line.extraHeaderLines.assign(400, std::string(60, 'c'));
    // The same file names are reused, so the listing taken earlier still applies.
    MakeLine(2);
    LoadFixes({1, 2});
    const std::string hd2 = kvdtest::ReadFile(hdPath), dt12 = kvdtest::ReadFile(dt1Path);
    ASSERT_GT(hd2.size(), 4096u);
    ASSERT_LT(dt12.size(), 4096u);
    {
        ScopedFileSizeLimit limit(4096);
        EXPECT_EQ(reader.WriteToLineFiles(&gps, hdPath.c_str(), dt1Path.c_str(), true, 0, 0, false,
                                          false),
                  "Error saving to File " + hdPath + ".\nFile too large\n");
    }
    EXPECT_EQ(kvdtest::ReadFile(hdPath), hd2);
    // Although the trace file alone would fit, both files end byte-identical to before.
    EXPECT_EQ(kvdtest::ReadFile(dt1Path), dt12);
    EXPECT_EQ(Listing(), files);
}

// A GPS file read ahead of its load (a share's open) is loaded as it was read then, not read
// again: its text there counts though the file changed since. One whose read ahead failed (not
// there yet) is looked for and read at the load.
TEST_F(GpsFixture, AFileReadAheadIsLoadedAsReadAndOneNotReadIsReadAtTheLoad) {
    const std::string early = Write("early.gps", kTwoFixes);
    const std::string late = dir.File("late.gps");
    CGpsFilesReadAhead ahead;
    // Reading the late file fails here because it does not exist yet.
    for (const std::string &path : {early, late})
        ahead.Keep(path, CGpsFilesReadAhead::Read(path));
    // The early file now holds a single fix; loading it from disk would give 1 and a too-few
    // error.
    Write("early.gps", "Trace #1\n" + Gga("4330.0000", 'N', "08015.0000", 'W', 1) + "\n");
    Write("late.gps", kTwoFixes);
    reader.AddLine(&gps, 0, 0, 0, 0.05, 15, "early");
    reader.AddLine(&gps, 0, 0, 1, 0.05, 15, "late");
    // Two fixes and no errors show that the read-ahead text of the early file was used instead of
    // its current contents.
    EXPECT_EQ(reader.LoadGpsFile(&gps, early.c_str(), 0, 0, 15, errors, false, nullptr, &ahead), 2);
    // The late file had no read-ahead text, so it is read from disk at this point.
    EXPECT_EQ(reader.LoadGpsFile(&gps, late.c_str(), 0, 1, 15, errors, false, nullptr, &ahead), 2);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(gps.FindLine(0, 0, -1)->lastGpsTrace, 11);
    EXPECT_EQ(gps.FindLine(0, 1, -1)->lastGpsTrace, 11);
}
