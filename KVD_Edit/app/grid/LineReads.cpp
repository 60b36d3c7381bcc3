/*
 * Reads each added line's header and measures its trace file, then checks the result, keeping each
 * outcome at the index Add returned. Add decides from the two folder listings whether a line can
 * be read through them (listed) and whether it must be read by the calling thread alone (aside).
 * ReadThroughListings reads aside lines one by one, then spreads the other listed lines over
 * ForEachAtOnce's threads. LookAndReadAgain then shares one CFolderLooks across all lines: a
 * listed, loaded line whose pair still holds keeps it, and every other line, except a listed line
 * whose header failed to load, is read again through ReadLinePair.
 */
#include "KVD_Edit/app/grid/LineReads.h"

#include "KVD_Edit/app/shell/BusyIndicator.h"

#include "Tamsel/DT1File.h"
#include "Tamsel/LinePair.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

// The atomic post-increment hands each index to exactly one thread, and an index at or past count
// ends that thread's loop.
void ForEachAtOnce(size_t count, int readers, const std::function<void(size_t)> &work) {
    // Each reader takes the next index not taken.
    std::atomic<size_t> next{0};
    const auto take = [&](bool caller) {
        for (size_t k = next++; k < count; k = next++) {
            if (caller)
                BusyTick();
            work(k);
        }
    };
    // Zero or negative readers count as one. Extra threads are capped at count: with readers 8 and
    // count 3, two threads join the caller.
    const size_t others = std::min<size_t>(static_cast<size_t>(std::max(readers, 1) - 1), count);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < others; ++t)
        threads.emplace_back(take, false);
    // The caller works before joining, so the busy display keeps ticking while the other threads
    // read.
    take(true);
    for (std::thread &thread : threads)
        thread.join();
}

size_t CLineReads::Add(const std::string &hdPath, const std::string &dt1Path,
                       std::shared_ptr<const ORQ::CFolderListing> hdFolder,
                       std::shared_ptr<const ORQ::CFolderListing> dt1Folder) {
    SRead read;
    read.hdPath = hdPath;
    read.dt1Path = dt1Path;
    SLine line;
    // Without both listings, or with a folder whose times cannot tell, the line skips the first
    // pass and goes straight to ReadAgain.
    line.listed =
        hdFolder && dt1Folder && hdFolder->MayTellUnchanged() && dt1Folder->MayTellUnchanged();
    // A record of a write of the line is finished before the line is read: a write, which is
    // the calling thread's to make.
    line.aside = line.listed && hdFolder->HasHiddenEntries() &&
                 hdFolder->Has(ORQ::LeafOf(ORQ::ReplacementRecordPath(hdPath)));
    line.hdFolder = std::move(hdFolder);
    line.dt1Folder = std::move(dt1Folder);
    m_reads.push_back(std::move(read));
    m_lines.push_back(std::move(line));
    return m_reads.size() - 1;
}

int CLineReads::ReadersFor(const std::string &folder) {
    return ORQ::LocksReachOtherComputers(folder) ? 1 : kShareReaders;
}

void CLineReads::ReadListed(size_t index) {
    SRead &read = m_reads[index];
    const SLine &line = m_lines[index];
    auto header = std::make_shared<ORQ::Tamsel>();
    // Load signals failure with a nonzero result; holds stays -1 unless the header loaded.
    read.loaded = !header->Load(read.hdPath.c_str(), ORQ::ST_FILE, *line.hdFolder);
    if (read.loaded)
        read.holds =
            CDT1File::TraceCapacity(read.dt1Path, header->GetTamsel()->m_points, *line.dt1Folder);
    read.header = std::move(header);
}

// The callback fails when the header does not load or carries no Tamsel. A busy pair clears the
// header, and only a whole pair counts as loaded with its measured holds. listed is reset so that
// no proof from a listing survives a read again.
void CLineReads::ReadAgain(size_t index) {
    SRead &read = m_reads[index];
    auto header = std::make_shared<ORQ::Tamsel>();
    long long holds = -1;
    const ORQ::ELinePairRead pair = ORQ::ReadLinePair(
        read.hdPath, read.dt1Path, nullptr, [&](const ORQ::CLinePairCheck &, int) {
            if (header->Load(read.hdPath.c_str(), ORQ::ST_FILE) || !header->GetTamsel())
                return false;
            holds = CDT1File::TraceCapacity(read.dt1Path.c_str(), header->GetTamsel()->m_points);
            return true;
        });
    if (pair == ORQ::PAIR_READ_BUSY)
        header->GprClear();
    read.busy = pair == ORQ::PAIR_READ_BUSY;
    read.loaded = pair == ORQ::PAIR_READ_WHOLE;
    read.holds = read.loaded ? holds : -1;
    read.header = std::move(header);
    read.listed = ORQ::CListedPair();
    read.again = true;
}

void CLineReads::ReadThroughListings(int readers) {
    std::vector<size_t> shared;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].listed)
            continue;
        // Aside lines run here, serially and before the shared reads start.
        if (m_lines[i].aside) {
            BusyTick();
            ReadListed(i);
        } else {
            shared.push_back(i);
        }
    }
    // shared keeps the order in which lines were added. Each read writes only its own slot, so the
    // order in which threads finish does not matter.
    ForEachAtOnce(shared.size(), readers, [&](size_t k) { ReadListed(shared[k]); });
}

void CLineReads::ReadAll(int readers) {
    ReadThroughListings(readers);
    LookAndReadAgain();
}

void CLineReads::LookAndReadAgain() {
    ORQ::CFolderLooks looks;
    for (size_t i = 0; i < m_reads.size(); ++i) {
        SRead &read = m_reads[i];
        const SLine &line = m_lines[i];
        if (line.listed) {
            // A header that did not load through the listing says why; it is not read again.
            if (!read.loaded)
                continue;
            ORQ::CListedPair pair(read.hdPath, line.hdFolder, line.dt1Folder);
            if (pair.Holds(looks)) {
                read.listed = std::move(pair);
                continue;
            }
        }
        BusyTick();
        ReadAgain(i);
    }
}
