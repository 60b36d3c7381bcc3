#pragma once

#include "orq_utils/OrqExport.h"
#include "orq_utils/storage/FileReplacement.h"
// The reading side of a group: every user of groups finishes and tidies them.
#include "orq_utils/storage/PendingReplacement.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/ReplacementSweep.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ORQ {

class CLineHold;
class CReplacementLock;

// Replaces several files of one folder as a group (a radar line's .hd and .dt1): after a crash,
// a kill or a power loss at any moment, the next reader finds either all old files or all new
// ones, never a mix. The files of a group are those of one line: they share the name before
// their last "." (letter case aside), each has one of the line's extensions, and only that
// line's record may name them: the rule the reader applies to a record it finds
// (CheckReplacementTargets), so the writer never makes a record the reader would refuse. The
// steps:
//  1. every new file is written into its temporary file beside its target (through the
//     CFileReplacement that Add returns); at the commit all of them are flushed, then given
//     their names;
//  2. an intent record naming each temporary and its target is written and flushed (the
//     folder's ReplacementRecordPath of the first target); lines committed together share one,
//     each line's renames in a part of their own, found under each line's record name (hard
//     links of one file; a record of its own where the disk has no hard links);
//  3. each temporary is renamed over its target, and the folder flushed;
//  4. the record is removed (not flushed: one a power loss brings back names only temporaries
//     that are gone, and is removed by the next reader).
// Whoever next reads or writes one of the files calls FinishPendingReplacementOf first: a
// record it finds is carried out (step 3 for what still waits) and removed. Until the record
// exists the old files stay; from then on the new ones count.
//
// Each temporary file is locked (an advisory lock) from its creation until it is renamed or
// removed, so stale temporaries of killed writes are told from those a live write uses. And
// one process at a time writes a line: Commit takes the line's lock (ReplacementLockPath)
// before the temporaries are named and holds it until the record is gone, waiting a while for
// another writer of the line (in this process or another) to finish. Records are finished, and
// stale temporaries removed, only by a holder of their line's lock, so none of them is taken
// from a write that is still under way, and a writer removes only its own record.
class ORQ_UTILS_API CFileGroupReplacement {
public:
    // The steps of a Commit, as a test stops or holds it after one. STEP_FIRST_RENAME comes
    // between the record and the last rename: one member is in place.
    enum EStep {
        STEP_NONE = 0,
        STEP_TEMPORARIES = 1,
        STEP_RECORD = 2,
        STEP_RENAMES = 3,
        STEP_FIRST_RENAME = 4
    };
    // How a group waits, and the faults a test injects into it; the defaults are the program's.
    struct SOptions {
        // How long Hold and Commit wait for another writer of the line, in ms (0: only try).
        int lockWaitMs = kLineLockWaitMs;
        // After this step Commit leaves every file as it is (temporaries unlocked, record in
        // place), as a kill would, and returns false with EINTR.
        EStep stopAfter = STEP_NONE;
        // Called in Commit after each step with its number (before a stop there): a test holds
        // a writing process there, to act beside it or kill it.
        std::function<void(EStep step)> onStep;
        // Injected into the writes of the members and of the record (SWriteFaults).
        SWriteFaults writeFaults;
        // The leases of the lines' lock files (CLockLease); null: the program's.
        CLockLease *lease = nullptr;
    };

    // extensions: those of the line's files (without "."), as its readers pass them to
    // FinishPendingReplacementOf; options: as above.
    explicit CFileGroupReplacement(std::vector<std::string> extensions);
    CFileGroupReplacement(std::vector<std::string> extensions, SOptions options);
    ~CFileGroupReplacement();
    CFileGroupReplacement(const CFileGroupReplacement &) = delete;
    CFileGroupReplacement &operator=(const CFileGroupReplacement &) = delete;

    // For a read-change-write of a line: holds the line (CLineHold) before the caller reads its
    // files, waiting as Commit does for a writer of it under way, until Commit is done (or the
    // group goes). Commit refuses (ESTALE) to write over a header that another program replaced
    // meanwhile: the caller reads the line again and makes its change over what that program
    // wrote. The hold keeps no lock while the caller reads and changes, so no reader or writer
    // waits for it and a writer killed then leaves nothing. false, with errno and a text in
    // Why(), when a writer kept the line longer than the wait; the caller then reads and writes
    // nothing. A header that is not there is not held (true): its read fails. The group's
    // members must be of that line.
    bool Hold(const std::string &hdFile);

    // A member's replacement: Open, Write and Finish it as any replacement, but do not Commit:
    // the group's Commit does. All members must lie in one folder.
    CFileReplacement &Add(const std::string &target);

    // Steps 1 (naming) to 4, once every member is finished; false with errno, a text in Why()
    // and every target unchanged when it fails before the record exists. A failure after it
    // (a rename refused) leaves the record for the next reader to finish. Members that are not
    // files of one line (EINVAL) are refused before anything is written, and so is a group
    // whose line another writer kept longer than the wait (EBUSY). The temporaries of a group
    // that failed before its record are removed.
    bool Commit();
    // Commits the groups as each one's Commit would (each line's files old or new after a kill
    // at any moment), but takes each step for all of them at once, so that a folder is flushed
    // once a step for all its lines instead of once a step for each: a write-back of many lines
    // spends most of its time in those flushes. A group whose line another writer holds at that
    // moment is committed after the others, alone, waiting for it as Commit does. Each group's
    // result as its Commit's, with its Why and Error; the stop and the step callback of the first
    // group apply once a step for all.
    static std::vector<bool> CommitTogether(const std::vector<CFileGroupReplacement *> &groups);

    // Why the last Hold or Commit failed, in words for a message, and its errno.
    const std::string &Why() const { return m_why; }
    int Error() const { return m_error; }

    // Why a writer (or a reader waiting for the writers) of the line of lineFile was kept from it
    // for the whole wait of waitedMs, in words for a message; nothing was changed.
    static std::string BusyText(const std::string &lineFile, int waitedMs = kLineLockWaitMs);
    // What a wait for a line says while it lasts: what it waits for, and how long at most.
    static std::string WaitText(const SLineWait &wait);
    // Why the files of the line of lineFile could not be replaced: another program kept them
    // open (a Windows share renames no file a client holds open), in words for a message.
    static std::string HeldOpenText(const std::string &lineFile);

private:
    // The leases of the lines' lock files, as the options give them.
    CLockLease &Lease() const;
    bool Fail(int error, const std::string &why);
    // Calls the first group's step callback, then tells whether the groups stop after step as
    // its options say (their members then left as a kill would leave them).
    static bool StopsAfter(EStep step, const std::vector<CFileGroupReplacement *> &groups);
    // Whether the members form a group a reader would carry out; false through Fail.
    bool CheckMembers(const std::string &recordPath);
    // Fails the Commit or Hold whose line's lock could not be taken (errno tells why).
    bool LockRefused(const std::string &lineFile);
    // Steps 1 to 4 for the groups at the places on (records: the record of each group), each
    // holding its line's lock, every step taken for all of them before the next; committed
    // tells which got through.
    static void CommitHeld(const std::vector<CFileGroupReplacement *> &groups,
                           const std::vector<std::string> &records, std::vector<size_t> on,
                           std::vector<bool> &committed);
    // Stops the groups at the places at after step (StopsAfter), each failed with why.
    static bool StopsAt(const std::vector<CFileGroupReplacement *> &groups,
                        const std::vector<size_t> &at, EStep step, const char *why);
    // Its steps, each false through Fail and each taken for every group before the next: the
    // members' flushes; the record left behind, and the temporaries named; the records
    // (WriteRecords); the renames (the folder not flushed; a stop after the first rename leaves
    // the groups given as a kill would); the record removed.
    bool FlushMembers();
    bool NameHeld(const std::string &recordPath);
    // Step 2 for the groups at the places on: their records made (before the folder is flushed,
    // as a new file made right after a flush costs a file system without a journal a long search
    // of its free inodes), the folder flushed (stopped set when the groups stop there), then the
    // records written, flushed and named; groups that failed leave on.
    static void WriteRecords(const std::vector<CFileGroupReplacement *> &groups,
                             const std::vector<std::string> &records, std::vector<size_t> &on,
                             bool &stopped);
    // Flushes each folder of the records at the places at once.
    static void SyncFolders(const std::vector<std::string> &records, const std::vector<size_t> &at);
    // The group's renames, as its record's part for line (empty: a record of its own).
    std::vector<SReplacementRecord::SRename> Renames(const std::string &line) const;
    // Notes the record recordPath leads to now, of text, as the group's, for step 4.
    bool NoteRecord(const std::string &recordPath, const std::string &text);
    // A record of the group alone, written, flushed and named (where its lines' record could
    // not be linked).
    bool WriteOwnRecord(const std::string &recordPath);
    bool RenameMembers(const std::vector<CFileGroupReplacement *> &stopped);
    void RemoveRecord(const std::string &recordPath);
    // The temporaries of a group that failed before its record removed, the line let go.
    void EndCommit();

    std::vector<std::string> m_extensions;
    SOptions m_options;
    std::unique_ptr<CReplacementLock> m_lock;
    std::unique_ptr<CLineHold> m_hold;
    std::vector<std::unique_ptr<CFileReplacement>> m_members;
    std::string m_why;
    int m_error = 0;
    // The record as it was on disk once named; its text where the storage renews a file's
    // number (FileNumbersKept), empty elsewhere.
    dev_t m_recordDev = 0;
    ino_t m_recordIno = 0;
    std::string m_recordText;
};

} // namespace ORQ
