#pragma once

// A hold of a line for a read-change-write, from before its read until its commit
// (CFileGroupReplacement::Hold). It keeps no lock while the line is read and changed, so it adds
// nothing to the folder that a writer killed with it could leave, and no reader or writer waits
// for it: it lets a write of the line under way finish first, then notes the header file the
// name leads to, kept open so that no other file takes its place in the file system's
// numbering. The commit, under the line's lock, writes only while the name still leads to it: a
// write of another program in between is never overwritten by a change made to what was before.
// Checked, the hold goes before the commit renames anything (the lock keeps writers away then):
// a file held open as it is replaced would stay behind as a hidden file on a FUSE driver.
//
// A Windows share renames no file that any of its clients holds open (renamesOpenFiles): a
// header kept open there would keep another computer's write of the line from putting its files
// in place, for as long as this one reads and changes the line. There the header is noted by
// its size and modification time alone, asked of the share itself: every write of a line dates
// its new header after the one it replaces (DateAfterTarget), so a replacement always changes
// it; its number does not count, which the share's client renews when the kernel forgets the
// file (FileNumbersKept).

#include "orq_utils/OrqExport.h"
#include "orq_utils/storage/LockLease.h"

#include <string>

namespace ORQ {

class ORQ_UTILS_API CLineHold {
public:
    // lease: that of the line's lock file where it is one (CReplacementLock).
    explicit CLineHold(CLockLease &lease = CLockLease::Process()) : m_lease(lease) {}
    ~CLineHold() { Release(); }
    CLineHold(const CLineHold &) = delete;
    CLineHold &operator=(const CLineHold &) = delete;

    // Holds the line of the header at path (links followed), waiting up to waitMs for a writer
    // of it under way. false with errno: EWOULDBLOCK when a writer kept it all that time, ENOENT
    // when there is no header, else why the line's lock or its header could not be had.
    bool Take(const std::string &path, int waitMs);
    bool Held() const { return m_held; }
    const std::string &Path() const { return m_path; }
    // Whether the name still leads to the header it led to when the line was taken: false once
    // another program gave it a new file meanwhile.
    bool StillAt() const;
    void Release();

private:
    // The header's identity where it is not kept open.
    struct SIdentity {
        unsigned long long size = 0;
        long long mtimeSec = 0;
        unsigned mtimeNsec = 0;
        bool operator==(const SIdentity &o) const {
            return size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
        }
    };
    static bool IdentityOf(const std::string &path, SIdentity &identity);

    CLockLease &m_lease;
    std::string m_path;
    int m_fd = -1;
    bool m_held = false;
    SIdentity m_identity;
};

} // namespace ORQ
