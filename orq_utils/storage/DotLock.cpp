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
#include <vector>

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

// The tokens of the makers of the lock file at path whose markers stand beside it, but own (the
// caller's): its makers leave one from before it exists until its text is written.
std::vector<std::string> MakersOf(const std::string &path, const std::string &own) {
    const std::string folder = FolderOf(path), prefix = LeafOf(path) + kMarker;
    std::vector<std::string> tokens;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                             &::closedir);
    while (dir) {
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && name != own)
            tokens.push_back(name.substr(prefix.size()));
    }
    return tokens;
}

// Whether a lock file whose makers are makers (MakersOf), seen without its text, was left by a
// maker of this computer that is gone: every one names a process of this computer that no
// longer runs. Another computer's, or none seen, leave it to the lease.
bool MakersGoneHere(const std::vector<std::string> &makers) {
    const std::string here = ThisHostName() + "-";
    for (const std::string &token : makers)
        if (token.compare(0, here.size(), here) != 0 || MakerMayLive(token, 0, 0))
            return false;
    return !makers.empty();
}

// A holder for a lock file seen without its text, as the token of its maker names it.
SDotLockHolder HolderOfMaker(const std::string &token) {
    SDotLockHolder holder;
    const size_t count = token.rfind('-', token.rfind('-') - 1);
    const size_t pid = count == std::string::npos ? count : token.rfind('-', count - 1);
    if (pid == std::string::npos || pid == 0)
        return holder;
    holder.host = token.substr(0, pid);
    holder.pid = std::atol(token.c_str() + pid + 1);
    holder.token = token;
    return holder;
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
        else if (key == "renewed") {
            holder.renewedAt = std::atoll(value.c_str());
            const size_t count = value.find(' ');
            holder.renewals =
                count == std::string::npos ? 0 : std::strtoul(value.c_str() + count, nullptr, 10);
        }
    }
    return !holder.token.empty();
}

std::string FormatDotLock(const SDotLockHolder &holder) {
    char renewed[64];
    std::snprintf(renewed, sizeof renewed, "%012lld %010lu", holder.renewedAt,
                  holder.renewals % 10000000000UL);
    return "kvd line lock\nhost " + holder.host + "\npid " + std::to_string(holder.pid) +
           "\ntime " + std::to_string(holder.since) + "\ntoken " + holder.token + "\nrenewed " +
           renewed + "\n";
}

namespace {

// Opens the file that holds the text of the lock (or marker, or guard) at path: the file
// itself, or a lock folder's holder. flags: O_RDONLY or O_RDWR.
int OpenText(const std::string &path, int flags) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        const int folder = fd;
        fd = ::openat(folder, kHolderLeaf, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        ::close(folder);
        return fd;
    }
    if (flags == O_RDONLY)
        return fd;
    ::close(fd);
    return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// The text of the lock (or marker, or guard) at path: the file's, or a lock folder's holder's.
bool ReadText(const std::string &path, std::string &text) {
    const int fd = OpenText(path, O_RDONLY);
    if (fd < 0)
        return false;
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

// Removes the lock (or guard) at path as RemoveLockAt does; a lock folder is first moved aside,
// so that one killed between the removal of its text and its own is never left without its text
// under the lock's name (where it could not be told from one whose text is yet to come).
int RemoveLockAside(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return RemoveLockAt(path);
    const std::string aside = path + kAside + NewMakerToken();
    return RenamePatiently(path, aside) == 0 ? RemoveLockAt(aside) : RemoveLockAt(path);
}

// Moves the ended lock at path aside and removes it, when the file moved is still the one that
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
    SDotLockHolder holder;
    holder.host = ThisHostName();
    holder.pid = ::getpid();
    holder.since = holder.renewedAt = static_cast<long long>(std::time(nullptr));
    holder.token = token;
    return FormatDotLock(holder);
}

// The text of the file at path, empty when it cannot be read.
std::string TextOf(const std::string &path) {
    std::string text;
    return ReadText(path, text) ? text : std::string();
}

// Reads the text of the lock (or guard) at path into found and holder again, for a second at
// most, while it cannot be read: a share's client may show another's lock a moment before its
// text, and a stick's driver may fail a read while it is busy. false once the lock went.
bool ReadAgain(const std::string &path, std::string &found, SDotLockHolder &holder, bool &known) {
    for (int look = 0; !known && look < 20; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return false;
        found = TextOf(path);
        known = ParseDotLock(found, holder);
    }
    return true;
}

// Removes the guard of a taker of the lock beside it once lease judges its taker ended, as a
// lock is judged (own: the caller's marker); false while the taker may be at work (seen: what
// was judged).
bool RemoveEndedGuard(const std::string &guard, CLockLease &lease, const std::string &own,
                      CLockLease::SJudgement &seen) {
    struct stat st {};
    if (::lstat(guard.c_str(), &st) != 0)
        return true;
    std::string text = TextOf(guard);
    SDotLockHolder holder;
    bool known = ParseDotLock(text, holder);
    if (!ReadAgain(guard, text, holder, known))
        return true;
    seen = lease.Judge(guard, text, holder, known);
    if (!seen.ended && (known || !MakersGoneHere(MakersOf(
                                     guard.substr(0, guard.size() - std::strlen(kTaker)), own))))
        return false;
    TakeAway(guard, text);
    lease.Forget(guard);
    return true;
}

// Makes the lock at path from marker, or takes over an ended one there: its takers go one at a
// time, through a guard made as a lock is. A taker that moved aside a lock another had just
// made in the ended one's place could not put it back once a third had made one meanwhile: the
// line had two holders. The lock is removed only while it is still the one judged ended.
EDotLock MakeOrTakeOver(const std::string &path, const std::string &marker,
                        const std::string &token, bool linked, CLockLease &lease,
                        SDotLockHolder &holder, CLockLease::SJudgement &seen) {
    if (MakeExclusive(path, marker, linked) == 0) {
        lease.Forget(path);
        return DOT_LOCK_MADE;
    }
    if (errno != EEXIST)
        return DOT_LOCK_FAILED;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? DOT_LOCK_TOOK_STALE : DOT_LOCK_FAILED; // gone meanwhile: again
    // A lock seen without its text is read again first; one that stays so is judged by its
    // makers' markers when they are all of gone processes of this computer, else by its lease.
    std::string found = TextOf(path);
    bool known = ParseDotLock(found, holder);
    if (!linked && !ReadAgain(path, found, holder, known))
        return DOT_LOCK_TOOK_STALE; // gone meanwhile: again
    const std::string own = LeafOf(marker);
    seen = lease.Judge(path, found, holder, known);
    const std::vector<std::string> makers =
        known ? std::vector<std::string>() : MakersOf(path, own);
    if (!known && !makers.empty())
        holder = HolderOfMaker(makers.front()); // for what a wait and a takeover say
    if (!seen.ended && (known || !MakersGoneHere(makers)))
        return DOT_LOCK_HELD;
    const std::string guard = path + kTaker;
    if (MakeExclusive(guard, marker, linked) != 0) {
        if (errno != EEXIST)
            return DOT_LOCK_FAILED;
        // Another takes it over this moment, or was killed at it: then its guard goes, and the
        // ended lock is tried again.
        CLockLease::SJudgement guardSeen;
        if (!RemoveEndedGuard(guard, lease, own, guardSeen)) {
            seen = guardSeen;
            return DOT_LOCK_HELD;
        }
        return DOT_LOCK_TOOK_STALE;
    }
    if (::lstat(path.c_str(), &st) == 0 && TextOf(path) == found)
        TakeAway(path, found);
    else
        holder = SDotLockHolder(); // another took it over first, and says so
    lease.Forget(path);
    RemoveDotLock(guard, token);
    return DOT_LOCK_TOOK_STALE;
}

} // namespace

EDotLock TryDotLock(const std::string &path, CLockLease &lease, std::string &token,
                    SDotLockHolder &holder, CLockLease::SJudgement &seen) {
    holder = SDotLockHolder();
    seen = CLockLease::SJudgement();
    token = NewMakerToken();
    const std::string text = LockText(token);
    // The marker says who makes the lock until its text is written, and stays while this maker
    // takes an ended one over. Where the storage has hard links it holds the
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
    const EDotLock result = MakeOrTakeOver(path, marker, token, linked, lease, holder, seen);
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
        RemoveLockAside(path);
}

bool IsDotLockLeftover(const std::string &leaf) {
    const size_t at = leaf.find(".kvd-lock.");
    return at != std::string::npos && (leaf.compare(at + 9, std::strlen(kMarker), kMarker) == 0 ||
                                       leaf.compare(at + 9, std::strlen(kAside), kAside) == 0 ||
                                       leaf.compare(at + 9, std::strlen(kTaker), kTaker) == 0);
}

bool RenewDotLock(const std::string &path, const std::string &token) {
    const int fd = OpenText(path, O_RDWR);
    if (fd < 0)
        return false;
    std::string text;
    SDotLockHolder holder;
    bool renewed = false;
    if (ReadSmallFile(fd, kMaxLockBytes, text) == SMALL_FILE_READ && ParseDotLock(text, holder) &&
        holder.token == token) {
        // Of the same length, written in place: a reader never finds it shorter, or without text.
        ++holder.renewals;
        holder.renewedAt = static_cast<long long>(std::time(nullptr));
        const std::string next = FormatDotLock(holder);
        renewed = next.size() == text.size() &&
                  ::pwrite(fd, next.data(), next.size(), 0) == ssize_t(next.size());
    }
    ::close(fd);
    return renewed;
}

std::string DotLockOfLeftover(const std::string &path) {
    const std::string leaf = LeafOf(path);
    const size_t at = leaf.find(".kvd-lock.");
    return at == std::string::npos ? std::string()
                                   : JoinPath(FolderOf(path), leaf.substr(0, at + 9));
}

void RemoveDotLockLeftover(const std::string &path, CLockLease &lease, bool lockHeld) {
    const std::string leaf = LeafOf(path);
    if (leaf.size() > std::strlen(kTaker) &&
        leaf.compare(leaf.size() - std::strlen(kTaker), std::string::npos, kTaker) == 0) {
        CLockLease::SJudgement seen;
        RemoveEndedGuard(path, lease, std::string(), seen);
        return;
    }
    // A maker's marker goes while its lock is held, by whoever holds it: a maker at work then
    // cannot make the lock anyway, and tries again. Without the lock held, one whose maker may
    // still be at work stays.
    const size_t marker = leaf.find(std::string(".kvd-lock") + kMarker);
    if (marker != std::string::npos && !lockHeld &&
        lease.MakerMayLive(leaf.substr(marker + 9 + std::strlen(kMarker))))
        return;
    RemoveLockAt(path);
}

void RemoveLeftoversOfDotLock(const std::string &path, CLockLease &lease) {
    const std::string folder = FolderOf(path), prefix = LeafOf(path) + ".";
    std::vector<std::string> leftovers;
    {
        std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                 &::closedir);
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0 && IsDotLockLeftover(name))
                leftovers.push_back(name);
        }
    }
    for (const std::string &leaf : leftovers)
        RemoveDotLockLeftover(JoinPath(folder, leaf), lease, true);
}

std::string DescribeHolder(const SDotLockHolder &holder) {
    if (holder.token.empty())
        return std::string();
    return "computer " + holder.host + ", process " + std::to_string(holder.pid);
}

} // namespace ORQ
