// Loaded before the flush order tests (LD_PRELOAD): notes, in the file KVD_FLUSH_LOG names, each
// flush of a file and each name it gets, one line each:
//   flush <dev>:<ino>    fsync of a regular file
//   name <dev>:<ino>     link or linkat that gave the file a name
//   rename <dev>:<ino>   a rename of the file (its inode as it was before)
// fails with EIO the flush of a regular file that KVD_FAIL_FLUSH counts to (1 the first after
// the variable took its value), as a disk that cannot write does, and, while KVD_NO_LINKS is
// set, refuses link() with EPERM, as a file system without hard links (FAT) does. While
// KVD_RENAME_TAKES_TARGET names the end of a path, a rename over a file of that name removes the
// file and then fails with EBUSY, as a Windows share's client does with a file in use: while the
// file renamed is held open in this process, or every time when the value ends with "*".
// Storage of other kinds, each while its variable is set:
//   KVD_NO_RENAME_NOREPLACE  renameat2 without replacing is refused (EINVAL), as by FUSE drivers;
//   KVD_NO_UNNAMED           no unnamed temporaries (open with O_TMPFILE fails with EOPNOTSUPP);
//   KVD_SHARE_OPEN_FILES     a file held open in this process cannot be removed or renamed
//                            (EBUSY), nor another renamed over it (EEXIST, as smbnetfs answers
//                            when another computer holds it open), as on a Windows share;
//   KVD_BUSY_FOR=<ms>:<text> a rename or removal of a path that contains text fails with EBUSY
//                            until ms after the first such refusal, as a share's client answers
//                            while its driver still lets a closed file go.
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename F> F Real(const char *name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void Note(const std::string &line) {
    const char *log = std::getenv("KVD_FLUSH_LOG");
    if (!log || !*log)
        return;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

std::string Id(const struct stat &st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Whether this flush of a regular file is the one KVD_FAIL_FLUSH asks to fail.
bool FailsNow() {
    static std::string counting;
    static long seen = 0;
    const char *value = std::getenv("KVD_FAIL_FLUSH");
    const std::string now = value ? value : "";
    if (now != counting) {
        counting = now;
        seen = 0;
    }
    return !now.empty() && ++seen == std::atol(now.c_str());
}

// Whether the file at path is held open by a descriptor of this process.
bool HeldOpen(const char *path) {
    struct stat named {};
    if (::stat(path, &named) != 0)
        return false;
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool held = false;
    while (const dirent *entry = ::readdir(fds)) {
        struct stat open {};
        const int fd = std::atoi(entry->d_name);
        held = held || (entry->d_name[0] != '.' && fd != ::dirfd(fds) && ::fstat(fd, &open) == 0 &&
                        open.st_dev == named.st_dev && open.st_ino == named.st_ino);
    }
    ::closedir(fds);
    return held;
}

// Whether a rename or removal of path is refused now as KVD_BUSY_FOR asks; the time counts from
// the first refusal after the variable took its value.
bool BusyNow(const char *path) {
    using Clock = std::chrono::steady_clock;
    static std::string counting;
    static Clock::time_point first;
    static bool started = false;
    const char *value = std::getenv("KVD_BUSY_FOR");
    const std::string now = value ? value : "";
    if (now != counting) {
        counting = now;
        started = false;
    }
    const size_t colon = now.find(':');
    if (colon == std::string::npos ||
        std::string(path).find(now.substr(colon + 1)) == std::string::npos)
        return false;
    if (!started) {
        first = Clock::now();
        started = true;
    }
    return Clock::now() - first < std::chrono::milliseconds(std::atol(now.c_str()));
}

void NoteNamed(int dirfd, const char *path) {
    struct stat st {};
    if (::fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0)
        Note("name " + Id(st));
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (std::getenv("KVD_NO_UNNAMED") && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Real<int (*)(const char *, int, ...)>("open")(path, flags, mode);
}

int unlink(const char *path) {
    if (BusyNow(path) || (std::getenv("KVD_SHARE_OPEN_FILES") && HeldOpen(path))) {
        errno = EBUSY;
        return -1;
    }
    return Real<int (*)(const char *)>("unlink")(path);
}

int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (FailsNow()) {
            errno = EIO;
            return -1;
        }
        Note("flush " + Id(st));
    }
    return Real<int (*)(int)>("fsync")(fd);
}

int linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags) {
    const int r = Real<int (*)(int, const char *, int, const char *, int)>("linkat")(
        olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0)
        NoteNamed(newdirfd, newpath);
    return r;
}

int link(const char *oldpath, const char *newpath) {
    if (std::getenv("KVD_NO_LINKS")) {
        errno = EPERM;
        return -1;
    }
    const int r = Real<int (*)(const char *, const char *)>("link")(oldpath, newpath);
    if (r == 0)
        NoteNamed(AT_FDCWD, newpath);
    return r;
}

int renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
              unsigned flags) {
    if ((flags & RENAME_NOREPLACE) && std::getenv("KVD_NO_RENAME_NOREPLACE")) {
        errno = EINVAL;
        return -1;
    }
    struct stat st {};
    const bool known = ::fstatat(olddirfd, oldpath, &st, AT_SYMLINK_NOFOLLOW) == 0;
    const int r = Real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2")(
        olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0 && known)
        Note("rename " + Id(st));
    return r;
}

int rename(const char *oldpath, const char *newpath) {
    if (BusyNow(newpath)) {
        errno = EBUSY;
        return -1;
    }
    if (std::getenv("KVD_SHARE_OPEN_FILES") && (HeldOpen(oldpath) || HeldOpen(newpath))) {
        errno = HeldOpen(oldpath) ? EBUSY : EEXIST;
        return -1;
    }
    if (const char *value = std::getenv("KVD_RENAME_TAKES_TARGET"); value && *value) {
        std::string end = value;
        const bool always = end.back() == '*';
        if (always)
            end.pop_back();
        const std::string to = newpath;
        if (to.size() >= end.size() && to.compare(to.size() - end.size(), end.size(), end) == 0 &&
            (always || HeldOpen(oldpath))) {
            ::unlink(newpath);
            errno = EBUSY;
            return -1;
        }
    }
    return renameat2(AT_FDCWD, oldpath, AT_FDCWD, newpath, 0);
}

} // extern "C"
