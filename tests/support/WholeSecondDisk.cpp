#include "tests/support/WholeSecondDisk.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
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
    const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, kImageBytes) != 0) {
        m_reason = "the disk image cannot be made: " + std::string(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    ::close(fd);
    // 128-byte inodes have no room for the nanoseconds of their times.
    m_reason = Run("mkfs.ext4 -q -F -I 128 " + image);
    if (!m_reason.empty() || !Attach(image))
        return;
    m_mountPoint = m_dir.File("mnt");
    ::mkdir(m_mountPoint.c_str(), 0755);
    if (::mount(m_device.c_str(), m_mountPoint.c_str(), "ext4", 0, nullptr) != 0) {
        m_reason = "mounting " + m_device + " failed: " + std::strerror(errno);
        m_mountPoint.clear();
        return;
    }
    m_mounted = true;
    m_reason.clear();
}

bool WholeSecondDisk::Attach(const std::string &image) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        m_reason = "no loop devices (/dev/loop-control: " + std::string(std::strerror(errno)) + ")";
        return false;
    }
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    // Another program may take the free device first: then the next one is asked for.
    for (int attempt = 0; attempt < 10 && m_loop < 0; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            m_reason = "no free loop device: " + std::string(std::strerror(errno));
            break;
        }
        m_device = "/dev/loop" + std::to_string(number);
        const int loop = ::open(m_device.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) {
            m_reason = m_device + " cannot be opened: " + std::strerror(errno);
            break;
        }
        if (::ioctl(loop, LOOP_SET_FD, backing) == 0)
            m_loop = loop;
        else
            ::close(loop);
    }
    ::close(backing);
    ::close(control);
    if (m_loop < 0 && m_reason.empty())
        m_reason = "every free loop device was taken by another program";
    if (m_loop < 0)
        return false;
    // Let go of the device with its last user, so that nothing is left behind when the test
    // ends in any way.
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    ::ioctl(m_loop, LOOP_SET_STATUS64, &info);
    return true;
}

WholeSecondDisk::~WholeSecondDisk() {
    if (m_mounted)
        ::umount2(m_mountPoint.c_str(), 0);
    if (m_loop >= 0) {
        if (!m_mounted)
            ::ioctl(m_loop, LOOP_CLR_FD, 0);
        ::close(m_loop);
    }
}

} // namespace kvdtest
