#include "KVD_Edit/GPSINFO/GPSDataSample.h"

#include "KVD_Edit/GPSINFO/Array3D.h"
#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/GPSINFO/GpsFileMemo.h"
#include "KVD_Edit/GPSINFO/TraceHeaderFields.h"
#include "KVD_Edit/transform/Math2D.h"
#include "Quillon/Quillon.h"
#include "Tamsel/DT1File.h"
#include "Tamsel/LinePair.h"
#include "Tamsel/LinePath.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/CLocale.h"
#include "orq_utils/Measure.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/PathName.h"
#include "orq_utils/Pieces.h"
#include "orq_utils/SmallFile.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FileStamp.h"
#include "orq_utils/storage/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace TH = TraceHeaderField;

static_assert(offsetof(DT1TraceHeader, m_topo) == TH::kTopography &&
                  offsetof(DT1TraceHeader, m_x) == TH::kLongitude &&
                  offsetof(DT1TraceHeader, m_y) == TH::kLatitude &&
                  offsetof(DT1TraceHeader, m_z) == TH::kElevation &&
                  offsetof(DT1TraceHeader, m_flags) == TH::kFlags,
              "the trace header fields are those of the radar line library");

// The lines of a text file at path (as found on disk), without their line ends (files from
// Windows end lines with CR LF), and the state of the file the bytes were read from. false when
// the file does not open or read, or is no plain file.
bool ReadTextLines(const std::string &path, std::vector<std::string> &lines,
                   ORQ::CFileStamp &stamp) {
    lines.clear();
    // Not blocking: a named pipe given as a GPS file must not hang the reader.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Stamped before the read: a write after the stamp makes the stamp disagree with the file.
    struct stat measured {};
    stamp = ORQ::CFileStamp::OfOpenFile(fd, &measured);
    std::string bytes;
    const bool read =
        stamp.IsKnown() && ORQ::ReadSmallFile(fd, std::numeric_limits<size_t>::max() / 4, bytes,
                                              &measured) == ORQ::SMALL_FILE_READ;
    ::close(fd);
    if (!read)
        return false;
    if (stamp.NeedsDigest()) {
        ORQ::CByteDigest digest;
        digest.Add(bytes.data(), bytes.size());
        stamp.SetDigest(digest.Value());
    }
    // As std::getline cuts them: a last line without its end counts, nothing after a last end.
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        lines.emplace_back(bytes, at, end - at);
        if (!lines.back().empty() && lines.back().back() == '\r')
            lines.back().pop_back();
        at = end + 1;
    }
    return true;
}

bool StartsWith(const std::string &text, const char *prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsBlank(const std::string &text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// Position fields of a point source, leaving its topography alone.
void CopyPosition(CGPSInfo::SPointSource &to, const CGPSInfo::SPointSource &from) {
    to.easting = from.easting;
    to.northing = from.northing;
    to.gpsElevation = from.gpsElevation;
    to.kind = from.kind;
    to.zone = from.zone;
    to.letter = from.letter;
}

} // namespace

int CGPSDataSample::AddLine(CGPSInfo *gps, int set, int /*orientation*/, int line, double /*step*/,
                            int traces, const char *name) {
    if (!gps)
        return -1;
    // Only a line that gets positions stores its points: most lines of a project have none.
    gps->RegisterNamedLine(set, line, traces, name ? name : "");
    return -1;
}

namespace {

// The UTM position of a fix; false when it does not convert (latitude 9999, minutes of 60),
// which is no position at all.
bool FixToPosition(CGPSInfo *gps, const SGGAFix &fix, int ellipsoid, CGPSInfo::SPointSource &here) {
    SLatLong ll;
    ll.longitude = fix.longitude;
    ll.latitude = fix.latitude;
    SUTMCoord utm;
    if (!GPS_ConvertArcToDecimal(ll) || !ValidLL(&ll) || !GPS_LLtoUTM(ll, utm, ellipsoid) ||
        !gps->FixZone(ll, &utm))
        return false;
    here.easting = utm.easting;
    here.northing = utm.northing;
    here.gpsElevation = fix.altitude;
    here.kind = CGPSInfo::KIND_FILLED;
    here.zone = utm.zone;
    here.letter = static_cast<char>(utm.letter);
    return true;
}

// The trace layer of the traces after fromTrace and before toTrace, on a straight line between
// the two fixes.
void FillTraceLayerBetween(CGPSInfo *gps, int set, int line, const CGPSInfo::SPointSource &from,
                           int fromTrace, const CGPSInfo::SPointSource &to, int toTrace) {
    const double x0 = fromTrace, x1 = toTrace;
    for (int k = fromTrace + 1; k < toTrace; ++k) {
        CGPSInfo::SGPSPoint *point = gps->GetPoint(set, line, k);
        if (!point)
            continue;
        const double x = k;
        CGPSInfo::SPointSource &s = point->source[CGPSInfo::SOURCE_TRACE];
        s.easting = LinearInterpolate(&x, &x0, &x1, &from.easting, &to.easting);
        s.northing = LinearInterpolate(&x, &x0, &x1, &from.northing, &to.northing);
        s.gpsElevation = LinearInterpolate(&x, &x0, &x1, &from.gpsElevation, &to.gpsElevation);
        s.zone = to.zone;
        s.letter = (from.letter == 'N' && s.northing > 0) ? 'N' : to.letter;
        s.kind = CGPSInfo::KIND_FILLED;
        point->trace = k;
    }
}

} // namespace

namespace {

// The fixes of a GPS file's lines for a line of traces traces, converted under the project's
// zone choice (which the first fix may make).
void ConvertGpsFixes(CGPSInfo *gps, const std::vector<std::string> &text, int traces,
                     SGpsFileFixes &out) {
    const int ellipsoid = gps->GetEllipsoid();
    int current = 0;
    bool havePrevious = false;
    CGPSInfo::SPointSource previous;
    previous.zone = 99;
    auto malformed = [&]() { out.malformed.push_back(current); };

    for (const std::string &row : text) {
        if (StartsWith(row, "Trace #")) {
            // A trace number below 1 names no trace: sentences wait for the next "Trace #".
            const int n = ORQ::AtoiC(row.c_str() + 7);
            current = n >= 1 ? n : 0;
            continue;
        }
        if (!StartsWith(row, "$GPGGA") || current == 0)
            continue;
        if (std::count(row.begin(), row.end(), ',') != 14) {
            malformed();
            continue;
        }
        if (current > traces)
            break;
        SGGAFix fix;
        CGPSInfo::ParseGGA(row.c_str(), &fix);
        if (fix.latitude == 0 && fix.longitude == 0)
            continue;

        CGPSInfo::SPointSource here;
        if (!FixToPosition(gps, fix, ellipsoid, here)) {
            malformed();
            continue;
        }
        ++out.count;

        if (havePrevious && here.northing == previous.northing &&
            here.easting == previous.easting && here.zone == previous.zone &&
            here.letter == previous.letter && here.gpsElevation == previous.gpsElevation)
            continue; // the same fix again
        out.fixes.push_back({current, here, row + "\n"});
        previous = here;
        havePrevious = true;
    }
}

// Stores a GPS file's fixes into the line: raw fixes into the target source and the trace
// layer, the trace layer filled between the fixes and copied before the first and after the
// last.
// serial names the read while a memo keeps it (0 otherwise): a reload takes back the points the
// last load built from it.
void StoreGpsFixes(CGPSInfo *gps, const SGpsFileFixes &read, int set, int line, int traces,
                   bool traceLayerOnly, uint64_t serial) {
    const int target = traceLayerOnly ? CGPSInfo::SOURCE_TRACE : CGPSInfo::SOURCE_RAW;
    if (serial != 0 && gps->TakeBackBuilt(set, line, serial, traces, target)) {
        if (target == CGPSInfo::SOURCE_RAW && read.count > 0)
            gps->SetHasGPSData(true);
        gps->SetUpdateState(true);
        return;
    }
    CGPSInfo::SLineRecord *record = gps->FindLine(set, line, traces);
    int lastHandled = 0;
    bool havePrevious = false;
    CGPSInfo::SPointSource previous;
    for (const SGpsFileFixes::SFix &fix : read.fixes) {
        record->lastGpsTrace = fix.trace;
        if (CGPSInfo::SGPSPoint *point = gps->GetPoint(set, line, fix.trace)) {
            record->SetSentence(fix.trace, fix.sentence);
            CopyPosition(point->source[target], fix.here);
            CopyPosition(point->source[CGPSInfo::SOURCE_TRACE], fix.here);
        }
        if (!havePrevious)
            previous = fix.here; // traces before the first fix take its values

        FillTraceLayerBetween(gps, set, line, previous, lastHandled, fix.here, fix.trace);
        lastHandled = fix.trace;
        previous = fix.here;
        havePrevious = true;
        if (target == CGPSInfo::SOURCE_RAW)
            gps->SetHasGPSData(true);
    }

    if (havePrevious) // traces after the last fix keep its values
        for (int k = lastHandled + 1; k <= traces; ++k)
            if (CGPSInfo::SGPSPoint *point = gps->GetPoint(set, line, k)) {
                CopyPosition(point->source[CGPSInfo::SOURCE_TRACE], previous);
                point->trace = k;
            }
    if (serial != 0)
        gps->NoteBuilt(set, line, serial, traces, target);
    gps->SetUpdateState(true);
}

} // namespace

CGpsFilesReadAhead::SText CGpsFilesReadAhead::Read(const std::string &path) {
    SText text;
    text.read = ReadTextLines(path, text.lines, text.stamp);
    return text;
}

const CGpsFilesReadAhead::SText *CGpsFilesReadAhead::Find(const std::string &path) const {
    const auto at = m_texts.find(path);
    return at == m_texts.end() ? nullptr : &at->second;
}

int CGPSDataSample::LoadGpsFile(CGPSInfo *gps, const char *path, int set, int line, int traces,
                                ORQ::CStr &errors, bool traceLayerOnly, CGpsFileMemo *memo,
                                const CGpsFilesReadAhead *ahead) {
    // A file read ahead was found by the caller, and is converted from what was read: the
    // memo's check of the file would ask the storage again. One that did not read then is
    // looked for again.
    const CGpsFilesReadAhead::SText *early = ahead && path ? ahead->Find(path) : nullptr;
    if (early && !early->read)
        early = nullptr;
    const std::string found = early           ? std::string(path)
                              : path && *path ? ORQ::ResolveLinePath(path)
                                              : std::string();
    const SGpsZoneChoice before = SGpsZoneChoice::Of(gps ? gps->GetLWCData() : nullptr);
    SGpsZoneChoice after;
    const SGpsFileFixes *read = nullptr;
    SGpsFileFixes fresh;
    uint64_t serial = 0;
    const int target = traceLayerOnly ? CGPSInfo::SOURCE_TRACE : CGPSInfo::SOURCE_RAW;
    if (gps && memo && !early && !found.empty() &&
        (read = memo->Find(found, traces, before, after))) {
        // A read kept without its fixes serves only a line that takes back what it built.
        if (read->summaryOnly && !gps->CanTakeBackBuilt(set, line, read->serial, traces, target)) {
            read = nullptr;
        } else {
            after.ApplyTo(gps->GetLWCData());
            serial = read->serial;
        }
    }
    if (!read) {
        CGpsFilesReadAhead::SText now;
        if (!early && !found.empty())
            now = CGpsFilesReadAhead::Read(found);
        const CGpsFilesReadAhead::SText &text = early ? *early : now;
        if (!gps || !text.read) {
            errors.AppendFormat("Unable to open File %s", path ? path : "");
            return -1;
        }
        const ORQ::CFileStamp &stamp = text.stamp;
        ConvertGpsFixes(gps, text.lines, traces, fresh);
        read = &fresh;
        if (memo) {
            const SGpsZoneChoice now = SGpsZoneChoice::Of(gps->GetLWCData());
            serial = memo->Keep(found, stamp, traces, before, now, fresh);
        }
    }
    for (size_t i = 0; i < read->malformed.size(); ++i) {
        if (i == 0)
            errors += "The following errors occurred when attempting to load GPS data\n"
                      "(erroneous data ignored):\n";
        errors.AppendFormat("\nMalformed GPS data for Trace %d in %s.", read->malformed[i], path);
    }
    StoreGpsFixes(gps, *read, set, line, traces, traceLayerOnly, serial);
    if (read->count < 2)
        errors.AppendFormat("\nToo few defined GPS points were found in the file %s", path);
    return read->count;
}

namespace {

// Reads the trace file of a line whose header the caller read before, with the header's
// counts, as one write left both files: while the header's file is still the one read and no
// write of the line comes during the read. When one came, both files are read again under the
// line's lock, and fresh receives that read's header: the traces are its, not the caller's.
// False when the pair cannot be read so, or a writer kept the line longer than waitMs.
bool ReadTracesOfHeader(const ORQ::Tamsel &header, const std::string &dt1, CArray3D &data,
                        std::unique_ptr<ORQ::Tamsel> &fresh, int waitMs) {
    const std::string hdPath = ORQ::ResolveLinePath(header.FilePathName());
    bool loaded = false;
    const ORQ::ELinePairRead pair = ORQ::ReadLinePair(
        hdPath, dt1, &header.FileState(),
        [&](const ORQ::CLinePairCheck &, int read) {
            const ORQ::Tamsel *counts = &header;
            if (read > 0) {
                fresh = std::make_unique<ORQ::Tamsel>();
                if (fresh->Load(hdPath.c_str(), ORQ::ST_FILE) || !fresh->GetTamsel()) {
                    loaded = false;
                    return false;
                }
                counts = fresh.get();
            }
            const ORQ::STamsel &h = *counts->GetTamsel();
            loaded = data.ReadDt1(dt1.c_str(), h.m_traces, h.m_points) == 0;
            return true;
        },
        waitMs);
    return pair == ORQ::PAIR_READ_WHOLE && loaded;
}

} // namespace

int CGPSDataSample::LoadLineGps(CGPSInfo *gps, const char *gpsPath, const ORQ::Tamsel *header,
                                int set, int line, int traces, ORQ::CStr *errors,
                                const std::string *traceFile, long long traceCapacity) {
    if (!gps)
        return -1;
    const ORQ::STamsel *h = header ? header->GetTamsel() : nullptr;
    std::string dt1;
    if (h) {
        if (traceFile) {
            dt1 = *traceFile;
        } else {
            dt1 = header->FilePathName();
            dt1 = ORQ::ResolveLinePath(dt1.substr(0, dt1.size() >= 2 ? dt1.size() - 2 : 0) + "dt1");
        }
        // One point per trace: a damaged header's claim must not decide what is allocated.
        const long long holds =
            traceFile ? traceCapacity : CDT1File::TraceCapacity(dt1.c_str(), h->m_points);
        const int claimed = std::max(traces, h->m_traces);
        if (holds >= 0 && claimed > holds) {
            if (errors)
                errors->AppendFormat("\n%s claims %d traces, its trace file holds %lld",
                                     header->FilePathName().c_str(), claimed, holds);
            return -1;
        }
    }
    if (h && h->m_gpsType == GPS_LATLONG) {
        CArray3D data;
        std::unique_ptr<ORQ::Tamsel> fresh;
        if (!ReadTracesOfHeader(*header, dt1, data, fresh, m_lineWrites.lockWaitMs)) {
            if (errors)
                errors->AppendFormat("\nUnable to load data %s", dt1.c_str());
            return -1;
        }
        if (fresh)
            h = fresh->GetTamsel();
        gps->FindLine(set, line, traces);
        const int ellipsoid = gps->GetEllipsoid();
        for (int i = 0; i < h->m_traces; ++i) {
            if (!data.Seek(-64, i, 0))
                continue;
            const void *th = data.Element();
            SLatLong ll;
            ll.longitude = TH::Get<double>(th, TH::kLongitude);
            ll.latitude = TH::Get<double>(th, TH::kLatitude);
            if (ll.longitude == 0 && ll.latitude == 0)
                continue;
            CGPSInfo::SGPSPoint *point = gps->GetPoint(set, line, i + 1);
            if (!point)
                continue;
            SUTMCoord utm;
            if (!ValidLL(&ll) || !GPS_LLtoUTM(ll, utm, ellipsoid) || !gps->FixZone(ll, &utm))
                continue;
            CGPSInfo::SPointSource &s = point->source[CGPSInfo::SOURCE_TRACE];
            s.easting = utm.easting;
            s.northing = utm.northing;
            s.gpsElevation = TH::Get<double>(th, TH::kElevation);
            s.kind = CGPSInfo::KIND_FILLED;
            s.zone = utm.zone;
            s.letter = static_cast<char>(utm.letter);
        }
        gps->SetUpdateState(true);
        return 0;
    }
    if (gpsPath && *gpsPath) {
        ORQ::CStr found;
        LoadGpsFile(gps, gpsPath, set, line, traces, found, true);
        if (errors)
            *errors += found;
        return 0;
    }
    // Points never written hold no raw fix to copy: a line without GPS stays without points.
    CGPSInfo::SLineRecord *record = gps->RegisterLine(set, line, traces);
    const size_t used = std::min(record->points.size(), size_t(std::max(record->pointCount, 0)));
    for (size_t i = 0; i < used; ++i) {
        CGPSInfo::SGPSPoint &p = record->points[i];
        if (p.source[CGPSInfo::SOURCE_RAW].kind == CGPSInfo::KIND_FILLED)
            CopyPosition(p.source[CGPSInfo::SOURCE_TRACE], p.source[CGPSInfo::SOURCE_RAW]);
    }
    return 0;
}

int CGPSDataSample::LoadTopoFile(CGPSInfo *gps, const char *path, int set, int line, int traces,
                                 bool traceLayerOnly) {
    std::vector<std::string> text;
    ORQ::CFileStamp stamp;
    if (!gps || !path || !*path || !ReadTextLines(ORQ::ResolveLinePath(path), text, stamp))
        return -1;
    CGPSInfo::SLineRecord *record = gps->FindLine(set, line, traces);
    for (auto &p : record->points)
        p.source[CGPSInfo::SOURCE_TRACE].topography = p.source[CGPSInfo::SOURCE_RAW].topography =
            DBL_MAX;
    const int target = traceLayerOnly ? CGPSInfo::SOURCE_TRACE : CGPSInfo::SOURCE_RAW;

    auto setTopo = [&](int trace, int source, double value) {
        if (CGPSInfo::SGPSPoint *p = gps->GetPoint(set, line, trace))
            p->source[source].topography = value;
    };

    size_t at = 0;
    // The header: "# " lines at the start of the file, the last of them "# POSITION".
    while (at < text.size() && StartsWith(text[at], "# ")) {
        const bool last = StartsWith(text[at], "# POSITION");
        ++at;
        if (last)
            break;
    }

    int previous = 1, lastGiven = 0;
    double lastValue = 0;
    for (; at < text.size(); ++at) {
        const std::string &row = text[at];
        if (IsBlank(row))
            continue;
        const int trace = ORQ::AtoiC(row.c_str());
        if (trace < 1 || trace < previous)
            return -3;
        if (std::count(row.begin(), row.end(), ',') != 1)
            return -2;
        if (trace > traces)
            break;
        const double value = ORQ::AtofC(row.c_str() + row.find(',') + 1);
        setTopo(trace, target, value);

        // The trace layer: the first value back to trace 1, a straight line from the value
        // before.
        const double x0 = lastGiven ? lastGiven : 0, x1 = trace;
        const double y0 = lastGiven ? lastValue : value;
        for (int k = lastGiven + 1; k <= trace; ++k) {
            const double x = k;
            setTopo(k, CGPSInfo::SOURCE_TRACE, LinearInterpolate(&x, &x0, &x1, &y0, &value));
        }
        setTopo(trace, CGPSInfo::SOURCE_TRACE, value);
        previous = trace;
        lastGiven = trace;
        lastValue = value;
        gps->SetHasTopoData(true);
    }
    if (lastGiven)
        for (int k = lastGiven + 1; k <= traces; ++k)
            setTopo(k, CGPSInfo::SOURCE_TRACE, lastValue);
    gps->SetUpdateState(true);
    return 0;
}

namespace {

// One trace's values as the write-back stores them.
struct SWriteValues {
    double easting = 0;
    double northing = 0;
    int zone = 0;
    char letter = 0;
    double gpsElevationMetres = 0;
    double gpsElevation = 0; // in the header's position unit
    double topography = 0;   // in the header's position unit
};

// The float field's nearest value; out-of-range input is clamped rather than overflowing.
float ToFloat(double value) {
    if (std::isnan(value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

// The message of a line file that could not be written, the reason on a line below it.
ORQ::CStr SavingFailed(const std::string &path, const std::string &reason) {
    ORQ::CStr text;
    text.Format("Error saving to File %s.\n", path.c_str());
    return ORQ::WithReason(text, reason);
}

// The message of a line file that could not be read for its write-back, the reason below it.
ORQ::CStr LoadFailed(const std::string &path, const std::string &reason) {
    ORQ::CStr text;
    text.Format("Unable to load data %s", path.c_str());
    return ORQ::WithReason(text, reason);
}

// Why CArray3D::ReadDt1 gave result, in words for a message.
std::string TraceReadReason(int result) {
    if (result <= -300)
        return ORQ::SystemReason(-300 - result);
    if (result == 1)
        return "the file holds fewer traces than its header names";
    if (result == 2)
        return "the file holds more than the traces its header names";
    return "the header's trace and sample counts describe no trace file that fits in memory";
}

// Writes both files of a line as one group (group, which holds the line): each goes to a
// temporary file beside it, and only when both are complete does an intent record make them
// the line's files; whoever next reads the line finds either both old files or both new ones,
// even after a kill or a power loss between the two renames. The trace file goes out a block
// at a time, progress called after each.
// commit false: the group is left to its caller's commit.
// err receives the errno of a failure.
ORQ::CStr ReplaceLineFiles(ORQ::CFileGroupReplacement &group, const std::string &hdText,
                           const std::string &hdTarget, const std::string &hdPath,
                           const std::string &dt1Path, const CArray3D &block,
                           const std::function<void()> &progress, bool commit, int &err) {
    ORQ::CFileReplacement &dt1 = group.Add(dt1Path);
    ORQ::CFileReplacement &hd = group.Add(hdTarget);
    auto writePiece = [&](int64_t at, int64_t length) {
        return dt1.Write(block.Data() + at, size_t(length)) ? length : int64_t(-1);
    };
    const bool written = dt1.Open() && ORQ::InPieces(block.SizeBytes(), CArray3D::kProgressBytes,
                                                     writePiece, progress) >= 0;
    if (!written || !dt1.Finish()) {
        err = dt1.Error();
        return SavingFailed(dt1Path, ORQ::SystemReason(err));
    }
    if (progress)
        progress();
    if (!hd.Open() || !hd.Write(hdText.data(), hdText.size()) || !hd.Finish()) {
        err = hd.Error();
        return SavingFailed(hdPath, ORQ::SystemReason(err));
    }
    if (commit && !group.Commit()) {
        err = group.Error();
        return SavingFailed(hdPath, group.Why());
    }
    return ORQ::CStr();
}

} // namespace

namespace {

// Writes positions, GPS elevations or topography into the trace headers of one line's block.
class CTraceHeaderWriter {
public:
    CTraceHeaderWriter(CArray3D &block, int traces, ORQ::EUnitType unit, int ellipsoid,
                       bool gpsMode, bool gpsElevation, const std::function<void()> &progress)
        : m_block(block), m_traces(traces), m_unit(unit), m_ellipsoid(ellipsoid),
          m_gpsMode(gpsMode), m_gpsElevation(gpsElevation), m_progress(progress) {}

    // Removal touches only the fields of its own kind: positions and their GPS elevation, or
    // the topography value that merging topography wrote. True when a header was written.
    bool Clear() {
        bool written = false;
        for (int t = 0; t < m_traces; ++t) {
            void *th = HeaderOf(t);
            if (!th)
                continue;
            if (m_gpsMode) {
                Put<double>(th, TH::kLongitude, 0.0);
                Put<double>(th, TH::kLatitude, 0.0);
                Put<double>(th, TH::kElevation, 0.0);
            } else {
                Put<float>(th, TH::kTopography, 0.0f);
            }
            written = true;
        }
        return written;
    }

    // Writes the line's used points into their traces; the traces between two used ones lie on
    // a straight line between them, those before the first take its values and those after the
    // last keep its values. True when a header was written.
    bool Merge(CGPSInfo *gps, int set, int line) {
        bool haveUsed = false;
        int previousTrace = -1;
        SWriteValues previous;
        for (int t = 0; t < m_traces; ++t) {
            void *th = HeaderOf(t);
            if (!th)
                continue;
            SWriteValues v;
            if (!UsedValues(gps->FindPointByTrace(set, line, t + 1, CGPSInfo::SOURCE_RAW), v) ||
                !Store(th, v, false, true))
                continue;
            if (!m_gpsMode)
                AddToRange(m_gpsElevation ? v.gpsElevation : v.topography);
            FillBetween(haveUsed ? previous : v, haveUsed ? previousTrace : -1, v, t);
            haveUsed = true;
            previous = v;
            previousTrace = t;
        }
        if (haveUsed)
            for (int k = previousTrace + 1; k < m_traces; ++k)
                if (void *kh = HeaderOf(k))
                    Store(kh, previous, false, false);
        return haveUsed;
    }

    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    // Whether a pass wrote a value that the trace headers did not hold already.
    bool Changed() const { return m_changed; }

private:
    template <class T> void Put(void *th, size_t offset, T value) {
        if (std::memcmp(static_cast<const char *>(th) + offset, &value, sizeof value) != 0)
            m_changed = true;
        TH::Put<T>(th, offset, value);
    }

    // The header of trace t (0-based); every trace a pass visits comes here, so the progress
    // callback is called from here after each kTracesPerProgress of them.
    void *HeaderOf(int t) {
        if (++m_visited % kTracesPerProgress == 0 && m_progress)
            m_progress();
        return m_block.Seek(-64, t, 0) ? m_block.Element() : nullptr;
    }

    // The values of a point that this kind of merge uses, in the header's unit.
    bool UsedValues(const CGPSInfo::SPointSource *p, SWriteValues &v) const {
        if (!p)
            return false;
        const bool hasPosition = p->kind == CGPSInfo::KIND_FILLED;
        const bool used = (m_gpsMode || m_gpsElevation) ? hasPosition : p->topography != DBL_MAX;
        if (!used)
            return false;
        v.easting = p->easting;
        v.northing = p->northing;
        v.zone = p->zone;
        v.letter = p->letter;
        v.gpsElevationMetres = p->gpsElevation;
        v.gpsElevation = ORQ::CMeasure::ConvertTo(p->gpsElevation, ORQ::UNIT_M, m_unit);
        v.topography = p->topography == DBL_MAX
                           ? 0
                           : ORQ::CMeasure::ConvertTo(p->topography, ORQ::UNIT_M, m_unit);
        return true;
    }

    // The traces after fromTrace and before toTrace, interpolated between the two values
    // (fromTrace -1: from trace 0, all with the values of to).
    void FillBetween(const SWriteValues &from, int fromTrace, const SWriteValues &to, int toTrace) {
        const double x0 = fromTrace < 0 ? 0 : fromTrace, x1 = toTrace;
        for (int k = fromTrace + 1; k < toTrace; ++k) {
            void *kh = HeaderOf(k);
            if (!kh)
                continue;
            const double x = k;
            SWriteValues w;
            w.easting = LinearInterpolate(&x, &x0, &x1, &from.easting, &to.easting);
            w.northing = LinearInterpolate(&x, &x0, &x1, &from.northing, &to.northing);
            w.zone = to.zone;
            w.letter = to.letter;
            w.gpsElevation = LinearInterpolate(&x, &x0, &x1, &from.gpsElevation, &to.gpsElevation);
            w.topography = LinearInterpolate(&x, &x0, &x1, &from.topography, &to.topography);
            w.gpsElevationMetres = ORQ::CMeasure::ConvertTo(w.gpsElevation, m_unit, ORQ::UNIT_M);
            Store(kh, w, true, true);
        }
    }

    // Stores one trace's values; false when its position has no latitude/longitude.
    bool Store(void *th, const SWriteValues &v, bool interpolated, bool touchFlag) {
        if (m_gpsMode) {
            SUTMCoord utm;
            utm.easting = v.easting;
            utm.northing = v.northing;
            utm.zone = v.zone;
            utm.letter = static_cast<unsigned char>(v.letter);
            SLatLong ll;
            if (!GPS_UTMtoLLEQFix(utm, ll, m_ellipsoid, 1))
                return false;
            Put<double>(th, TH::kLongitude, ll.longitude);
            Put<double>(th, TH::kLatitude, ll.latitude);
            Put<double>(th, TH::kElevation, v.gpsElevationMetres);
        } else {
            Put<float>(th, TH::kTopography,
                       ToFloat(m_gpsElevation ? v.gpsElevation : v.topography));
        }
        if (touchFlag) {
            int32_t flags = TH::Get<int32_t>(th, TH::kFlags);
            if (interpolated)
                flags |= TH::kInterpolated;
            else if (m_gpsMode)
                flags &= ~TH::kInterpolated;
            Put<int32_t>(th, TH::kFlags, flags);
        }
        return true;
    }

    void AddToRange(double value) {
        m_minimum = m_haveRange ? std::min(m_minimum, value) : value;
        m_maximum = m_haveRange ? std::max(m_maximum, value) : value;
        m_haveRange = true;
    }

    CArray3D &m_block;
    const int m_traces;
    const ORQ::EUnitType m_unit;
    const int m_ellipsoid;
    const bool m_gpsMode;
    const bool m_gpsElevation;
    const std::function<void()> &m_progress;
    static constexpr int kTracesPerProgress = 256;
    int m_visited = 0;
    bool m_haveRange = false;
    double m_minimum = 0, m_maximum = 0;
    bool m_changed = false;
};

} // namespace

bool CGPSDataSample::IsFullDiskError(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

ORQ::CStr CGPSDataSample::WriteToLineFiles(CGPSInfo *gps, const char *hdPath, const char *dt1Path,
                                           bool gpsMode, int set, int line, bool clear,
                                           bool gpsElevation, const std::function<void()> &progress,
                                           const LineWriteDone &done) {
    m_lineBusy = false;
    m_lackedRoom = false;
    if (CLineWritesTogether *together = CLineWritesTogether::Current()) {
        ORQ::CStr error;
        bool wrote = false;
        for (;;) {
            auto group = std::make_unique<ORQ::CFileGroupReplacement>(ORQ::kLineFileExtensions,
                                                                      m_lineWrites);
            error = WriteLineOnce(*group, gps, hdPath, dt1Path, gpsMode, set, line, clear,
                                  gpsElevation, progress, false, &wrote);
            if (error.empty() && wrote) {
                const std::string hd = hdPath ? hdPath : "", dt1 = dt1Path ? dt1Path : "";
                together->Add(
                    std::move(group), hd,
                    [=, options = m_lineWrites](CGPSDataSample &sample) {
                        sample.SetLineWriteOptions(options);
                        sample.LeaveIfHeld();
                        return sample.WriteToLineFiles(gps, hd.c_str(), dt1.c_str(), gpsMode, set,
                                                       line, clear, gpsElevation, progress);
                    },
                    done);
                return error;
            }
            if (error.empty() || !IsFullDiskError(m_writeError))
                break;
            // The line's temporaries go before the waiting lines are committed: their room is
            // the line's again.
            group.reset();
            if (!together->MakeRoom()) {
                m_lackedRoom = true;
                together->NoteNoRoom(hdPath ? hdPath : "", m_roomNeeded, m_writeError);
                break;
            }
        }
        if (!error.empty() && !m_lackedRoom)
            together->NoteFailure(error);
        if (done)
            done(error);
        return error;
    }
    // Another program's write of the line between this read and its commit makes the commit
    // refuse (ESTALE), and one that kept the line from this write for all of its wait makes it
    // busy (EBUSY; once more only, as the wait is long): the line is then read again and the
    // change made over what that program wrote, unless the line holds it already. A line kept
    // busy for a whole wait is only tried again (the command's scope).
    ORQ::CLineCommand command;
    const bool leaveIfHeld = m_leaveIfHeld;
    bool busyAgain = false;
    for (int attempt = 1;; ++attempt) {
        ORQ::CFileGroupReplacement group(ORQ::kLineFileExtensions, m_lineWrites);
        const ORQ::CStr error = WriteLineOnce(group, gps, hdPath, dt1Path, gpsMode, set, line,
                                              clear, gpsElevation, progress);
        const int err = error.empty() ? 0 : group.Error();
        if ((err != ESTALE && (err != EBUSY || busyAgain)) || attempt >= kLineRewrites) {
            m_leaveIfHeld = leaveIfHeld;
            m_lineBusy = err == EBUSY;
            m_lackedRoom = !error.empty() && IsFullDiskError(m_writeError);
            command.Say();
            if (done)
                done(error);
            return error;
        }
        busyAgain = busyAgain || err == EBUSY;
        m_leaveIfHeld = true;
    }
}

ORQ::CStr CGPSDataSample::WriteLineOnce(ORQ::CFileGroupReplacement &group, CGPSInfo *gps,
                                        const char *hdPath, const char *dt1Path, bool gpsMode,
                                        int set, int line, bool clear, bool gpsElevation,
                                        const std::function<void()> &progress, bool commit,
                                        bool *wrote) {
    ORQ::CStr error;
    m_writeError = 0;
    m_roomNeeded = 0;
    const std::string hdName = hdPath ? hdPath : "";
    const std::string dt1Name = dt1Path ? dt1Path : "";

    // The line is held from before its files are read until their replacement is in place: a
    // write of another program in between makes the commit refuse, so that it is not lost under
    // this one. A line another program keeps is left as it is.
    const std::string hdFile = ORQ::ResolveLinePath(hdName);
    if (gps && !group.Hold(hdFile)) {
        m_writeError = errno;
        m_lineBusy = errno == EBUSY;
        return SavingFailed(hdName, group.Why());
    }
    // Read under the hold: a write of another program that comes before the commit (or was
    // under way between the two reads) gives the header a new file, and the commit refuses; the
    // line is then read again.
    ORQ::Tamsel header;
    if (!gps)
        return LoadFailed(hdName, std::string());
    if (header.Load(hdName.c_str(), ORQ::ST_FILE) || !header.GetTamsel())
        return LoadFailed(hdName, header.GetLastReason());
    const std::string dt1File = ORQ::ResolveLinePath(dt1Name);
    CArray3D block;
    const int read = block.ReadDt1(dt1File.c_str(), header.GetTamsel()->m_traces,
                                   header.GetTamsel()->m_points, progress);
    if (read != 0)
        return LoadFailed(dt1Name, TraceReadReason(read));
    const ORQ::STamsel hd = *header.GetTamsel();

    const ORQ::EUnitType unit = hd.m_stepSize.unit;
    CTraceHeaderWriter writer(block, hd.m_traces, unit, gps->GetEllipsoid(), gpsMode, gpsElevation,
                              progress);
    // A merge that found nothing to write leaves both files exactly as they are.
    if (!(clear ? writer.Clear() : writer.Merge(gps, set, line)))
        return error;

    const std::string hdBefore = m_leaveIfHeld ? header.GetText() : std::string();
    if (gpsMode)
        header.SetGpsType(clear ? GPS_NONE : GPS_LATLONG);
    else if (clear)
        header.SetElevation(0, 0, ORQ::UNIT_M);
    else
        header.SetElevation(writer.Minimum(), writer.Maximum(), unit);
    const std::string hdText = header.GetText();
    // Written again after another program wrote the line: where that program wrote the same
    // values (another computer attaching the same GPS file), the line holds them already.
    if (m_leaveIfHeld && !writer.Changed() && hdText == hdBefore)
        return error;
    m_roomNeeded = static_cast<long long>(block.SizeBytes() + hdText.size());
    error = ReplaceLineFiles(group, hdText, header.FilePathName(), hdName, dt1File, block, progress,
                             commit, m_writeError);
    if (wrote)
        *wrote = error.empty();
    return error;
}

// CLineWritesTogether

namespace {
thread_local CLineWritesTogether *t_together = nullptr;
} // namespace

CLineWritesTogether::CLineWritesTogether() : m_outer(t_together) {
    t_together = this;
}

CLineWritesTogether::~CLineWritesTogether() {
    Commit();
    t_together = m_outer;
}

CLineWritesTogether *CLineWritesTogether::Current() {
    return t_together;
}

void CLineWritesTogether::Add(std::unique_ptr<ORQ::CFileGroupReplacement> group,
                              const std::string &hdName,
                              std::function<ORQ::CStr(CGPSDataSample &sample)> rewrite,
                              LineWriteDone done) {
    m_waiting.push_back({std::move(group), hdName, std::move(rewrite), std::move(done)});
    if (m_waiting.size() >= m_batch)
        Commit();
}

void CLineWritesTogether::NoteFailure(const std::string &error) {
    m_failures.push_back(error);
}

bool CLineWritesTogether::MakeRoom() {
    if (m_waiting.empty())
        return false;
    m_batch = std::min(m_batch, m_waiting.size());
    Commit();
    return true;
}

void CLineWritesTogether::NoteNoRoom(const std::string &hdName, long long bytes, int err) {
    m_noRoom.push_back({hdName, bytes, err});
}

std::string CLineWritesTogether::NoRoomMessage(const std::vector<SNoRoom> &lines) {
    if (lines.empty())
        return std::string();
    std::string text = kNoRoomHeading;
    const size_t shown = std::min(lines.size(), kNoRoomShown);
    for (size_t i = 0; i < shown; ++i) {
        const SNoRoom &l = lines[i];
        ORQ::CStr line;
        line.Format(kNoRoomLineFormat, ORQ::StemOf(ORQ::LeafOf(l.hdName)).c_str(),
                    (l.bytes + 1023) / 1024, ORQ::FolderOf(l.hdName).c_str(),
                    ORQ::SystemReason(l.error).c_str());
        text += line;
    }
    if (lines.size() > shown) {
        ORQ::CStr more;
        more.Format(kNoRoomMoreFormat, static_cast<int>(lines.size() - shown));
        text += more;
    }
    return text;
}

std::string CLineWritesTogether::Finish() {
    Commit();
    if (!m_noRoom.empty()) {
        m_failures.insert(m_failures.begin(), NoRoomMessage(m_noRoom));
        m_noRoom.clear();
    }
    std::string errors;
    for (const std::string &error : m_failures)
        errors += error;
    return errors;
}

std::string CLineWritesTogether::AsListedIn(const ORQ::CFolderListing &listing,
                                            const std::string &path) {
    const std::string entry = listing.Find(ORQ::LeafOf(path));
    return entry.empty() ? path : listing.PathOf(entry);
}

std::string CLineWritesTogether::AsListed(const std::string &path) {
    const std::string folder = ORQ::FolderOf(path);
    std::unique_ptr<ORQ::CFolderListing> &listing = m_listings[folder];
    if (!listing)
        listing = std::make_unique<ORQ::CFolderListing>(folder);
    return AsListedIn(*listing, path);
}

std::string CLineWritesTogether::Claim(const std::string &hdFile, const std::string &line) {
    const auto claim = m_claims.try_emplace(hdFile, line);
    return claim.second ? std::string() : claim.first->second;
}

void CLineWritesTogether::Commit() {
    if (m_waiting.empty())
        return;
    std::vector<SWaiting> waiting;
    waiting.swap(m_waiting);
    std::vector<ORQ::CFileGroupReplacement *> groups;
    for (const SWaiting &w : waiting)
        groups.push_back(w.group.get());
    const std::vector<bool> committed = ORQ::CFileGroupReplacement::CommitTogether(groups);
    for (size_t i = 0; i < waiting.size(); ++i) {
        const LineWriteDone &done = waiting[i].done;
        if (committed[i]) {
            if (done)
                done(ORQ::CStr());
            continue;
        }
        ORQ::CFileGroupReplacement &group = *waiting[i].group;
        ORQ::CStr error;
        bool busy = group.Error() == EBUSY;
        bool noRoom = false;
        if (group.Error() == ESTALE || group.Error() == EBUSY ||
            CGPSDataSample::IsFullDiskError(group.Error())) {
            // Written again alone, not into this batch: the others' commit may have made room.
            CLineWritesTogether *self = t_together;
            t_together = nullptr;
            CGPSDataSample sample;
            error = waiting[i].rewrite(sample);
            t_together = self;
            busy = sample.LineWasBusy();
            noRoom = sample.LineLackedRoom();
            if (noRoom)
                NoteNoRoom(waiting[i].hdName, sample.RoomNeeded(), sample.WriteError());
        } else {
            error = SavingFailed(waiting[i].hdName, group.Why());
        }
        if (done)
            done(error);
        if (error.empty() || noRoom)
            continue;
        m_failures.push_back(error);
        m_failed = m_failed || !busy;
    }
}
