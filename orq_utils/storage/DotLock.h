#pragma once

// A lock that holds between computers where flock does not (sshfs, NFS without its lock daemon,
// some SMB clients): made so that the server makes it for one client only, as git's index.lock,
// LibreOffice's ".~lock" files and SQLite's dot-file locking are. Where the storage has hard
// links, a file holding its text is linked to the lock's name; elsewhere the lock is a folder
// made by mkdir, its text in a file inside ("holder"): a share's client may let two computers
// both make one file with O_CREAT|O_EXCL (smbnetfs does), never one folder. It says who made it
// ("kvd line lock" then lines "host", "pid", "time", "token" and "renewed": the holder's time
// and count of its last renewal, of fixed width, so that a renewal writes it in place). Whether
// its holder still works is judged by its lease (CLockLease): one of this computer by its
// process, at once; any other, and one whose text cannot be read, once it stayed unchanged for
// the lease period. A take-over moves the ended lock aside under a name of its own before the
// next make, and makes sure the one moved is the one judged, so that two takers never both hold
// it.
#include "orq_utils/OrqExport.h"

#include "orq_utils/storage/LockLease.h"

#include <string>

namespace ORQ {

struct SDotLockHolder {
    std::string host;
    long pid = 0;
    long long since = 0; // seconds since the epoch, as its maker wrote it
    std::string token;
    long long renewedAt = 0;    // seconds since the epoch of its last renewal, by its clock
    unsigned long renewals = 0; // how often it was renewed
};

// The outcomes of TryDotLock.
enum EDotLock {
    DOT_LOCK_MADE = 0,       // made: the caller holds it (token)
    DOT_LOCK_HELD = 1,       // another holds it (holder, when it could be read)
    DOT_LOCK_TOOK_STALE = 2, // an ended one was moved aside (holder: who it was): try again
    DOT_LOCK_FAILED = 3,     // errno tells why
};

// Reads a lock file's text; false for anything but a lock this program writes (a first line
// "kvd line lock", a token among its "key value" lines).
ORQ_UTILS_API bool ParseDotLock(const std::string &text, SDotLockHolder &holder);
// The text of holder's lock file; of one length for every renewal of it.
std::string FormatDotLock(const SDotLockHolder &holder);

// One try to make the lock file at path, its holder judged by lease. token receives what names
// this holding (for RemoveDotLock); holder who holds it or held the ended one; seen what lease
// judged of a lock another holds (or of the taker's guard beside it).
ORQ_UTILS_API EDotLock TryDotLock(const std::string &path, CLockLease &lease, std::string &token,
                                  SDotLockHolder &holder, CLockLease::SJudgement &seen);

// Writes the next renewal into the lock file at path while it holds token's text: false when
// it does not (it went, or another holds it now) or cannot be written.
bool RenewDotLock(const std::string &path, const std::string &token);

// Who holds the lock file at path; false when there is none or it cannot be read.
bool ReadDotLock(const std::string &path, SDotLockHolder &holder);

// Removes the lock file at path when it is still the holding token made.
ORQ_UTILS_API void RemoveDotLock(const std::string &path, const std::string &token);

// Whether leaf is a name a lock file leaves beside itself: a maker's marker or a stale lock
// moved aside (see TryDotLock), which a killed maker or taker may leave.
ORQ_UTILS_API bool IsDotLockLeftover(const std::string &leaf);
// The lock file a leftover at path stands beside; empty for a name that is none.
std::string DotLockOfLeftover(const std::string &path);
// Removes such a leftover at path: a guard once lease judges its taker ended, a maker's marker
// when the caller holds its lock (lockHeld) or lease knows its maker ended, one moved aside.
void RemoveDotLockLeftover(const std::string &path, CLockLease &lease, bool lockHeld);
// Removes the leftovers beside the lock file path, which the caller holds (one it took over).
void RemoveLeftoversOfDotLock(const std::string &path, CLockLease &lease);

// "computer <host>, process <pid>" of a holder, for messages.
ORQ_UTILS_API std::string DescribeHolder(const SDotLockHolder &holder);

} // namespace ORQ
