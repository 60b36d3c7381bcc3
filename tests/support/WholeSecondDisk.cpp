#include "tests/support/WholeSecondDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvdtest {

namespace {

constexpr off_t kImageBytes = 8 << 20;

// Runs command through the shell, with the system folders in its path (mkfs lives in /sbin);
// empty when it exited with 0, else what it said.
std::string Run(const std::string &command) {
    const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " 2>&1";
    FILE *pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return "cannot run " + command;
    std::string output;
    char buffer[1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::string();
    return command + " failed: " + (output.empty() ? "no output" : output);
}

} // namespace

WholeSecondDisk::WholeSecondDisk() {
    if (::geteuid() != 0) {
        m_reason = "a loop mount needs root";
        return;
    }
    const std::string image = m_dir.File("disk.img");
    m_reason = MakeImageFile(image, kImageBytes);
    if (!m_reason.empty())
        return;
    // 128-byte inodes have no room for the nanoseconds of their times.
    m_reason = Run("mkfs.ext4 -q -F -I 128 " + image);
    if (!m_reason.empty())
        return;
    if (!m_loop.Attach(image)) {
        m_reason = m_loop.Reason();
        return;
    }
    m_mountPoint = m_dir.File("mnt");
    ::mkdir(m_mountPoint.c_str(), 0755);
    if (::mount(m_loop.Device().c_str(), m_mountPoint.c_str(), "ext4", 0, nullptr) != 0) {
        m_reason = "mounting " + m_loop.Device() + " failed: " + std::strerror(errno);
        m_mountPoint.clear();
        return;
    }
    m_mounted = true;
    m_reason.clear();
}

WholeSecondDisk::~WholeSecondDisk() {
    if (m_mounted)
        ::umount2(m_mountPoint.c_str(), 0);
    else
        m_loop.Detach();
}

} // namespace kvdtest
