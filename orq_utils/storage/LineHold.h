#pragma once

// A hold of a line for a read-change-write, from before its read until its commit
// (CFileGroupReplacement::Hold). It keeps no lock while the line is read and changed, so it adds
// nothing to the folder that a writer killed with it could leave, and no reader or writer waits
// for it: it lets a write of the line under way finish first, then notes the header file the
// name leads to, kept open so that no other file takes its place in the file system's
// numbering. The commit, under the line's lock, writes only while the name still leads to it: a
// write of another program in between is never overwritten by a change made to what was before.

#include "orq_utils/OrqExport.h"

#include <string>

namespace ORQ {

class ORQ_UTILS_API CLineHold {
public:
    CLineHold() = default;
    ~CLineHold() { Release(); }
    CLineHold(const CLineHold &) = delete;
    CLineHold &operator=(const CLineHold &) = delete;

    // Holds the line of the header at path (links followed), waiting up to waitMs for a writer
    // of it under way. false with errno: EWOULDBLOCK when a writer kept it all that time, ENOENT
    // when there is no header, else why the line's lock or its header could not be had.
    bool Take(const std::string &path, int waitMs);
    bool Held() const { return m_fd >= 0; }
    const std::string &Path() const { return m_path; }
    // Whether the name still leads to the header it led to when the line was taken: false once
    // another program gave it a new file meanwhile.
    bool StillAt() const;
    void Release();

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace ORQ
