#include "orq_utils/storage/ListedPair.h"

#include "orq_utils/PathName.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/ReplacementRecord.h"

#include <utility>

namespace ORQ {

CListedPair::CListedPair(const std::string &hdPath,
                         std::shared_ptr<const CFolderListing> headerFolder,
                         std::shared_ptr<const CFolderListing> traceFolder)
    : m_headerFolder(std::move(headerFolder)), m_traceFolder(std::move(traceFolder)) {
    if (!m_headerFolder || !m_traceFolder || !m_headerFolder->IsRead() ||
        FolderOf(hdPath) != m_headerFolder->Folder())
        return;
    // The replacement's records are hidden names: a folder without any held none.
    m_noRecord = !m_headerFolder->HasHiddenEntries() ||
                 !m_headerFolder->Has(LeafOf(ReplacementRecordPath(hdPath)));
}

bool CFolderLooks::Unchanged(const CFolderListing &listing) {
    const auto found = m_answers.find(&listing);
    if (found != m_answers.end())
        return found->second;
    return m_answers.emplace(&listing, listing.UnchangedSinceReading()).first->second;
}

bool CListedPair::Holds() const {
    CFolderLooks looks;
    return Holds(looks);
}

bool CListedPair::Holds(CFolderLooks &looks) const {
    // A record this process's writers made since the listing proves nothing by its absence.
    return m_noRecord && !m_headerFolder->MayLackNewEntries() && looks.Unchanged(*m_headerFolder) &&
           (m_traceFolder == m_headerFolder || looks.Unchanged(*m_traceFolder));
}

} // namespace ORQ
