#pragma once

// What the locks of the file replacement share (not exported): a lock's try on storage that may
// not lock at all.

#include <string>

namespace ORQ {

// Whether err is a file system's answer that it cannot lock files at all (rather than that
// another holds the lock).
bool IsNoLocking(int err);

// The outcomes of TryLockFile.
enum ELockFile {
    LOCK_FILE_TAKEN = 0,  // locked
    LOCK_FILE_BUSY = 1,   // another holds it
    LOCK_FILE_NONE = 2,   // the storage cannot lock (errno tells how it said so)
    LOCK_FILE_FAILED = 3, // errno tells why
};
// Tries an exclusive lock of the file open as fd, without waiting.
ELockFile TryLockFile(int fd);

} // namespace ORQ
