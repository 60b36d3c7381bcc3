#pragma once

#include <string>

namespace kvdtest {

class ChildProcess;

// Whether a file system is mounted on path (as /proc/self/mountinfo lists it; asking so never
// waits for a file system's driver, as a stat of the mount point would).
bool IsMountPoint(const std::string &path);

// Waits up to seconds until driver has mounted its file system on path; empty when it has,
// else one line why not (the driver ended, with its last words, or took too long).
std::string WaitForMount(const std::string &path, ChildProcess &driver, double seconds);

// Unmounts what is mounted on path, waiting up to seconds while it is busy before it is taken
// out of the tree anyway (the file system then goes with its last user); empty when path is no
// mount point any more, else why.
std::string Unmount(const std::string &path, double seconds);

} // namespace kvdtest
