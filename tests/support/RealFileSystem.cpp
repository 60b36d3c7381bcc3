#include "tests/support/RealFileSystem.h"

#include "tests/support/MountPoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <thread>

namespace kvdtest {

namespace {

using Clock = std::chrono::steady_clock;

// A tool (mkfs, ssh-keygen) ends within this, a driver ends within this of being unmounted.
constexpr double kToolSeconds = 30;
constexpr double kUnmountSeconds = 5;
// The share the SMB server offers, and where the SMB client shows it under its mount point.
const char *const kShare = "survey";
const char *const kServerAddress = "127.0.0.1";
constexpr int kSmbPort = 445;
constexpr int kSshPort = 22;
// Where the relay of a slower network listens, beside the server.
constexpr int kRelayPort = 2222;

// A configuration file: its lines, each ended.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

std::string SmbConfig(const std::string &state, const std::string &share) {
    return Lines(
        {"[global]", "server role = standalone server", "bind interfaces only = yes",
         "interfaces = lo", "smb ports = " + std::to_string(kSmbPort), "disable netbios = yes",
         "private dir = " + state + "/private", "lock directory = " + state + "/lock",
         "pid directory = " + state + "/pid", "state directory = " + state + "/state",
         "cache directory = " + state + "/cache", "ncalrpc dir = " + state + "/ncalrpc",
         "log file = " + state + "/smbd.log", "map to guest = bad user", "load printers = no",
         "printing = bsd", "printcap name = /dev/null", "disable spoolss = yes",
         // The RPC helpers would start as daemons of their own, out of reach of Stop();
         // a client that names the share needs none of them.
         "rpc start on demand helpers = no", std::string("[") + kShare + "]", "path = " + share,
         "read only = no", "guest ok = yes", "guest only = yes", "force user = root"});
}

std::string SshdConfig(const std::string &hostKey, const std::string &authorizedKeys) {
    return Lines({std::string("ListenAddress ") + kServerAddress,
                  "Port " + std::to_string(kSshPort), "HostKey " + hostKey,
                  "AuthorizedKeysFile " + authorizedKeys, "PidFile none", "StrictModes no",
                  "PermitRootLogin yes", "PasswordAuthentication no",
                  "KbdInteractiveAuthentication no", "UsePAM no", "Subsystem sftp internal-sftp"});
}

bool WriteText(const std::string &path, const std::string &text, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

} // namespace

const std::vector<RealFileSystem::SKind> &RealFileSystem::AllKinds() {
    static const std::vector<SKind> kinds = {{Kind::Fat32, "FAT32"},
                                             {Kind::ExFat, "exFAT"},
                                             {Kind::Ntfs, "NTFS"},
                                             {Kind::Smb, "SMB"},
                                             {Kind::Sshfs, "sshfs"}};
    return kinds;
}

const char *RealFileSystem::NameOf(Kind kind) {
    for (const SKind &known : AllKinds())
        if (known.kind == kind)
            return known.name;
    return "?";
}

std::string RealFileSystem::MachineReason() {
    if (::geteuid() != 0)
        return "mounting a file system through FUSE here needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "no FUSE (/dev/fuse: " + std::string(std::strerror(errno)) + ")";
    return std::string();
}

RealFileSystem::RealFileSystem(Kind kind, Clients clients, long long imageBytes, int delayMs)
    : m_kind(kind), m_imageBytes(imageBytes > 0 ? imageBytes : kImageBytes),
      m_delayMs(std::max(delayMs, 0)) {
    m_reason = MachineReason();
    if (m_reason.empty())
        Make(clients == Clients::One ? 1 : 2, clients == Clients::TwoWithCaches);
    if (!m_reason.empty()) {
        m_reason = std::string(NameOf(kind)) + ": " + m_reason;
        Release();
    }
}

void RealFileSystem::Make(int clients, bool clientCaches) {
    switch (m_kind) {
    case Kind::Smb:
        ServeSmb(clients);
        return;
    case Kind::Sshfs:
        ServeSsh(clients, clientCaches);
        return;
    default:
        break;
    }
    if (clients > 1) {
        m_reason = "a disk image has one driver: there is no second computer to mount it";
        return;
    }
    if (m_kind == Kind::Fat32)
        MountFat32();
    else if (m_kind == Kind::ExFat)
        MountExFat();
    else
        MountNtfs();
}

RealFileSystem::~RealFileSystem() {
    Release();
}

void RealFileSystem::Release() {
    for (int client = 1; client >= 0; --client) {
        SMount &mount = m_mounts[client];
        const std::string error =
            mount.point.empty() ? std::string() : Unmount(mount.point, kUnmountSeconds);
        // Said where the test's output shows it: the mount outlives the test.
        if (!error.empty())
            std::fprintf(stderr, "%s: %s\n", NameOf(m_kind), error.c_str());
        // A driver writes its last changes to the image as it ends.
        if (!mount.driver.Wait(kUnmountSeconds))
            mount.driver.Stop();
        mount.path.clear();
    }
    m_relay.Stop();
    m_server.Stop();
    if (m_network >= 0)
        ::close(m_network);
    m_network = -1;
}

std::string RealFileSystem::MakeImage(const std::string &name) {
    const std::string image = m_dir.File(name);
    m_reason = MakeImageFile(image, static_cast<off_t>(m_imageBytes));
    return m_reason.empty() ? image : std::string();
}

bool RealFileSystem::Tool(const std::vector<std::string> &argv) {
    m_reason = RunProgram(argv, m_dir.File("tools.log"), kToolSeconds);
    return m_reason.empty();
}

const std::string &RealFileSystem::NewMountPoint(int client) {
    SMount &mount = m_mounts[client];
    mount.point = m_dir.File(client == 0 ? "mnt" : "mnt2");
    ::mkdir(mount.point.c_str(), 0755);
    return mount.point;
}

bool RealFileSystem::MountDriver(int client, const std::vector<std::string> &argv,
                                 const ChildProcess::SSetup &setup) {
    SMount &mount = m_mounts[client];
    const std::string log = m_dir.File(argv[0] + "-" + std::to_string(client + 1) + ".log");
    if (!mount.driver.Start(argv, log, setup)) {
        m_reason = mount.driver.Reason();
        return false;
    }
    m_reason = WaitForMount(mount.point, mount.driver, kMountSeconds);
    if (!m_reason.empty()) {
        m_reason = argv[0] + " did not mount: " + m_reason;
        return false;
    }
    mount.path = mount.point;
    return true;
}

bool RealFileSystem::UsableWithin(const std::string &path, double seconds) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (Clock::now() >= deadline) {
            m_reason = path + " did not become usable within " +
                       std::to_string(static_cast<int>(seconds)) + " s: " + std::strerror(errno);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool RealFileSystem::MountFat32() {
    const std::string image = MakeImage("fat32.img");
    if (image.empty() || !Tool({"mkfs.fat", "-F", "32", "-n", "SURVEY", image}))
        return false;
    m_image = image;
    // rw+: fusefat mounts read-only without it. -s: one request at a time, as fusefat gives
    // wrong bytes when two threads read one file at once.
    return MountDriver(0, {"fusefat", "-f", "-s", "-o", "rw+", image, NewMountPoint(0)}, {});
}

std::map<std::string, int> RealFileSystem::Requests() const {
    std::map<std::string, int> requests;
    if (m_kind != Kind::Sshfs)
        return requests;
    std::istringstream lines(ReadFile(m_dir.File("sshfs-1.log")));
    for (std::string line; std::getline(lines, line);) {
        const size_t close = line.find("] ");
        if (line.empty() || line[0] != '[' || close == std::string::npos)
            continue;
        const std::string name = line.substr(close + 2);
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                return std::isupper(static_cast<unsigned char>(c)) || c == '_';
            }))
            ++requests[name];
    }
    return requests;
}

bool RealFileSystem::RemountReadOnly() {
    SMount &mount = m_mounts[0];
    if (!IsMounted() || !m_mounts[1].path.empty()) {
        m_reason = "only a file system of one client is mounted again read-only";
        return false;
    }
    m_reason = Unmount(mount.point, kUnmountSeconds);
    if (!m_reason.empty())
        return false;
    if (!mount.driver.Wait(kUnmountSeconds))
        mount.driver.Stop();
    mount.path.clear();
    switch (m_kind) {
    case Kind::Fat32:
        return MountDriver(0, {"fusefat", "-f", "-s", "-o", "ro", m_image, mount.point}, {});
    case Kind::ExFat:
        return MountDriver(0, {"mount.exfat-fuse", "-d", "-o", "ro", m_loop.Device(), mount.point},
                           {});
    case Kind::Ntfs:
        return MountDriver(0, {"ntfs-3g", "-o", "no_detach,ro", m_image, mount.point}, {});
    case Kind::Sshfs:
        return MountSshClient(0, m_served, m_dir.File("client_key"), false, true);
    case Kind::Smb:
        break;
    }
    m_reason = std::string(NameOf(m_kind)) + " is not mounted read-only by these tests";
    return false;
}

std::string RealFileSystem::DirectoryDamage() {
    if (m_kind != Kind::Fat32 || m_image.empty())
        return std::string();
    // Its answer as a whole says nothing here: a mounted image always has a free count to mend.
    const std::string log = m_dir.File("fsck.log");
    ::unlink(log.c_str());
    RunProgram({"fsck.fat", "-n", m_image}, log);
    std::string damage;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char *finding :
             {"long file name", "long filename", "duplicate directory entry", "short file name"})
            if (lower.find(finding) != std::string::npos) {
                damage += line + "\n";
                break;
            }
    }
    // fusefat gives a long name the short entry "~<n>": seen alone, the long name is lost, which
    // the checker cannot tell when other entries took the long name's place.
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(Path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 1 && name[0] == '~' &&
            name.find_first_not_of("0123456789", 1) == std::string::npos)
            damage += entry.path().string() + ": a short entry without its long name\n";
    }
    return damage;
}

bool RealFileSystem::FillLeaving(const std::string &file, long long bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string chunk(1 << 16, '\0');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    struct stat st {};
    const bool cut = ::fstat(fd, &st) == 0 && st.st_size >= bytes &&
                     (bytes == 0 || ::ftruncate(fd, st.st_size - bytes) == 0) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && cut;
}

bool RealFileSystem::ForgetFiles() {
    // The kernel forgets for the whole machine: a test that makes it do so runs alone, which
    // the suite's build gives the tests named *KernelForgot* (ctest runs each test with its name
    // as the filter).
    const std::string arguments = ReadFile("/proc/self/cmdline");
    if (arguments.find("--gtest_filter=") != std::string::npos &&
        arguments.find("KernelForgot") == std::string::npos) {
        std::fprintf(stderr, "ForgetFiles: only a test named *KernelForgot* runs alone; name "
                             "this one so\n");
        errno = EPERM;
        return false;
    }
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::write(fd, "2", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return done;
}

std::vector<std::string> RealFileSystem::FilesIn(const std::string &folder) const {
    for (const SMount &mount : m_mounts)
        if (!m_served.empty() && !mount.path.empty() &&
            folder.compare(0, mount.path.size(), mount.path) == 0 &&
            (folder.size() == mount.path.size() || folder[mount.path.size()] == '/'))
            return kvdtest::FilesIn(m_served + folder.substr(mount.path.size()));
    return kvdtest::FilesIn(folder);
}

std::vector<std::string> FilesIn(const std::string &folder) {
    const auto hiddenByTheDriver = [](const std::string &name) {
        return name.rfind(".fuse_hidden", 0) == 0;
    };
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 250; ++attempt) {
        names.clear();
        for (const auto &e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        if (std::none_of(names.begin(), names.end(), hiddenByTheDriver))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool RealFileSystem::MountExFat() {
    const std::string image = MakeImage("exfat.img");
    if (image.empty() || !Tool({"mkfs.exfat", "-L", "SURVEY", image}))
        return false;
    // The driver mounts for root only what is a block device. -d keeps it in the foreground,
    // where Stop() reaches it; it has no other switch for that, so its log tells every request.
    if (!m_loop.Attach(image)) {
        m_reason = m_loop.Reason();
        return false;
    }
    return MountDriver(0, {"mount.exfat-fuse", "-d", m_loop.Device(), NewMountPoint(0)}, {});
}

bool RealFileSystem::MountNtfs() {
    const std::string image = MakeImage("ntfs.img");
    if (image.empty() || !Tool({"mkntfs", "-F", "-Q", "-q", "-L", "SURVEY", image}))
        return false;
    m_image = image;
    return MountDriver(0, {"ntfs-3g", "-o", "no_detach", image, NewMountPoint(0)}, {});
}

bool RealFileSystem::StartServer(const std::vector<std::string> &argv, int port) {
    ChildProcess::SSetup own;
    own.ownNetwork = true;
    if (!m_server.Start(argv, m_dir.File(argv[0] + ".log"), own)) {
        m_reason = m_server.Reason();
        return false;
    }
    if (!m_server.AcceptsWithin(port, kMountSeconds)) {
        m_reason = argv[0] + " did not answer on port " + std::to_string(port) +
                   (m_server.Running() ? " within " + std::to_string(int(kMountSeconds)) + " s"
                                       : ": " + m_server.Reason());
        return false;
    }
    m_network = m_server.OpenNetwork();
    return true;
}

bool RealFileSystem::ServeSmb(int clients) {
    const std::string state = m_dir.File("samba");
    const std::string share = m_served = m_dir.File("share");
    bool made = ::mkdir(state.c_str(), 0700) == 0 && ::mkdir(share.c_str(), 0777) == 0;
    for (const char *folder : {"private", "lock", "pid", "state", "cache", "ncalrpc"})
        made = made && ::mkdir((state + "/" + folder).c_str(), 0700) == 0;
    const std::string config = m_dir.File("smb.conf");
    if (!made || !WriteText(config, SmbConfig(state, share), 0644)) {
        m_reason = "the server's folders cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    // In the foreground, in the process group Stop() ends, its log on its output.
    if (!StartServer({"smbd", "-F", "--no-process-group", "--debug-stdout", "-s", config},
                     kSmbPort))
        return false;
    // The client's own settings: libsmbclient reads $HOME/.smb/smb.conf after the system's,
    // smbnetfs its $HOME/.smb/smbnetfs.conf, which must be private to be heeded.
    const std::string home = m_dir.File("home");
    const std::string settings = home + "/.smb";
    if (::mkdir(home.c_str(), 0700) != 0 || ::mkdir(settings.c_str(), 0700) != 0 ||
        !WriteText(settings + "/smb.conf", "[global]\nclient min protocol = SMB2\n", 0600) ||
        !WriteText(settings + "/smbnetfs.conf", "auth \"guest\" \"\"\n", 0600)) {
        m_reason = "the client's settings cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    for (int client = 0; client < clients; ++client)
        if (!MountSmbClient(client, home))
            return false;
    return true;
}

bool RealFileSystem::MountSmbClient(int client, const std::string &home) {
    ChildProcess::SSetup setup;
    setup.environment = {"HOME=" + home};
    setup.network = m_network;
    // smbnetfs shows every server it can reach as a folder, each share of it as a folder inside:
    // ours is reached by address, without asking the network for its browse lists. A request
    // the server does not answer fails after smb_timeout instead of the default 20 s.
    const std::string &point = NewMountPoint(client);
    if (!MountDriver(client,
                     {"smbnetfs", "-f", "-o",
                      "smb_query_browsers=false,use_libsecret=false,smb_timeout=5000", point},
                     setup))
        return false;
    const std::string path = point + "/" + kServerAddress + "/" + kShare;
    m_mounts[client].path = path;
    return UsableWithin(path, kMountSeconds);
}

bool RealFileSystem::ServeSsh(int clients, bool clientCaches) {
    const std::string hostKey = m_dir.File("host_key");
    const std::string clientKey = m_dir.File("client_key");
    const std::string served = m_served = m_dir.File("served");
    if (!Tool({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", hostKey}) ||
        !Tool({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", clientKey}))
        return false;
    const std::string config = m_dir.File("sshd_config");
    // sshd's folder for its unprivileged part is fixed where it was built; a machine that runs no
    // sshd of its own may lack it.
    if (::mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
        m_reason = "/run/sshd cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    if (::mkdir(served.c_str(), 0755) != 0 ||
        !WriteText(m_dir.File("authorized_keys"), ReadFile(clientKey + ".pub"), 0600) ||
        !WriteText(config, SshdConfig(hostKey, m_dir.File("authorized_keys")), 0600)) {
        m_reason = "the server's files cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    if (!StartServer({"sshd", "-D", "-e", "-f", config}, kSshPort))
        return false;
    if (m_delayMs > 0) {
        ChildProcess::SSetup setup;
        setup.network = m_network;
        if (!m_relay.Start({KVD_DELAY_RELAY, std::to_string(kRelayPort), std::to_string(kSshPort),
                            std::to_string(m_delayMs)},
                           m_dir.File("relay.log"), setup) ||
            !m_relay.AcceptsWithin(kRelayPort, kMountSeconds)) {
            m_reason = "the relay did not answer: " + m_relay.Reason();
            return false;
        }
    }
    for (int client = 0; client < clients; ++client)
        if (!MountSshClient(client, served, clientKey, clients > 1 && !clientCaches))
            return false;
    return true;
}

bool RealFileSystem::MountSshClient(int client, const std::string &served, const std::string &key,
                                    bool shared, bool readOnly) {
    ChildProcess::SSetup setup;
    setup.network = m_network;
    // Not the user's ssh settings, nor their known hosts: the server's key is new each time.
    // Two clients of one share get sshfs's directory cache off: it hides another client's
    // removal of a name for 20 s (measured), and a lock the other let go stays taken so long.
    const std::string options = "IdentityFile=" + key +
                                ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                                "LogLevel=ERROR,BatchMode=yes,ConnectTimeout=5,port=" +
                                std::to_string(m_delayMs > 0 ? kRelayPort : kSshPort) +
                                (shared ? ",dir_cache=no" : "") + (readOnly ? ",ro" : "");
    const std::string &point = NewMountPoint(client);
    // sshfs_debug: every request to the server is written to the driver's log, one line each
    // ("[<id>] <REQUEST>"), which Requests() counts.
    return MountDriver(client,
                       {"sshfs", "-f", "-o", "sshfs_debug", "-F", "/dev/null", "-o", options,
                        std::string("root@") + kServerAddress + ":" + served, point},
                       setup) &&
           UsableWithin(point, kMountSeconds);
}

} // namespace kvdtest
