#pragma once

// Reading both files of a radar line as one write left them. A line's .hd and .dt1 are replaced
// together (CFileGroupReplacement), but a reader that loads one and then the other may meet a
// write of another program or computer between the two and keep a header of one write with the
// traces of another, which nothing would notice when their counts agree. Every reader of a
// line's pair goes through ReadLinePair. A reader writes nothing to the storage (no lock file,
// no marker): projects open from read-only shares and sticks, and on a share every call is a
// network round trip. It reads as a sequence lock does: it notes both names' files (their
// identity, asked afresh of the storage), reads, and makes sure that no write of the line was
// under way (its intent record) and that neither name was given another file meanwhile; when one
// was, it waits for the writer (bounded) and reads again. A reader in a thread that holds the line
// (a read-change-write) reads once, at once.

#include "Tamsel/TamselExport.h"
#include "orq_utils/storage/ReplacementLock.h"

#include <functional>
#include <string>

class CDT1File;

namespace ORQ {

class CFileStamp;
class Tamsel;

// Results of LoadLinePair.
enum ELinePair {
    LINE_PAIR_LOADED = 0,    // both files loaded, as one write made them
    LINE_PAIR_NO_HEADER = 1, // the header did not load (header.GetLastMessage() says why)
    LINE_PAIR_NO_TRACES = 2, // the trace file did not load (its message was shown)
    LINE_PAIR_BUSY = 3,      // another program kept writing the line; a message was shown
};

// Loads the header at hdPath and the trace file at dt1Path with the header's counts. A pending
// record of the line is finished first, as the single loads do. The messages of the loads are
// shown once the pair read is known to be whole (a mixed read is read again, and says nothing).
// A line another program writes for longer than waitMs (the writers' wait unless given) is
// reported busy, in the words of a refused write.
TAMSEL_API int LoadLinePair(const std::string &hdPath, const std::string &dt1Path, Tamsel &header,
                            CDT1File &traces, int waitMs = kLineLockWaitMs);

// The check of one read of a line's pair, for readers that load the files their own way: made
// before the read (it notes the identity of the files both names lead to, asked afresh past a
// share client's caches, then finishes a pending record of a killed write), asked after it.
// The proof: a write gives both names their files by renames made only while its record exists,
// and every write of a line gives each name a file of another identity than the one it replaces
// (the writer sees to it where the storage's inode numbers and times are coarse: its new files
// are dated past the ones they replace). A read that kept a file of one write and a file of
// another either met a rename within the check, and a name's identity differs at its end, or
// read both while one write's renames were half done, whose record then stood all through the
// check and was found.
class TAMSEL_API CLinePairCheck {
public:
    CLinePairCheck(const std::string &hdPath, const std::string &dt1Path);
    CLinePairCheck(const CLinePairCheck &) = delete;
    CLinePairCheck &operator=(const CLinePairCheck &) = delete;

    // Whether what was read since the check was made is one write's pair: neither name has a new
    // file and no write of the line was under way (a record left alone, which holds the line's
    // writers back, stays as it was).
    bool Whole() const;
    // Whole, for a reader that read the header before the check was made: the header's file is
    // still in the state headerState took at that read.
    bool WholeWith(const CFileStamp &headerState) const;

    // What identifies a file a name leads to, as the storage tells it now.
    struct SIdentity {
        bool there = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long mtimeSec = 0;
        long mtimeNsec = 0;
        bool operator==(const SIdentity &o) const;
    };
    static SIdentity IdentityOf(const std::string &path);

private:
    std::string m_hdPath, m_dt1Path;
    SIdentity m_hd, m_dt1;
    bool m_writing = false; // a write was under way when the check was made
};

// Results of ReadLinePair.
enum ELinePairRead {
    PAIR_READ_WHOLE = 0,   // the last read was of one write's pair
    PAIR_READ_STOPPED = 1, // the read said to stop (a header that did not load): no more reads
    PAIR_READ_BUSY = 2,    // another program kept writing the line all through the wait
};

// The one reader of a line's pair: read loads the files the caller's way, with a check
// (CLinePairCheck) made just before it, 0 for the first read and counting for each read again,
// and says whether to go on (true) or stop. A first read that went on is asked of its check:
// with WholeWith(*headerState) when headerState is given (a reader that read the header before),
// else with Whole(). One that was not whole is read again once no write of the line is under way
// (its record gone), until a read is whole or waitMs (in ms; the writers' wait unless given) is
// spent: then busy, with errno EWOULDBLOCK. In a thread that holds the line the one read is made
// at once. Nothing is shown: what a stopped or busy read leaves and how a busy line is reported
// are the reader's. lease: that of the line's lock file where it is one (CReplacementLock).
TAMSEL_API ELinePairRead
ReadLinePair(const std::string &hdPath, const std::string &dt1Path, const CFileStamp *headerState,
             const std::function<bool(const CLinePairCheck &check, int read)> &read,
             int waitMs = kLineLockWaitMs, CLockLease &lease = CLockLease::Process());

} // namespace ORQ
