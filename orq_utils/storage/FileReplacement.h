#pragma once

#include "orq_utils/OrqExport.h"
#include "orq_utils/storage/FileStamp.h"
#include "orq_utils/storage/LockLease.h"
#include "orq_utils/storage/StorageTraits.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace ORQ {

class CReplacementLock;

// Faults injected into the writes of a replacement, for tests that stop a process part-way
// through a write: while afterChunk is set, Write goes to the file in pieces of at most chunk
// bytes (0: one byte) and calls afterChunk after each piece with the target and the bytes
// written into its temporary file so far. Empty, the default, is the program's writing.
struct SWriteFaults {
    size_t chunk = 0;
    std::function<void(const std::string &target, size_t written)> afterChunk;
};

// Replaces a file atomically: the new content goes into a temporary file beside the target
// (same folder, so the final rename never crosses file systems), is flushed to disk, and only
// then renamed over the target. Until Commit the target is untouched; an object that goes
// without a Commit removes its temporary file. Every file the editor and its libraries write
// is replaced this way, so a crash, a kill or a full disk never leaves half a file behind.
//
// Where the file system allows it the temporary file has no name while it is written (an
// unnamed file in the target's folder): a process killed part-way leaves nothing in the folder
// at all. Commit gives it a unique name, created exclusively, and renames that over the target.
// Elsewhere the temporary file is named from the start (".<name>.tmp<random>").
//
// The temporary file holds an advisory lock (flock) from its creation until it is in place or
// removed. A named temporary without the lock was left by a killed write: Open removes those
// of its target first (RemoveStaleTemporaries), so they never pile up. Where the storage cannot
// rename a file held open (a Windows share), the temporary is closed just before its rename,
// under its target's line lock (ReplacementLockPath), which every sweep takes first.
//
// A failed replacement never leaves the folder without a whole copy of the file: where a
// refused rename took the target with it (some share clients remove it first), the finished
// temporary is put in its place by a second rename once closed; where that fails too, the
// temporary stays, and KeptAt() names it for the message.
class ORQ_UTILS_API CFileReplacement {
public:
    // target may be a symbolic link: the file it points to is replaced, the link stays.
    // writeFaults: a test's, as above; lease: that of the line's lock file where it is one
    // (CReplacementLock), the program's unless a test gives its own.
    explicit CFileReplacement(const std::string &target, SWriteFaults writeFaults = {},
                              CLockLease &lease = CLockLease::Process());
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement &) = delete;
    CFileReplacement &operator=(const CFileReplacement &) = delete;

    // Creates the temporary file, with the permissions of the target when it exists (else
    // newMode less the umask, as for any new file); false for a target that exists but may not
    // be written.
    bool Open(unsigned newMode = 0666);
    // Appends bytes to the temporary file.
    bool Write(const void *data, size_t size);
    // Ends the writing; durable: flushed to the disk first, and the rename of Commit too. Files
    // that may be lost with the session (logs, scratch copies) skip the flushing.
    bool Finish(bool durable = true);
    // Gives the finished temporary file its name beside the target (a group replacement names
    // its files before it records them); it stays locked. Commit does this itself.
    bool Name();
    // Renames the finished temporary file over the target; syncFolder: and flushes the folder
    // (a group flushes once for all its members).
    bool Commit(bool syncFolder = true);
    // Puts the finished temporary file in place only when no file of the target's name exists
    // (atomically: an existing file is never overwritten, and no partial one ever appears);
    // false with EEXIST when one does. syncFolder as for Commit.
    bool CommitNew(bool syncFolder = true);
    // Removes the temporary file (nothing happens once committed).
    void Discard();
    // The finished temporary file's stamp, between Finish and Commit: the file's as it stands
    // once in place, for the rename keeps its inode, size and modification time. Empty before
    // Finish and once committed.
    CFileStamp Stamp() const;

    const std::string &Target() const { return m_target; }
    // The temporary file's name while it has one (empty while it is unnamed).
    const std::string &TempPath() const { return m_temp; }
    // errno of the first failure, 0 when there was none.
    int Error() const { return m_error; }
    // After a failed Commit that took the target with it: the temporary left in its stead, the
    // only whole copy of the file (empty otherwise).
    const std::string &KeptAt() const { return m_kept; }
    // What the target's folder can do, as Open found it.
    const SStorageTraits &Traits() const { return m_traits; }

private:
    friend class CFileGroupReplacement;
    // Leaves the temporary file as it is, unlocked, as a killed process would (a group a test
    // stops part-way, and a group whose record now speaks for its files).
    void Abandon();
    // The flush Finish left to the group's commit (FlushLater), if any; false through Fail.
    bool Flush();
    // Dates the finished temporary past the file it replaces, as the storage keeps times, when
    // it is not already (a write within the step of the storage's clock: whole seconds on a
    // share, two on FAT). Called under the line's lock: so each write of a line gives each name a
    // file that a reader tells from the one before by its time, where the storage's inode
    // numbers say nothing (sshfs numbers names, not files). Storage that sets no times is left
    // as it is.
    void DateAfterTarget();
    // A group's members and record: Finish only notes the flush, which the group's commit does
    // for all its lines in a row before any of them is named. A file system without a journal
    // writes a new file's inode at each flush: flushed as each is written, every flush writes the
    // same inode block again, which the next file's creation dirtied; in a row, each block once.
    void FlushLater() { m_flushLater = true; }
    // Notes the first failure, its errno taken as WriteRefusal takes it for a step that needed
    // that many bytes of room, and closes the file.
    bool Fail(int error, unsigned long long needed = 1);
    bool CloseFile();
    void SyncFolder() const;
    // The temporary's rename over the target, closed first where the storage asks it; after a
    // refusal that left no target, the temporary is put there once closed, or kept (m_kept).
    bool RenameOver();
    // Closes the temporary before its rename where the storage renames no open file, holding its
    // target's line lock through line meanwhile; false through Fail.
    bool CloseForRename(CReplacementLock &line);
    // Notes the temporary in place: its name and descriptor let go.
    void Committed();

    std::string m_target;
    std::string m_temp;
    std::string m_kept;
    SWriteFaults m_writeFaults;
    CLockLease *m_lease;
    SStorageTraits m_traits;
    std::unique_ptr<CReplacementLock> m_lineLock;
    int m_fd = -1;
    int m_error = 0;
    size_t m_written = 0;
    bool m_unnamed = false;
    bool m_finished = false;
    bool m_durable = true;
    bool m_committed = false;
    bool m_flushLater = false;
    bool m_flushPending = false;
    bool m_targetExisted = false;
};

// Replaces the file with the bytes given (temporary file beside it, then rename); false, errno
// set and the file unchanged on any failure. writeFaults: a test's (SWriteFaults).
ORQ_UTILS_API bool ReplaceFileContent(const std::string &path, const std::string &bytes,
                                      bool durable = true, const SWriteFaults &writeFaults = {});

// Creates the file with the bytes given only when no file of that name exists: written beside
// it first, then put in place without replacing, so a file of that name is never overwritten
// nor ever seen half written. newMode less the umask are its permissions. false with errno
// (EEXIST when the name is taken) and nothing changed on any failure. writeFaults as above.
ORQ_UTILS_API bool CreateFileContent(const std::string &path, const std::string &bytes,
                                     unsigned newMode = 0666, bool durable = true,
                                     const SWriteFaults &writeFaults = {});

// How many replacements of a file this process has begun (CFileReplacement::Open). What was read
// from files while this count stood still is what they hold, as far as this process is
// concerned: every file the editor and its libraries write is written through a replacement.
ORQ_UTILS_API unsigned long FileReplacementsBegun();

} // namespace ORQ
