/*
 * Writes projects back to disk. Each write appends a "ModifiedBy" record under "Data", stores the
 * settings record and saves; when the save fails, the records noted beforehand are used to take
 * out what was appended. Saving over the project's own file runs under a project lock, asks before
 * overwriting a file changed on disk, and either upgrades the version (Save As) or makes an
 * "_Original" backup when this program never wrote the file. Save As to another file writes
 * directly. Also copies files to backup names without replacing, builds failure messages and asks
 * the save-on-close question.
 */
#include "KVD_Edit/app/document/ProjectSaver.h"

#include "KVD3/KVDXmlFile.h"
#include "KVD_Edit/app/document/KvdGprDataFiles.h"
#include "KVD_Edit/app/document/MapperSettings.h"
#include "KVD_Edit/app/shell/BusyIndicator.h"
#include "KVD_Edit/app/shell/RegistryValues.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/FileReplacement.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"

#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Program names are matched ignoring case.
bool SameNameNoCase(const std::string &a, const std::string &b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The "name" attribute of the current element ("name" itself when it has none).
std::string NameAttribute(ORQ::CKVDXmlFile *file) {
    // The same string carries the attribute's name in and its value out.
    ORQ::CStr name("name");
    file->GetNodeAttribute(name);
    return name;
}

// Counts the "ModifiedBy" records of the first "CreatedBy" under the current node; the cursor
// stays.
int CountModifiedBy(ORQ::CKVDXmlFile *file) {
    // -1 means there is no "CreatedBy", as distinct from 0 records. With two "ModifiedBy"
    // children, indices 0 and 1 are found and index 2 is not, giving 2; the last step back leaves
    // the cursor on the node it started from.
    if (!file->GotoChildNode("CreatedBy", 0))
        return -1;
    int n = 0;
    while (file->GotoChildNode("ModifiedBy", n)) {
        file->GotoParentNode();
        ++n;
    }
    file->GotoParentNode();
    return n;
}

// Takes out every "ModifiedBy" past the first `keep` of the first "CreatedBy" under the current
// node; the cursor stays.
void TrimModifiedBy(ORQ::CKVDXmlFile *file, int keep) {
    // A negative keep, noted when no "CreatedBy" existed, trims nothing here. Index keep is probed
    // again after each removal, since the later records close up into that position.
    if (keep < 0 || !file->GotoChildNode("CreatedBy", 0))
        return;
    while (file->GotoChildNode("ModifiedBy", keep))
        file->RemoveCurrentNode();
    file->GotoParentNode();
}

// What a write appends to the document, so that a failed write can take it out again.
struct SAppendedRecords {
    // -1 marks that no "CreatedBy" (or no "Data" block) was found when the records were noted.
    int dataModified = -1;
    int settingsModified = -1;
    bool settingsBlockExisted = false;
    bool settingsCreatedByExisted = false;
};

SAppendedRecords NoteRecords(ORQ::CKVDXmlFile *file) {
    SAppendedRecords r;
    // The caller's cursor is pushed and popped, so noting the records leaves it where it was.
    file->PushPosition();
    if (file->GotoRootNode()) {
        if (file->GotoChildNode("Data", 0)) {
            r.dataModified = CountModifiedBy(file);
            file->GotoParentNode();
        }
        if (file->GotoChildNode(kMapperSettingsElement, 0)) {
            r.settingsBlockExisted = true;
            r.settingsModified = CountModifiedBy(file);
            // A settings block without "CreatedBy" gives -1 here, which is how its absence is
            // recorded.
            r.settingsCreatedByExisted = r.settingsModified >= 0;
            file->GotoParentNode();
        }
    }
    file->GotoTopPosition();
    file->PopPosition();
    return r;
}

void UndoRecords(ORQ::CKVDXmlFile *file, const SAppendedRecords &r) {
    file->PushPosition();
    if (file->GotoRootNode()) {
        if (file->GotoChildNode("Data", 0)) {
            TrimModifiedBy(file, r.dataModified);
            file->GotoParentNode();
        }
        if (file->GotoChildNode(kMapperSettingsElement, 0)) {
            // A settings block that did not exist before the write was created by it and goes
            // whole; one that had no "CreatedBy" loses the one the write added.
            if (!r.settingsBlockExisted) {
                file->RemoveCurrentNode();
            } else {
                if (r.settingsCreatedByExisted)
                    TrimModifiedBy(file, r.settingsModified);
                else if (file->GotoChildNode("CreatedBy", 0))
                    file->RemoveCurrentNode();
                file->GotoParentNode();
            }
        }
    }
    file->GotoTopPosition();
    file->PopPosition();
}

// Save As writes "Data" version "1.2.0".
void UpgradeVersion(ORQ::CKVDXmlFile *file) {
    if (file && file->GotoRootNode() && file->GotoChildNode("Data", 0)) {
        ORQ::CStr version("version");
        // The attribute is written only when missing or different, so a file already at "1.2.0" is
        // not changed.
        if (!file->GetNodeAttribute(version) || version != "1.2.0")
            file->SetNodeAttribute("version", "1.2.0");
    }
}

} // namespace

std::string CreateFailedMessage(const std::string &path, const std::string &reason) {
    return ORQ::WithReason(std::string(kMsgCreateFailed) + path + kMsgCreateFailedTail, reason);
}

bool CopyFileToFreeName(const std::string &from, const std::string &to,
                        const ORQ::SWriteFaults &writeFaults) {
    // The source is opened before the target is checked, so each early return must close it.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // The copy is written beside its name and put in place without replacing: an existing file
    // of that name (an older backup) is never touched, and a copy cut short never appears.
    struct stat st {};
    // lstat makes a dangling symbolic link at the backup name count as taken too.
    if (::lstat(to.c_str(), &st) == 0) {
        ::close(in);
        return false;
    }
    ORQ::CFileReplacement out(to, writeFaults);
    bool ok = out.Open(0644);
    // The copy goes in 64 KiB chunks, ticking the busy indicator after each.
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        // An interrupted read is retried; any other error or the end of file ends the loop.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Only a clean end of file (0) keeps the copy good.
            ok = got == 0;
            break;
        }
        ok = out.Write(buffer.data(), static_cast<size_t>(got));
        BusyTick();
    }
    ::close(in);
    // The copy is finished and placed only if every chunk was written; any failure discards it, so
    // no partial backup is left.
    ok = ok && out.Finish() && out.CommitNew();
    if (!ok)
        out.Discard();
    return ok;
}

CProjectSaver::CProjectSaver(CKvdGprDataFiles &holder, CMapperSettings &settings)
    : m_holder(holder), m_settings(settings), m_identity(GetProgramIdentity()),
      m_handBack([](const std::string &valueName, const std::string &text) {
          WriteRegString(kHandBackCompany, valueName, text, text.size() + 1);
      }),
      m_lockWaitMs(ORQ::kLineLockWaitMs) {}

// "/data/Survey.kvd" gives "/data/Survey_Original.kvd"; a dot in a folder name is ignored, so
// "/d.v2/Survey" gives "/d.v2/Survey_Original.kvd".
std::string CProjectSaver::BackupPathFor(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const std::string stem =
        (dot != std::string::npos && dot >= nameStart) ? path.substr(0, dot) : path;
    return stem + "_Original.kvd";
}

// Bit 1 is imports and bit 2 deletions: 3 gives "Imported lines, Deleted lines", 0 an empty
// comment.
std::string CProjectSaver::GetFileComment(int changeFlags) {
    std::string text;
    if (changeFlags & 1)
        text = "Imported lines";
    if (changeFlags & 2) {
        if (!text.empty())
            text += ", ";
        text += "Deleted lines";
    }
    return text;
}

bool CProjectSaver::CheckKVDFileOwnerCreation() {
    ORQ::CKVDXmlFile *file = m_holder.GetKvdXmlFile();
    if (!file) {
        ORQ::ShowMessage(kMsgNoMemory, ORQ::MB_OK);
        return false;
    }
    if (!file->GotoRootNode() || !file->GotoChildNode("Data", 0) ||
        !file->GotoChildNode("CreatedBy", 0)) {
        ORQ::ShowMessage(kMsgNoCreatedBy, ORQ::MB_OK);
        return false;
    }
    // The file counts as this program's when its name matches the "CreatedBy" record or any
    // sibling met from the first "ModifiedBy" on.
    bool own = SameNameNoCase(NameAttribute(file), m_identity.name);
    if (!own && file->GotoChildNode("ModifiedBy", 0)) {
        do {
            own = SameNameNoCase(NameAttribute(file), m_identity.name);
        } while (!own && file->GotoNextSibling());
    }
    const std::string path = m_holder.GetFilePathName();
    // The save goes on whether or not the backup copy was made.
    if (!own && path.find("original") == std::string::npos)
        CopyFileToFreeName(path, BackupPathFor(path), m_writeFaults);
    return true;
}

bool CProjectSaver::AddModifyBlock(const std::string &comment) {
    ORQ::CKVDXmlFile *file = m_holder.GetKvdXmlFile();
    if (!file) {
        ORQ::ShowMessage(kMsgNoMemory, ORQ::MB_OK);
        return false;
    }
    if (!file->GotoRootNode() || !file->GotoChildNode("Data", 0) ||
        !file->AppendModifiedByBlock(MakeCreatedBy(m_identity, comment))) {
        ORQ::ShowMessage(kMsgModifiedByFailed, ORQ::MB_OK);
        return false;
    }
    return true;
}

bool CProjectSaver::WriteProject(const char *path, const std::string &shownPath, int changeFlags,
                                 std::string &failure) {
    ORQ::CKVDXmlFile *file = m_holder.GetKvdXmlFile();
    if (!file) {
        failure = kMsgNoMemory;
        return false;
    }
    // Noted before anything is appended, so a failed write can be trimmed back exactly to this.
    const SAppendedRecords before = NoteRecords(file);
    // AddModifyBlock shows its own message and leaves failure empty, so callers show nothing more.
    if (!AddModifyBlock(GetFileComment(changeFlags)))
        return false;
    // The settings block's presence and its records were noted above, so whatever is added to them
    // here can be taken out if the write fails.
    m_settings.Save(&m_holder);
    BusyTick();
    const int saved = m_holder.SaveKvdXmlFile(path, m_writeFaults);
    BusyTick();
    if (saved != 0) {
        UndoRecords(file, before);
        failure = CreateFailedMessage(shownPath, m_holder.GetSaveFailure());
        return false;
    }
    if (m_handBack)
        m_handBack("LAST_SAVE", m_holder.GetFilePathName());
    return true;
}

bool CProjectFileLock::Take(const std::string &path, int waitMs) {
    // Any lock already held is let go first. "/srv/p/a.kvd" splits into folder "/srv/p/" and leaf
    // "a.kvd"; a bare name uses ".". Where folder locks do not reach other computers, a lock file
    // beside the project is taken instead.
    Release();
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!ORQ::LocksReachOtherComputers(folder))
        return m_shared.Take(ORQ::ReplacementLockPath(path), waitMs, leaf);
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Waits between tries double from 1 ms up to 20 ms until the deadline.
    for (auto pause = std::chrono::milliseconds(1);;
         pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
        // A folder that cannot be locked (ENOLCK, EOPNOTSUPP) is saved to unlocked.
        if (::flock(m_folder, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        BusyTick();
        std::this_thread::sleep_for(pause);
    }
    // errno is kept across Release so the caller can still tell a busy lock (EWOULDBLOCK) from
    // other failures.
    const int err = errno;
    Release();
    errno = err;
    return false;
}

void CProjectFileLock::Release() {
    m_shared.Release();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool CProjectSaver::TakeProjectLock(CProjectFileLock &lock, const std::string &shownPath,
                                    std::string &failure) const {
    // The lock is on the holder's current path, even during Save As over the same file.
    if (lock.Take(m_holder.GetFilePathName(), m_lockWaitMs))
        return true;
    // A folder where no lock file can be made (a read-only share or stick) takes no write
    // either: the write says why.
    if (errno != EWOULDBLOCK)
        return true;
    failure = CreateFailedMessage(shownPath, kReasonProjectBusy);
    return false;
}

bool CProjectSaver::ChangedOnDisk() const {
    const ORQ::CKVDXmlFile *file = m_holder.GetKvdXmlFile();
    // False when no file is loaded; otherwise the stamp from load is compared with the file on
    // disk now.
    return file && file->GetFileStamp().CompareAfresh(m_holder.GetFilePathName()) ==
                       ORQ::CFileStamp::FILE_CHANGED;
}

bool CProjectSaver::ConfirmOverwrite(const std::string &shownPath) const {
    if (!ChangedOnDisk())
        return true;
    return AskOverwrite(shownPath);
}

bool CProjectSaver::AskOverwrite(const std::string &shownPath) {
    // No is the default button, so pressing Enter keeps the file on disk.
    return ORQ::ShowMessage(shownPath + kMsgChangedOnDisk,
                            ORQ::MB_YESNO | ORQ::MB_ICONWARNING | ORQ::MB_DEFBUTTON2) == ORQ::IDYES;
}

bool CProjectSaver::SaveOverOwnFile(const char *path, const std::string &shownPath, int changeFlags,
                                    bool saveAs) {
    std::string failure;
    bool written = false;
    {
        // The check and the write go under the project file's lock, the one every write of the
        // file takes (on a share a lock file that other computers see): so of two saves at one
        // moment, the second checks only once the first is in place, and asks.
        CProjectFileLock lock;
        // Fails only when another save holds the lock beyond the wait.
        if (!TakeProjectLock(lock, shownPath, failure)) {
            ORQ::ShowMessage(failure, ORQ::MB_OK);
            return false;
        }
        // Storage that cannot be written (a stick or a share mounted read-only) takes no save,
        // whatever became of the file there: the write says why, with no question before it.
        const bool writable = ORQ::FolderMayBeWritten(ORQ::FolderOf(m_holder.GetFilePathName()));
        if (writable && ChangedOnDisk()) {
            // Asked with the lock let go: another computer's save of the project does not wait
            // while the question is read. Yes writes what this project holds, whatever the file
            // has become meanwhile.
            lock.Release();
            if (!AskOverwrite(shownPath))
                return false;
            if (!TakeProjectLock(lock, shownPath, failure)) {
                ORQ::ShowMessage(failure, ORQ::MB_OK);
                return false;
            }
        }
        // Save As over the project's own file upgrades the version instead of checking ownership
        // and making a backup.
        if (saveAs)
            UpgradeVersion(m_holder.GetKvdXmlFile());
        else if (!CheckKVDFileOwnerCreation())
            return false;
        // The write runs under the lock, which is let go at the end of this block before any
        // failure message is shown.
        written = WriteProject(path, shownPath, changeFlags, failure);
    }
    if (!failure.empty())
        ORQ::ShowMessage(failure, ORQ::MB_OK);
    return written;
}

bool CProjectSaver::Save(int changeFlags) {
    // A null path saves to the file's own path.
    return SaveOverOwnFile(nullptr, m_holder.GetFilePathName(), changeFlags, false);
}

bool CProjectSaver::SaveAs(const std::string &path, int changeFlags) {
    ORQ::CKVDXmlFile *file = m_holder.GetKvdXmlFile();
    if (!file) {
        ORQ::ShowMessage(kMsgNoMemory, ORQ::MB_OK);
        return false;
    }
    // An empty path is reported as ENOENT.
    if (path.empty()) {
        ORQ::ShowMessage(CreateFailedMessage(path, ORQ::SystemReason(ENOENT)), ORQ::MB_OK);
        return false;
    }
    // A path that names the project's own file, by whatever spelling, is a save over it.
    std::error_code cannotTell;
    // When equivalence cannot be told (for example the target does not exist yet), the path is
    // taken as a different file.
    if (std::filesystem::equivalent(path, m_holder.GetFilePathName(), cannotTell) && !cannotTell)
        return SaveOverOwnFile(path.c_str(), path, changeFlags, true);
    // A different file is written with no lock, no on-disk check and no ownership backup.
    UpgradeVersion(file);
    std::string failure;
    if (WriteProject(path.c_str(), path, changeFlags, failure))
        return true;
    if (!failure.empty())
        ORQ::ShowMessage(failure, ORQ::MB_OK);
    return false;
}

std::string CProjectSaver::MovedFolderQuestion(const std::string &oldPath,
                                               const std::string &newPath) {
    namespace fs = std::filesystem;
    const auto folderOf = [](const std::string &path) {
        const size_t cut = path.find_last_of("/\\");
        return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
    };
    const std::string oldFolder = folderOf(oldPath);
    const std::string newFolder = folderOf(newPath);
    // An empty old path or an identical folder string asks nothing. "/a/p.kvd" to "/b/p.kvd" asks;
    // "/a/./p.kvd" to "/a/p.kvd" differs as text but resolves to one folder, so nothing is asked.
    if (oldPath.empty() || oldFolder == newFolder)
        return std::string();
    std::error_code a, b;
    const fs::path oldReal = fs::weakly_canonical(fs::path(oldFolder), a);
    const fs::path newReal = fs::weakly_canonical(fs::path(newFolder), b);
    if (!a && !b && oldReal == newReal)
        return std::string();
    return "The line files stay in " + oldFolder + "; the project saved in " + newFolder +
           " will not find them. Save anyway?";
}

bool CProjectSaver::SaveModified(bool modified, const std::string &path,
                                 const std::function<bool()> &save,
                                 const std::function<void()> &discard) {
    // An unmodified project is closed without a question. Yes returns the save's result (false
    // when no save is given), No runs discard and returns true, and Cancel returns false.
    if (!modified)
        return true;
    const int answer = ORQ::ShowMessage("Save " + path + " ?", ORQ::MB_YESNOCANCEL);
    if (answer == ORQ::IDCANCEL)
        return false;
    if (answer == ORQ::IDYES)
        return save && save();
    if (discard)
        discard();
    return true;
}
