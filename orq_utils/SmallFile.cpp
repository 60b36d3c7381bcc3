/*
 * Reads a whole small plain file from a descriptor the caller opened into a string. It refuses
 * anything that is not a plain file and anything over the limit, and it repeats any read that
 * EINTR interrupts.
 */
#include "orq_utils/SmallFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ORQ {

ESmallFileRead ReadSmallFile(int fd, size_t limit, std::string &bytes,
                             const struct stat *measured) {
    bytes.clear();
    struct stat st {};
    if (measured)
        st = *measured;
    else if (::fstat(fd, &st) != 0)
        return SMALL_FILE_NOT_MEASURED;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return SMALL_FILE_NOT_A_FILE;
    }
    auto tooLarge = [&bytes] {
        bytes.clear();
        errno = EFBIG;
        return SMALL_FILE_TOO_LARGE;
    };
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit)
        return tooLarge();
    // Asking for one byte more than the size lets an unchanged file end in this same buffer: a
    // 100-byte file gets 101 bytes, read gives 100, then 0.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t have = 0;
    while (true) {
        // A full buffer means the file grew while being read; the buffer doubles until it holds
        // more than limit bytes.
        if (have == bytes.size()) {
            if (have > limit)
                return tooLarge();
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, &bytes[have], bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return SMALL_FILE_UNREADABLE;
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    // The last read may have carried the file past the limit.
    if (have > limit)
        return tooLarge();
    bytes.resize(have);
    return SMALL_FILE_READ;
}

} // namespace ORQ
