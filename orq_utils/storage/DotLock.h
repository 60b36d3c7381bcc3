#pragma once

// A lock that holds between computers where flock does not (sshfs, NFS without its lock daemon,
// some SMB clients): made so that the server makes it for one client only, as git's index.lock,
// LibreOffice's ".~lock" files and SQLite's dot-file locking are. Where the storage has hard
// links, a file holding its text is linked to the lock's name; elsewhere the lock is a folder
// made by mkdir, its text in a file inside ("holder"): a share's client may let two computers
// both make one file with O_CREAT|O_EXCL (smbnetfs does), never one folder. It says who made it
// and when ("kvd line lock" then lines "host", "pid", "time" and "token"), so that a lock whose
// maker is gone can be told from a live one:
//  - made on this computer by a process that is gone: stale for sure, taken over at once;
//  - made anywhere else, or unreadable: live until kStaleLockSeconds old by its modification
//    time, then taken over, and said (the caller says it once).
// A take-over moves the stale lock aside under a name of its own before the next make, and
// makes sure the one moved is the one judged stale, so that two takers never both hold it.
#include "orq_utils/OrqExport.h"

#include <ctime>
#include <string>

namespace ORQ {

// How old a lock file made elsewhere may be before it is taken for a stale one: a line's write
// takes seconds, a project's save as long; a lock minutes old was left by a computer that went.
constexpr time_t kStaleLockSeconds = 10 * 60;

struct SDotLockHolder {
    std::string host;
    long pid = 0;
    long long since = 0; // seconds since the epoch, as its maker wrote it
    std::string token;
};

// The outcomes of TryDotLock.
enum EDotLock {
    DOT_LOCK_MADE = 0,       // made: the caller holds it (token)
    DOT_LOCK_HELD = 1,       // another holds it (holder, when it could be read)
    DOT_LOCK_TOOK_STALE = 2, // a stale one was moved aside (stale: who it was): try again
    DOT_LOCK_FAILED = 3,     // errno tells why
};

// Reads a lock file's text; false for anything but a lock this program writes (a first line
// "kvd line lock", a token among its "key value" lines).
ORQ_UTILS_API bool ParseDotLock(const std::string &text, SDotLockHolder &holder);

// One try to make the lock file at path. token receives what names this holding (for
// RemoveDotLock); holder who holds it or held the stale one.
ORQ_UTILS_API EDotLock TryDotLock(const std::string &path, std::string &token,
                                  SDotLockHolder &holder, bool &staleByAge);

// Who holds the lock file at path; false when there is none or it cannot be read.
bool ReadDotLock(const std::string &path, SDotLockHolder &holder);

// Removes the lock file at path when it is still the holding token made.
ORQ_UTILS_API void RemoveDotLock(const std::string &path, const std::string &token);

// Whether leaf is a name a lock file leaves beside itself: a maker's marker or a stale lock
// moved aside (see TryDotLock), which a killed maker or taker may leave.
ORQ_UTILS_API bool IsDotLockLeftover(const std::string &leaf);
// Removes such a leftover at path, unless it is the marker of a maker that may be at work.
void RemoveDotLockLeftover(const std::string &path);

// "computer <host>, process <pid>" of a holder, for messages.
ORQ_UTILS_API std::string DescribeHolder(const SDotLockHolder &holder);

} // namespace ORQ
