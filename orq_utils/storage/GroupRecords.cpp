// The records of group replacements: each group's own, or one shared by the lines of a folder
// committed together, and its removal once the renames are done (steps 2 and 4 of
// CFileGroupReplacement).
#include "orq_utils/storage/FileGroupReplacement.h"

#include "orq_utils/PathName.h"
#include "orq_utils/SmallFile.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/ReplacementFolder.h"
#include "orq_utils/storage/StorageTraits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace ORQ {

void CFileGroupReplacement::SyncFolders(const std::vector<std::string> &records,
                                        const std::vector<size_t> &at) {
    std::vector<std::string> folders;
    for (size_t i : at) {
        const std::string folder = FolderOf(records[i]);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            SyncFolderOf(records[i]);
        }
    }
}

std::vector<SReplacementRecord::SRename>
CFileGroupReplacement::Renames(const std::string &line) const {
    std::vector<SReplacementRecord::SRename> renames;
    for (const auto &m : m_members)
        renames.push_back({LeafOf(m->TempPath()), LeafOf(m->Target()), line});
    return renames;
}

bool CFileGroupReplacement::NoteRecord(const std::string &recordPath, const std::string &text) {
    // What the record is on disk, so that step 4 removes this record and no other. Where the
    // storage gives a file a new number once the kernel forgot it (FileNumbersKept), the record
    // is told by its text, which names this writer's temporaries and no one else's.
    struct stat written {};
    if (::lstat(recordPath.c_str(), &written) != 0)
        return Fail(errno, recordPath + ": " + std::strerror(errno));
    m_recordDev = written.st_dev;
    m_recordIno = written.st_ino;
    m_recordText = FileNumbersKept(recordPath, written.st_dev) ? std::string() : text;
    return true;
}

bool CFileGroupReplacement::WriteOwnRecord(const std::string &recordPath) {
    SReplacementRecord record;
    record.renames = Renames(std::string());
    const std::string text = FormatReplacementRecord(record);
    if (text.empty())
        return Fail(EINVAL, "the names of these files cannot be recorded");
    CFileReplacement file(recordPath, m_options.writeFaults, Lease());
    CFolderListing::NoteNewEntry();
    if (!file.Open(0644) || !file.Write(text.data(), text.size()) || !file.Finish() ||
        !file.CommitNew(false))
        return Fail(file.Error(), recordPath + ": " + std::strerror(file.Error()));
    return NoteRecord(recordPath, text);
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
        r.file = std::make_unique<CFileReplacement>(records[r.groups.front()],
                                                    groups[r.groups.front()]->m_options.writeFaults,
                                                    groups[r.groups.front()]->Lease());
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
    SyncFolders(records, on);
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
        if (!head.NoteRecord(first, r.text)) {
            // Its name led elsewhere at once: none of its lines is recorded; it goes.
            failAll(r, head.m_error, head.m_why);
            continue;
        }
        for (size_t k = 1; k < r.groups.size(); ++k) {
            CFileGroupReplacement &g = *groups[r.groups[k]];
            const std::string &path = records[r.groups[k]];
            if (::link(first.c_str(), path.c_str()) == 0) {
                if (g.NoteRecord(path, r.text) &&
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

void CFileGroupReplacement::RemoveRecord(const std::string &recordPath) {
    // Step 4: done; the record goes while the name still leads to the one written in step 2.
    // Its removal is not flushed: the renames are on the disk, so a record a power loss brings
    // back names only temporaries that are gone, and the next reader removes it.
    if (!m_recordText.empty()) {
        const int fd = ::open(recordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        std::string text;
        const bool ours = fd >= 0 &&
                          ReadSmallFile(fd, m_recordText.size() + 1, text) == SMALL_FILE_READ &&
                          text == m_recordText;
        if (fd >= 0)
            ::close(fd);
        if (ours)
            UnlinkPatiently(recordPath);
        return;
    }
    struct stat now {};
    if (::lstat(recordPath.c_str(), &now) == 0 && now.st_dev == m_recordDev &&
        now.st_ino == m_recordIno)
        UnlinkPatiently(recordPath);
}

} // namespace ORQ
