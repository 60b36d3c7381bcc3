// Loaded before the program (LD_PRELOAD) by the storage lock tests: gives flock(2) the semantics
// it has where a project folder lies on a network share or on storage without locks, on a local
// disk. KVD_STORAGE_LOCKS names them:
//   nfs   an NFS client's emulation as a whole-file lock: an exclusive lock needs a descriptor
//         open for writing (else EBADF), a shared one a descriptor open for reading;
//   smb   a CIFS client's emulation with mandatory byte-range locks: reading or writing a locked
//         file through a descriptor other than the locking one fails with EACCES;
//   none  no locks at all: every lock fails with ENOLCK, and no unnamed temporaries either
//         (open with O_TMPFILE fails with EOPNOTSUPP), as on many SMB and FAT setups.
// Anything else leaves flock as it is.
// A test in the program may also have the next mkdirs of line lock folders refused with EIO, as
// smbnetfs answers a lock folder made while another client removes one, and every new name in
// its folder for a moment after (KvdShimRefuseLockFolders); and have fstat answer for files of
// a name's ending with the modification time of an hour before, as a share's client answers
// from the attributes it kept of the file that one replaced (KvdShimStaleTimesOf). statx asked
// with AT_STATX_FORCE_SYNC answers the truth, as the client then asks its server. Likewise
// lstat answers for a file of such an ending that is gone as for the file it was
// (KvdShimGhostsOf), as a client answers for another computer's file removed a moment ago.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum EMode { MODE_PLAIN, MODE_NFS, MODE_SMB, MODE_NONE };

EMode Mode() {
    static const EMode mode = [] {
        const char *name = std::getenv("KVD_STORAGE_LOCKS");
        if (!name)
            return MODE_PLAIN;
        if (std::strcmp(name, "nfs") == 0)
            return MODE_NFS;
        if (std::strcmp(name, "smb") == 0)
            return MODE_SMB;
        if (std::strcmp(name, "none") == 0)
            return MODE_NONE;
        return MODE_PLAIN;
    }();
    return mode;
}

template <typename F> F Real(const char *name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using ReadFn = ssize_t (*)(int, void *, size_t);
using WriteFn = ssize_t (*)(int, const void *, size_t);
using PreadFn = ssize_t (*)(int, void *, size_t, off_t);
using PwriteFn = ssize_t (*)(int, const void *, size_t, off_t);
using FlockFn = int (*)(int, int);

ReadFn RealRead() {
    static const ReadFn f = Real<ReadFn>("read");
    return f;
}

// The whole of a /proc file, read with the real read.
std::string ProcText(const char *path) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = RealRead()(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// Whether the regular file open as fd carries a flock lock that fd's own open file does not
// hold: I/O through fd is then refused, as a CIFS share refuses it.
bool LockedByAnother(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fdinfo/%d", fd);
    if (ProcText(self).find("\nlock:") != std::string::npos)
        return false;
    char key[96];
    std::snprintf(key, sizeof key, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    const std::string locks = ProcText("/proc/locks");
    for (size_t at = 0; at < locks.size();) {
        const size_t end = locks.find('\n', at);
        const std::string line = locks.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? locks.size() : end + 1;
        // Waiters ("->") hold nothing.
        if (line.find("FLOCK") != std::string::npos && line.find("->") == std::string::npos &&
            line.find(key) != std::string::npos)
            return true;
    }
    return false;
}

bool Refused(int fd) {
    if (Mode() != MODE_SMB || !LockedByAnother(fd))
        return false;
    errno = EACCES;
    return true;
}

std::atomic<int> g_lockFoldersToRefuse{0};
char g_staleSuffix[64];
char g_ghostSuffix[64];

bool EndsWith(const char *text, const char *end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

} // namespace

extern "C" {

// The next count mkdirs of a path ending in ".kvd-lock" fail with EIO and make nothing.
void KvdShimRefuseLockFolders(int count) {
    g_lockFoldersToRefuse = count;
}

int KvdShimLockFoldersLeftToRefuse() {
    return g_lockFoldersToRefuse;
}

void KvdShimStaleTimesOf(const char *suffix) {
    std::snprintf(g_staleSuffix, sizeof g_staleSuffix, "%s", suffix);
}

void KvdShimGhostsOf(const char *suffix) {
    std::snprintf(g_ghostSuffix, sizeof g_ghostSuffix, "%s", suffix);
}

int lstat(const char *path, struct stat *st) {
    static const auto real = Real<int (*)(const char *, struct stat *)>("lstat");
    const int result = real(path, st);
    if (result != 0 && errno == ENOENT && g_ghostSuffix[0] && EndsWith(path, g_ghostSuffix)) {
        *st = {};
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = 64;
        st->st_mtim.tv_sec = std::time(nullptr);
        return 0;
    }
    return result;
}

int lstat64(const char *path, struct stat64 *st) {
    return lstat(path, reinterpret_cast<struct stat *>(st));
}

int fstat(int fd, struct stat *st) {
    static const auto real = Real<int (*)(int, struct stat *)>("fstat");
    const int result = real(fd, st);
    char self[64], name[4096];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const ssize_t n = g_staleSuffix[0] ? ::readlink(self, name, sizeof name - 1) : -1;
    if (result == 0 && n > 0 && S_ISREG(st->st_mode)) {
        name[n] = 0;
        if (EndsWith(name, g_staleSuffix))
            st->st_mtim.tv_sec -= 3600;
    }
    return result;
}

int fstat64(int fd, struct stat64 *st) {
    return fstat(fd, reinterpret_cast<struct stat *>(st));
}

int mkdir(const char *path, mode_t mode) {
    static const auto real = Real<int (*)(const char *, mode_t)>("mkdir");
    int left = EndsWith(path, ".kvd-lock") ? g_lockFoldersToRefuse.load() : 0;
    while (left > 0 && !g_lockFoldersToRefuse.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) {
        errno = EIO;
        return -1;
    }
    return real(path, mode);
}

int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (Mode() == MODE_NONE && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Real<int (*)(const char *, int, ...)>("open")(path, flags, mode);
}

int flock(int fd, int operation) {
    static const FlockFn real = Real<FlockFn>("flock");
    const int kind = operation & (LOCK_EX | LOCK_SH);
    if (Mode() == MODE_NONE && kind) {
        errno = ENOLCK;
        return -1;
    }
    if (Mode() == MODE_NFS && kind) {
        const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        if ((kind == LOCK_EX && access == O_RDONLY) || (kind == LOCK_SH && access == O_WRONLY)) {
            errno = EBADF;
            return -1;
        }
    }
    return real(fd, operation);
}

ssize_t read(int fd, void *buffer, size_t size) {
    return Refused(fd) ? -1 : RealRead()(fd, buffer, size);
}

ssize_t write(int fd, const void *buffer, size_t size) {
    static const WriteFn real = Real<WriteFn>("write");
    return Refused(fd) ? -1 : real(fd, buffer, size);
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset) {
    static const PreadFn real = Real<PreadFn>("pread");
    return Refused(fd) ? -1 : real(fd, buffer, size, offset);
}

ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset) {
    static const PwriteFn real = Real<PwriteFn>("pwrite");
    return Refused(fd) ? -1 : real(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset) {
    return pread(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t size, off_t offset) {
    return pwrite(fd, buffer, size, offset);
}
}
