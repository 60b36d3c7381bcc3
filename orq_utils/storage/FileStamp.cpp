#include "orq_utils/storage/FileStamp.h"

#include "orq_utils/storage/StorageTraits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace ORQ {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;

uint64_t RotateLeft(uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

int64_t Nanoseconds(const timespec &t) {
    return int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The step a file system keeps times in, as a time read from it shows it: a time of whole
// seconds may be FAT's, which keeps modification times in even seconds (ext3 and ext4 with small
// inodes keep whole ones); one of whole tens of milliseconds may be exFAT's (or FAT's change
// time). A time that merely happens to end in zeros is taken as coarse too, which only costs a
// look at the bytes.
int64_t TimeStepNs(const timespec &time) {
    if (time.tv_nsec == 0)
        return 2000000000LL;
    int64_t step = 1;
    for (long rest = time.tv_nsec; rest % 10 == 0 && step < 100000000; rest /= 10)
        step *= 10;
    return step;
}

// How far the time file systems give a change may lag the clock a reader reads: they take it
// from the kernel's tick clock, two of whose ticks are allowed for.
int64_t ClockLagNs() {
    static const int64_t lag = [] {
        timespec resolution{};
        if (clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0)
            return int64_t(20000000); // two of the slowest tick Linux has
        return std::max<int64_t>(2 * Nanoseconds(resolution), 2000000);
    }();
    return lag;
}

CFileStamp::SMetadata MetadataOf(const struct stat &st) {
    CFileStamp::SMetadata m;
    m.device = uint64_t(st.st_dev);
    m.inode = uint64_t(st.st_ino);
    m.size = uint64_t(st.st_size);
    m.mtimeSec = int64_t(st.st_mtim.tv_sec);
    m.mtimeNsec = st.st_mtim.tv_nsec;
    return m;
}

CFileStamp::SMetadata MetadataOf(const struct statx &st) {
    CFileStamp::SMetadata m;
    m.device = uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor));
    m.inode = uint64_t(st.stx_ino);
    m.size = uint64_t(st.stx_size);
    m.mtimeSec = int64_t(st.stx_mtime.tv_sec);
    m.mtimeNsec = long(st.stx_mtime.tv_nsec);
    return m;
}

// The digest of the bytes of the file open as fd, read from its start; false when it does not
// hold size bytes.
bool DigestOfOpenFile(int fd, uint64_t size, uint64_t &digest) {
    CByteDigest bytes;
    uint64_t total = 0;
    std::vector<char> buffer(size_t(1) << 16);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), off_t(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.Add(buffer.data(), size_t(got));
        total += uint64_t(got);
    }
    digest = bytes.Value();
    return ok && total == size;
}

// Asks the storage itself for the state of the file open as fd (or, with fd -1, at path): with
// AT_STATX_FORCE_SYNC, FUSE drivers (sshfs, smbnetfs) and the NFS client ask their server
// instead of answering from the attributes they keep.
bool StatAfresh(int fd, const std::string &path, struct statx &st) {
    const unsigned mask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME;
    if (fd >= 0)
        return ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, mask, &st) == 0;
    return ::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, mask, &st) == 0;
}

} // namespace

bool TimeMayHideChange(const timespec &time, const timespec &now) {
    return Nanoseconds(time) + TimeStepNs(time) + ClockLagNs() > Nanoseconds(now);
}

void CByteDigest::Round(uint64_t word) {
    m_acc = RotateLeft(m_acc + word * kPrime2, 31) * kPrime1;
}

void CByteDigest::Add(const void *data, size_t size) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    m_length += size;
    if (m_tailSize > 0) {
        const size_t take = std::min(size, sizeof m_tail - m_tailSize);
        std::memcpy(m_tail + m_tailSize, p, take);
        m_tailSize += take;
        p += take;
        size -= take;
        if (m_tailSize < sizeof m_tail)
            return;
        uint64_t word;
        std::memcpy(&word, m_tail, sizeof word);
        Round(word);
        m_tailSize = 0;
    }
    for (; size >= 8; p += 8, size -= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        Round(word);
    }
    std::memcpy(m_tail, p, size);
    m_tailSize = size;
}

uint64_t CByteDigest::Value() const {
    uint64_t h = m_acc;
    if (m_tailSize > 0) {
        uint64_t word = 0;
        std::memcpy(&word, m_tail, m_tailSize);
        h = RotateLeft(h + word * kPrime2, 31) * kPrime1;
    }
    // The length tells a tail of zero bytes from none; the last steps spread every bit.
    h ^= m_length;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

CFileStamp CFileStamp::OfOpenFile(int fd, struct stat *measured) {
    // The clock is read before the file: a later write can keep the stamp's time only while the
    // clock is within the stamp's tick, and an earlier reading errs towards asking for the digest.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return CFileStamp();
    if (measured)
        *measured = st;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return CFileStamp();
    }
    CFileStamp stamp;
    stamp.m_known = true;
    stamp.m_meta = MetadataOf(st);
    stamp.m_numbersKept = FileNumbersKept(fd, stamp.m_meta.device);
    stamp.m_needsDigest = TimeMayHideChange(st.st_mtim, now);
    return stamp;
}

CFileStamp CFileStamp::OfOpenFileAfresh(int fd) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct statx st {};
    if (!StatAfresh(fd, std::string(), st))
        return CFileStamp();
    if (!S_ISREG(st.stx_mode)) {
        errno = EINVAL;
        return CFileStamp();
    }
    CFileStamp stamp;
    stamp.m_known = true;
    stamp.m_meta = MetadataOf(st);
    stamp.m_numbersKept = FileNumbersKept(fd, stamp.m_meta.device);
    stamp.m_needsDigest =
        TimeMayHideChange({time_t(st.stx_mtime.tv_sec), long(st.stx_mtime.tv_nsec)}, now);
    return stamp;
}

void CFileStamp::SettleAfresh(const std::string &path) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct statx st {};
    if (!m_known || !StatAfresh(-1, path, st) || !S_ISREG(st.stx_mode))
        return;
    const SMetadata found = MetadataOf(st);
    const int64_t laterNs =
        (found.mtimeSec - m_meta.mtimeSec) * 1000000000LL + (found.mtimeNsec - m_meta.mtimeNsec);
    const bool sameFile =
        !m_numbersKept || (found.device == m_meta.device && found.inode == m_meta.inode);
    if (!sameFile || found.size != m_meta.size || laterNs < 0 || laterNs > 2000000000LL)
        return;
    m_meta = found;
    m_needsDigest =
        m_needsDigest ||
        TimeMayHideChange({time_t(st.stx_mtime.tv_sec), long(st.stx_mtime.tv_nsec)}, now);
}

bool CFileStamp::Matches(const SMetadata &found) const {
    if (m_numbersKept)
        return found == m_meta;
    return found.size == m_meta.size && found.mtimeSec == m_meta.mtimeSec &&
           found.mtimeNsec == m_meta.mtimeNsec;
}

bool CFileStamp::DigestOfFile(const std::string &path, uint64_t &digest) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Matches(MetadataOf(st)) &&
                    DigestOfOpenFile(fd, m_meta.size, digest);
    ::close(fd);
    return ok;
}

void CFileStamp::SetDigest(uint64_t digest) {
    m_digest = digest;
    m_hasDigest = true;
}

CFileStamp::EFileChange CFileStamp::Compare(const std::string &path) const {
    if (!m_known) {
        errno = ENOENT;
        return FILE_UNKNOWN;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FILE_GONE : FILE_UNKNOWN;
    if (!S_ISREG(st.st_mode) || !Matches(MetadataOf(st)))
        return FILE_CHANGED;
    if (!m_needsDigest)
        return FILE_UNCHANGED;
    uint64_t digest = 0;
    if (!m_hasDigest || !DigestOfFile(path, digest))
        return FILE_CHANGED;
    return digest == m_digest ? FILE_UNCHANGED : FILE_CHANGED;
}

CFileStamp::EFileChange CFileStamp::CompareAfresh(const std::string &path) const {
    if (!m_known) {
        errno = ENOENT;
        return FILE_UNKNOWN;
    }
    // An open looks the name up anew where a share's client keeps names for a while (sshfs asks
    // its server for the path's attributes on each open, NFS checks them on each open), and the
    // state is then asked of the file the name leads to now.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return FILE_GONE;
    struct statx st {};
    if (!StatAfresh(fd, path, st)) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        errno = err;
        return err == ENOENT || err == ENOTDIR ? FILE_GONE : FILE_UNKNOWN;
    }
    EFileChange change = FILE_UNCHANGED;
    if (!S_ISREG(st.stx_mode) || !Matches(MetadataOf(st))) {
        change = FILE_CHANGED;
    } else if (m_needsDigest) {
        // A file this user may not read cannot vouch for its bytes.
        uint64_t digest = 0;
        change = m_hasDigest && fd >= 0 && DigestOfOpenFile(fd, m_meta.size, digest) &&
                         digest == m_digest
                     ? FILE_UNCHANGED
                     : FILE_CHANGED;
    }
    if (fd >= 0)
        ::close(fd);
    return change;
}

} // namespace ORQ
