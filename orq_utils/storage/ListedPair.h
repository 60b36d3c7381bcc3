#pragma once

#include "orq_utils/OrqExport.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace ORQ {

class CFolderListing;

// The looks of a pass of reads at the folders it read through: each listing's folder is looked
// at once, when first asked about, and that look answers for every read made through the listing
// before it. A pass over many lines reads them all first and asks after, so that it looks at a
// folder once, not once a line (on a share each look is a round trip to the server).
class ORQ_UTILS_API CFolderLooks {
public:
    // CFolderListing::UnchangedSinceReading, asked of the storage once per listing.
    bool Unchanged(const CFolderListing &listing);

private:
    std::unordered_map<const CFolderListing *, bool> m_answers;
};

// A line's header and trace file as a reader found them through the listings of their folders
// and read them after those listings were read: the proof that what it read is one write's pair
// without looking at the files again. A write of a line renames its files only while its intent
// record exists, and every rename or new name alters the folder's times: when the header's
// folder held no record of the line at its listing, and neither folder's names changed since
// (CFolderListing::UnchangedSinceReading, within its clock rule), no write of the line came
// before, between or after the reads. Each look costs one look at each folder.
class ORQ_UTILS_API CListedPair {
public:
    // No proof: Holds is false.
    CListedPair() = default;
    // The files at hdPath and its trace file, found through headerFolder (the listing of
    // hdPath's folder) and traceFolder (the same one, or the trace file's folder's).
    CListedPair(const std::string &hdPath, std::shared_ptr<const CFolderListing> headerFolder,
                std::shared_ptr<const CFolderListing> traceFolder);

    // Whether everything the reader read of both files since the listings' reading is still
    // one write's pair; false when that cannot be told (then the reader looks at the files).
    bool Holds() const;
    // Holds, with the folders' looks those of a pass: for reads made before its first look.
    bool Holds(CFolderLooks &looks) const;

private:
    std::shared_ptr<const CFolderListing> m_headerFolder, m_traceFolder;
    bool m_noRecord = false; // the header's folder held no record of the line
};

} // namespace ORQ
