#include "orq_utils/storage/DotLock.h"

#include "orq_utils/PathName.h"
#include "orq_utils/SmallFile.h"
#include "orq_utils/storage/StorageTraits.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ORQ {

namespace {

constexpr size_t kMaxLockBytes = 4096;
// Beside a lock file: the marker of a maker ("<lock>.maker-<token>"), a stale lock moved
// aside to be removed ("<lock>.stale-<token>") and the guard of its taker ("<lock>.taker").
constexpr char kMarker[] = ".maker-";
constexpr char kAside[] = ".stale-";
constexpr char kTaker[] = ".taker";
// Where the storage has no hard links a lock is a folder, made by mkdir, with its text in a file
// of this name inside: a share's client may let two computers both make one file with O_EXCL
// (smbnetfs does, at the same moment), but the server makes a folder for one of them only.
constexpr char kHolderLeaf[] = "holder";

bool MayLive(const std::string &token, time_t modified) {
    return MakerMayLive(token, modified, kStaleLockSeconds);
}

// Whether a maker of the lock file path may be at work: its makers leave a marker beside it
// from before the file exists until its text is written. own: the caller's own marker, which
// does not count.
bool AnyMakerMayLive(const std::string &path, const std::string &own) {
    const std::string folder = FolderOf(path), prefix = LeafOf(path) + kMarker;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                             &::closedir);
    if (!dir)
        return true;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (name.compare(0, prefix.size(), prefix) == 0 && name != own &&
            ::lstat(JoinPath(folder, name).c_str(), &st) == 0 &&
            MayLive(name.substr(prefix.size()), st.st_mtime))
            return true;
    }
    return false;
}

} // namespace

bool ParseDotLock(const std::string &text, SDotLockHolder &holder) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "kvd line lock")
        return false;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "host")
            holder.host = value;
        else if (key == "pid")
            holder.pid = std::atol(value.c_str());
        else if (key == "time")
            holder.since = std::atoll(value.c_str());
        else if (key == "token")
            holder.token = value;
    }
    return !holder.token.empty();
}

namespace {

// The text of the lock (or marker, or guard) at path: the file's, or a lock folder's holder's.
bool ReadText(const std::string &path, std::string &text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        const int folder = fd;
        fd = ::openat(folder, kHolderLeaf, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        ::close(folder);
        if (fd < 0)
            return false;
    }
    const ESmallFileRead read = ReadSmallFile(fd, kMaxLockBytes, text);
    ::close(fd);
    return read == SMALL_FILE_READ;
}

// Removes the lock (or guard, or one moved aside) at path, a file or a lock folder with its
// holder; -1 with errno when it cannot.
int RemoveLockAt(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return UnlinkPatiently(path);
    UnlinkPatiently(JoinPath(path, kHolderLeaf));
    return RemoveFolderPatiently(path);
}

// Whether the lock at path, found with holder (known: it could be read) and modified at
// modified, was left by a maker that is gone (linked: locks there are made by a link); byAge:
// judged by its age alone.
bool IsStale(const std::string &path, const SDotLockHolder &holder, bool known, time_t modified,
             bool linked, bool &byAge, const std::string &own = std::string()) {
    byAge = false;
    // One without its text, where locks are not made by links, was made by a maker that has not
    // written it yet, or died first: its markers tell which. Made by a link, a lock always has
    // its text; one that cannot be read is judged by its age alone.
    if (!known && !linked && !AnyMakerMayLive(path, own))
        return true;
    if (known && holder.host == ThisHostName()) {
        if (holder.pid == ::getpid())
            return false; // another thread of this process
        if (holder.pid > 0 && ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH)
            return true;
        if (holder.pid > 0)
            return false; // alive here
    }
    byAge = std::time(nullptr) - modified >= kStaleLockSeconds;
    return byAge;
}

// Moves the stale lock at path aside and removes it, when the file moved is still the one that
// was judged (text): a taker that came first has made a new one meanwhile, which stays.
void TakeAway(const std::string &path, const std::string &text) {
    const std::string aside = path + kAside + NewMakerToken();
    if (RenamePatiently(path, aside) != 0)
        return;
    std::string moved;
    if (ReadText(aside, moved) && moved != text) {
        // A live one: back under its name unless another was made there since.
        if (::link(aside.c_str(), path.c_str()) == 0 || errno == EEXIST) {
            RemoveLockAt(aside);
            return;
        }
        RenamePatiently(aside, path);
        return;
    }
    RemoveLockAt(aside);
}

// "<lock>" made at path from marker, which holds its text: linked to it, or a folder that the
// marker moves into; never over a file or folder there: 0, or -1 with errno (EEXIST: one is
// there).
int MakeExclusive(const std::string &path, const std::string &marker, bool linked) {
    if (linked) {
        const int made = ::link(marker.c_str(), path.c_str());
        // sshfs answers a link to a taken name with EPERM, not EEXIST.
        struct stat st {};
        if (made != 0 && errno != EEXIST && ::lstat(path.c_str(), &st) == 0)
            errno = EEXIST;
        return made;
    }
    if (::mkdir(path.c_str(), 0755) != 0)
        return -1;
    // The marker, written and closed before, becomes the holder: its text comes with its name.
    // A file written just now may show empty to another client of a share a moment longer.
    if (RenamePatiently(marker, JoinPath(path, kHolderLeaf)) == 0)
        return 0;
    const int err = errno;
    RemoveLockAt(path);
    errno = err;
    return -1;
}

std::string LockText(const std::string &token) {
    return "kvd line lock\nhost " + ThisHostName() + "\npid " + std::to_string(::getpid()) +
           "\ntime " + std::to_string(static_cast<long long>(std::time(nullptr))) + "\ntoken " +
           token + "\n";
}

// The text of the file at path, empty when it cannot be read.
std::string TextOf(const std::string &path) {
    std::string text;
    return ReadText(path, text) ? text : std::string();
}

// Removes the guard of a taker of the lock beside it when that taker is gone, judged as a lock
// is (its markers stand for it while it has no text yet; own, the caller's, does not); false
// while the taker may be at work.
bool RemoveStaleGuard(const std::string &guard, bool linked, const std::string &own) {
    const std::string lock = guard.substr(0, guard.size() - std::strlen(kTaker));
    struct stat st {};
    if (::lstat(guard.c_str(), &st) != 0)
        return true;
    const std::string text = TextOf(guard);
    SDotLockHolder holder;
    const bool known = ParseDotLock(text, holder);
    bool byAge = false;
    if (!IsStale(lock, holder, known, st.st_mtime, linked, byAge, own))
        return false;
    TakeAway(guard, text);
    return true;
}

// Makes the lock at path from marker, or takes over a stale one there: its takers go one at a
// time, through a guard made as a lock is. A taker that moved aside a lock another had just
// made in the stale one's place could not put it back once a third had made one meanwhile: the
// line had two holders. The lock is removed only while it is still the one judged stale.
EDotLock MakeOrTakeOver(const std::string &path, const std::string &marker,
                        const std::string &token, bool linked, SDotLockHolder &holder,
                        bool &staleByAge) {
    if (MakeExclusive(path, marker, linked) == 0)
        return DOT_LOCK_MADE;
    if (errno != EEXIST)
        return DOT_LOCK_FAILED;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? DOT_LOCK_TOOK_STALE : DOT_LOCK_FAILED; // gone meanwhile: again
    std::string found = TextOf(path);
    bool known = ParseDotLock(found, holder);
    // A share's client may show another's lock a moment before its text: it is read again for
    // a second before it is judged by its markers, which a client's listing may lack as long.
    for (int look = 0; !known && !linked && look < 20; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? DOT_LOCK_TOOK_STALE : DOT_LOCK_FAILED;
        found = TextOf(path);
        known = ParseDotLock(found, holder);
    }
    const std::string own = LeafOf(marker);
    if (!IsStale(path, holder, known, st.st_mtime, linked, staleByAge, own))
        return DOT_LOCK_HELD;
    const std::string guard = path + kTaker;
    if (MakeExclusive(guard, marker, linked) != 0) {
        if (errno != EEXIST)
            return DOT_LOCK_FAILED;
        // Another takes it over this moment, or was killed at it: then its guard goes, and the
        // stale lock is tried again.
        return RemoveStaleGuard(guard, linked, own) ? DOT_LOCK_TOOK_STALE : DOT_LOCK_HELD;
    }
    if (::lstat(path.c_str(), &st) == 0 && TextOf(path) == found)
        TakeAway(path, found);
    else
        staleByAge = false; // another took it over first, and says so
    RemoveDotLock(guard, token);
    return DOT_LOCK_TOOK_STALE;
}

} // namespace

EDotLock TryDotLock(const std::string &path, std::string &token, SDotLockHolder &holder,
                    bool &staleByAge) {
    holder = SDotLockHolder();
    staleByAge = false;
    token = NewMakerToken();
    const std::string text = LockText(token);
    // The marker says who makes the lock until its text is written (see IsStale), and stays
    // while this maker takes a stale one over. Where the storage has hard links it holds the
    // text itself, and becomes the lock by a link, which never replaces: a lock there is never
    // seen without its text. A client of a share may see another's file a while before its
    // bytes.
    const std::string marker = path + kMarker + token;
    const int mark = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (mark < 0) {
        // smbnetfs may answer EIO to a file it made.
        const int err = errno;
        ::unlink(marker.c_str());
        errno = err;
        return DOT_LOCK_FAILED;
    }
    const bool marked = ::write(mark, text.data(), text.size()) == ssize_t(text.size());
    if (::close(mark) != 0 || !marked) {
        UnlinkPatiently(marker);
        errno = EIO;
        return DOT_LOCK_FAILED;
    }
    const bool linked = StorageTraitsOf(FolderOf(path)).hardLinks;
    const EDotLock result = MakeOrTakeOver(path, marker, token, linked, holder, staleByAge);
    const int err = errno;
    UnlinkPatiently(marker);
    errno = err;
    return result;
}

bool ReadDotLock(const std::string &path, SDotLockHolder &holder) {
    std::string text;
    holder = SDotLockHolder();
    return ReadText(path, text) && ParseDotLock(text, holder);
}

void RemoveDotLock(const std::string &path, const std::string &token) {
    SDotLockHolder holder;
    if (ReadDotLock(path, holder) && holder.token == token)
        RemoveLockAt(path);
}

bool IsDotLockLeftover(const std::string &leaf) {
    const size_t at = leaf.find(".kvd-lock.");
    return at != std::string::npos && (leaf.compare(at + 9, std::strlen(kMarker), kMarker) == 0 ||
                                       leaf.compare(at + 9, std::strlen(kAside), kAside) == 0 ||
                                       leaf.compare(at + 9, std::strlen(kTaker), kTaker) == 0);
}

void RemoveDotLockLeftover(const std::string &path) {
    const std::string leaf = LeafOf(path);
    if (leaf.size() > std::strlen(kTaker) &&
        leaf.compare(leaf.size() - std::strlen(kTaker), std::string::npos, kTaker) == 0) {
        RemoveStaleGuard(path, StorageTraitsOf(FolderOf(path)).hardLinks, std::string());
        return;
    }
    const size_t marker = leaf.find(std::string(".kvd-lock") + kMarker);
    struct stat st {};
    if (marker != std::string::npos) {
        // A marker whose maker may still be at work stays.
        const std::string token = leaf.substr(marker + 9 + std::strlen(kMarker));
        if (::lstat(path.c_str(), &st) != 0 || MayLive(token, st.st_mtime))
            return;
    }
    RemoveLockAt(path);
}

std::string DescribeHolder(const SDotLockHolder &holder) {
    if (holder.token.empty())
        return std::string();
    return "computer " + holder.host + ", process " + std::to_string(holder.pid);
}

} // namespace ORQ
