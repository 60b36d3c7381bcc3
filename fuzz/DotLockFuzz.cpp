// A line's lock file on a share: the input is the text a lock file holds. A text that reads has
// a token and names its maker for messages; a lock file of that text, new, is never taken over
// unless it names a process of this computer that is gone, and one that does not read is never
// taken over while it is new (its maker may still be writing it). A take leaves the folder with
// a lock of its own, which its release removes; nothing else stays beside it.

#include "fuzz/FuzzSupport.h"
#include "orq_utils/storage/DotLock.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kvdfuzz::Quiet();
    const std::string text(reinterpret_cast<const char *>(data), size);
    ORQ::SDotLockHolder holder;
    const bool read = ORQ::ParseDotLock(text, holder);
    if (read)
        kvdfuzz::Check(!holder.token.empty() && !ORQ::DescribeHolder(holder).empty(),
                       "a lock that reads names its maker");

    const std::string folder = kvdfuzz::Scratch("dotlock");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/.line.kvd-lock";
    kvdfuzz::WriteBytes(path, text);

    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const bool goneHere = read && holder.host == host && holder.pid > 0 &&
                          holder.pid != ::getpid() &&
                          ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH;
    std::string token;
    ORQ::SDotLockHolder found;
    ORQ::CLockLease lease;
    ORQ::CLockLease::SJudgement seen;
    const ORQ::EDotLock result = ORQ::TryDotLock(path, lease, token, found, seen);
    kvdfuzz::Check(result != ORQ::DOT_LOCK_FAILED, "a lock file that is there is judged");
    kvdfuzz::Check((result == ORQ::DOT_LOCK_TOOK_STALE) == goneHere,
                   "a new lock is taken over exactly when its maker is a process gone here");
    kvdfuzz::Check(!seen.ended || goneHere, "a new lock is never taken for ended by its lease");
    if (result == ORQ::DOT_LOCK_TOOK_STALE) {
        kvdfuzz::Check(ORQ::TryDotLock(path, lease, token, found, seen) == ORQ::DOT_LOCK_MADE,
                       "the name a stale lock left is taken");
        ORQ::RemoveDotLock(path, token);
    }
    size_t left = 0;
    for (const auto &e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++left;
    }
    kvdfuzz::Check(left == (result == ORQ::DOT_LOCK_TOOK_STALE ? 0u : 1u),
                   "nothing but the lock that stands stays in the folder");
    return 0;
}
