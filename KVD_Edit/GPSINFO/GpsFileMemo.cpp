/*
 * Keeps the fixes read from GPS files between loads, keyed by path, so that a reload reuses a read
 * only when the file's stamp, trace count and zone choice still match. BeginLoad moves every entry
 * of m_kept into m_previous. Find moves an asked-for entry back into m_kept before checking it,
 * and EndLoad drops whatever stayed in m_previous. Keep replaces any entry of the path in either
 * map and adds its estimated size to m_bytes, or to m_summaryBytes when the fixes were let go;
 * Drop takes that size back off the same counter.
 */
#include "KVD_Edit/GPSINFO/GpsFileMemo.h"

#include "KVD_Edit/GPSINFO/LocalWorldDef.h"

#include <atomic>
#include <utility>

// A null definition yields the default choice, with defined false and both zones -1, which ApplyTo
// then ignores.
SGpsZoneChoice SGpsZoneChoice::Of(const SLocalWorldDef *def) {
    SGpsZoneChoice choice;
    if (!def)
        return choice;
    choice.defined = true;
    choice.globalKind = def->GlobalKind;
    choice.ellipsoid = def->Ellipsoid;
    choice.zoneA = def->ZoneA;
    choice.letterA = def->ZoneLetterA;
    choice.zone = def->Zone;
    choice.letter = def->ZoneLetter;
    return choice;
}

// Writes back only the zones and their letters; globalKind and ellipsoid are read by Of but never
// applied.
void SGpsZoneChoice::ApplyTo(SLocalWorldDef *def) const {
    if (!def || !defined)
        return;
    def->ZoneA = zoneA;
    def->ZoneLetterA = letterA;
    def->Zone = zone;
    def->ZoneLetter = letter;
}

bool SGpsZoneChoice::operator==(const SGpsZoneChoice &o) const {
    return defined == o.defined && globalKind == o.globalKind && ellipsoid == o.ellipsoid &&
           zoneA == o.zoneA && letterA == o.letterA && zone == o.zone && letter == o.letter;
}

// Exact equality always passes; otherwise a -1 zone on either side refuses the match.
bool SGpsZoneChoice::ConvertsAs(const SGpsZoneChoice &o) const {
    if (*this == o)
        return true;
    // The zone pair in use: zone and letter when globalKind is nonzero, zoneA and letterA when it
    // is 0.
    const auto inUse = [](const SGpsZoneChoice &c) {
        return c.globalKind != 0 ? std::make_pair(c.zone, c.letter)
                                 : std::make_pair(c.zoneA, c.letterA);
    };
    // Example: same ellipsoid, all zones set, this globalKind 1 with zone 17 'T', o globalKind 0
    // with zoneA 17 'T': both pairs in use are (17,'T'), so they convert alike.
    return defined && o.defined && ellipsoid == o.ellipsoid && zoneA != -1 && zone != -1 &&
           o.zoneA != -1 && o.zone != -1 && inUse(*this) == inUse(o);
}

namespace {

// About what the fixes take of the memory, their heap blocks included.
size_t BytesOf(const std::string &path, const SGpsFileFixes &fixes) {
    // 128 counts the entry's fixed part; a sentence adds its capacity plus 16 only past 15,
    // shorter ones counting within sizeof(SFix).
    size_t bytes = 128 + path.capacity() + fixes.fixes.capacity() * sizeof(SGpsFileFixes::SFix) +
                   fixes.malformed.capacity() * sizeof(int);
    for (const SGpsFileFixes::SFix &fix : fixes.fixes)
        if (fix.sentence.capacity() > 15)
            bytes += fix.sentence.capacity() + 16;
    return bytes;
}

} // namespace

// Subtracts the entry's recorded bytes from the counter chosen by its summaryOnly flag, the same
// one Keep added them to.
void CGpsFileMemo::Drop(std::unordered_map<std::string, SEntry> &map,
                        std::unordered_map<std::string, SEntry>::iterator it) {
    (it->second.fixes.summaryOnly ? m_summaryBytes : m_bytes) -= it->second.bytes;
    map.erase(it);
}

void CGpsFileMemo::BeginLoad() {
    // Entries move whole, so the counters stay as they are; only a stale entry of the same path is
    // dropped.
    for (auto &kept : m_kept) {
        auto old = m_previous.find(kept.first);
        if (old != m_previous.end())
            Drop(m_previous, old);
        m_previous.emplace(kept.first, std::move(kept.second));
    }
    m_kept.clear();
}

void CGpsFileMemo::EndLoad() {
    while (!m_previous.empty())
        Drop(m_previous, m_previous.begin());
}

const SGpsFileFixes *CGpsFileMemo::Find(const std::string &path, int traces,
                                        const SGpsZoneChoice &before, SGpsZoneChoice &after) {
    // The entry is promoted even when the checks below refuse it, so it survives EndLoad until
    // Keep replaces it.
    auto kept = m_kept.find(path);
    if (kept == m_kept.end()) {
        auto last = m_previous.find(path);
        if (last == m_previous.end())
            return nullptr;
        kept = m_kept.emplace(path, std::move(last->second)).first;
        m_previous.erase(last);
    }
    const SEntry &entry = kept->second;
    if (entry.traces != traces || !entry.before.ConvertsAs(before) ||
        entry.stamp.Compare(path) != ORQ::CFileStamp::FILE_UNCHANGED)
        return nullptr;
    // Under another choice that converts alike the read leaves the choice as it is.
    after = entry.before == before ? entry.after : before;
    return &entry.fixes;
}

uint64_t CGpsFileMemo::Keep(const std::string &path, const ORQ::CFileStamp &stamp, int traces,
                            const SGpsZoneChoice &before, const SGpsZoneChoice &after,
                            SGpsFileFixes fixes) {
    // Serials are unique in the process: points built from one read are never taken for
    // another's, whichever memo kept it.
    static std::atomic<uint64_t> serials{0};
    // An earlier entry of the path goes first, so even a refused keep leaves nothing stale for
    // Find.
    for (auto *map : {&m_kept, &m_previous}) {
        auto old = map->find(path);
        if (old != map->end())
            Drop(*map, old);
    }
    // A file whose state could not be taken is read again next time; past the bound only the
    // summary of the read is kept, the summaries within a bound of their own.
    if (!stamp.IsKnown())
        return 0;
    size_t bytes = BytesOf(path, fixes);
    // Example: bound 256 MiB with m_bytes at 255 MiB, and a 2 MiB read loses its fix vector; it is
    // still kept if the smaller summary fits beside m_summaryBytes.
    if (m_bytes + bytes > m_mostBytes) {
        // Swapping with an empty vector frees the capacity, which clear would keep and BytesOf
        // would still count.
        std::vector<SGpsFileFixes::SFix>().swap(fixes.fixes);
        fixes.summaryOnly = true;
        bytes = BytesOf(path, fixes);
        if (m_summaryBytes + bytes > m_mostBytes)
            return 0;
    }
    SEntry &entry = m_kept[path];
    entry.stamp = stamp;
    entry.traces = traces;
    entry.before = before;
    entry.after = after;
    entry.fixes = std::move(fixes);
    // Pre-increment makes the first serial 1, so 0 keeps meaning not kept.
    entry.fixes.serial = ++serials;
    entry.bytes = bytes;
    (entry.fixes.summaryOnly ? m_summaryBytes : m_bytes) += bytes;
    return entry.fixes.serial;
}
