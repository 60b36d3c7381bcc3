#include "orq_utils/storage/PendingReplacement.h"

#include "orq_utils/MessageSink.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/ReplacementFolder.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ORQ {

namespace {

// Whether no file is at path, asked of the storage itself: another computer's writer removes its
// record once its renames are done, and a share's client may show the record a while longer
// from the attributes it keeps (the caller holds the line's lock, so the answer stands).
bool GoneAfresh(const std::string &path) {
    struct statx st {};
    return ::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC | AT_SYMLINK_NOFOLLOW, STATX_TYPE,
                   &st) != 0 &&
           (errno == ENOENT || errno == ESTALE || errno == ENOTDIR);
}

// Carries out the record at path, which may name only its line's files with one of extensions;
// the caller holds the line's lock. why receives the reason of anything but NONE and FINISHED.
EPendingReplacement FinishLockedRecord(const std::string &path,
                                       const std::vector<std::string> &extensions,
                                       std::string &why) {
    struct stat st {};
    // An empty record is a name reserved by a writer killed before its record was put there
    // (storage without RENAME_NOREPLACE or hard links): it records nothing, and goes.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
        UnlinkPatiently(path);
        return PENDING_NONE;
    }
    SReplacementRecord whole;
    if (!ReadRecordFile(path, whole, why))
        return errno == ENOENT && GoneAfresh(path) ? PENDING_NONE : PENDING_UNREADABLE;
    // The line's own renames: a record of lines committed together holds the others' too, which
    // their readers carry out.
    const std::string line = ReplacementRecordLine(LeafOf(path));
    const SReplacementRecord record = RenamesOfLine(whole, line);
    if (record.renames.empty()) {
        why = "it names no file of the line " + line;
        return PENDING_REFUSED;
    }
    // Refused whole: renaming the files it may name and not the others would be a guess.
    if (!CheckReplacementTargets(record, line, extensions, why))
        return PENDING_REFUSED;
    const std::string folder = FolderOf(path);

    // Every temporary still waiting is taken over first: one that a live write holds means
    // that write is under way (it removes the record itself), and nothing is touched.
    CLockedFiles held;
    std::vector<const SReplacementRecord::SRename *> waiting;
    for (const auto &r : record.renames) {
        const int fd = LockTemporary(JoinPath(folder, r.temporary));
        if (fd >= 0) {
            held.Add(fd);
            waiting.push_back(&r);
            continue;
        }
        if (errno == ENOENT)
            continue; // already in place
        if (errno == EWOULDBLOCK)
            return PENDING_BUSY;
        why = r.temporary + ": " + std::strerror(errno);
        return PENDING_FAILED;
    }
    // Storage that cannot rename an open file (a Windows share) has them closed first: the
    // line's lock keeps them from any sweep.
    if (!StorageTraitsOf(folder).renamesOpenFiles)
        held.CloseAll();
    for (const auto *r : waiting) {
        if (RenamePatiently(JoinPath(folder, r->temporary), JoinPath(folder, r->target)) != 0) {
            why = "renaming " + r->temporary + " to " + r->target + ": " + std::strerror(errno);
            // A file of the line held open on a Windows share: another program, of this
            // computer or another, is at the line this moment (reading it, or writing it after
            // its own read). The record is carried out once it has let go, as a live write's is.
            return RenameRefusedAsHeldOpen(errno) ? PENDING_BUSY : PENDING_FAILED;
        }
    }
    if (!waiting.empty())
        SyncFolderOf(path);
    if (UnlinkPatiently(path) != 0 && errno != ENOENT) {
        why = std::strerror(errno);
        return PENDING_FAILED;
    }
    SyncFolderOf(path);
    return PENDING_FINISHED;
}

// FinishLockedRecord under the line's lock, taken here unless held (by the caller, or by this
// thread for a read-change-write of the line): a record whose line another holds is that
// writer's own (it removes the record itself), and is left to it. Most reads find no record,
// and take no lock.
EPendingReplacement FinishRecord(const std::string &path,
                                 const std::vector<std::string> &extensions, std::string &why,
                                 bool held) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? PENDING_NONE : (why = std::strerror(errno), PENDING_UNREADABLE);
    CReplacementLock lock;
    held = held || CReplacementLock::HeldHere(ReplacementLockPath(path));
    if (!held && !lock.Take(ReplacementLockPath(path), 0)) {
        if (errno == EWOULDBLOCK)
            return PENDING_BUSY;
        why = "its line's lock " + ReplacementLockPath(path) + ": " + std::strerror(errno);
        return PENDING_FAILED;
    }
    return FinishLockedRecord(path, extensions, why);
}

// Reports a record left alone, with what could not be done and that nothing was lost, once for
// each record as it stands:
// the same line is read again and again (every reload of the grid), and one message says it.
// Only the latest state of each record is remembered. line: the line's name as the reader
// spells it.
void ReportLeftAlone(const std::string &record, const std::string &line, EPendingReplacement result,
                     const std::string &why) {
    static std::mutex mutex;
    static std::map<std::string, std::string> reported;
    struct stat st {};
    ::lstat(record.c_str(), &st);
    const std::string state = why + "\n" + std::to_string(st.st_size) + "\n" +
                              std::to_string(st.st_mtim.tv_sec) + "." +
                              std::to_string(st.st_mtim.tv_nsec);
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string &last = reported[record];
        if (last == state)
            return;
        last = state;
    }
    std::string text = "The line " + line +
                       " is held back: the record of an unfinished "
                       "replacement of its files, " +
                       record + ", ";
    if (result == PENDING_UNREADABLE)
        text += "cannot be read (" + why + ").";
    else if (result == PENDING_REFUSED)
        text += "was not carried out because " + why + ".";
    else
        text += "could not be carried out (" + why + ").";
    text += "\nThe line's last GPS or topography change may be incomplete. Nothing was lost: its "
            "files and the record are kept as they are, and the line is not written while the "
            "record is there.";
    if (result == PENDING_FAILED)
        text += "\nOnce the cause is mended, the record is carried out when the line is next "
                "read.";
    // Shown once the thread holds no line and its command is done: the other program's writer of
    // this line must not wait while the person reads.
    CReplacementLock::AfterRelease([text] { ShowMessage(text, MB_OK | MB_ICONWARNING); });
}

// FinishRecord, with a record left alone reported under line.
EPendingReplacement FinishAndReport(const std::string &record, const std::string &line,
                                    const std::vector<std::string> &extensions, std::string *why,
                                    bool held = false) {
    std::string reason;
    CLineCommand said;
    const EPendingReplacement result = FinishRecord(record, extensions, reason, held);
    if (result == PENDING_UNREADABLE || result == PENDING_FAILED || result == PENDING_REFUSED)
        ReportLeftAlone(record, line, result, reason);
    if (why)
        *why = reason;
    // Said here once the line's lock taken for it is let go, unless the caller holds lines or
    // runs a command of its own: then once they are let go.
    said.Say();
    return result;
}

} // namespace

EPendingReplacement FinishPendingReplacementOf(const std::string &path,
                                               const std::vector<std::string> &extensions,
                                               std::string *why) {
    return FinishAndReport(ReplacementRecordPath(path), StemOf(LeafOf(path)), extensions, why);
}

EPendingReplacement FinishPendingReplacementOf(const std::string &path,
                                               const CFolderListing &listing,
                                               const std::vector<std::string> &extensions,
                                               std::string *why) {
    // A folder without hidden names held no record for this file: the usual case needs
    // neither the record's name nor a look in the listing.
    if (listing.IsRead() && !listing.MayLackNewEntries() && FolderOf(path) == listing.Folder()) {
        const bool none = !listing.HasHiddenEntries() || [&] {
            const std::string record = LeafOf(ReplacementRecordPath(path));
            return !IsReplacementRecordName(record) || !listing.Has(record);
        }();
        if (none) {
            if (why)
                why->clear();
            return PENDING_NONE;
        }
    }
    return FinishPendingReplacementOf(path, extensions, why);
}

EPendingReplacement FinishReplacementRecord(const std::string &recordPath,
                                            const std::vector<std::string> &extensions,
                                            std::string *why) {
    return FinishAndReport(recordPath, ReplacementRecordLine(LeafOf(recordPath)), extensions, why);
}

EPendingReplacement FinishHeldReplacementOf(const std::string &path,
                                            const std::vector<std::string> &extensions,
                                            std::string *why) {
    const std::string leaf = LeafOf(path);
    const std::string line =
        IsReplacementRecordName(leaf) ? ReplacementRecordLine(leaf) : StemOf(leaf);
    return FinishAndReport(ReplacementRecordPath(path), line, extensions, why, true);
}

} // namespace ORQ
