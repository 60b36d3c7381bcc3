#pragma once

#include "orq_utils/OrqExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <time.h>

namespace ORQ {

// The one rule by which a time a file system gave a file or folder tells whether it changed:
// whether a change made after the moment now (read from CLOCK_REALTIME before the time was
// looked at) may leave that time as it is. File systems keep times in steps (the kernel's tick
// on most, 10 ms on exFAT, whole seconds on ext3, 2 seconds on FAT), and a change within the
// step of the last one keeps its time: only a time a whole step and the clock's lag before now
// proves that a later equal time means no change.
ORQ_UTILS_API bool TimeMayHideChange(const timespec &time, const timespec &now);

// A 64-bit digest of a stream of bytes, fed in pieces of any size: the same bytes give the same
// value however they are cut. Tells files apart that their metadata cannot (it guards against
// accidents, not against someone who wants two files to look alike).
class ORQ_UTILS_API CByteDigest {
public:
    void Add(const void *data, size_t size);
    uint64_t Value() const;

private:
    void Round(uint64_t word);

    uint64_t m_acc = 0x27D4EB2F165667C5ULL;
    uint64_t m_length = 0;
    unsigned char m_tail[8] = {};
    size_t m_tailSize = 0;
};

// One state of a file on disk as this process read or wrote it: its device, inode, size and
// modification time (nanoseconds). Compare tells later whether the file at a path is still that
// state, or whether some other program has written, replaced or removed it since.
//
// Where the storage does not keep a file's number (FileNumbersKept: FUSE drivers, FAT, exFAT,
// SMB), a file the kernel forgot comes back with a new one, and its device may be another after
// the storage was mounted again: there device and inode tell nothing, and size and time (and
// the bytes, below) alone decide. Another program's replacement is dated by its write, after
// the stamp's time.
//
// A write in the same step of the file system's clock as the stamp leaves the time as it was
// (TimeMayHideChange). A stamp whose time lies that close to the moment it was taken needs the
// digest of the bytes the process read or wrote (NeedsDigest, SetDigest), and Compare then reads
// the file where the metadata agree. A stamp that needs a digest and has none can never vouch for
// the file: Compare calls it changed.
class ORQ_UTILS_API CFileStamp {
public:
    // What Compare finds at the path.
    enum EFileChange {
        FILE_UNCHANGED = 0, // the file of the stamp, as it was
        FILE_CHANGED = 1,   // another file (replaced, new inode), or this one written since
        FILE_GONE = 2,      // no file at the path (removed, renamed away, its folder gone)
        FILE_UNKNOWN = 3,   // no stamp, or the path cannot be looked at (errno set)
    };

    // No state known.
    CFileStamp() = default;
    // The state of the plain file open as fd, now; an empty stamp (errno set) when fd cannot be
    // looked at or is no plain file. measured, when given, receives the fstat(2) of fd the
    // stamp was taken from, for a caller that would measure the file next.
    static CFileStamp OfOpenFile(int fd, struct stat *measured = nullptr);
    // As OfOpenFile, but asked of the storage itself, past the attributes a share's client
    // keeps: another computer's file just read through this client would else get the stamp of
    // the file it replaced, and the next check would find it changed when nothing changed. For
    // a file whose stamp decides a later question (a project); it costs a request on a share.
    static CFileStamp OfOpenFileAfresh(int fd);

    // For a stamp of a file this process wrote and has just put in place at path: takes the
    // time the storage gives the file now, asked afresh, when that is all that differs and it is
    // at most two seconds later. A Windows share sets a file's time as the file is closed, after
    // the stamp was taken of the open file; the next check would else find the file changed.
    void SettleAfresh(const std::string &path);

    bool IsKnown() const { return m_known; }
    bool NeedsDigest() const { return m_needsDigest; }
    // The digest (CByteDigest) of the bytes the file held at the stamp.
    void SetDigest(uint64_t digest);

    // Whether the file at path is the state of the stamp. Reads the file only for a stamp that
    // needs its digest and only when all else the storage keeps agrees.
    EFileChange Compare(const std::string &path) const;
    // As Compare, but asked of the storage itself, past the caches of a share's client, which
    // keep a file's attributes (and a folder's names) for a while, so that a change another
    // computer made through its own client goes unseen: the file is opened and its descriptor
    // asked afresh (statx AT_STATX_FORCE_SYNC), and its digest read through that descriptor. For
    // the check whose answer decides whether another's write is lost; it costs an open more.
    EFileChange CompareAfresh(const std::string &path) const;

    // What the metadata of a state are.
    struct SMetadata {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t size = 0;
        int64_t mtimeSec = 0;
        long mtimeNsec = 0;
        bool operator==(const SMetadata &o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
        }
        bool operator!=(const SMetadata &o) const { return !(*this == o); }
    };

private:
    // Whether found is the state of the stamp as far as the storage keeps it.
    bool Matches(const SMetadata &found) const;
    // The digest of the file at path when it is still the state of the stamp; false when it
    // cannot be read whole or is another file by now.
    bool DigestOfFile(const std::string &path, uint64_t &digest) const;

    bool m_known = false;
    bool m_numbersKept = true;
    bool m_needsDigest = false;
    bool m_hasDigest = false;
    SMetadata m_meta;
    uint64_t m_digest = 0;
};

} // namespace ORQ
