#pragma once

// What the file system of a folder can do, asked of it once and kept: every writer of the file
// replacement is handed this value and takes the road that works there, instead of guessing from
// the file system's name or finding out anew at each call. Projects live on local disks, USB
// sticks (FAT32, exFAT, NTFS, often through FUSE drivers) and network shares (NFS, SMB, sshfs),
// and each lacks something a local disk has. The quirks met, and the road taken for each:
//
//  - modes: FAT has no permission bits. The kernel's vfat refuses a mode it cannot store (EPERM,
//    unless mounted "quiet"), fusefat answers ENOSYS. A new file then keeps what the file system
//    gives it: that is no failure of the write.
//  - hardLinks: FAT, exFAT and most Windows shares have none (EPERM, EOPNOTSUPP, ENOSYS, EMLINK).
//    Lines committed together then get an intent record each instead of one shared by links, and
//    a name is taken without replacing by a reservation (see RenameNoReplace).
//  - linksKeepInode: sshfs numbers each name apart, so a second name of a file has an inode
//    number of its own: what was linked cannot be told by its number. Shared records are not
//    used there either.
//  - renameNoReplace: renameat2(RENAME_NOREPLACE) is refused (EINVAL) by FUSE drivers and many
//    network clients; a hard link, or where there is none a reservation, stands in.
//  - unnamedTemporaries: O_TMPFILE exists on local Linux file systems only; elsewhere the
//    temporary has a name from the start.
//  - locks: flock that excludes another open file of the same file. Some storage refuses it
//    (ENOLCK, EOPNOTSUPP); then only this process's own turns apply.
//  - renamesOpenFiles: a Windows share (smbnetfs, and the servers behind it) cannot rename a file
//    that is held open: the rename fails with EBUSY, and some clients have removed the target
//    by then. A temporary is closed before it is renamed there (its line's lock keeps it from
//    being taken for a stale one meanwhile).
//  - removesOpenFiles: a Windows share cannot remove a file that is held open either: a
//    temporary is closed before its removal there, under its line's lock.
//  - locksReachOtherComputers: flock on a network share may be kept by this computer alone
//    (sshfs, NFS without its lock daemon, some SMB clients): the kernel answers as if locked, and
//    another computer never learns of it. Only a file system the kernel keeps on a local disk,
//    or a FUSE driver keeps on a block device of this computer (a USB stick through exfat-fuse
//    or ntfs-3g), is known to be seen whole by every writer; elsewhere a line's lock is a lock
//    file made exclusively (see CReplacementLock).
//  - a full disk: fusefat refuses a write, or a new name in a folder that must grow, on a full
//    stick with EPERM, and its statvfs reports no free blocks whatever the room; sshfs passes a
//    full server disk on as EPERM too (sftp has no word for it). A write refused so where the
//    storage reports less room than the write needs is taken as no room (WriteRefusal), so that
//    its writer takes the road of a full disk (what fits is written, the rest named with the room
//    it needs) instead of failing as if forbidden.

#include "orq_utils/OrqExport.h"

#include <ctime>
#include <string>

namespace ORQ {

struct SStorageTraits {
    bool modes = true;
    bool hardLinks = true;
    bool linksKeepInode = true;
    bool renameNoReplace = true;
    bool unnamedTemporaries = true;
    bool locks = true;
    bool renamesOpenFiles = true;
    bool removesOpenFiles = true;
    bool locksReachOtherComputers = true;
    // Whether the folder could be asked at all (it may be read-only): when not, every trait is
    // taken as a local disk's, and the write meets what the storage answers.
    bool probed = false;
};

// The traits of the file system of folder: asked of it the first time a process writes there
// (a few names made and removed beside the files, ".kvd-probe..."), then kept for the folder.
// Thread-safe.
ORQ_UTILS_API SStorageTraits StorageTraitsOf(const std::string &folder);

// Whether the file system of folder is one whose flock every writer sees
// (locksReachOtherComputers), from its type alone: nothing is written there, for readers that must
// not change a folder.
ORQ_UTILS_API bool LocksReachOtherComputers(const std::string &folder);

// Whether the file system of the file open as fd (on device, its st_dev) keeps a file's number
// (st_ino) for as long as the file lives, from its type alone (statfs): nothing is written, and
// the answer is asked once for each device and kept. Where it does not, a new number tells
// nothing of the file, and what tells a change is its size, time and bytes:
//  - FUSE drivers number a file as they meet it, and a file the kernel forgot (under memory
//    pressure, or after a while) comes back with a new number: sshfs, smbnetfs, fusefat and
//    exfat-fuse do so. ntfs-3g keeps NTFS's own numbers, but its "fuseblk" mount does not tell
//    it from exfat-fuse's, so no FUSE driver is trusted with them.
//  - FAT and exFAT have no file numbers: the kernel's vfat, msdos and exfat make one up as they
//    read a file in.
//  - SMB clients (cifs) and every file system not known here.
ORQ_UTILS_API bool FileNumbersKept(int fd, unsigned long long device);
// As above, for the file at path.
ORQ_UTILS_API bool FileNumbersKept(const std::string &path, unsigned long long device);

// Whether files may be written in folder, asked without writing there (a reader's question): a
// file system mounted read-only (a stick or an archive share mounted so) or a folder this user
// may not write says no, and why receives the system's reason. A share that refuses writes only
// when they come may still say yes: its writes then say why.
ORQ_UTILS_API bool FolderMayBeWritten(const std::string &folder, std::string *why = nullptr);

// Asks the file system of folder now, without keeping the answer (tests, and StorageTraitsOf).
ORQ_UTILS_API SStorageTraits ProbeStorage(const std::string &folder);

// Whether leaf is a name a probe makes, and removes the one at path when its maker is gone: a
// process of this computer that no longer runs, or another computer's probe minutes old (a
// probe killed part-way leaves its names).
ORQ_UTILS_API bool IsProbeLeftover(const std::string &leaf);
ORQ_UTILS_API void RemoveProbeLeftover(const std::string &path);

// This computer's name, and a token no other maker of a file has: "<host>-<pid>-<count>-<time>".
ORQ_UTILS_API std::string ThisHostName();
ORQ_UTILS_API std::string NewMakerToken();
// The host and process a maker's token names; false for a text that is no such token.
bool MakerOfToken(const std::string &token, std::string &host, long &pid);
// Whether the maker a token names may still be at work: one of this computer while its process
// runs, any other (or a token that names none) until modified is staleSeconds old.
ORQ_UTILS_API bool MakerMayLive(const std::string &token, time_t modified, time_t staleSeconds);

// Removes path, and renames from over to, as unlink and rename do, but tries again for up to five
// seconds while the storage answers EBUSY: a FUSE client lets a closed file go only when its
// driver has the close, a moment after close() returned (more than a second on a busy machine),
// and until then a Windows share refuses to remove or rename it (smbnetfs). No local file system
// answers EBUSY to these calls but for a mount point, which never clears.
// A Windows share also refuses to rename a file over one that another of its clients (another
// computer) holds open, reading or writing it: smbnetfs answers EEXIST then, which a rename of a
// file over a file answers nowhere else, and the rename is tried again for as long.
int UnlinkPatiently(const std::string &path);
int RemoveFolderPatiently(const std::string &path);
int RenamePatiently(const std::string &from, const std::string &to);
// Whether a rename that RenamePatiently gave up on with err was kept from it by a file held open
// (on a Windows share: by a program of this or another computer at the same files).
bool RenameRefusedAsHeldOpen(int err);

// How a write refused with err is to be taken (see "a full disk" above): ENOSPC when err is
// EPERM or EIO and the storage reports less room than needed bytes (the open file fd, or when fd
// is -1 a new file in folder), else err.
int WriteRefusal(int err, int fd, const std::string &folder, unsigned long long needed);

// Whether a link refused with err means the file system has no hard links at all.
ORQ_UTILS_API bool LinksUnsupported(int err);

// Whether a mode change refused with err means the file system stores no modes.
bool ModesUnsupported(int err);

// Renames from to to only when to does not exist (EEXIST otherwise), as the traits of their
// folder allow: renameat2 where it works, else a hard link and the removal of from, else a
// reservation of the name (an empty file made exclusively) that from is then renamed over. A
// reservation is seen empty for a moment: readers of such names take an empty file for an
// unfinished one.
bool RenameNoReplace(const std::string &from, const std::string &to, const SStorageTraits &traits);

} // namespace ORQ
