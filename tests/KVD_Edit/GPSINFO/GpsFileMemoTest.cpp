#include "KVD_Edit/GPSINFO/GpsFileMemo.h"

#include "KVD_Edit/GPSINFO/GPSDataSample.h"
#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/GPSINFO/LocalWorldDef.h"
#include "tests/support/GpsLineText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int kTraces = 15;

// Two fixes at traces 1 and 11 and a malformed sentence at trace 5; the second fix's latitude
// minutes given (7 characters, so that files of other fixes keep their size).
std::string Fixes(const char *secondLatitude) {
    return std::string(
               "Trace #1\r\n"
               "$GPGGA,120000.00,4330.0000,N,08015.0000,W,1,08,0.9,250.0,M,-34.0,M,,0*47\r\n"
               "Trace #5\r\n$GPGGA,120004.00,4330.0000\r\n"
               "Trace #11\r\n"
               "$GPGGA,120010.00,") +
           secondLatitude + ",N,08015.0000,W,1,08,0.9,252.0,M,-34.0,M,,0*47\r\n";
}

// The same bytes count but other fixes, written in place keeping the file's time.
void RewriteInPlace(const std::string &path) {
    ASSERT_TRUE(kvdtest::WriteInTheSameTick(path, Fixes("4330.0810")));
}

// What a load left in the line's GPS data, the zone choice and the result.
struct SLoaded {
    int fixes = 0;
    std::string errors;
    std::string state;
};

// The line's GPS data, the GPS flag and the zone choice.
std::string State(const CGPSInfo &gps, const SLocalWorldDef &def) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\ndata %d zones %d%c %d%c", gps.HasGPSData() ? 1 : 0,
                  def.ZoneA, def.ZoneLetterA, def.Zone, def.ZoneLetter);
    return kvdtest::GpsLineText(gps, 0, 0) + buffer;
}

// As another file of the line read before its GPS file leaves it: holding GPS data already.
void HoldGpsData(CGPSInfo &gps) {
    gps.FindLine(0, 0, -1)->SetSentence(14, "$GPGGA held\n");
}

SLoaded Load(const std::string &path, SLocalWorldDef &def, int traces, CGpsFileMemo *memo,
             bool holding = false) {
    CGPSInfo gps;
    gps.SetLWCDefinition(&def);
    CGPSDataSample reader;
    reader.AddLine(&gps, 0, 0, 0, 0.05, traces, "line");
    if (holding)
        HoldGpsData(gps);
    ORQ::CStr errors;
    SLoaded out;
    out.fixes = reader.LoadGpsFile(&gps, path.c_str(), 0, 0, traces, errors, false, memo);
    out.errors = errors;
    out.state = State(gps, def);
    return out;
}

} // namespace

// A reload through the memo gives the line what a fresh read of the file as it now is gives,
// whatever changed between the loads; a file unchanged is not read again.
TEST(GpsFileMemo, AReloadGivesTheLineWhatAFreshReadGives) {
    struct SRow {
        const char *name;
        bool oldFile; // the first read sees a time an hour old
        std::function<void(const std::string &, SLocalWorldDef &)> change;
        int traces;
        bool served; // the memo's fixes are used (the file's new bytes are not seen)
        const char *askedAs = "LINE.GPS"; // the name the second load gives the file
        size_t mostBytes = CGpsFileMemo::kMostBytes;
    };
    const SRow rows[] = {
        {"nothing changed", true, [](const std::string &, SLocalWorldDef &) {}, kTraces, true},
        // The same inode, size and time: taken as unchanged, as every stamp of the program
        // takes it once its time is older than the clock's step.
        {"rewritten keeping size and an old time", true,
         [](const std::string &p, SLocalWorldDef &) { RewriteInPlace(p); }, kTraces, true},
        // Within the clock's step the bytes decide.
        {"rewritten keeping size and a time within the step", false,
         [](const std::string &p, SLocalWorldDef &) { RewriteInPlace(p); }, kTraces, false},
        {"replaced", true,
         [](const std::string &p, SLocalWorldDef &) { kvdtest::WriteFile(p, Fixes("4330.1080")); },
         kTraces, false},
        {"removed", true, [](const std::string &p, SLocalWorldDef &) { std::remove(p.c_str()); },
         kTraces, false},
        {"another zone chosen", true,
         [](const std::string &, SLocalWorldDef &def) {
             def.ZoneA = def.Zone = 16;
             def.ZoneLetterA = def.ZoneLetter = 'T';
         },
         kTraces, false},
        {"fewer traces", true, [](const std::string &, SLocalWorldDef &) {}, 8, false},
        // Fixes go into the zone in use: the first pair's for latitude and longitude, the
        // second's otherwise.
        {"the other pair in use, the same zone", true,
         [](const std::string &, SLocalWorldDef &def) { def.GlobalKind = 1; }, kTraces, true},
        {"the other pair in use, another zone", true,
         [](const std::string &, SLocalWorldDef &def) {
             def.GlobalKind = 1;
             def.Zone = 16;
         },
         kTraces, false},
        // The messages name the file as the load that reports them asked for it.
        {"asked for in other letters", true, [](const std::string &, SLocalWorldDef &) {}, kTraces,
         true, "line.gps"},
        // Past the memo's bound a file is read at every load.
        {"past the bound", true, [](const std::string &p, SLocalWorldDef &) { RewriteInPlace(p); },
         kTraces, false, "LINE.GPS", 1},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.name);
        kvdtest::TempDir dir;
        const std::string path = dir.File("LINE.GPS");
        kvdtest::WriteFile(path, Fixes("4330.0540"));
        if (row.oldFile) {
            ASSERT_TRUE(kvdtest::SetModifiedFromNow(path, -3600));
        }

        CGpsFileMemo memo(row.mostBytes);
        SLocalWorldDef def; // a project whose zone its fixes chose before
        def.ZoneA = def.Zone = 17;
        memo.BeginLoad();
        const SLoaded first = Load(path, def, kTraces, &memo);
        memo.EndLoad();
        EXPECT_EQ(first.fixes, 2);

        row.change(path, def);
        SLocalWorldDef freshDef = def;
        const std::string asked = dir.File(row.askedAs);
        memo.BeginLoad();
        const SLoaded again = Load(asked, def, row.traces, &memo);
        memo.EndLoad();

        const SLoaded fresh = Load(asked, freshDef, row.traces, nullptr);
        EXPECT_EQ(again.fixes, fresh.fixes);
        EXPECT_EQ(again.errors, fresh.errors);
        EXPECT_EQ(again.state, row.served ? first.state : fresh.state);
    }
}

// The zone choice the first fix makes is made again when the fixes are served, and what a load
// did not ask for is let go when the next load ends.
TEST(GpsFileMemo, ServedFixesMakeTheZoneChoiceAndUnaskedFilesGo) {
    kvdtest::TempDir dir;
    const std::string path = dir.File("LINE.GPS");
    kvdtest::WriteFile(path, Fixes("4330.0540"));
    ASSERT_TRUE(kvdtest::SetModifiedFromNow(path, -3600));
    CGpsFileMemo memo;
    SLocalWorldDef firstDef;
    memo.BeginLoad();
    const SLoaded first = Load(path, firstDef, kTraces, &memo);
    memo.EndLoad();

    // Bytes the file's state does not tell: the fixes kept serve (the choice of a project
    // without zones, as the first load had), and they choose the zone as the read did (the
    // state holds the zones).
    RewriteInPlace(path);
    SLocalWorldDef reset;
    memo.BeginLoad();
    EXPECT_EQ(Load(path, reset, kTraces, &memo).state, first.state);
    memo.EndLoad();

    // A load that does not ask for the file lets it go: the next one reads the bytes.
    memo.BeginLoad();
    memo.EndLoad();
    SLocalWorldDef def, freshDef;
    memo.BeginLoad();
    const SLoaded read = Load(path, def, kTraces, &memo);
    memo.EndLoad();
    EXPECT_EQ(read.state, Load(path, freshDef, kTraces, nullptr).state);
    EXPECT_NE(read.state, first.state);
}

// A reload of the same GPS data takes back the points the load before built from a read the
// memo still holds, unless anything was handed out to change them since; whatever it does, the
// line ends as a fresh read of the file as it now is leaves it.
TEST(GpsFileMemo, AReloadTakesBackOnlyPointsNothingChanged) {
    struct SRow {
        const char *name;
        std::function<void(CGPSInfo &, const std::string &)> change;
        int traces;
        bool takenBack;
        // Past it the memo keeps what a read told besides its fixes.
        size_t mostBytes = CGpsFileMemo::kMostBytes;
        // The line holds GPS data when the reload reads its GPS file.
        bool holding = false;
    };
    const SRow rows[] = {
        {"nothing changed", [](CGPSInfo &, const std::string &) {}, kTraces, true},
        {"a point handed out",
         [](CGPSInfo &gps, const std::string &) {
             gps.GetPoint(0, 0, 3)->source[CGPSInfo::SOURCE_RAW].easting += 5;
         },
         kTraces, false},
        {"a trace's point handed out",
         [](CGPSInfo &gps, const std::string &) {
             gps.FindPointByTrace(0, 0, 11, CGPSInfo::SOURCE_RAW)->northing += 5;
         },
         kTraces, false},
        {"the line handed out",
         [](CGPSInfo &gps, const std::string &) { gps.FindLine(0, 0, -1)->lastGpsTrace = 2; },
         kTraces, false},
        {"the line registered and handed out",
         [](CGPSInfo &gps, const std::string &) {
             gps.RegisterLine(0, 0, kTraces)->SetSentence(4, "$GPGGA\n");
         },
         kTraces, false},
        {"every point placed in another zone",
         [](CGPSInfo &gps, const std::string &) { gps.ReZonePoints(16, 'T'); }, kTraces, false},
        {"the file replaced",
         [](CGPSInfo &, const std::string &p) { kvdtest::WriteFile(p, Fixes("4330.1080")); },
         kTraces, false},
        {"fewer traces", [](CGPSInfo &, const std::string &) {}, 8, false},
        {"the fixes past the bound", [](CGPSInfo &, const std::string &) {}, kTraces, true, 300},
        {"the fixes past the bound, a point handed out",
         [](CGPSInfo &gps, const std::string &) {
             gps.GetPoint(0, 0, 3)->source[CGPSInfo::SOURCE_RAW].easting += 5;
         },
         kTraces, false, 300},
        {"the line holding GPS data already", [](CGPSInfo &, const std::string &) {}, kTraces,
         false, CGpsFileMemo::kMostBytes, true},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.name);
        kvdtest::TempDir dir;
        const std::string path = dir.File("LINE.GPS");
        kvdtest::WriteFile(path, Fixes("4330.0540"));
        ASSERT_TRUE(kvdtest::SetModifiedFromNow(path, -3600));
        SLocalWorldDef def;
        def.ZoneA = def.Zone = 17;
        CGPSInfo gps;
        gps.SetLWCDefinition(&def);
        CGpsFileMemo memo(row.mostBytes);
        // As the grid loads a line: its data file registered, the GPS file read, the GPS file's
        // own entry registered under the line.
        const auto reload = [&](int traces, bool holding) {
            memo.BeginLoad();
            gps.ClearForReload();
            CGPSDataSample reader;
            reader.AddLine(&gps, 0, 0, 0, 0.05, traces, "line");
            if (holding)
                HoldGpsData(gps);
            ORQ::CStr errors;
            reader.LoadGpsFile(&gps, path.c_str(), 0, 0, traces, errors, false, &memo);
            reader.AddLine(&gps, 0, 0, 0, 0.05, traces, "line.GPS");
            memo.EndLoad();
            gps.EndReload();
            return gps.Sets().front().lines.front().points.data();
        };
        const CGPSInfo::SGPSPoint *first = reload(kTraces, false);
        row.change(gps, path);
        if (!row.takenBack) // the storage of the points may come back
            first = nullptr;
        EXPECT_EQ(reload(row.traces, row.holding) == first, row.takenBack);

        SLocalWorldDef freshDef;
        freshDef.ZoneA = freshDef.Zone = 17;
        EXPECT_EQ(State(gps, def), Load(path, freshDef, row.traces, nullptr, row.holding).state);
    }
}
