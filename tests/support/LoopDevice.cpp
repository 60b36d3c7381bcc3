/*
 * Makes sparse image files and binds one to a free loop device through /dev/loop-control. Attach
 * asks for a free device number, opens that device and hands it the image's descriptor, trying
 * again when another program bound it first. Once bound, the device is set to let go of the image
 * when its last user closes. The destructor therefore only closes its descriptor, while Detach
 * lets go at once.
 */
#include "tests/support/LoopDevice.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvdtest {

std::string MakeImageFile(const std::string &path, off_t bytes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) {
        // The reason is built before close so that errno still holds the error of the open or of
        // ftruncate.
        const std::string why =
            "the disk image cannot be made: " + std::string(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return why;
    }
    ::close(fd);
    return std::string();
}

bool LoopDevice::Attach(const std::string &image) {
    m_reason.clear();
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
    // This is reached with no reason only when all ten attempts lost their device in LOOP_SET_FD.
    if (m_loop < 0 && m_reason.empty())
        m_reason = "every free loop device was taken by another program";
    if (m_loop < 0)
        return false;
    loop_info64 info{};
    // With autoclear, the kernel detaches the image once the last descriptor or mount of the
    // device is gone.
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    ::ioctl(m_loop, LOOP_SET_STATUS64, &info);
    return true;
}

void LoopDevice::Detach() {
    if (m_loop < 0)
        return;
    ::ioctl(m_loop, LOOP_CLR_FD, 0);
    ::close(m_loop);
    m_loop = -1;
}

LoopDevice::~LoopDevice() {
    if (m_loop >= 0)
        ::close(m_loop);
}

} // namespace kvdtest
