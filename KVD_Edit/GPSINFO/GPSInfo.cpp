/*
 * Keeps the GPS points of each line of each set in deques of records, found through a hash index
 * of pointers that IndexedSet and IndexedLine rebuild when a list's length or a record's key no
 * longer matches what was indexed. Every hand-out of a record or point to change bumps
 * m_pointsVersion. ComputeExtents compares that version and a snapshot of every line's ranges and
 * counts against a per-source memo before walking all points again. ClearForReload parks lines
 * tagged by NoteBuilt under their read serial, a following load takes them back through
 * TakeBackBuilt, and EndReload drops the rest.
 */
#include "KVD_Edit/GPSINFO/GPSInfo.h"

#include "KVD_Edit/transform/Math2D.h"
#include "KVD_Edit/transform/TransformMatrix2D.h"
#include "orq_utils/CLocale.h"
#include "orq_utils/Str.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// UTM zones run from 1 to 60, so the -1 that marks an unset zone fails, and so does 0.
bool ValidZone(int zone) {
    return zone >= 1 && zone <= 60;
}

} // namespace

CGPSInfo::CGPSInfo(int64_t) {}

CGPSInfo::~CGPSInfo() {
    Clear();
}

// The version bump is what invalidates every extents memo, since the memos themselves are not
// emptied here.
void CGPSInfo::Clear() {
    m_builtBefore.clear();
    ++m_pointsVersion;
    m_index.clear();
    m_indexedSets = 0;
    m_sets.clear();
    m_hasGPSData = false;
    m_hasTopoData = false;
    m_displayState = 0;
}

void CGPSInfo::ClearForReload() {
    // Keyed by read serial: when two lines were built from the same read, emplace keeps the first
    // and the other goes with Clear.
    std::unordered_map<uint64_t, SLineRecord> kept;
    for (SSetRecord &s : m_sets)
        for (SLineRecord &l : s.lines)
            if (l.built.read != 0)
                kept.emplace(l.built.read, std::move(l));
    // Clear empties m_builtBefore, so the parked lines are put there only after it.
    Clear();
    m_builtBefore = std::move(kept);
}

bool CGPSInfo::KeepLines(const LineKeys &keys) {
    auto kept = [&keys](const SSetRecord &s, const SLineRecord &l) {
        return keys.count(LineKey(s.set, l.line)) != 0;
    };
    // What a load of the lines kept would set the flags by: a fix in the raw layer, a height.
    bool gps = false, topo = false;
    for (const SSetRecord &s : m_sets)
        for (const SLineRecord &l : s.lines) {
            // Once each set flag has a matching point, or no flag is set, nothing more needs
            // scanning; the break leaves only the inner loop, but every later set breaks at once
            // too.
            if ((gps || !m_hasGPSData) && (topo || !m_hasTopoData))
                break;
            if (!kept(s, l))
                continue;
            // Only points both in use and stored count: with pointCount 500 and 300 points stored,
            // 300 are scanned; a negative count scans none.
            const size_t used =
                std::min(l.points.size(), static_cast<size_t>(std::max(l.pointCount, 0)));
            for (size_t i = 0; i < used; ++i) {
                const SGPSPoint &p = l.points[i];
                gps = gps || p.source[SOURCE_RAW].kind != KIND_EMPTY;
                for (const SPointSource &source : p.source)
                    topo = topo || source.topography != DBL_MAX;
            }
        }
    // Refusing here leaves m_sets and the index exactly as they were.
    if ((m_hasGPSData && !gps) || (m_hasTopoData && !topo))
        return false;

    std::deque<SSetRecord> sets;
    for (SSetRecord &s : m_sets) {
        SSetRecord *to = nullptr;
        for (SLineRecord &l : s.lines) {
            const auto found = keys.find(LineKey(s.set, l.line));
            if (found == keys.end())
                continue;
            // A new set record opens whenever the target set differs from the last kept line's, so
            // old lines mapped to (5,1), (6,1), (5,2) give three records keyed 5, 6, 5, and the
            // index then finds the first record of key 5.
            if (!to || to->set != found->second.first) {
                sets.emplace_back();
                to = &sets.back();
                to->set = found->second.first;
            }
            // The old record is left moved-from; the whole old deque is replaced below.
            to->lines.push_back(std::move(l));
            to->lines.back().line = found->second.second;
        }
    }
    m_sets = std::move(sets);
    // The index held pointers into the replaced deque, so it must be rebuilt over the new one
    // before any lookup.
    m_index.clear();
    m_indexedSets = 0;
    RebuildIndex();
    ++m_pointsVersion;
    m_displayState = 0;
    return true;
}

void CGPSInfo::EndReload() {
    m_builtBefore.clear();
}

void CGPSInfo::NoteBuilt(int set, int line, uint64_t read, int traces, int source) {
    // IndexedSet creates a missing set, but a missing line is not created here, so a note for an
    // unknown line does nothing.
    SLineRecord *record = IndexedLine(IndexedSet(set), line);
    if (record && traces >= 0)
        record->built = SLineRecord::SBuilt{read, traces, source};
}

CGPSInfo::SLineRecord *CGPSInfo::KeptBuilt(int set, int line, uint64_t read, int traces,
                                           int source) {
    const auto kept = m_builtBefore.find(read);
    // All three of read, traces and source must match the kept build exactly; read 0 is never a
    // kept key since ClearForReload skips it.
    if (read == 0 || traces < 0 || kept == m_builtBefore.end() ||
        kept->second.built.traces != traces || kept->second.built.source != source)
        return nullptr;
    // Only a line with nothing stored yet (a missing one is made so) is as a fresh build finds it.
    const SLineRecord *record = IndexedLine(IndexedSet(set), line);
    // A missing line counts as empty because TakeBackBuilt creates it through LineRecord.
    return !record || (record->points.empty() && record->sentences.empty() &&
                       record->lastGpsTrace == 0)
               ? &kept->second
               : nullptr;
}

bool CGPSInfo::CanTakeBackBuilt(int set, int line, uint64_t read, int traces, int source) {
    return KeptBuilt(set, line, read, traces, source) != nullptr;
}

bool CGPSInfo::TakeBackBuilt(int set, int line, uint64_t read, int traces, int source) {
    SLineRecord *kept = KeptBuilt(set, line, read, traces, source);
    if (!kept)
        return false;
    // Creates the set and line when missing, matching the null case KeptBuilt accepted.
    SLineRecord *record = LineRecord(set, line);
    ++m_pointsVersion;
    record->points = std::move(kept->points);
    record->sentences = std::move(kept->sentences);
    record->lastGpsTrace = kept->lastGpsTrace;
    // The point count follows the traces the build was made for, as FindLine with that count would
    // set it.
    record->pointCount = traces;
    record->built = kept->built;
    // The kept entry is now moved-from; erasing it makes a second take for the same read fail.
    m_builtBefore.erase(read);
    return true;
}

void CGPSInfo::RebuildIndex() {
    m_index.clear();
    // The first record of a key is the one a search in order would find.
    for (auto &s : m_sets)
        m_index.emplace(s.set, SSetIndex()).first->second.record = &s;
    for (auto &entry : m_index)
        RebuildLineIndex(entry.second);
    // Records the count the index was built over, which IndexedSet compares with the deque's size
    // to spot outside additions.
    m_indexedSets = m_sets.size();
}

void CGPSInfo::RebuildLineIndex(SSetIndex &set) {
    set.lines.clear();
    // As with sets, a duplicate line key keeps its first record.
    for (auto &l : set.record->lines)
        set.lines.emplace(l.line, &l);
    set.indexedLines = set.record->lines.size();
}

CGPSInfo::SSetIndex &CGPSInfo::IndexedSet(int set) {
    // Sets appended through Sets() from outside make the deque longer than the count seen, and
    // only a full rebuild indexes them.
    if (m_sets.size() != m_indexedSets)
        RebuildIndex();
    auto it = m_index.find(set);
    // The record found now holds another set number, so its key was changed through Sets(); the
    // rebuild indexes it afresh.
    if (it != m_index.end() && it->second.record->set != set) {
        RebuildIndex();
        it = m_index.find(set);
    }
    if (it == m_index.end()) {
        // Appending to a deque leaves existing records where they are, so the other pointers in
        // the index stay valid.
        m_sets.emplace_back();
        m_sets.back().set = set;
        it = m_index.emplace(set, SSetIndex()).first;
        it->second.record = &m_sets.back();
        // Kept in step with m_sets so the next call does not see a length mismatch and rebuild for
        // nothing.
        ++m_indexedSets;
    }
    SSetIndex &s = it->second;
    if (s.record->lines.size() != s.indexedLines)
        RebuildLineIndex(s);
    return s;
}

CGPSInfo::SLineRecord *CGPSInfo::IndexedLine(SSetIndex &set, int line) {
    auto it = set.lines.find(line);
    // Line lengths were already checked by IndexedSet; this catches a line whose key was changed
    // in place.
    if (it != set.lines.end() && it->second->line != line) {
        RebuildLineIndex(set);
        it = set.lines.find(line);
    }
    return it == set.lines.end() ? nullptr : it->second;
}

CGPSInfo::SSetRecord *CGPSInfo::FindSet(int set) {
    return IndexedSet(set).record;
}

const std::string &CGPSInfo::SLineRecord::Sentence(int trace) const {
    // A function-local static lets a missing trace return a reference that stays valid.
    static const std::string none;
    const auto found = sentences.find(trace);
    return found == sentences.end() ? none : found->second;
}

CGPSInfo::SLineRecord *CGPSInfo::LineRecord(int set, int line) {
    SSetIndex &s = IndexedSet(set);
    SLineRecord *record = IndexedLine(s, line);
    if (!record) {
        // Adding a line counts as a change of the lines, so any extents memo is invalidated.
        ++m_pointsVersion;
        s.record->lines.emplace_back();
        record = &s.record->lines.back();
        record->line = line;
        // The index is extended by hand rather than rebuilt, with its count raised to match the
        // one appended record.
        s.lines.emplace(line, record);
        ++s.indexedLines;
    }
    return record;
}

void CGPSInfo::StorePoints(SLineRecord &record, int traces) {
    // Point i always holds trace i + 1: a line that shrank and grows again takes its old
    // points back into use rather than appending second copies of their trace numbers.
    if (traces <= 0 || record.points.size() >= size_t(traces))
        return;
    // For an empty line and traces 5, the loop appends points carrying traces 1 to 5, each trace
    // being the vector's size right after its append.
    record.points.reserve(size_t(traces));
    while (record.points.size() < size_t(traces)) {
        record.points.emplace_back();
        record.points.back().trace = int(record.points.size());
    }
}

CGPSInfo::SLineRecord *CGPSInfo::FindLine(int set, int line, int traces) {
    // The record is handed out to change.
    ++m_pointsVersion;
    SLineRecord *record = LineRecord(set, line);
    // Handing out the record voids its build tag, so ClearForReload will not park this line for
    // reuse.
    record->built = SLineRecord::SBuilt();
    if (traces >= 0) {
        StorePoints(*record, traces);
        record->pointCount = traces;
    }
    return record;
}

CGPSInfo::SLineRecord *CGPSInfo::RegisterLine(int set, int line, int traces) {
    ++m_pointsVersion;
    SLineRecord *record = LineRecord(set, line);
    record->built = SLineRecord::SBuilt();
    if (traces >= 0)
        record->pointCount = traces;
    return record;
}

void CGPSInfo::RegisterNamedLine(int set, int line, int traces, const std::string &name) {
    ++m_pointsVersion;
    SLineRecord *record = LineRecord(set, line);
    if (traces >= 0)
        record->pointCount = traces;
    record->name = name;
}

CGPSInfo::SGPSPoint *CGPSInfo::GetPoint(int set, int line, int trace) {
    // The version rises even when null is returned below.
    ++m_pointsVersion;
    SLineRecord *l = IndexedLine(IndexedSet(set), line);
    if (!l || trace < 1 || trace > l->pointCount)
        return nullptr;
    l->built = SLineRecord::SBuilt();
    // Every point in use is stored, not just the one asked for: with pointCount 1000 and none
    // stored, trace 3 stores all 1000.
    StorePoints(*l, l->pointCount);
    return &l->points[size_t(trace) - 1];
}

CGPSInfo::SPointSource *CGPSInfo::FindPointByTrace(int set, int line, int trace, int source) {
    // The source is checked before the version bump, so an out-of-range source leaves the version
    // alone.
    if (source < 0 || source >= SOURCE_COUNT)
        return nullptr;
    ++m_pointsVersion;
    SLineRecord *l = IndexedLine(IndexedSet(set), line);
    if (!l)
        return nullptr;
    l->built = SLineRecord::SBuilt();
    if (trace >= 1 && trace <= l->pointCount) {
        StorePoints(*l, l->pointCount);
        // Point i holds trace i + 1 unless the list was changed from outside.
        SGPSPoint &direct = l->points[size_t(trace) - 1];
        if (direct.trace == trace)
            return &direct.source[source];
    }
    // A list whose trace numbers were changed from outside is searched in full, which also finds a
    // trace outside 1 to pointCount if some point in use carries it.
    const size_t used = std::min(l->points.size(), size_t(std::max(l->pointCount, 0)));
    for (size_t i = 0; i < used; ++i)
        if (l->points[i].trace == trace)
            return &l->points[i].source[source];
    return nullptr;
}

int CGPSInfo::GetEllipsoid() const {
    return m_lwc ? m_lwc->Ellipsoid : QUILLON_WGS84;
}

int CGPSInfo::GetUTMZone(bool second) const {
    if (!m_lwc)
        return -1;
    // Second selects Zone, otherwise ZoneA; the letter accessors below follow the same pairing.
    return second ? m_lwc->Zone : m_lwc->ZoneA;
}

char CGPSInfo::GetUTMZoneLetter(bool second) const {
    if (!m_lwc)
        return 0;
    return second ? m_lwc->ZoneLetter : m_lwc->ZoneLetterA;
}

void CGPSInfo::SetUTMZone(int zone, bool second) {
    if (m_lwc)
        (second ? m_lwc->Zone : m_lwc->ZoneA) = zone;
}

void CGPSInfo::SetUTMZoneLetter(char letter, bool second) {
    if (m_lwc)
        (second ? m_lwc->ZoneLetter : m_lwc->ZoneLetterA) = letter;
}

void CGPSInfo::SetPlotRect(const ORQ::RECT &plot) {
    m_plotRect = plot;
    ComputeAutoLWCFromGPS();
}

void CGPSInfo::ComputeExtents(SExtent *out, int source) {
    if (source < 0 || source >= SOURCE_COUNT)
        return;
    // In this mode the extents already stored are handed back with no walk, no memo check and no
    // change to the definition.
    if (m_lwc && m_lwc->EnableGPS == 3) {
        if (out)
            *out = m_extent[source];
        return;
    }
    SExtent &ext = m_extent[source];
    // The local extent is recomputed into slot SOURCE_LOCAL whichever source is asked for.
    SExtent &local = m_extent[SOURCE_LOCAL];
    SExtentsMemo &memo = m_extentsMemo[source];
    // m_linesNow is a reused buffer, so snapshotting every call allocates only when the project
    // grows.
    NoteLines(m_linesNow);
    // The source must also match because each line's own min and max fields hold the last source
    // walked; a memo of another source would leave them stale.
    if (memo.valid && memo.version == m_pointsVersion && m_extentsSource == source &&
        memo.lines == m_linesNow) {
        ext = memo.ext;
        local = memo.local;
        m_mean = memo.mean;
        m_originMeasure = memo.origin;
        // Runs on a memo hit too, since the definition may have been reset after the memo was
        // made.
        CompleteResetDefinition(local);
        if (out)
            *out = m_hasGPSData ? ext : local;
        return;
    }
    // local is not cleared: the first line overwrites it, and with no lines at all it keeps what
    // it held.
    ext = SExtent();
    m_mean = SMeanPosition();
    SPointSums sums;
    bool firstLine = true;
    for (auto &s : m_sets) {
        for (auto &l : s.lines) {
            AddLocalExtent(local, l, firstLine);
            firstLine = false;
            AddLinePoints(l, source, ext, sums);
        }
    }
    FinishMean(sums);
    memo.valid = true;
    memo.version = m_pointsVersion;
    // The swap moves the snapshot into the memo without a copy; m_linesNow takes the memo's old
    // vector and is refilled on the next call.
    memo.lines.swap(m_linesNow);
    memo.ext = ext;
    memo.local = local;
    memo.mean = m_mean;
    memo.origin = m_originMeasure;
    m_extentsSource = source;
    CompleteResetDefinition(local);
    // Callers get world extents once any GPS data is flagged, otherwise the local extent.
    if (out)
        *out = m_hasGPSData ? ext : local;
}

void CGPSInfo::NoteLines(std::vector<double> &lines) const {
    lines.clear();
    for (const auto &s : m_sets) {
        // Each set contributes its line count, then eight numbers per line: two sets of 1 and 2
        // lines give 1 + 8 + 1 + 16 = 26 values.
        lines.push_back(static_cast<double>(s.lines.size()));
        for (const auto &l : s.lines)
            lines.insert(lines.end(),
                         {l.xRange.x, l.xRange.y, static_cast<double>(l.xRange.unit), l.yRange.x,
                          l.yRange.y, static_cast<double>(l.yRange.unit),
                          static_cast<double>(l.pointCount), static_cast<double>(l.points.size())});
    }
}

void CGPSInfo::AddLocalExtent(SExtent &local, const SLineRecord &l, bool first) {
    const double ys[2] = {l.yRange.x, l.yRange.y};
    const double xs[2] = {l.xRange.x, l.xRange.y};
    if (first) {
        // The first line sets all four slots; for y running from 10 to 50, minNorthing becomes 50
        // and maxNorthing 10, as the local slot layout requires.
        local.minNorthing = std::max(ys[0], ys[1]); // maximum Y
        local.maxNorthing = std::min(ys[0], ys[1]); // minimum Y
        local.minEasting = std::min(xs[0], xs[1]);  // minimum X
        local.maxEasting = std::max(xs[0], xs[1]);  // maximum X
    } else {
        local.minNorthing = std::max({local.minNorthing, ys[0], ys[1]});
        local.maxNorthing = std::min({local.maxNorthing, ys[0], ys[1]});
        local.minEasting = std::min({local.minEasting, xs[0], xs[1]});
        local.maxEasting = std::max({local.maxEasting, xs[0], xs[1]});
    }
}

void CGPSInfo::AddLinePoints(SLineRecord &l, int source, SExtent &ext, SPointSums &sums) {
    bool firstOfLine = true;
    // Doubles because LinearInterpolate takes pointers to doubles for the trace number and the
    // ends.
    const double first = 1, last = l.pointCount;
    const size_t used = std::min(l.points.size(), size_t(std::max(l.pointCount, 0)));
    for (size_t i = 0; i < used; ++i) {
        const SGPSPoint &p = l.points[i];
        // Excluded and empty points add nothing to the extent, the mean, the count or the line's
        // own bounds.
        if (p.excluded)
            continue;
        const SPointSource &src = p.source[source];
        if (src.kind == KIND_EMPTY)
            continue;
        // Local position from the trace number, along the line from trace 1 to the last.
        const double t = p.trace;
        const double x = LinearInterpolate(&t, &first, &last, &l.xRange.x, &l.xRange.y);
        const double y = LinearInterpolate(&t, &first, &last, &l.yRange.x, &l.yRange.y);
        // The count spans all lines, so the mean is over points, not lines.
        m_mean.count += 1;
        if (sums.firstPoint) {
            ext.minNorthing = ext.maxNorthing = src.northing;
            ext.minEasting = ext.maxEasting = src.easting;
            sums.firstPoint = false;
        } else {
            ext.minNorthing = std::min(ext.minNorthing, src.northing);
            ext.maxNorthing = std::max(ext.maxNorthing, src.northing);
            ext.minEasting = std::min(ext.minEasting, src.easting);
            ext.maxEasting = std::max(ext.maxEasting, src.easting);
        }
        m_mean.easting += src.easting;
        m_mean.northing += src.northing;
        sums.x += x;
        sums.y += y;
        // The origin is set in the unit of the last counted line's X range.
        sums.localUnit = l.xRange.unit;
        // A line with no counted point keeps the bounds of an earlier walk.
        if (firstOfLine) {
            l.minNorthing = l.maxNorthing = src.northing;
            l.minEasting = l.maxEasting = src.easting;
            firstOfLine = false;
        } else {
            l.minNorthing = std::min(l.minNorthing, src.northing);
            l.maxNorthing = std::max(l.maxNorthing, src.northing);
            l.minEasting = std::min(l.minEasting, src.easting);
            l.maxEasting = std::max(l.maxEasting, src.easting);
        }
    }
}

void CGPSInfo::FinishMean(const SPointSums &sums) {
    // A mean over no points is 0 with a count of 0.
    if (m_mean.count > 0) {
        // Two points at eastings 100 and 300 give a mean easting of 200 with a count of 2.
        m_mean.easting /= m_mean.count;
        m_mean.northing /= m_mean.count;
        m_originMeasure.Set(sums.x / m_mean.count, sums.y / m_mean.count, sums.localUnit);
    } else {
        m_mean = SMeanPosition();
        m_originMeasure.Set(0, 0, ORQ::UNIT_M);
    }
}

void CGPSInfo::CompleteResetDefinition(const SExtent &local) {
    // A reset definition (no reference point in either system) gets a second reference point
    // at the far corner of the lines, so that a two-point fit has something to work with. A
    // user's own one-point definition at the local origin is left alone.
    if (!m_lwc)
        return;
    SLocalWorldDef &d = *m_lwc;
    bool reset = true;
    // The definition counts as reset only when every reference point is zero in all four values.
    for (const auto &r : d.RefPoint)
        reset = reset && r.LocalX == 0 && r.LocalY == 0 && r.NorthingOrLatitude == 0 &&
                r.EastingOrLongitude == 0;
    // A local extent of no height, as with no lines or one flat line, gives no far corner to use.
    if (!reset || local.minNorthing == local.maxNorthing)
        return;
    const auto unit = static_cast<ORQ::EUnitType>(d.Unit);
    // The far corner is maximum X and maximum Y (the minNorthing slot of the local extent),
    // converted from metres into the definition's unit.
    d.RefPoint[1].LocalX = ORQ::CMeasure::ConvertTo(local.maxEasting, ORQ::UNIT_M, unit);
    d.RefPoint[1].LocalY = ORQ::CMeasure::ConvertTo(local.minNorthing, ORQ::UNIT_M, unit);
    // With GPS data the world side of the second point is left for the fit; only without it is a
    // zone filled in below.
    if (m_hasGPSData)
        return;
    SLatLong ll;
    ll.latitude = d.RefPoint[0].NorthingOrLatitude;
    ll.longitude = d.RefPoint[0].EastingOrLongitude;
    SUTMCoord utm;
    // Zone and letter come from reference point 0's position, and only when the definition has no
    // second zone yet.
    if (GPS_LLtoUTM(ll, utm, GetEllipsoid()) && d.Zone == -1) {
        d.Zone = utm.zone;
        d.ZoneLetter = static_cast<char>(utm.letter);
        d.RefPoint[1].NorthingOrLatitude = 0;
        d.RefPoint[1].EastingOrLongitude = 0;
    }
    // Zeroing the rotation and marking a two-point definition happen whether or not the conversion
    // above gave a zone.
    d.Rotation = 0;
    d.TwoPointDefinition = true;
}

void CGPSInfo::ComputeAutoLWCFromGPS() {
    ComputeExtents(nullptr, SOURCE_RAW);
}

bool CGPSInfo::FixZone(SLatLong ll, SUTMCoord *utm) {
    if (!utm)
        return false;
    // Without a definition there is no project zone, so the fix stays in the zone the library
    // chose.
    if (!m_lwc)
        return true;
    SLocalWorldDef &d = *m_lwc;
    int zone = -1;
    char letter = 0;
    // For a nonzero GlobalKind both zone pairs are filled from the first fix, and fixes are placed
    // into the second pair's zone.
    if (d.GlobalKind != 0) {
        if (d.ZoneA == -1) {
            d.ZoneA = utm->zone;
            d.ZoneLetterA = static_cast<char>(utm->letter);
        }
        if (d.Zone == -1) {
            d.Zone = utm->zone;
            d.ZoneLetter = static_cast<char>(utm->letter);
        }
        zone = d.Zone;
        letter = d.ZoneLetter;
    } else {
        // For GlobalKind 0 the first fix only sets the zones, and stays in its own zone since it
        // chose them.
        if (d.ZoneA == -1) {
            d.ZoneA = utm->zone;
            d.ZoneLetterA = static_cast<char>(utm->letter);
            if (d.Zone == -1) {
                d.Zone = utm->zone;
                d.ZoneLetter = static_cast<char>(utm->letter);
            }
            return true;
        }
        zone = d.ZoneA;
        letter = d.ZoneLetterA;
    }
    // A stored zone that names no zone cannot take the fix; it keeps its own.
    if (!ValidZone(zone))
        return true;
    if (zone == utm->zone && letter == utm->letter)
        return true;
    // Reconverts the position into the project's zone; on failure utm is left unchanged.
    SUTMCoord placed = *utm;
    placed.zone = zone;
    placed.letter = static_cast<unsigned char>(letter);
    if (!GPS_LLtoUTMZone(ll, placed, GetEllipsoid()))
        return false;
    *utm = placed;
    return true;
}

void CGPSInfo::ReZonePoints(int zone, char letter) {
    ++m_pointsVersion;
    bool changed = false;
    const int ellipsoid = GetEllipsoid();
    for (auto &s : m_sets)
        for (auto &l : s.lines) {
            l.built = SLineRecord::SBuilt();
            for (auto &p : l.points)
                for (int src = SOURCE_TRACE; src <= SOURCE_RAW; ++src) {
                    SPointSource &ps = p.source[src];
                    // Empty and fixed sources keep their zone and values.
                    if (ps.kind == KIND_EMPTY || ps.kind == KIND_FIXED)
                        continue;
                    if (ps.zone == zone && ps.letter == letter)
                        continue;
                    SUTMCoord from;
                    from.northing = ps.northing;
                    from.easting = ps.easting;
                    from.zone = ps.zone;
                    from.letter = static_cast<unsigned char>(ps.letter);
                    SLatLong ll;
                    // A point that fails either conversion keeps its old zone and values, so a
                    // project may still mix zones after this.
                    if (!GPS_UTMtoLL(from, ll, ellipsoid))
                        continue;
                    SUTMCoord to;
                    to.zone = zone;
                    to.letter = static_cast<unsigned char>(letter);
                    if (!GPS_LLtoUTMZone(ll, to, ellipsoid))
                        continue;
                    ps.easting = to.easting;
                    ps.northing = to.northing;
                    ps.zone = zone;
                    ps.letter = letter;
                    changed = true;
                }
        }
    // The version was already bumped above, but the recompute flag and the extent walk follow only
    // a real change.
    if (changed) {
        m_update = true;
        ComputeAutoLWCFromGPS();
    }
}

void CGPSInfo::ResetLWCDefinition(int enable) {
    if (m_lwc) {
        SLocalWorldDef &d = *m_lwc;
        d.EnableGPS = enable;
        for (auto &r : d.RefPoint) {
            r = SLocalWorldDef::SRefPoint();
            r.Zone = -1;
            r.ZoneLetter = 0;
        }
        d.ZoneA = -1;
        d.Zone = -1;
        d.TwoPointDefinition = false;
        d.FitGrid = true;
    }
    // The recompute flag is set even when there is no definition to reset.
    m_update = true;
}

void CGPSInfo::SetLWCDefinition(SLocalWorldDef *def) {
    m_lwc = def;
    if (!def)
        return;
    // The conversions below work on a copy; the caller's definition is only referenced, never
    // changed here.
    SLocalWorldDef copy = *def;
    // Here GlobalKind 2 or more selects the second pair, while FixZone uses the second pair for
    // any nonzero kind.
    const bool second = copy.GlobalKind >= 2;
    const int zone = second ? copy.Zone : copy.ZoneA;
    const char letter = second ? copy.ZoneLetter : copy.ZoneLetterA;
    for (auto &r : copy.RefPoint) {
        r.Zone = zone;
        r.ZoneLetter = letter;
    }
    // Kind 0 reference points hold latitude and longitude, so they are turned into UTM to compare
    // like with like.
    if (copy.GlobalKind == 0) {
        for (auto &r : copy.RefPoint) {
            SLatLong ll;
            ll.latitude = r.NorthingOrLatitude;
            ll.longitude = r.EastingOrLongitude;
            SUTMCoord utm;
            bool ok;
            if (ValidZone(zone)) {
                utm.zone = zone;
                utm.letter = static_cast<unsigned char>(letter);
                ok = GPS_LLtoUTMZone(ll, utm, copy.Ellipsoid) != 0;
            } else {
                // No zone chosen yet: the point's own zone, so the copy still holds UTM values.
                ok = GPS_LLtoUTM(ll, utm, copy.Ellipsoid) != 0;
                if (ok) {
                    r.Zone = utm.zone;
                    r.ZoneLetter = static_cast<char>(utm.letter);
                }
            }
            if (ok) {
                r.NorthingOrLatitude = utm.northing;
                r.EastingOrLongitude = utm.easting;
            }
        }
    }
    // The first kept copy is in metres and each later one takes the kept unit, so every kept copy
    // ends in metres: a definition in feet has its local values converted to metres.
    const auto keptUnit = m_haveKept ? static_cast<ORQ::EUnitType>(m_kept.Unit) : ORQ::UNIT_M;
    const auto unit = static_cast<ORQ::EUnitType>(copy.Unit);
    for (auto &r : copy.RefPoint) {
        r.LocalX = ORQ::CMeasure::ConvertTo(r.LocalX, unit, keptUnit);
        r.LocalY = ORQ::CMeasure::ConvertTo(r.LocalY, unit, keptUnit);
    }
    copy.Unit = keptUnit;
    // The flag is raised on the first call and whenever the converted copy differs from the last
    // one kept.
    if (!m_haveKept || copy != m_kept)
        m_update = true;
    m_kept = copy;
    m_haveKept = true;
}

void CGPSInfo::WriteKml(FILE *out, const ORQ::Transform::CTransformMatrix2D &localToWorld) {
    if (!out)
        return;
    // Held for the whole write so the numbers below are formatted under the C locale.
    ORQ::CLocaleScope cLocale;
    const int ellipsoid = GetEllipsoid();
    const int zone = GetUTMZone(true);
    const char letter = GetUTMZoneLetter(true);
    auto toLL = [&](double x, double y) {
        const ORQ::Transform::SPoint2D world = localToWorld.Transform({x, y});
        SUTMCoord utm;
        utm.easting = world.x;
        utm.northing = world.y;
        utm.zone = zone;
        utm.letter = static_cast<unsigned char>(letter);
        SLatLong ll;
        GPS_UTMtoLL(utm, ll, ellipsoid);
        return ll;
    };
    std::fprintf(out, "\n\t<Folder>");
    std::fprintf(out, "\n\t\t<name>Collected Lines</name>");
    for (const auto &s : m_sets)
        for (const auto &l : s.lines) {
            // The line's first-trace end and last-trace end, taken through the local-to-world map
            // and then to latitude and longitude.
            const SLatLong a = toLL(l.xRange.x, l.yRange.x);
            const SLatLong b = toLL(l.xRange.y, l.yRange.y);
            // The description gives the range along the line: Y for a Y line, X otherwise.
            const ORQ::S2DMeasure &range = l.orientation != 0 ? l.yRange : l.xRange;
            std::fprintf(out, "\n\t\t<Placemark>");
            std::fprintf(out, "\n\t\t\t<name>%s</name>", XmlEscape(l.name.c_str()).c_str());
            std::fprintf(out, "\n\t\t\t<description>%.2f-%.2f (m)", range.x, range.y);
            std::fprintf(out, "\nLon:%.10f\nLat:%.10f</description>", a.longitude, a.latitude);
            std::fprintf(out, "\n\t\t\t<LineString>");
            std::fprintf(out, "\n\t\t\t\t<styleUrl>#msn_ylw-pushpin0</styleUrl>");
            std::fprintf(out, "\n\t\t\t\t<coordinates>%.10f, %.10f, 0, ", a.longitude, a.latitude);
            std::fprintf(out, "%.10f, %.10f, 0</coordinates>", b.longitude, b.latitude);
            std::fprintf(out, "\n\t\t\t</LineString>");
            std::fprintf(out, "\n\t\t</Placemark>");
        }
    std::fprintf(out, "\n\t</Folder>");
}

bool CGPSInfo::ParseGGA(const char *sentence, SGGAFix *out) {
    if (!sentence || !out)
        return false;
    *out = SGGAFix();
    const ORQ::CStr text(sentence);
    size_t pos = 0;
    auto field = [&]() { return text.Token(",", pos); };
    auto number = [](const ORQ::CStr &f) { return ORQ::AtofC(f.c_str()); };
    auto whole = [](const ORQ::CStr &f) { return ORQ::AtoiC(f.c_str()); };

    field(); // "$GPGGA"
    out->utcTime = number(field());
    // Magnitude first, then the sign from the hemisphere letter: "4807.038" with "S" gives
    // -4807.038.
    out->latitude = std::fabs(number(field()));
    ORQ::CStr h = field();
    out->latitudeHemisphere = h.empty() ? 0 : h[0];
    if (out->latitudeHemisphere == 'S')
        out->latitude = -out->latitude;
    out->longitude = std::fabs(number(field()));
    h = field();
    out->longitudeHemisphere = h.empty() ? 0 : h[0];
    if (out->longitudeHemisphere == 'W')
        out->longitude = -out->longitude;
    out->quality = whole(field());
    out->satellites = whole(field());
    out->hdop = number(field());
    out->altitude = number(field());
    field(); // altitude unit
    out->geoidSeparation = number(field());
    field(); // its unit
    out->differentialAge = number(field());
    out->stationId = whole(field()); // digits up to the checksum
    // Returns true whatever fields were missing; each field takes what parsing its token gave.
    return true;
}

std::string XmlEscape(const char *text) {
    std::string out;
    // A null text is written as an empty string: "a<b & c" becomes "a&lt;b &amp; c".
    for (const char *p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

double UnwrapLongitude(double a, double b) {
    // With a at -179 and b at 179, a becomes 181, so the two lie next to each other across the
    // antimeridian.
    return (a < 0 && b > 0) ? a + 360 : a;
}
