#include "orq_utils/storage/LineHold.h"

#include "orq_utils/PathName.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementRecord.h"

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
        CReplacementLock lock;
        if (!lock.Take(lockPath, waitMs, StemOf(LeafOf(path))))
            return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = path;
    return true;
}

bool CLineHold::StillAt() const {
    struct stat byName {
    }, byFd{};
    return m_fd >= 0 && ::stat(m_path.c_str(), &byName) == 0 && ::fstat(m_fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

void CLineHold::Release() {
    if (m_fd < 0)
        return;
    const int err = errno;
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    errno = err;
}

} // namespace ORQ
