#include "orq_utils/storage/LineHold.h"

#include "orq_utils/PathName.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ORQ {

namespace {

bool Exists(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

} // namespace

bool CLineHold::Take(const std::string &path, int waitMs) {
    Release();
    // A writer under way holds the line's lock, whose file is there from before its temporaries
    // have names until its record is gone; one a killed writer left is taken at once (and goes).
    const std::string lockPath = ReplacementLockPath(path);
    if (!CReplacementLock::HeldHere(lockPath) &&
        (Exists(lockPath) || Exists(ReplacementRecordPath(path)))) {
        CReplacementLock lock(m_lease);
        if (!lock.Take(lockPath, waitMs, StemOf(LeafOf(path))))
            return false;
    }
    if (!StorageTraitsOf(FolderOf(path)).renamesOpenFiles) {
        if (!IdentityOf(path, m_identity))
            return false;
    } else {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        m_fd = fd;
    }
    m_path = path;
    m_held = true;
    return true;
}

bool CLineHold::IdentityOf(const std::string &path, SIdentity &identity) {
    // Past the share client's cached attributes: another computer's rename would go unseen.
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &st) != 0)
        return false;
    identity.size = st.stx_size;
    identity.mtimeSec = st.stx_mtime.tv_sec;
    identity.mtimeNsec = st.stx_mtime.tv_nsec;
    return true;
}

bool CLineHold::StillAt() const {
    if (!m_held)
        return false;
    if (m_fd < 0) {
        SIdentity now;
        return IdentityOf(m_path, now) && now == m_identity;
    }
    struct stat byName {
    }, byFd{};
    return ::stat(m_path.c_str(), &byName) == 0 && ::fstat(m_fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

void CLineHold::Release() {
    if (!m_held)
        return;
    const int err = errno;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_held = false;
    m_path.clear();
    errno = err;
}

} // namespace ORQ
