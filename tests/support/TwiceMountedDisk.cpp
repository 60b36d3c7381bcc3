/*
 * Makes a small ext4 image, attaches it to a loop device, mounts it, and binds that mount to a
 * second folder, so one file system is reached under two paths. Any failure is kept in m_reason,
 * prefixed with "ext4 mounted twice: ", and a path that was not mounted stays empty. The
 * destructor unmounts the second path before the first and reports on stderr any unmount that
 * fails.
 */
#include "tests/support/TwiceMountedDisk.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/MountPoint.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvdtest {

namespace {

constexpr off_t kImageBytes = 16 << 20;
constexpr double kUnmountSeconds = 5;

} // namespace

TwiceMountedDisk::TwiceMountedDisk() {
    // Creating the loop device and calling mount(2) need root; without it nothing is tried.
    if (::geteuid() != 0)
        m_reason = "a loop mount needs root";
    else
        Mount();
    if (!m_reason.empty())
        m_reason = "ext4 mounted twice: " + m_reason;
}

bool TwiceMountedDisk::Mount() {
    const std::string image = m_dir.File("disk.img");
    m_reason = MakeImageFile(image, kImageBytes);
    if (!m_reason.empty())
        return false;
    m_reason = RunProgram({"mkfs.ext4", "-q", "-F", image}, m_dir.File("mkfs.log"));
    if (!m_reason.empty())
        return false;
    if (!m_loop.Attach(image)) {
        m_reason = m_loop.Reason();
        return false;
    }
    const std::string first = m_dir.File("mnt");
    const std::string second = m_dir.File("mnt2");
    ::mkdir(first.c_str(), 0755);
    ::mkdir(second.c_str(), 0755);
    if (::mount(m_loop.Device().c_str(), first.c_str(), "ext4", 0, nullptr) != 0) {
        m_reason = "mounting " + m_loop.Device() + " failed: " + std::strerror(errno);
        m_loop.Detach();
        return false;
    }
    m_path = first;
    // A bind mount of the first mount point shows the same file system, with the same files and
    // inodes, under the second folder.
    if (::mount(first.c_str(), second.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_reason = "binding it to a second folder failed: " + std::string(std::strerror(errno));
        // The first mount is undone and m_path cleared, so no half-made pair is left and the
        // destructor does not unmount it again.
        Unmount(m_path, kUnmountSeconds);
        m_path.clear();
        return false;
    }
    m_secondPath = second;
    return true;
}

TwiceMountedDisk::~TwiceMountedDisk() {
    // Reverse order of mounting; an empty path was never mounted and is skipped.
    for (const std::string &path : {m_secondPath, m_path}) {
        const std::string error = path.empty() ? std::string() : Unmount(path, kUnmountSeconds);
        // Said where the test's output shows it: the mount outlives the test.
        if (!error.empty())
            std::fprintf(stderr, "ext4 mounted twice: %s\n", error.c_str());
    }
}

} // namespace kvdtest
