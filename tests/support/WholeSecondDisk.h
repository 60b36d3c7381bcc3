#pragma once

#include "tests/support/LoopDevice.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace kvdtest {

// A small ext4 file system with 128-byte inodes, which keeps its times in whole seconds as ext3
// and old disks do, made in an image file and mounted on a loop device for the object's life.
// Needs root and loop devices; where the machine has them not, Reason() says why it is not
// there (for GTEST_SKIP), and Path() is empty.
class WholeSecondDisk {
public:
    WholeSecondDisk();
    ~WholeSecondDisk();
    WholeSecondDisk(const WholeSecondDisk &) = delete;
    WholeSecondDisk &operator=(const WholeSecondDisk &) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string &Reason() const { return m_reason; }
    // The mounted file system's root folder.
    const std::string &Path() const { return m_mountPoint; }

private:
    TempDir m_dir;
    LoopDevice m_loop;
    std::string m_mountPoint;
    std::string m_reason;
    bool m_mounted = false;
};

} // namespace kvdtest
