#pragma once

// The lock of one line's replacement files: an advisory lock (flock) on the line's lock file
// (ReplacementLockPath), which the kernel drops with its holder, so a killed writer never holds
// a line for ever. Different descriptors exclude each other, also within one process; a thread
// that holds a line and takes it again (a writer's temporaries, then its commit) holds it once
// more, and the line goes with its last holder's release (HeldHere tells its sweeps and reads
// that it holds it).
//
// Where flock does not reach other computers (SStorageTraits::locksReachOtherComputers: a
// network share), the lock is a lock file made exclusively instead (DotLock), which says which
// computer and process hold it, and which its holder renews while it holds it (CLockLease). One
// whose holder ended is taken over: at once when it was of this computer; else once it stayed
// unrenewed for the lease period, which a wait for it then lasts for, and which is said once
// for all the lines taken over from one holder.
//
// The lock file is kept for locking alone: no reader reads it, and it is opened for reading and
// writing. So the lock works where locks are emulated on whole files or byte ranges: an NFS
// share (an exclusive lock needs a descriptor open for writing) and a Windows share (a locked
// file's bytes cannot be read through another descriptor), as on a local disk, FAT or exFAT.
// Storage that cannot lock at all (ENOLCK, EOPNOTSUPP) is said once per folder, and its lines
// are then taken as this program's alone: threads of this process still take turns, and the
// group replacement keeps every pair whole against kills.
//
// The holder removes the file on its release, still locked. Whoever opened it meanwhile and
// then gets the lock finds that the name no longer leads to its file, and opens the name anew:
// so at any moment at most one process holds the file the name leads to.
//
// A wait for a line another holds looks at the lock again every few milliseconds until it is
// free or the wait is over, calling the wait hook about every tenth of a second, which the
// program sets to keep its busy display alive.

#include "orq_utils/OrqExport.h"
#include "orq_utils/storage/LockLease.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace ORQ {

// How long a writer waits for another writer of its line: a line's write takes milliseconds to
// seconds (a long trace file on a slow disk).
constexpr int kLineLockWaitMs = 15000;

// What a wait for a line tells the program's wait hook.
struct SLineWait {
    std::string line;
    int leftMs = -1;    // the longest the wait may still last; -1 once it is over
    std::string holder; // who holds the line, when its lock says ("computer ..., process ...")
    int silentMs = 0;   // how long the holder's lock stayed unrenewed (another computer's)
};

class ORQ_UTILS_API CReplacementLock {
public:
    // lease: the leases of lock files (CLockLease), the program's unless a test gives its own.
    explicit CReplacementLock(CLockLease &lease = CLockLease::Process()) : m_lease(lease) {}
    ~CReplacementLock() { Release(); }
    CReplacementLock(const CReplacementLock &) = delete;
    CReplacementLock &operator=(const CReplacementLock &) = delete;

    // Takes the lock of the lock file path (made when it is not there), waiting up to waitMs
    // while another holds it (0: only tries), and longer while a lock file of another computer
    // stays unrenewed, until its lease ends and it is taken over. false with errno: EWOULDBLOCK
    // when another held it all that time, else why the file could not be opened or locked. On
    // storage that cannot lock, the path is taken when no thread of this process holds it. line:
    // the line's name as the wait hook tells it (empty: the lock's own, in lower case).
    bool Take(const std::string &path, int waitMs, const std::string &line = std::string());
    bool Held() const { return m_held; }
    const std::string &Path() const { return m_path; }
    // Removes the lock file and lets it go (nothing happens when not held). A file of that name
    // that holds bytes is no lock file of ours, and stays.
    void Release();

    // Whether this thread holds the lock file path (through any CReplacementLock).
    static bool HeldHere(const std::string &path);
    // Who holds the lock file path where it is one made exclusively ("computer <host>, process
    // <pid>"); empty where it is not, or cannot be read.
    static std::string HolderOf(const std::string &path);
    // Keeps action until the thread's command says what was kept (CLineCommand::Say): a message
    // box shown while a line is held, or in the middle of a write, would keep the other
    // program's writer of it waiting for as long as the person reads. Runs action at once when
    // the thread holds no line's lock and runs no command.
    static void AfterRelease(std::function<void()> action);
    // For a reader, which takes no lock: waits up to waitMs while writing() says that a writer of
    // the line of the lock file path is at work, telling the wait hook as a wait for the lock
    // does. true once writing() says not; false with EWOULDBLOCK when it said so all that time.
    // A line that kept the thread's command waiting once is only asked again, as Take does. A
    // lock file of another computer left unrenewed is waited for until its lease (of lease) ends,
    // then taken over and let go: its writer is gone, and true is returned.
    static bool AwaitWriters(const std::string &path, int waitMs, const std::string &line,
                             const std::function<bool()> &writing,
                             CLockLease &lease = CLockLease::Process());

    // Called on the waiting thread about every tenth of a second while a wait for a line lasts,
    // with what it waits for and the longest it may still last, and once with leftMs -1 when
    // that wait is over; null (the default) calls nothing.
    using WaitHook = void (*)(const SLineWait &wait);
    static void SetWaitHook(WaitHook hook);

private:
    // The line's lock itself, kept by the thread for every CReplacementLock of it that holds it.
    bool TakeFirst(const std::string &path, int waitMs, const std::string &line);

    CLockLease &m_lease;
    std::string m_path;
    bool m_held = false;
};

// A command's use of lines, made on its thread before its work. What is said about lines while
// it runs is kept until the command has let them go and calls Say: no message box opens in the
// middle of a write, nor from a destructor. And a line that another program kept busy for a
// whole wait is waited for once in it: later takes of that line in the command only try it, so
// a command over many rows, reading a line again and again, waits for it once. Scopes nest; the
// outermost one says what all kept, and its end forgets the lines waited for.
class ORQ_UTILS_API CLineCommand {
public:
    CLineCommand();
    ~CLineCommand();
    CLineCommand(const CLineCommand &) = delete;
    CLineCommand &operator=(const CLineCommand &) = delete;
    // Says what was kept since the outermost scope began, when this one is it and the thread
    // holds no line; else leaves it to that scope. errno stays as it was.
    void Say();
};

} // namespace ORQ
