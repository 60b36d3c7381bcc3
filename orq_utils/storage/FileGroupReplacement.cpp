#include "orq_utils/storage/FileGroupReplacement.h"

#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/LineHold.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/ReplacementFolder.h"
#include "orq_utils/storage/ReplacementLock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace ORQ {

namespace {

std::atomic<int> g_stopAfter{CFileGroupReplacement::STEP_NONE};
std::atomic<CFileGroupReplacement::StepHook> g_stepHook{nullptr};
// How long a writer waits for another writer of its line: a line's write takes milliseconds to
// seconds (a long trace file on a slow disk).
constexpr int kLockWaitMs = 15000;
std::atomic<int> g_lockWaitMs{kLockWaitMs};
std::atomic<void (*)()> g_waitHook{nullptr};

void CallWaitHook(const std::string &, int leftMs) {
    if (void (*hook)() = g_waitHook; hook && leftMs >= 0)
        hook();
}

} // namespace

void CFileGroupReplacement::SetStopAfter(EStep step) {
    g_stopAfter = step;
}

void CFileGroupReplacement::SetStepHook(StepHook hook) {
    g_stepHook = hook;
}

void CFileGroupReplacement::SetLockWait(int milliseconds) {
    g_lockWaitMs = milliseconds < 0 ? kLockWaitMs : milliseconds;
}

int CFileGroupReplacement::LockWait() {
    return g_lockWaitMs;
}

void CFileGroupReplacement::SetWaitHook(void (*hook)()) {
    g_waitHook = hook;
    CReplacementLock::SetWaitHook(hook ? &CallWaitHook : nullptr);
}

std::string CFileGroupReplacement::WaitText(const std::string &line, int leftMs) {
    const int seconds = (std::max(leftMs, 0) + 999) / 1000;
    return "Waiting for another program to finish writing the files of the line " + line +
           " (at most " + std::to_string(seconds) + " s more)";
}

std::string CFileGroupReplacement::BusyText(const std::string &lineFile) {
    const int ms = g_lockWaitMs;
    const std::string waited =
        ms >= 1000 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return "another program is writing the files of the line " + StemOf(LeafOf(lineFile)) +
           " and did not finish within " + waited +
           "; nothing was changed. Try again once it is done";
}

bool CFileGroupReplacement::Hold(const std::string &hdFile) {
    m_why.clear();
    m_error = 0;
    // A record a killed write left is carried out first: the header it puts in place is the one
    // to hold and read.
    for (int tries = 0; tries < 8; ++tries) {
        if (!m_hold->Take(hdFile, g_lockWaitMs))
            return errno == ENOENT || LockRefused(hdFile);
        if (FinishPendingReplacementOf(hdFile, m_extensions) == PENDING_NONE || m_hold->StillAt())
            return true;
    }
    errno = EWOULDBLOCK;
    return LockRefused(hdFile);
}

CFileGroupReplacement::CFileGroupReplacement(std::vector<std::string> extensions)
    : m_extensions(std::move(extensions)), m_lock(std::make_unique<CReplacementLock>()),
      m_hold(std::make_unique<CLineHold>()) {}

CFileGroupReplacement::~CFileGroupReplacement() {
    // The members' temporaries go first, the line's lock (when a Commit part-way still holds
    // it) after them.
    m_members.clear();
}

CFileReplacement &CFileGroupReplacement::Add(const std::string &target) {
    m_members.push_back(std::make_unique<CFileReplacement>(target));
    m_members.back()->FlushLater();
    return *m_members.back();
}

bool CFileGroupReplacement::Fail(int error, const std::string &why) {
    m_why = why;
    m_error = errno = error ? error : EIO;
    return false;
}

bool CFileGroupReplacement::CheckMembers(const std::string &recordPath) {
    const std::string folder = FolderOf(recordPath);
    SReplacementRecord record;
    for (auto &m : m_members) {
        if (FolderOf(m->Target()) != folder)
            return Fail(EXDEV, m->Target() + " does not lie in " + folder +
                                   " with the files it is replaced with");
        if (!IsReplacementTarget(LeafOf(m->Target())))
            return Fail(EINVAL, m->Target() + ": a name this replacement cannot record");
        record.renames.push_back({std::string(), LeafOf(m->Target()), std::string()});
    }
    // The reader carries out only a record of one line's files: a group of others could be
    // stopped part-way and never finished.
    std::string why;
    if (!CheckReplacementTargets(record, ReplacementRecordLine(LeafOf(recordPath)), m_extensions,
                                 why))
        return Fail(EINVAL, "these files cannot be replaced as one line's: " + why);
    return true;
}

bool CFileGroupReplacement::Commit() {
    m_why.clear();
    m_error = 0;
    if (m_members.empty())
        return true;
    const std::string recordPath = ReplacementRecordPath(m_members.front()->Target());
    if (!CheckMembers(recordPath))
        return false;
    // One writer of a line at a time, across processes: the line's lock is held from before its
    // first temporary has a name (until then no one else can see it) until its record is gone.
    // A writer that waited in vain has changed nothing.
    CLineCommand kept;
    const std::string line = StemOf(LeafOf(m_members.front()->Target()));
    std::vector<bool> committed(1, false);
    if (m_lock->Take(ReplacementLockPath(recordPath), g_lockWaitMs, line))
        CommitHeld({this}, {recordPath}, {0}, committed);
    else
        LockRefused(m_members.front()->Target());
    EndCommit();
    kept.Say();
    if (!committed.front())
        errno = m_error;
    return committed.front();
}

bool CFileGroupReplacement::LockRefused(const std::string &lineFile) {
    const int err = errno;
    if (err != EWOULDBLOCK)
        return Fail(err, "the line's lock " + ReplacementLockPath(lineFile) +
                             " cannot be taken: " + std::strerror(err));
    return Fail(EBUSY, BusyText(lineFile));
}

bool CFileGroupReplacement::NameHeld(const std::string &recordPath) {
    // A record an earlier, killed replacement left is carried out first; ours takes its name.
    std::string why;
    const EPendingReplacement pending =
        FinishHeldReplacementOf(m_members.front()->Target(), m_extensions, &why);
    if (pending == PENDING_BUSY)
        return Fail(EBUSY, "another program is replacing these files at this moment");
    if (pending == PENDING_UNREADABLE || pending == PENDING_FAILED || pending == PENDING_REFUSED)
        return Fail(EBUSY, "an earlier replacement of these files was left unfinished (" +
                               recordPath + ": " + why +
                               "); deleting that record lets them be written again");

    // A line held since its read must still have the header that was read.
    if (m_hold->Held() && !m_hold->StillAt())
        return Fail(ESTALE, "another program wrote the files of the line " +
                                StemOf(LeafOf(m_hold->Path())) +
                                " after they were read here; nothing was changed. Try again");

    // Step 1: every temporary complete (Finish), flushed (FlushMembers) and named; the caller
    // flushes the folder.
    for (auto &m : m_members)
        if (!m->Name())
            return Fail(m->Error(), m->Target() + ": " + std::strerror(m->Error()));
    return true;
}

bool CFileGroupReplacement::FlushMembers() {
    for (auto &m : m_members)
        if (!m->Flush())
            return Fail(m->Error(), m->Target() + ": " + std::strerror(m->Error()));
    return true;
}

namespace {

// Flushes each folder of the records at the given places once.
void SyncFoldersOf(const std::vector<std::string> &records, const std::vector<size_t> &at) {
    std::vector<std::string> folders;
    for (size_t i : at) {
        const std::string folder = FolderOf(records[i]);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            SyncFolderOf(records[i]);
        }
    }
}

} // namespace

std::vector<SReplacementRecord::SRename>
CFileGroupReplacement::Renames(const std::string &line) const {
    std::vector<SReplacementRecord::SRename> renames;
    for (const auto &m : m_members)
        renames.push_back({LeafOf(m->TempPath()), LeafOf(m->Target()), line});
    return renames;
}

bool CFileGroupReplacement::NoteRecord(const std::string &recordPath) {
    // What the record is on disk, so that step 4 removes this record and no other.
    struct stat written {};
    if (::lstat(recordPath.c_str(), &written) != 0)
        return Fail(errno, recordPath + ": " + std::strerror(errno));
    m_recordDev = written.st_dev;
    m_recordIno = written.st_ino;
    return true;
}

bool CFileGroupReplacement::WriteOwnRecord(const std::string &recordPath) {
    SReplacementRecord record;
    record.renames = Renames(std::string());
    const std::string text = FormatReplacementRecord(record);
    if (text.empty())
        return Fail(EINVAL, "the names of these files cannot be recorded");
    CFileReplacement file(recordPath);
    CFolderListing::NoteNewEntry();
    if (!file.Open(0644) || !file.Write(text.data(), text.size()) || !file.Finish() ||
        !file.CommitNew(false))
        return Fail(file.Error(), recordPath + ": " + std::strerror(file.Error()));
    return NoteRecord(recordPath);
}

namespace {

// One record file for lines of one folder committed together.
struct SSharedRecord {
    std::vector<size_t> groups; // their places in the commit
    SReplacementRecord record;
    std::string text; // the record's, once its lines are known
    std::unique_ptr<CFileReplacement> file;
};

} // namespace

void CFileGroupReplacement::WriteRecords(const std::vector<CFileGroupReplacement *> &groups,
                                         const std::vector<std::string> &records,
                                         std::vector<size_t> &on, bool &stopped) {
    // Lines of a folder share a record as far as one may hold them, found under each line's
    // record name (hard links of one file): the new file and its flush are then one for many
    // lines, where a record a line cost a file system without a journal as much as each of the
    // line's own files. Each line's reader carries out its own part (RenamesOfLine).
    std::vector<SSharedRecord> shared;
    std::map<std::string, size_t> openOf; // folder -> its record that still takes lines
    for (size_t i : on) {
        const std::string folder = FolderOf(records[i]);
        const std::vector<SReplacementRecord::SRename> own =
            groups[i]->Renames(ReplacementRecordLine(LeafOf(records[i])));
        // Shared only where a second name of the record is a hard link that its inode number
        // tells apart from another file (see SStorageTraits).
        const SStorageTraits &traits = groups[i]->m_members.front()->Traits();
        auto open = traits.hardLinks && traits.linksKeepInode ? openOf.find(folder) : openOf.end();
        if (open != openOf.end()) {
            SReplacementRecord more = shared[open->second].record;
            more.renames.insert(more.renames.end(), own.begin(), own.end());
            if (!FormatReplacementRecord(more).empty()) {
                shared[open->second].record = std::move(more);
                shared[open->second].groups.push_back(i);
                continue;
            }
        }
        SSharedRecord next;
        next.groups.push_back(i);
        next.record.renames = own;
        openOf[folder] = shared.size();
        shared.push_back(std::move(next));
    }
    auto failAll = [&](const SSharedRecord &r, int error, const std::string &why) {
        for (size_t i : r.groups)
            groups[i]->Fail(error, why);
    };
    // The record's file failed: every line of it fails with the file's error; it goes.
    auto fileFailed = [&](SSharedRecord &r) {
        const int error = r.file->Error();
        failAll(r, error, records[r.groups.front()] + ": " + std::strerror(error ? error : EIO));
        r.file.reset();
    };
    for (SSharedRecord &r : shared) {
        // A record of one line is written as such: it is all that line's.
        if (r.groups.size() == 1)
            for (auto &rename : r.record.renames)
                rename.line.clear();
        r.text = FormatReplacementRecord(r.record);
        if (r.text.empty()) {
            failAll(r, EINVAL, "the names of these files cannot be recorded");
            continue;
        }
        r.file = std::make_unique<CFileReplacement>(records[r.groups.front()]);
        r.file->FlushLater();
        if (!r.file->Open(0644))
            fileFailed(r);
    }
    auto still = [&] {
        std::vector<size_t> left;
        for (size_t i : on)
            if (!groups[i]->m_error)
                left.push_back(i);
        on.swap(left);
    };
    still();
    SyncFoldersOf(records, on);
    if (StopsAt(groups, on, STEP_TEMPORARIES, "stopped after its temporary files")) {
        stopped = true;
        return;
    }

    // Step 2: each record written, then all flushed, then each given its lines' names (see
    // FlushLater); from there on the new files count (once the folder is flushed).
    for (SSharedRecord &r : shared)
        if (r.file && (!r.file->Write(r.text.data(), r.text.size()) || !r.file->Finish()))
            fileFailed(r);
    for (SSharedRecord &r : shared)
        if (r.file && !r.file->Flush())
            fileFailed(r);
    for (SSharedRecord &r : shared) {
        if (!r.file)
            continue;
        const std::string &first = records[r.groups.front()];
        CFolderListing::NoteNewEntry();
        if (!r.file->CommitNew(false)) {
            fileFailed(r);
            continue;
        }
        CFileGroupReplacement &head = *groups[r.groups.front()];
        if (!head.NoteRecord(first)) {
            // Its name led elsewhere at once: none of its lines is recorded; it goes.
            failAll(r, head.m_error, head.m_why);
            continue;
        }
        for (size_t k = 1; k < r.groups.size(); ++k) {
            CFileGroupReplacement &g = *groups[r.groups[k]];
            const std::string &path = records[r.groups[k]];
            if (::link(first.c_str(), path.c_str()) == 0) {
                if (g.NoteRecord(path) &&
                    (g.m_recordDev != head.m_recordDev || g.m_recordIno != head.m_recordIno))
                    g.Fail(EEXIST, path + ": another file took the record's name");
            } else if (LinksUnsupported(errno)) {
                // A file system without hard links (FAT, some shares): a record of its own.
                g.WriteOwnRecord(path);
            } else {
                g.Fail(errno, path + ": " + std::strerror(errno));
            }
        }
    }
    still();
}

bool CFileGroupReplacement::RenameMembers(const std::vector<CFileGroupReplacement *> &stopped) {
    // Step 3: the renames; the caller flushes the folder. A refused one leaves the record to the
    // next reader, who retries.
    for (auto &m : m_members) {
        if (!m->Commit(false)) {
            const int err = m->Error();
            for (auto &other : m_members)
                other->Abandon();
            return Fail(err, m->Target() + ": " + std::strerror(err));
        }
        if (m == m_members.front() && m_members.size() > 1 && !stopped.empty() &&
            StopsAfter(STEP_FIRST_RENAME, stopped))
            return Fail(EINTR, "stopped after its first rename");
    }
    return true;
}

void CFileGroupReplacement::RemoveRecord(const std::string &recordPath) {
    // Step 4: done; the record goes while the name still leads to the one written in step 2.
    // Its removal is not flushed: the renames are on the disk, so a record a power loss brings
    // back names only temporaries that are gone, and the next reader removes it.
    struct stat now {};
    if (::lstat(recordPath.c_str(), &now) == 0 && now.st_dev == m_recordDev &&
        now.st_ino == m_recordIno)
        ::unlink(recordPath.c_str());
}

void CFileGroupReplacement::CommitHeld(const std::vector<CFileGroupReplacement *> &groups,
                                       const std::vector<std::string> &records,
                                       std::vector<size_t> on, std::vector<bool> &committed) {
    // Each step for every group still on, the folders flushed once after it.
    auto keep = [&](std::vector<size_t> &at, auto step) {
        std::vector<size_t> still;
        for (size_t i : at)
            if (step(*groups[i], records[i]))
                still.push_back(i);
        at.swap(still);
    };
    keep(on, [](CFileGroupReplacement &g, const std::string &) { return g.FlushMembers(); });
    keep(on,
         [](CFileGroupReplacement &g, const std::string &record) { return g.NameHeld(record); });
    bool stoppedEarly = false;
    WriteRecords(groups, records, on, stoppedEarly);
    if (!stoppedEarly) {
        SyncFoldersOf(records, on);
        if (!StopsAt(groups, on, STEP_RECORD, "stopped after its record")) {
            std::vector<CFileGroupReplacement *> all;
            for (size_t i : on)
                all.push_back(groups[i]);
            bool first = true, stopped = false;
            keep(on, [&](CFileGroupReplacement &g, const std::string &) {
                if (stopped)
                    return g.Fail(EINTR, "stopped after the first rename of another line");
                const bool renamed = g.RenameMembers(
                    first && g.m_members.size() > 1 ? all : std::vector<CFileGroupReplacement *>());
                first = first && g.m_members.size() <= 1;
                stopped = !renamed && g.m_error == EINTR;
                return renamed;
            });
            SyncFoldersOf(records, on);
            if (!stopped && !StopsAt(groups, on, STEP_RENAMES, "stopped after its renames"))
                for (size_t i : on) {
                    groups[i]->RemoveRecord(records[i]);
                    committed[i] = true;
                }
        }
    }
}

std::vector<bool>
CFileGroupReplacement::CommitTogether(const std::vector<CFileGroupReplacement *> &groups) {
    std::vector<bool> committed(groups.size(), false);
    std::vector<std::string> records(groups.size());
    CLineCommand kept;
    // Each line's lock is only tried: a line another writer holds is committed after the others,
    // alone, so that no lock is held while waiting for another (and two writers of the same
    // lines never wait for each other).
    std::vector<size_t> held, waiting;
    for (size_t i = 0; i < groups.size(); ++i) {
        CFileGroupReplacement &g = *groups[i];
        g.m_why.clear();
        g.m_error = 0;
        if (g.m_members.empty()) {
            committed[i] = true;
            continue;
        }
        records[i] = ReplacementRecordPath(g.m_members.front()->Target());
        if (!g.CheckMembers(records[i]))
            continue;
        const std::string line = StemOf(LeafOf(g.m_members.front()->Target()));
        if (g.m_lock->Take(ReplacementLockPath(records[i]), 0, line))
            held.push_back(i);
        else if (errno == EWOULDBLOCK)
            waiting.push_back(i);
        else
            g.LockRefused(g.m_members.front()->Target());
    }

    CommitHeld(groups, records, held, committed);
    for (size_t i : held)
        groups[i]->EndCommit();
    for (size_t i : waiting)
        committed[i] = groups[i]->Commit();
    kept.Say();
    return committed;
}

bool CFileGroupReplacement::StopsAfter(EStep step,
                                       const std::vector<CFileGroupReplacement *> &groups) {
    if (const StepHook hook = g_stepHook)
        hook(step);
    if (g_stopAfter != step)
        return false;
    for (CFileGroupReplacement *g : groups)
        for (auto &m : g->m_members)
            m->Abandon();
    return true;
}

bool CFileGroupReplacement::StopsAt(const std::vector<CFileGroupReplacement *> &groups,
                                    const std::vector<size_t> &at, EStep step, const char *why) {
    std::vector<CFileGroupReplacement *> those;
    for (size_t i : at)
        those.push_back(groups[i]);
    if (those.empty() || !StopsAfter(step, those))
        return false;
    for (CFileGroupReplacement *g : those)
        g->Fail(EINTR, why);
    return true;
}

void CFileGroupReplacement::EndCommit() {
    // The temporaries of a group that failed before its record go (while the line is ours).
    for (auto &m : m_members)
        m->Discard();
    m_lock->Release();
    m_hold->Release();
}

} // namespace ORQ
