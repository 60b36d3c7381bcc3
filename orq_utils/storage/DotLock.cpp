#include "orq_utils/storage/DotLock.h"

#include "orq_utils/SmallFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ORQ {

namespace {

constexpr size_t kMaxLockBytes = 4096;

std::string ThisHost() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

// A token no other holding has: this computer, this process, a count and the time.
std::string NewToken() {
    static std::atomic<unsigned long> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return ThisHost() + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(now);
}

bool Parse(const std::string &text, SDotLockHolder &holder) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "kvd line lock")
        return false;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "host")
            holder.host = value;
        else if (key == "pid")
            holder.pid = std::atol(value.c_str());
        else if (key == "time")
            holder.since = std::atoll(value.c_str());
        else if (key == "token")
            holder.token = value;
    }
    return !holder.token.empty();
}

bool ReadText(const std::string &path, std::string &text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const ESmallFileRead read = ReadSmallFile(fd, kMaxLockBytes, text);
    ::close(fd);
    return read == SMALL_FILE_READ;
}

// Whether the lock at path, found with holder (known: it could be read) and modified at
// modified, was left by a maker that is gone; byAge: judged by its age alone.
bool IsStale(const SDotLockHolder &holder, bool known, time_t modified, bool &byAge) {
    byAge = false;
    if (known && holder.host == ThisHost()) {
        if (holder.pid == ::getpid())
            return false; // another thread of this process
        if (holder.pid > 0 && ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH)
            return true;
        if (holder.pid > 0)
            return false; // alive here
    }
    byAge = std::time(nullptr) - modified >= kStaleLockSeconds;
    return byAge;
}

// Moves the stale lock at path aside and removes it, when the file moved is still the one that
// was judged (text): a taker that came first has made a new one meanwhile, which stays.
void TakeAway(const std::string &path, const std::string &text) {
    const std::string aside = path + ".stale-" + NewToken();
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return;
    std::string moved;
    if (ReadText(aside, moved) && moved != text) {
        // A live one: back under its name unless another was made there since.
        if (::link(aside.c_str(), path.c_str()) == 0 || errno == EEXIST) {
            ::unlink(aside.c_str());
            return;
        }
        ::rename(aside.c_str(), path.c_str());
        return;
    }
    ::unlink(aside.c_str());
}

} // namespace

EDotLock TryDotLock(const std::string &path, std::string &token, SDotLockHolder &holder,
                    bool &staleByAge) {
    holder = SDotLockHolder();
    staleByAge = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        token = NewToken();
        const std::string text = "kvd line lock\nhost " + ThisHost() + "\npid " +
                                 std::to_string(::getpid()) + "\ntime " +
                                 std::to_string(static_cast<long long>(std::time(nullptr))) +
                                 "\ntoken " + token + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        const int err = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(path.c_str());
            errno = written ? EIO : err;
            return DOT_LOCK_FAILED;
        }
        return DOT_LOCK_MADE;
    }
    if (errno != EEXIST)
        return DOT_LOCK_FAILED;
    std::string text;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? DOT_LOCK_TOOK_STALE : DOT_LOCK_FAILED; // gone meanwhile: again
    const bool known = ReadText(path, text) && Parse(text, holder);
    // An empty one is a lock being made this moment (or whose maker died making it): its age
    // tells.
    if (!IsStale(holder, known, st.st_mtime, staleByAge))
        return DOT_LOCK_HELD;
    TakeAway(path, text);
    return DOT_LOCK_TOOK_STALE;
}

bool ReadDotLock(const std::string &path, SDotLockHolder &holder) {
    std::string text;
    holder = SDotLockHolder();
    return ReadText(path, text) && Parse(text, holder);
}

void RemoveDotLock(const std::string &path, const std::string &token) {
    SDotLockHolder holder;
    if (ReadDotLock(path, holder) && holder.token == token)
        ::unlink(path.c_str());
}

std::string DescribeHolder(const SDotLockHolder &holder) {
    if (holder.token.empty())
        return std::string();
    return "computer " + holder.host + ", process " + std::to_string(holder.pid);
}

} // namespace ORQ
