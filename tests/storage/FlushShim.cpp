// Loaded before the flush order tests (LD_PRELOAD): notes, in the file KVD_FLUSH_LOG names, each
// flush of a file and each name it gets, one line each:
//   flush <dev>:<ino>    fsync of a regular file
//   name <dev>:<ino>     link or linkat that gave the file a name
//   rename <dev>:<ino>   a rename of the file (its inode as it was before)
// fails with EIO the flush of a regular file that KVD_FAIL_FLUSH counts to (1 the first after
// the variable took its value), as a disk that cannot write does, and, while KVD_NO_LINKS is
// set, refuses link() with EPERM, as a file system without hard links (FAT) does. While
// KVD_RENAME_TAKES_TARGET names the end of a path, a rename over a file of that name removes the
// file and then fails with EBUSY, as a Windows share's client does with a file held open: once,
// or every time when the value ends with "*".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void NoteNamed(int dirfd, const char *path) {
    struct stat st {};
    if (::fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0)
        Note("name " + Id(st));
}

} // namespace

extern "C" {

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
    struct stat st {};
    const bool known = ::fstatat(olddirfd, oldpath, &st, AT_SYMLINK_NOFOLLOW) == 0;
    const int r = Real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2")(
        olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0 && known)
        Note("rename " + Id(st));
    return r;
}

int rename(const char *oldpath, const char *newpath) {
    static bool tookOnce = false;
    if (const char *value = std::getenv("KVD_RENAME_TAKES_TARGET"); value && *value) {
        std::string end = value;
        const bool always = end.back() == '*';
        if (always)
            end.pop_back();
        const std::string to = newpath;
        if ((always || !tookOnce) && to.size() >= end.size() &&
            to.compare(to.size() - end.size(), end.size(), end) == 0) {
            tookOnce = true;
            ::unlink(newpath);
            errno = EBUSY;
            return -1;
        }
    }
    return renameat2(AT_FDCWD, oldpath, AT_FDCWD, newpath, 0);
}

} // extern "C"
