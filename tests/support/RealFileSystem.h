#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/TestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace kvdtest {

// The names of the files in folder, sorted. A FUSE driver keeps a file removed while open under
// a hidden name of its own (".fuse_hidden...") until its last close reaches it, which for a
// killed process's files comes a moment later: such a name is waited for, five seconds at most
// (one that stays is a file some process still holds).
std::vector<std::string> FilesIn(const std::string &folder);

// A file system a survey project lives on besides a local disk, made and mounted for real
// through its FUSE driver in a temporary folder for the object's life: the USB sticks (FAT32,
// exFAT, NTFS) in image files, the network shares (SMB, sshfs) served from a folder by a server of
// the object's own, which listens on the standard port of the loopback of a network namespace of
// its own (so it meets neither the machine's own servers nor another test's). Needs root and
// /dev/fuse; where the machine cannot mount, IsMounted() is false and Reason() says why in one
// line (for GTEST_SKIP).
//
// When the object goes, the file system is unmounted (waiting while it is busy, then taken out of
// the tree), its drivers have ended and its server is stopped. A test killed midway leaves its
// temporary folder (image or served folder, empty mount points) but no mount and no process:
// the drivers and servers are sent SIGTERM as the test dies, and the drivers unmount as they end.
//
// Each mount comes up within kMountSeconds or the object says why not. The drivers run their
// file systems one request at a time where they are not safe otherwise (fusefat).
class RealFileSystem {
public:
    enum class Kind { Fat32, ExFat, Ntfs, Smb, Sshfs };
    struct SKind {
        Kind kind;
        const char *name;
    };
    // Every kind with its name, for tests that run once on each.
    static const std::vector<SKind> &AllKinds();
    static const char *NameOf(Kind kind);

    // Who mounts a share: Two adds a second mount of the same served folder by a driver of its
    // own, as a second computer on the share sees it (the network kinds only).
    // TwoWithCaches is Two with each client's caches as the driver keeps them by default, as a
    // user mounts a share (sshfs keeps names and attributes for 20 s; Two turns that off).
    enum class Clients { One, Two, TwoWithCaches };

    static constexpr double kMountSeconds = 10;
    // The size of a stick's image unless given: sparse, only what the file system writes takes
    // room in the temporary folder.
    static constexpr long long kImageBytes = 64 << 20;

    // Why this machine mounts none of the kinds (not root, no /dev/fuse), else empty.
    static std::string MachineReason();

    // imageBytes: the size of a stick's image (0: kImageBytes). delayMs (sshfs): every chunk of
    // bytes between a client and the server is held this long each way, by a relay on the
    // loopback (kvd_delay_relay), as a slower network between two computers holds them.
    explicit RealFileSystem(Kind kind, Clients clients = Clients::One, long long imageBytes = 0,
                            int delayMs = 0);
    ~RealFileSystem();
    RealFileSystem(const RealFileSystem &) = delete;
    RealFileSystem &operator=(const RealFileSystem &) = delete;

    Kind GetKind() const { return m_kind; }
    bool IsMounted() const { return m_reason.empty(); }
    const std::string &Reason() const { return m_reason; }
    // A writable folder on the mounted file system (its root, or the share's).
    const std::string &Path() const { return m_mounts[0].path; }
    // The same folder through the second client (Clients::Two), else empty.
    const std::string &SecondPath() const { return m_mounts[1].path; }

    // Mounts the first client again read-only, as a stick or an archive share that may only be
    // read: what was written through it stays (FAT32, exFAT, NTFS, sshfs). false, with Reason(),
    // when it did not mount so.
    bool RemountReadOnly();

    // The requests the first client sent to the share's server so far, by kind ("OPEN",
    // "READ", "LSTAT", "WRITE", ...): each is a round trip over the network. sshfs alone
    // tells them; empty for the other kinds.
    std::map<std::string, int> Requests() const;

    // Fills the file system, by real writes into file until it refuses one, then gives back
    // bytes of it: the room left is then about bytes, on every kind (fusefat tells no room).
    // false when the file could not be written or cut.
    static bool FillLeaving(const std::string &file, long long bytes);

    // Makes the kernel forget the files and names it keeps in memory that nothing holds open
    // (echo 2 > /proc/sys/vm/drop_caches), as it does under memory pressure or after a while:
    // FUSE drivers (but ntfs-3g) then give such a file a new number when it is next looked at.
    // false when the kernel refused. It forgets for the whole machine, so a test that calls it
    // is named *KernelForgot* and runs alone (false, EPERM, in a test named otherwise).
    static bool ForgetFiles();

    // The folder a share's server serves, as the server's computer sees it (empty for a
    // stick): what is written there reaches the share without the network's delay.
    const std::string &Served() const { return m_served; }

    // What the file system's own checker (fsck.fat, read-only) finds wrong with its folders'
    // entries, each finding on a line; empty when it finds nothing, or for a kind it does not
    // check (FAT32 alone: fusefat has been seen to give two names one short entry, which
    // breaks the long name the first had). Meant for a test that finds names it never made.
    std::string DirectoryDamage();

    // The names of the files in folder (one of this file system's), as they stand (FilesIn): on
    // a share, in the server's folder, since a client's caches may show for a while a name that
    // is gone (sshfs: its name and its attributes).
    std::vector<std::string> FilesIn(const std::string &folder) const;

private:
    struct SMount {
        std::string point;
        std::string path;
        ChildProcess driver;
    };

    void Make(int clients, bool clientCaches);
    std::string MakeImage(const std::string &name);
    bool Tool(const std::vector<std::string> &argv);
    const std::string &NewMountPoint(int client);
    bool MountDriver(int client, const std::vector<std::string> &argv,
                     const ChildProcess::SSetup &setup);
    bool MountFat32();
    bool MountExFat();
    bool MountNtfs();
    // Starts the server in a network namespace of its own and waits until it answers on port.
    bool StartServer(const std::vector<std::string> &argv, int port);
    bool ServeSmb(int clients);
    bool MountSmbClient(int client, const std::string &home);
    bool ServeSsh(int clients, bool clientCaches);
    bool MountSshClient(int client, const std::string &served, const std::string &key, bool shared,
                        bool readOnly = false);
    bool UsableWithin(const std::string &path, double seconds);
    void Release();

    Kind m_kind;
    long long m_imageBytes;
    TempDir m_dir;
    std::string m_image;  // the disk image of a FAT32 or NTFS mount
    std::string m_served; // the folder a share's server serves
    LoopDevice m_loop;
    ChildProcess m_server;
    int m_delayMs = 0;
    ChildProcess m_relay; // between the sshfs clients and the server, when delayMs is given
    int m_network = -1;
    SMount m_mounts[2];
    std::string m_reason;
};

} // namespace kvdtest
