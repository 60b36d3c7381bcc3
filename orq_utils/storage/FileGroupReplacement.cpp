#include "orq_utils/storage/FileGroupReplacement.h"

#include "orq_utils/PathName.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/LineHold.h"
#include "orq_utils/storage/ReplacementFolder.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/StorageTraits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ORQ {

std::string CFileGroupReplacement::WaitText(const SLineWait &wait) {
    const std::string most =
        " (at most " + std::to_string((std::max(wait.leftMs, 0) + 999) / 1000) + " s more)";
    if (wait.silentMs > 0 && !wait.holder.empty())
        return "Waiting for the line " + wait.line + ": the program that writes it (" +
               wait.holder + ") has not been heard from for " +
               std::to_string(wait.silentMs / 1000) +
               " s, and its unfinished writes are taken over if it stays silent" + most;
    return "Waiting for another program to finish writing the files of the line " + wait.line +
           most;
}

std::string CFileGroupReplacement::BusyText(const std::string &lineFile, int waitedMs) {
    const int ms = waitedMs;
    const std::string waited =
        ms >= 1000 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    const std::string holder = CReplacementLock::HolderOf(ReplacementLockPath(lineFile));
    return "another program" + (holder.empty() ? std::string() : " (" + holder + ")") +
           " is writing the files of the line " + StemOf(LeafOf(lineFile)) +
           " and did not finish within " + waited +
           "; nothing was changed. Try again once it is done";
}

std::string CFileGroupReplacement::HeldOpenText(const std::string &lineFile) {
    return "another program, of this computer or another, was reading or writing the files of "
           "the line " +
           StemOf(LeafOf(lineFile)) +
           " at the same moment and kept them from being replaced for several seconds";
}

bool CFileGroupReplacement::Hold(const std::string &hdFile) {
    m_why.clear();
    m_error = 0;
    // A record a killed write left is carried out first: the header it puts in place is the one
    // to hold and read.
    for (int tries = 0; tries < 8; ++tries) {
        if (!m_hold->Take(hdFile, m_options.lockWaitMs))
            return errno == ENOENT || LockRefused(hdFile);
        if (FinishPendingReplacementOf(hdFile, m_extensions) == PENDING_NONE || m_hold->StillAt())
            return true;
    }
    errno = EWOULDBLOCK;
    return LockRefused(hdFile);
}

CFileGroupReplacement::CFileGroupReplacement(std::vector<std::string> extensions)
    : CFileGroupReplacement(std::move(extensions), SOptions()) {}

CFileGroupReplacement::CFileGroupReplacement(std::vector<std::string> extensions, SOptions options)
    : m_extensions(std::move(extensions)), m_options(std::move(options)),
      m_lock(std::make_unique<CReplacementLock>(Lease())),
      m_hold(std::make_unique<CLineHold>(Lease())) {}

CLockLease &CFileGroupReplacement::Lease() const {
    return m_options.lease ? *m_options.lease : CLockLease::Process();
}

CFileGroupReplacement::~CFileGroupReplacement() {
    // The members' temporaries go first, the line's lock (when a Commit part-way still holds
    // it) after them.
    m_members.clear();
}

CFileReplacement &CFileGroupReplacement::Add(const std::string &target) {
    m_members.push_back(std::make_unique<CFileReplacement>(target, m_options.writeFaults, Lease()));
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
    if (m_lock->Take(ReplacementLockPath(recordPath), m_options.lockWaitMs, line))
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
    return Fail(EBUSY, BusyText(lineFile, m_options.lockWaitMs));
}

bool CFileGroupReplacement::NameHeld(const std::string &recordPath) {
    // A record an earlier, killed replacement left is carried out first; ours takes its name.
    std::string why;
    const EPendingReplacement pending =
        FinishHeldReplacementOf(m_members.front()->Target(), m_extensions, &why);
    if (pending == PENDING_BUSY)
        return Fail(EBUSY, HeldOpenText(m_members.front()->Target()) +
                               "; nothing was changed. Try again once it is done");
    if (pending == PENDING_UNREADABLE || pending == PENDING_FAILED || pending == PENDING_REFUSED)
        return Fail(EBUSY, "an earlier replacement of these files was left unfinished and "
                           "could not be completed (" +
                               recordPath + ": " + why +
                               "); nothing was changed, and nothing was lost: the files and the "
                               "record are kept as they are");

    // A line held since its read must still have the header that was read.
    if (m_hold->Held() && !m_hold->StillAt())
        return Fail(ESTALE, "another program wrote the files of the line " +
                                StemOf(LeafOf(m_hold->Path())) +
                                " after they were read here; nothing was changed. Try again");
    // Checked, the hold goes before any file is named or renamed (the line's lock keeps other
    // writers away): a header it kept open over the rename would stay behind its new file, which
    // a FUSE driver keeps under a hidden name of its own in the folder (sshfs, ".fuse_hidden...")
    // and a Windows share refuses to rename over at all.
    m_hold->Release();

    // Step 1: every temporary complete (Finish), flushed (FlushMembers) and named; the caller
    // flushes the folder.
    for (auto &m : m_members)
        if (!m->Name())
            return Fail(m->Error(), m->Target() + ": " + std::strerror(m->Error()));
    return true;
}

bool CFileGroupReplacement::FlushMembers() {
    for (auto &m : m_members) {
        m->DateAfterTarget();
        if (!m->Flush())
            return Fail(m->Error(), m->Target() + ": " + std::strerror(m->Error()));
    }
    return true;
}

bool CFileGroupReplacement::RenameMembers(const std::vector<CFileGroupReplacement *> &stopped) {
    // Step 3: the renames; the caller flushes the folder. A refused one leaves the record to the
    // next reader, who retries.
    for (auto &m : m_members) {
        if (!m->Commit(false)) {
            const int err = m->Error();
            for (auto &other : m_members)
                other->Abandon();
            if (RenameRefusedAsHeldOpen(err))
                return Fail(EBUSY, HeldOpenText(m->Target()) +
                                       "; the new files are put in place when the line is next "
                                       "read or written");
            return Fail(err, m->Target() + ": " + std::strerror(err));
        }
        if (m == m_members.front() && m_members.size() > 1 && !stopped.empty() &&
            StopsAfter(STEP_FIRST_RENAME, stopped))
            return Fail(EINTR, "stopped after its first rename");
    }
    return true;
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
        SyncFolders(records, on);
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
            SyncFolders(records, on);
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
    std::set<std::string> taken;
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
        // A second group of a line in this commit (a project that lists a file twice) comes
        // after the others, alone: one record a line at a time.
        if (!taken.insert(records[i]).second)
            waiting.push_back(i);
        else if (g.m_lock->Take(ReplacementLockPath(records[i]), 0, line))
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
    const SOptions &options = groups.front()->m_options;
    if (options.onStep)
        options.onStep(step);
    if (options.stopAfter != step)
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
