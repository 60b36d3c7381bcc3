#pragma once

#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "orq_utils/storage/FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct SLocalWorldDef;

// The fixes one read of a GPS file gave a line of so many traces: each with the trace it
// belongs to, its UTM position and its sentence, in file order, a fix that repeats the one
// before it left out.
struct SGpsFileFixes {
    struct SFix {
        int trace = 0;
        CGPSInfo::SPointSource here;
        std::string sentence; // the "$GPGGA" line with its "\n"
    };
    std::vector<SFix> fixes;
    int count = 0;              // fixes with a position, repeats included
    std::vector<int> malformed; // the traces of malformed sentences, in file order
    // Names this read while a memo keeps it (0: not kept): the GPS data knows points built
    // from it by it (CGPSInfo::NoteBuilt).
    uint64_t serial = 0;
    // The fixes themselves were let go (the memo's bound): count and malformed stand, and the
    // read serves only a line that takes back the points built from it.
    bool summaryOnly = false;
};

// The project's zone choice that converting fixes reads and makes (CGPSInfo::FixZone): the same
// bytes give the same fixes only under the same choice, and leave the same choice behind.
struct SGpsZoneChoice {
    bool defined = false; // whether the GPS data has a local-to-world definition at all
    int globalKind = 0;
    int ellipsoid = 0;
    int zoneA = -1;
    char letterA = 0;
    int zone = -1;
    char letter = 0;

    static SGpsZoneChoice Of(const SLocalWorldDef *def);
    void ApplyTo(SLocalWorldDef *def) const;
    bool operator==(const SGpsZoneChoice &o) const;
    // Whether fixes convert under o as under this choice and leave it as it is: the same
    // choice, or one of the same ellipsoid with both zones chosen and the same zone in use (the
    // first pair's for latitude and longitude, the second's otherwise).
    bool ConvertsAs(const SGpsZoneChoice &o) const;
};

// The fixes of the GPS files the grid's last load read, each with the state of its file then:
// a reload reads and converts again only the files that changed since (another program's
// write, a recovery from the traces), or that it reads for another trace count or zone choice.
// What a load did not ask for is let go when the next load ends, so it holds the files of one
// load at most, and the fixes of no more than mostBytes of them: of files past that only what a
// read told besides the fixes is kept (GPS files with a fix at every trace of 10,000 lines would
// otherwise keep some 700 MB beside what the GPS data holds of them), which serves a load that
// takes back the points the GPS data built from the read, and no other.
class CGpsFileMemo {
public:
    static constexpr size_t kMostBytes = size_t(256) << 20;
    explicit CGpsFileMemo(size_t mostBytes = kMostBytes) : m_mostBytes(mostBytes) {}

    // A load starts: what the last one kept serves it.
    void BeginLoad();
    // The load ended: what it did not ask for goes.
    void EndLoad();

    // The fixes kept for the file at path (as found on disk) when the file is still the state
    // they were read from and they were read for traces traces under the zone choice before;
    // after receives the choice the read left. nullptr when none serve.
    const SGpsFileFixes *Find(const std::string &path, int traces, const SGpsZoneChoice &before,
                              SGpsZoneChoice &after);
    // Keeps the fixes read from the file at path in the state stamp: their serial, or 0 when
    // they are not kept.
    uint64_t Keep(const std::string &path, const ORQ::CFileStamp &stamp, int traces,
                  const SGpsZoneChoice &before, const SGpsZoneChoice &after, SGpsFileFixes fixes);

private:
    struct SEntry {
        ORQ::CFileStamp stamp;
        int traces = 0;
        SGpsZoneChoice before, after;
        SGpsFileFixes fixes;
        size_t bytes = 0; // about what it takes of the memory
    };
    // Lets the entry at it of map go.
    void Drop(std::unordered_map<std::string, SEntry> &map,
              std::unordered_map<std::string, SEntry>::iterator it);

    size_t m_mostBytes;
    size_t m_bytes = 0;        // of every entry kept with its fixes
    size_t m_summaryBytes = 0; // of every entry kept without them
    // By the path of the file as found on disk.
    std::unordered_map<std::string, SEntry> m_kept;     // asked for by this load
    std::unordered_map<std::string, SEntry> m_previous; // kept by the last load, not yet asked
};
