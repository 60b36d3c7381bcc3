/*
 * Finds mount points in /proc/self/mountinfo and polls it every 20 ms. WaitForMount polls until a
 * driver's child process has mounted on the path, and Unmount until nothing is mounted there any
 * more. Both take a deadline from After and give an empty text on success, or else one line saying
 * why not.
 */
#include "tests/support/MountPoint.h"

#include "tests/support/ChildProcess.h"

#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace kvdtest {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A path as mountinfo writes it: space, tab, newline and backslash as three octal digits.
std::string Unescaped(const std::string &field) {
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        // For example, a\040b gives "a b", since octal 040 is a space; i += 3 then skips the three
        // digits.
        if (field[i] == '\\' && i + 3 < field.size()) {
            path += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

} // namespace

bool IsMountPoint(const std::string &path) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        // The fifth field of each line is the mount point; the path is compared after unescaping,
        // exactly as given.
        if (fields >> id >> parent >> device >> root >> point && Unescaped(point) == path)
            return true;
    }
    return false;
}

std::string WaitForMount(const std::string &path, ChildProcess &driver, double seconds) {
    const Clock::time_point deadline = After(seconds);
    while (!IsMountPoint(path)) {
        // A driver that has ended can no longer mount, so its reason is returned at once instead
        // of waiting out the deadline.
        if (!driver.Running())
            return driver.Reason();
        if (Clock::now() >= deadline)
            return "the file system was not mounted within " +
                   std::to_string(static_cast<int>(seconds)) + " s";
        Pause();
    }
    return std::string();
}

std::string Unmount(const std::string &path, double seconds) {
    const Clock::time_point deadline = After(seconds);
    while (IsMountPoint(path)) {
        // After a success the loop checks again, since another mount stacked on the same path
        // keeps it a mount point.
        if (::umount2(path.c_str(), UMOUNT_NOFOLLOW) == 0)
            continue;
        // Only EBUSY is waited on; any other error, or EBUSY past the deadline, falls through to a
        // lazy detach.
        if (errno == EBUSY && Clock::now() < deadline) {
            Pause();
            continue;
        }
        // Still in use after the wait: out of the tree now, gone with its last user.
        if (::umount2(path.c_str(), UMOUNT_NOFOLLOW | MNT_DETACH) != 0)
            return "unmounting " + path + " failed: " + std::strerror(errno);
    }
    return std::string();
}

} // namespace kvdtest
