#pragma once

#include "orq_utils/storage/ListedPair.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ORQ {
class CFolderListing;
class Tamsel;
} // namespace ORQ

// Calls work(i) for every i below count, readers at once (the calling thread among them), each
// once, taken in order; the calling thread ticks the busy display before each of its own. work
// must not touch the windows.
void ForEachAtOnce(size_t count, int readers, const std::function<void(size_t)> &work);

// The reads of a load's lines, made before its rows are built: each line's header read and its
// trace file measured through the listings of their folders, then one look at each folder for
// the whole pass, not one a line (on a share every look is a round trip to the server). A line
// whose folder was written since its listing, or whose folder's times cannot tell, is read again
// through the pair reader, as one write left it.
//
// On a network share the reads through the listings are made by several readers at once, taken
// in the order the lines were added, so that the server has several requests of the pass in
// hand instead of one: each line's result is kept in its place, the same as one reader gives.
// The calling thread reads too and keeps the busy display alive between its lines. The reads
// again through the pair reader, and a line whose files a killed write left part-way, are the
// calling thread's: they finish that write and wait for another program's, within the command
// under way.
class CLineReads {
public:
    struct SRead {
        std::string hdPath;  // the header as found
        std::string dt1Path; // the trace file as found
        // Loaded when loaded is set; else holding the message of why not.
        std::shared_ptr<ORQ::Tamsel> header;
        bool loaded = false;
        long long holds = -1; // the whole traces the trace file holds, -1 when not measured
        // Read through the listings, which the pass's look found unchanged: the proof that the
        // two files are one write's, for the readers after the load.
        ORQ::CListedPair listed;
        // Read again through the pair reader (the look at a folder did not vouch for the read).
        bool again = false;
        bool busy = false; // another program kept writing the line all through the wait
    };

    // Adds the line of the header and trace file found through the listings of their folders;
    // its index among the reads.
    size_t Add(const std::string &hdPath, const std::string &dt1Path,
               std::shared_ptr<const ORQ::CFolderListing> hdFolder,
               std::shared_ptr<const ORQ::CFolderListing> dt1Folder);
    // Reads every line added, readers at once (at least one: the calling thread): the two steps
    // below, one after the other.
    void ReadAll(int readers);
    // The reads through the listings, readers at once.
    void ReadThroughListings(int readers);
    // One look at each folder read through; the lines it does not vouch for, and those whose
    // folders' times could not tell, read through the pair reader.
    void LookAndReadAgain();
    const SRead &At(size_t index) const { return m_reads[index]; }
    size_t Count() const { return m_reads.size(); }

    // How many readers a load takes for lines in folder: several on a network share, whose
    // requests wait on the network, one elsewhere.
    static int ReadersFor(const std::string &folder);
    static constexpr int kShareReaders = 8;

private:
    struct SLine {
        std::shared_ptr<const ORQ::CFolderListing> hdFolder, dt1Folder;
        bool listed = false; // both folders' times can tell: read through the listings
        bool aside = false;  // read by the calling thread alone (a record of a write stands)
    };
    // Reads line index through its listings.
    void ReadListed(size_t index);
    // Reads line index through the pair reader.
    void ReadAgain(size_t index);

    std::vector<SRead> m_reads;
    std::vector<SLine> m_lines;
};
