#pragma once

#include "tests/support/LoopDevice.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace kvdtest {

// A small ext4 file system in an image on a loop device, mounted for the object's life and bound
// to a second folder besides: one local disk reached by two paths, whose files, inode numbers and
// locks are the same through both. The measure for a share mounted twice, where they need not
// be. Needs root and loop devices; where the machine has them not, Reason() says why (for
// GTEST_SKIP) and the paths are empty. A test killed midway leaves both mounts behind.
class TwiceMountedDisk {
public:
    TwiceMountedDisk();
    ~TwiceMountedDisk();
    TwiceMountedDisk(const TwiceMountedDisk &) = delete;
    TwiceMountedDisk &operator=(const TwiceMountedDisk &) = delete;

    bool IsMounted() const { return m_reason.empty(); }
    const std::string &Reason() const { return m_reason; }
    // The file system's root folder, and the same folder through the second mount.
    const std::string &Path() const { return m_path; }
    const std::string &SecondPath() const { return m_secondPath; }

private:
    bool Mount();

    TempDir m_dir;
    LoopDevice m_loop;
    std::string m_path;
    std::string m_secondPath;
    std::string m_reason;
};

} // namespace kvdtest
