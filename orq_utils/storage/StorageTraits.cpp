#include "orq_utils/storage/StorageTraits.h"

#include "orq_utils/PathName.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace ORQ {

namespace {

// The file systems known here, by the type statfs gives them:
//  - local: kept by the kernel on a disk of this computer, so every writer of their files goes
//    through this kernel, whose flock they all see. Anything else (FUSE drivers, NFS, SMB, or a
//    file system not known here) may be written by other computers behind this one's back.
//  - keepsNumbers: keeps a file's number while the file lives, whether or not the kernel keeps
//    the file in memory (FileNumbersKept says which do not).
struct SKnownFileSystem {
    unsigned long type;
    bool local;
    bool keepsNumbers;
};
constexpr SKnownFileSystem kKnownFileSystems[] = {
    {0xEF53UL, true, true},      // ext2, ext3, ext4
    {0x58465342UL, true, true},  // xfs
    {0x9123683EUL, true, true},  // btrfs
    {0x01021994UL, true, true},  // tmpfs
    {0x858458F6UL, true, true},  // ramfs
    {0xF2F52010UL, true, true},  // f2fs
    {0x4D44UL, true, false},     // vfat, msdos: a file is numbered anew as it is read in
    {0x2011BAB0UL, true, false}, // exfat: likewise
    {0x7366746EUL, true, true},  // ntfs3
    {0x5346544EUL, true, true},  // ntfs
    {0x52654973UL, true, true},  // reiserfs
    {0x3153464AUL, true, true},  // jfs
    {0x794C7630UL, true, true},  // overlayfs (its files keep the numbers of the layer they lie in)
    {0x2FC12FC1UL, true, true},  // zfs
    {0xCA451A4EUL, true, true},  // bcachefs
    {0x6969UL, false, true},     // nfs (the server's file ids)
};

const SKnownFileSystem *KnownFileSystem(long type) {
    for (const SKnownFileSystem &known : kKnownFileSystems)
        if (known.type == static_cast<unsigned long>(type))
            return &known;
    return nullptr;
}

bool IsLocalKernelFileSystem(long type) {
    const SKnownFileSystem *known = KnownFileSystem(type);
    return known && known->local;
}

constexpr unsigned long kFuseMagic = 0x65735546UL;

bool KeepsFileNumbers(long type) {
    const SKnownFileSystem *known = KnownFileSystem(type);
    return known && known->keepsNumbers;
}

// Names of the probe's files: ".kvd-probe.<what>.<token>", hidden; the token names the maker,
// so that the sweeps remove the names of a probe whose process was killed part-way.
constexpr char kProbePrefix[] = ".kvd-probe.";
// How old a probe's name made on another computer may be before the sweeps take it for a
// leftover: a probe takes milliseconds.
constexpr time_t kStaleProbeSeconds = 10 * 60;

std::string ProbeName(const std::string &folder, const char *what) {
    return JoinPath(folder, std::string(kProbePrefix) + what + "." + NewMakerToken());
}

// Whether renameat2 without replacing was refused as a call this file system does not have.
bool NoReplaceUnsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

bool IsNoLockingAnswer(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS;
}

// The probes that need a file of their own, made at path (open as fd). The names still made
// when it returns are added to left, for the caller to remove once the file is closed (a Windows
// share removes no file that is held open).
void ProbeWithFile(const std::string &folder, const std::string &path, int fd,
                   SStorageTraits &traits, std::vector<std::string> &left) {
    traits.modes = ::fchmod(fd, 0644) == 0 || !ModesUnsupported(errno);

    // Two open files of one file exclude each other when flock works.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        traits.locks = !IsNoLockingAnswer(errno);
    } else {
        const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (other >= 0) {
            traits.locks = ::flock(other, LOCK_EX | LOCK_NB) != 0;
            ::close(other);
        }
        ::flock(fd, LOCK_UN);
    }

    const std::string linked = ProbeName(folder, "l");
    if (::link(path.c_str(), linked.c_str()) == 0) {
        struct stat a {
        }, b{};
        traits.linksKeepInode = ::lstat(path.c_str(), &a) == 0 &&
                                ::lstat(linked.c_str(), &b) == 0 && a.st_ino == b.st_ino;
        ::unlink(linked.c_str());
    } else {
        traits.hardLinks = !LinksUnsupported(errno);
        traits.linksKeepInode = traits.hardLinks;
    }

    std::string current = path;
    const std::string moved = ProbeName(folder, "r");
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) == 0)
        current = moved;
    else
        traits.renameNoReplace = !NoReplaceUnsupported(errno);

    // The file is still open: renamed over another name, as a temporary over its target.
    const std::string target = ProbeName(folder, "t");
    const int made = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made >= 0) {
        ::close(made);
        if (::rename(current.c_str(), target.c_str()) == 0)
            current = target;
        else
            traits.renamesOpenFiles = false;
    }
    left.push_back(current);
    left.push_back(target);

    const std::string held = ProbeName(folder, "h");
    const int other = ::open(held.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (other >= 0) {
        if (::unlink(held.c_str()) != 0) {
            traits.removesOpenFiles = false;
            left.push_back(held);
        }
        ::close(other);
    }
}

} // namespace

std::string ThisHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

std::string NewMakerToken() {
    static std::atomic<unsigned long> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return ThisHostName() + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           "-" + std::to_string(now);
}

bool MakerOfToken(const std::string &token, std::string &host, long &pid) {
    size_t end = token.size();
    for (int field = 0; field < 2; ++field) {
        end = token.rfind('-', end - 1);
        if (end == std::string::npos || end == 0)
            return false;
    }
    const size_t start = token.rfind('-', end - 1);
    if (start == std::string::npos)
        return false;
    host = token.substr(0, start);
    pid = std::atol(token.c_str() + start + 1);
    return pid > 0;
}

bool MakerMayLive(const std::string &token, time_t modified, time_t staleSeconds) {
    std::string host;
    long pid = 0;
    if (!MakerOfToken(token, host, pid) || host != ThisHostName())
        return std::time(nullptr) - modified < staleSeconds;
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool IsProbeLeftover(const std::string &leaf) {
    return leaf.compare(0, std::strlen(kProbePrefix), kProbePrefix) == 0;
}

void RemoveProbeLeftover(const std::string &path) {
    // ".kvd-probe.<what>.<token>"
    const std::string leaf = LeafOf(path);
    const size_t dot = leaf.find('.', std::strlen(kProbePrefix));
    struct stat st {};
    if (dot == std::string::npos || ::lstat(path.c_str(), &st) != 0 ||
        MakerMayLive(leaf.substr(dot + 1), st.st_mtime, kStaleProbeSeconds))
        return;
    UnlinkPatiently(path);
}

namespace {

// also: a second answer that is waited out as EBUSY is (0: none).
template <typename Call> int Patiently(Call call, int also = 0) {
    for (int tries = 0;; ++tries) {
        const int result = call();
        if (result == 0 || (errno != EBUSY && (also == 0 || errno != also)) || tries >= 250)
            return result;
        ::usleep(20000);
    }
}

} // namespace

int UnlinkPatiently(const std::string &path) {
    return Patiently([&] { return ::unlink(path.c_str()); });
}

int RemoveFolderPatiently(const std::string &path) {
    return Patiently([&] { return ::rmdir(path.c_str()); });
}

int RenamePatiently(const std::string &from, const std::string &to) {
    return Patiently([&] { return ::rename(from.c_str(), to.c_str()); }, EEXIST);
}

bool RenameRefusedAsHeldOpen(int err) {
    return err == EBUSY || err == EEXIST;
}

int WriteRefusal(int err, int fd, const std::string &folder, unsigned long long needed) {
    if (err != EPERM && err != EIO)
        return err;
    struct statvfs fs {};
    const int asked =
        fd >= 0 ? ::fstatvfs(fd, &fs) : ::statvfs(folder.empty() ? "." : folder.c_str(), &fs);
    if (asked != 0)
        return err;
    const unsigned long long room =
        static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
    return room < needed ? ENOSPC : err;
}

bool LinksUnsupported(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS || err == EMLINK;
}

bool ModesUnsupported(int err) {
    return err == EPERM || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

bool LocksReachOtherComputers(const std::string &folder) {
    const char *where = folder.empty() ? "." : folder.c_str();
    struct statfs fs {};
    if (::statfs(where, &fs) != 0 || IsLocalKernelFileSystem(fs.f_type))
        return true;
    // A FUSE driver over a block device of this computer (exfat-fuse, ntfs-3g on a USB stick:
    // "fuseblk") keeps a disk that no other computer writes: its device number is the disk's,
    // where a network client's is an anonymous one (major 0).
    struct stat st {};
    return static_cast<unsigned long>(fs.f_type) == kFuseMagic && ::stat(where, &st) == 0 &&
           major(st.st_dev) != 0;
}

namespace {

// FileNumbersKept for device, whose file system's statfs(2) ask gives the first time.
template <typename Ask> bool NumbersKeptOn(unsigned long long device, Ask ask) {
    // A device number names one mounted file system while it is mounted; one unmounted may give
    // its number to the next, which is then taken for what the first was.
    static std::mutex mutex;
    static std::map<unsigned long long, bool> kept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = kept.find(device);
        if (found != kept.end())
            return found->second;
    }
    struct statfs fs {};
    if (ask(fs) != 0)
        return false;
    const bool keeps = KeepsFileNumbers(fs.f_type);
    std::lock_guard<std::mutex> lock(mutex);
    kept.emplace(device, keeps);
    return keeps;
}

} // namespace

bool FileNumbersKept(int fd, unsigned long long device) {
    return NumbersKeptOn(device, [fd](struct statfs &fs) { return ::fstatfs(fd, &fs); });
}

bool FileNumbersKept(const std::string &path, unsigned long long device) {
    return NumbersKeptOn(device,
                         [&path](struct statfs &fs) { return ::statfs(path.c_str(), &fs); });
}

bool FolderMayBeWritten(const std::string &folder, std::string *why) {
    const char *where = folder.empty() ? "." : folder.c_str();
    struct statvfs fs {};
    int err = 0;
    if (::statvfs(where, &fs) == 0 && (fs.f_flag & ST_RDONLY))
        err = EROFS;
    else if (::access(where, W_OK) != 0)
        err = errno;
    if (err && why)
        *why = std::strerror(err);
    return err == 0;
}

SStorageTraits ProbeStorage(const std::string &folder) {
    SStorageTraits traits;
    const std::string where = folder.empty() ? std::string(".") : folder;
    traits.locksReachOtherComputers = LocksReachOtherComputers(where);

#ifdef O_TMPFILE
    // Naming an unnamed file goes through /proc/self/fd (linking by descriptor alone needs a
    // privilege): without /proc there are none to use.
    int unnamed = -1;
    if (::access("/proc/self/fd", X_OK) == 0)
        unnamed = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    traits.unnamedTemporaries = unnamed >= 0;
    if (unnamed >= 0)
        ::close(unnamed);
#else
    traits.unnamedTemporaries = false;
#endif

    const std::string path = ProbeName(where, "f");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return traits; // a folder that cannot be written: its writes say why
    std::vector<std::string> left;
    ProbeWithFile(where, path, fd, traits, left);
    ::close(fd);
    // Closed a moment ago: a share's client may still be releasing them.
    for (const std::string &name : left)
        UnlinkPatiently(name);
    traits.probed = true;
    return traits;
}

SStorageTraits StorageTraitsOf(const std::string &folder) {
    // Kept by folder and device: a folder that another file system was mounted on since is
    // asked again.
    struct stat st {};
    const std::string where = folder.empty() ? std::string(".") : folder;
    const bool known = ::stat(where.c_str(), &st) == 0;
    const std::string key =
        std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + where;
    static std::mutex mutex;
    static std::map<std::string, SStorageTraits> kept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = kept.find(key);
        if (found != kept.end())
            return found->second;
    }
    const SStorageTraits traits = ProbeStorage(where);
    if (known && traits.probed) {
        std::lock_guard<std::mutex> lock(mutex);
        kept.emplace(key, traits);
    }
    return traits;
}

bool RenameNoReplace(const std::string &from, const std::string &to, const SStorageTraits &traits) {
    if (traits.renameNoReplace) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (!NoReplaceUnsupported(errno))
            return false;
    }
    if (traits.hardLinks) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            UnlinkPatiently(from);
            return true;
        }
        if (!LinksUnsupported(errno))
            return false;
    }
    // The name reserved by an empty file made exclusively: whoever made it first has it.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    // The reservation was closed a moment ago: a share's client may still be releasing it.
    if (RenamePatiently(from, to) == 0)
        return true;
    const int err = errno;
    UnlinkPatiently(to);
    errno = err;
    return false;
}

} // namespace ORQ
