#pragma once

#include <string>
#include <sys/types.h>

namespace kvdtest {

// Makes the image file path of bytes (sparse); empty when made, else why not.
std::string MakeImageFile(const std::string &path, off_t bytes);

// An image file attached to a free loop device, so that a file system that wants a block device
// can live in the image. The device lets go of the image with its last user (the object, or a
// mount of it), so that nothing is left behind when the test ends in any way. Needs root.
class LoopDevice {
public:
    LoopDevice() = default;
    ~LoopDevice();
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;

    // Attaches image; false with Reason() saying why when it cannot.
    bool Attach(const std::string &image);
    // Lets go of the image at once, when nothing was mounted from the device.
    void Detach();
    bool IsAttached() const { return m_loop >= 0; }
    // The device's path, /dev/loopN.
    const std::string &Device() const { return m_device; }
    const std::string &Reason() const { return m_reason; }

private:
    std::string m_device;
    std::string m_reason;
    int m_loop = -1;
};

} // namespace kvdtest
