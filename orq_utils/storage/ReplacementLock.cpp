#include "orq_utils/storage/ReplacementLock.h"

#include "orq_utils/MessageSink.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/DotLock.h"
#include "orq_utils/storage/LockWait.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ORQ {

namespace {

std::atomic<CReplacementLock::WaitHook> g_waitHook{nullptr};

// A line's lock as this thread holds it: the locked file (flock) or the lock file made
// (DotLock), and how many CReplacementLock of the thread hold it.
struct SHolding {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool removable = false; // its holder removes the file on release
    bool unlocked = false;  // held on storage that cannot lock: only this process's turns apply
    std::string token;      // a lock file made exclusively (DotLock)
    CLockLease *lease = nullptr; // which renews that lock file
    int count = 0;
};

// The lock files this thread holds, what waits to be said until it holds none and its command
// lets it, and how deep its commands' scopes (CLineCommand) nest.
thread_local std::map<std::string, SHolding> t_held;
thread_local std::vector<std::function<void()>> t_kept;
thread_local int t_scopes = 0;
// The lock files that another kept for a whole wait in this thread's command.
thread_local std::set<std::string> t_waitedInVain;

// The lock files held in this process on storage that cannot lock, so that its threads still
// take turns there.
std::mutex g_unlockedMutex;
std::set<std::string> g_unlockedHeld;

// The folders already said to be unable to lock.
std::mutex g_saidMutex;
std::set<std::string> g_saidFolders;

// Opens the lock file for reading and writing, made when it is not there. One that another
// user made, and this one may only read, is opened for reading: where locks need a descriptor
// open for writing it cannot be locked, and the lock says so.
int OpenLockFile(const std::string &path) {
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    if (fd >= 0 || (errno != EACCES && errno != EROFS))
        return fd;
    const int err = errno;
    const int readOnly = ::open(path.c_str(), O_RDONLY | flags);
    if (readOnly < 0)
        errno = err;
    return readOnly;
}

// Tells the program's hook what this thread waits for and how long it may still last.
void CallHook(const SLineWait &wait) {
    if (const CReplacementLock::WaitHook hook = g_waitHook)
        hook(wait);
}

// Takes path in this process's own list of lines held without a lock; EWOULDBLOCK while
// another thread holds it.
bool TakeUnlocked(const std::string &path) {
    std::lock_guard<std::mutex> lock(g_unlockedMutex);
    if (!g_unlockedHeld.insert(path).second) {
        errno = EWOULDBLOCK;
        return false;
    }
    return true;
}

void ReleaseUnlocked(const std::string &path) {
    std::lock_guard<std::mutex> lock(g_unlockedMutex);
    g_unlockedHeld.erase(path);
}

// Says once per folder that its storage cannot lock, and why; kept until the thread's command
// lets its lines go.
void SayCannotLock(const std::string &lockPath, int err) {
    const std::string folder = FolderOf(lockPath);
    {
        std::lock_guard<std::mutex> lock(g_saidMutex);
        if (!g_saidFolders.insert(folder).second)
            return;
    }
    const std::string text =
        "The folder " + folder + " cannot lock files (" + std::strerror(err) +
        "): its lines are written as if this program were the only one writing them. Do not "
        "change them from another program or computer while this one writes them.";
    CReplacementLock::AfterRelease([text] { ShowMessage(text, MB_OK | MB_ICONWARNING); });
}

// Calls attempt until it returns anything but EWOULDBLOCK (0: had; else an error) or deadline
// passed (which attempt may move), pausing a few milliseconds between calls and telling the wait
// hook about every tenth of a second what it waits for (wait) and how long it may still last,
// and when it is over. true when had; false with errno (EWOULDBLOCK at the deadline).
bool PollUntil(const std::function<int()> &attempt, std::chrono::steady_clock::time_point &deadline,
               SLineWait &wait) {
    using Clock = std::chrono::steady_clock;
    // The pause grows from a millisecond, so a lock held for a moment is had at once, to a
    // limit that keeps a long wait's cost low.
    auto pause = std::chrono::milliseconds(1);
    const auto hookEvery = std::chrono::milliseconds(100);
    auto nextHook = Clock::now() + hookEvery;
    bool told = false;
    for (;;) {
        const int result = attempt();
        const auto now = Clock::now();
        if (result != EWOULDBLOCK || now >= deadline) {
            if (told) {
                wait.leftMs = -1;
                CallHook(wait);
            }
            errno = result;
            return result == 0;
        }
        if (now >= nextHook) {
            wait.leftMs =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
            CallHook(wait);
            told = true;
            nextHook = Clock::now() + hookEvery;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>({pause, deadline - now}));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool PollUntil(const std::function<int()> &attempt, std::chrono::steady_clock::time_point deadline,
               const std::string &line) {
    SLineWait wait;
    wait.line = line;
    return PollUntil(attempt, deadline, wait);
}

// Notes that the lock file of line was taken over from holder (of another computer), said
// for all such lines of one holder once the thread's command lets its lines go.
void TookOver(CLockLease &lease, const std::string &line, const SDotLockHolder &holder) {
    if (holder.host == ThisHostName() || !lease.NoteTakeover(holder, line))
        return;
    CReplacementLock::AfterRelease([&lease] { lease.SayTakeovers(); });
}

// The wait for the lock file path of line, as its judgement seen tells it: one that another
// computer left unrenewed for a while is waited for until its lease ends (then it is taken
// over), past waitUntil, the caller's own end of the wait.
void JudgedWait(const CLockLease::SJudgement &seen, const SDotLockHolder &holder,
                std::chrono::steady_clock::time_point waitUntil,
                std::chrono::steady_clock::time_point &deadline, SLineWait &wait) {
    using namespace std::chrono;
    wait.holder = DescribeHolder(holder);
    wait.silentMs = seen.silent ? int(duration_cast<milliseconds>(seen.silentFor).count()) : 0;
    // The lease's end, and a moment to take it over then.
    const auto ends = steady_clock::now() + duration_cast<steady_clock::duration>(seen.left);
    deadline = seen.silent ? std::max(waitUntil, ends + seconds(2)) : waitUntil;
}

// Makes the lock file path (DotLock) before deadline, waiting while another holds it; an ended
// one is taken over. token receives the holding's.
bool TakeDotLock(const std::string &path, std::chrono::steady_clock::time_point waitUntil,
                 const std::string &line, CLockLease &lease, std::string &token) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point ioErrorsSince, deadline = waitUntil;
    // Only a wait lasts until a lease ends; a try (no wait) stays one.
    const bool waits = waitUntil > Clock::now();
    bool tookOver = false;
    SLineWait wait;
    wait.line = line;
    return PollUntil(
        [&] {
            // An ended one moved aside is followed at once by a try of the free name.
            for (int tries = 0; tries < 4; ++tries) {
                SDotLockHolder holder;
                CLockLease::SJudgement seen;
                switch (TryDotLock(path, lease, token, holder, seen)) {
                case DOT_LOCK_MADE:
                    lease.Hold(path, token);
                    // What the ended holder's makers and takers left beside it goes with it.
                    if (tookOver)
                        RemoveLeftoversOfDotLock(path, lease);
                    return 0;
                case DOT_LOCK_TOOK_STALE:
                    tookOver = true;
                    TookOver(lease, line, holder);
                    continue;
                case DOT_LOCK_HELD:
                    if (waits)
                        JudgedWait(seen, holder, waitUntil, deadline, wait);
                    return int(EWOULDBLOCK);
                case DOT_LOCK_FAILED:
                    // A Windows share refuses a name another is letting go this moment (EBUSY),
                    // or does not find it yet (ENOENT): it is tried again. smbnetfs answers EIO
                    // to a lock folder made while another client removes it, and then to every
                    // new name in its folder for a second or two: tried again for five seconds
                    // at most, as a disk that fails for good answers EIO too.
                    if (errno == EIO && ioErrorsSince == Clock::time_point())
                        ioErrorsSince = Clock::now();
                    if (errno == EBUSY || errno == ENOENT ||
                        (errno == EIO && Clock::now() - ioErrorsSince < std::chrono::seconds(5)))
                        return int(EWOULDBLOCK);
                    return errno ? errno : EIO;
                }
            }
            return int(EWOULDBLOCK);
        },
        deadline, wait);
}

// Says what this thread kept once it holds no line's lock and no command keeps its messages.
void SayKeptIfFree() {
    if (!t_held.empty() || t_scopes > 0)
        return;
    while (!t_kept.empty()) {
        std::vector<std::function<void()>> actions;
        actions.swap(t_kept);
        for (auto &action : actions)
            action();
    }
}

} // namespace

bool IsNoLocking(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS;
}

ELockFile TryLockFile(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return LOCK_FILE_TAKEN;
    if (errno == EWOULDBLOCK)
        return LOCK_FILE_BUSY;
    return IsNoLocking(errno) ? LOCK_FILE_NONE : LOCK_FILE_FAILED;
}

bool CReplacementLock::Take(const std::string &path, int waitMs, const std::string &line) {
    Release();
    auto held = t_held.find(path);
    if (held == t_held.end()) {
        if (!TakeFirst(path, waitMs, line))
            return false;
        held = t_held.find(path);
    }
    ++held->second.count;
    m_path = path;
    m_held = true;
    return true;
}

bool CReplacementLock::TakeFirst(const std::string &path, int waitMs, const std::string &line) {
    // A line that kept this command waiting once is only tried again.
    if (t_scopes > 0 && t_waitedInVain.count(path) > 0)
        waitMs = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    const std::string shown = line.empty() ? ReplacementLineOf(LeafOf(path)) : line;
    auto waitedInVain = [&] {
        const int err = errno;
        if (err == EWOULDBLOCK && waitMs > 0 && t_scopes > 0)
            t_waitedInVain.insert(path);
        errno = err;
        return false;
    };
    if (!LocksReachOtherComputers(FolderOf(path))) {
        SHolding holding;
        holding.lease = &m_lease;
        if (!TakeDotLock(path, deadline, shown, m_lease, holding.token))
            return waitedInVain();
        t_held.emplace(path, std::move(holding));
        return true;
    }
    for (int renewed = 0;;) {
        const int fd = OpenLockFile(path);
        if (fd < 0)
            return false;
        bool unlocked = false;
        int noLockError = 0;
        const bool taken = PollUntil(
            [&] {
                if (!unlocked) {
                    const int state = TryLockFile(fd);
                    if (state == LOCK_FILE_TAKEN)
                        return 0;
                    if (state == LOCK_FILE_BUSY)
                        return int(EWOULDBLOCK);
                    if (state == LOCK_FILE_FAILED)
                        return errno;
                    noLockError = errno;
                    unlocked = true;
                }
                return TakeUnlocked(path) ? 0 : int(EWOULDBLOCK);
            },
            deadline, shown);
        if (!taken) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return waitedInVain();
        }
        struct stat byFd {
        }, byName{};
        if (::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byName) == 0 &&
            byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino) {
            SHolding holding;
            holding.fd = fd;
            holding.dev = byFd.st_dev;
            holding.ino = byFd.st_ino;
            holding.unlocked = unlocked;
            // A file with content is no lock file of ours (one is always empty): only its
            // lock is used, and it stays.
            holding.removable = S_ISREG(byFd.st_mode) && byFd.st_size == 0;
            t_held.emplace(path, std::move(holding));
            if (unlocked)
                SayCannotLock(path, noLockError);
            return true;
        }
        // Its holder removed it on its release: the name is free again, or another's.
        if (unlocked)
            ReleaseUnlocked(path);
        ::close(fd);
        if (++renewed >= 100 && std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
    }
}

void CReplacementLock::Release() {
    if (!m_held)
        return;
    m_held = false;
    const std::string path = std::move(m_path);
    m_path.clear();
    auto held = t_held.find(path);
    if (held == t_held.end() || --held->second.count > 0)
        return;
    const int err = errno;
    const SHolding holding = std::move(held->second);
    t_held.erase(held);
    if (!holding.token.empty()) {
        holding.lease->LetGo(path);
        RemoveDotLock(path, holding.token);
    } else {
        // Removed while still held; a name that leads elsewhere was never ours to remove.
        struct stat byName {};
        if (holding.removable && ::lstat(path.c_str(), &byName) == 0 &&
            byName.st_dev == holding.dev && byName.st_ino == holding.ino)
            ::unlink(path.c_str());
        ::close(holding.fd);
        if (holding.unlocked)
            ReleaseUnlocked(path);
    }
    errno = err;
}

std::string CReplacementLock::HolderOf(const std::string &path) {
    SDotLockHolder holder;
    return ReadDotLock(path, holder) ? DescribeHolder(holder) : std::string();
}

bool CReplacementLock::HeldHere(const std::string &path) {
    return t_held.count(path) > 0;
}

void CReplacementLock::AfterRelease(std::function<void()> action) {
    t_kept.push_back(std::move(action));
    SayKeptIfFree();
}

bool CReplacementLock::AwaitWriters(const std::string &path, int waitMs, const std::string &line,
                                    const std::function<bool()> &writing, CLockLease &lease) {
    using Clock = std::chrono::steady_clock;
    if (t_scopes > 0 && t_waitedInVain.count(path) > 0)
        waitMs = 0;
    const auto waitUntil = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    auto deadline = waitUntil;
    // Where the lock is a lock file, its holder is judged about twice a second: one that ended
    // (its lease ran out) is taken over and let go, and the writers are gone.
    const bool judged = !LocksReachOtherComputers(FolderOf(path));
    auto nextJudgement = Clock::now();
    SLineWait wait;
    wait.line = line;
    const auto gone = [&] {
        if (!writing())
            return 0;
        if (!judged || Clock::now() < nextJudgement)
            return int(EWOULDBLOCK);
        nextJudgement = Clock::now() + std::chrono::milliseconds(500);
        std::string token;
        SDotLockHolder holder;
        CLockLease::SJudgement seen;
        switch (TryDotLock(path, lease, token, holder, seen)) {
        case DOT_LOCK_MADE:
            RemoveDotLock(path, token);
            return 0;
        case DOT_LOCK_TOOK_STALE:
            TookOver(lease, line, holder);
            nextJudgement = Clock::now();
            return int(EWOULDBLOCK);
        case DOT_LOCK_HELD:
            JudgedWait(seen, holder, waitUntil, deadline, wait);
            return int(EWOULDBLOCK);
        default:
            return int(EWOULDBLOCK);
        }
    };
    if (PollUntil(gone, deadline, wait))
        return true;
    if (waitMs > 0 && t_scopes > 0)
        t_waitedInVain.insert(path);
    errno = EWOULDBLOCK;
    return false;
}

void CReplacementLock::SetWaitHook(WaitHook hook) {
    g_waitHook = hook;
}

CLineCommand::CLineCommand() {
    ++t_scopes;
}

CLineCommand::~CLineCommand() {
    // What was not said yet stays for the scope around this one, or the thread's next.
    if (--t_scopes == 0)
        t_waitedInVain.clear();
}

void CLineCommand::Say() {
    if (t_scopes != 1)
        return;
    const int err = errno;
    --t_scopes;
    SayKeptIfFree();
    ++t_scopes;
    errno = err;
}

} // namespace ORQ
