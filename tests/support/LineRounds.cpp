#include "tests/support/LineRounds.h"

#include "orq_utils/storage/DotLock.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvdtest {

using ORQ::CFileGroupReplacement;
using ORQ::CFileReplacement;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kLinePairExtensions = {"hd", "dt1"};

// Writes the line GPS01 of folder as one group with both files tagged, the trace file first
// as the GPS write-back writes it, with the group's options given; the Commit's result.
bool WriteTagged(const std::string &folder, const std::string &tag,
                 const CFileGroupReplacement::SOptions &options) {
    CFileGroupReplacement group(kLinePairExtensions, options);
    const std::string dt1 = "tag " + tag + "\n" + std::string(2048, 't');
    const std::string hd = "tag " + tag + "\n";
    CFileReplacement &d = group.Add(folder + "/GPS01.dt1");
    CFileReplacement &h = group.Add(folder + "/GPS01.hd");
    return d.Open() && d.Write(dt1.data(), dt1.size()) && d.Finish() && h.Open() &&
           h.Write(hd.data(), hd.size()) && h.Finish() && group.Commit();
}

// The tag a file of the line carries; empty when it has none.
std::string TagOf(const std::string &path) {
    const std::string text = ReadFile(path);
    const size_t end = text.find('\n');
    return text.compare(0, 4, "tag ") == 0 && end != std::string::npos ? text.substr(4, end - 4)
                                                                       : std::string();
}

// The pair as it lies on disk: the tag of both files, or how it is torn.
std::string PairOnDisk(const std::string &folder) {
    const std::string hd = TagOf(folder + "/GPS01.hd"), dt1 = TagOf(folder + "/GPS01.dt1");
    if (!hd.empty() && hd == dt1)
        return hd;
    return "mixed: header of \"" + hd + "\", trace file of \"" + dt1 + "\"";
}

// Reads the line as its readers do (each file's pending replacement finished first); pending
// receives whether a record was carried out.
std::string ReadLine(const std::string &folder, bool *pending) {
    const auto hd = ORQ::FinishPendingReplacementOf(folder + "/GPS01.hd", kLinePairExtensions);
    const auto dt1 = ORQ::FinishPendingReplacementOf(folder + "/GPS01.dt1", kLinePairExtensions);
    if (pending)
        *pending = hd == ORQ::PENDING_FINISHED || dt1 == ORQ::PENDING_FINISHED;
    return PairOnDisk(folder);
}

// The files in folder besides the line's two.
std::vector<std::string> Leftovers(const std::string &folder, const RealFileSystem *fs) {
    std::vector<std::string> names = fs ? fs->FilesIn(folder) : FilesIn(folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string &name) {
                                   return name == "GPS01.hd" || name == "GPS01.dt1";
                               }),
                names.end());
    return names;
}

// A forked child running loop, which never returns by itself.
pid_t Start(const std::function<void()> &loop) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        loop();
        ::_exit(0);
    }
    return child;
}

void KillAndReap(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// The open's tidy as the grid's open does it: a listing of the folder, then the tidy from it,
// again and again, with a pause between the two that lets the folder move on meanwhile.
[[noreturn]] void TidyLoop(const std::string &folder) {
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> pause(0, 400);
    while (true) {
        ORQ::CFolderListing listing(folder);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ORQ::TidyReplacementFolder(listing, kLinePairExtensions);
    }
}

[[noreturn]] void WriterLoop(const std::string &folder, const char *who) {
    const std::string prefix = std::string(who) + std::to_string(::getpid()) + "-";
    for (unsigned long n = 0;; ++n)
        WriteTagged(folder, prefix + std::to_string(n));
}

// How long one write of the line takes here, in microseconds (the median of a few).
int WriteTimeUs(const std::string &folder) {
    std::vector<long long> times;
    for (int i = 0; i < 7; ++i) {
        const auto start = Clock::now();
        WriteTagged(folder, "timing");
        times.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return static_cast<int>(times[times.size() / 2]);
}

namespace {

std::string JoinNames(const std::vector<std::string> &names) {
    std::string all;
    for (const std::string &name : names)
        all += (all.empty() ? "" : ", ") + name;
    return all;
}

// Whether name is one that a write, a lock, a probe or a tidy of the program makes.
bool MadeByTheProgram(const std::string &name) {
    return ORQ::IsTemporaryName(name) || ORQ::IsReplacementRecordName(name) ||
           ORQ::IsReplacementLockName(name) || ORQ::IsDotLockLeftover(name) ||
           ORQ::IsProbeLeftover(name);
}

} // namespace

SKilledRounds RunKilledRounds(const std::string &folder, int rounds, double budgetSeconds,
                              RealFileSystem *fs) {
    SKilledRounds r;
    if (!WriteTagged(folder, "first")) {
        r.failures.push_back("the first write failed: " + std::string(std::strerror(errno)));
        return r;
    }
    // The kills fall within the first few writes of each round.
    const int maxDelayUs = std::clamp(4 * WriteTimeUs(folder), 2000, 60000);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, maxDelayUs);
    const std::string record = ORQ::ReplacementRecordPath(folder + "/GPS01.hd");
    const auto start = Clock::now();
    while (r.done < rounds && r.failures.size() < 5 &&
           std::chrono::duration<double>(Clock::now() - start).count() < budgetSeconds) {
        const pid_t children[3] = {Start([&] { WriterLoop(folder, "a"); }),
                                   Start([&] { WriterLoop(folder, "b"); }),
                                   Start([&] { TidyLoop(folder); })};
        const auto begun = Clock::now();
        std::vector<std::pair<int, pid_t>> kills;
        for (pid_t child : children)
            kills.emplace_back(delay(random), child);
        std::sort(kills.begin(), kills.end());
        for (const auto &[at, child] : kills) {
            std::this_thread::sleep_until(begun + std::chrono::microseconds(at));
            KillAndReap(child);
        }
        ++r.done;
        if (PairOnDisk(folder).rfind("mixed", 0) == 0)
            ++r.mixedBeforeRead;
        bool pending = false;
        const std::string pair = ReadLine(folder, &pending);
        r.pendingAtRead += pending ? 1 : 0;
        const std::string round = "round " + std::to_string(r.done) + ": ";
        if (pair.rfind("mixed", 0) == 0)
            r.failures.push_back(round + pair + " after the read");
        if (FileExists(record))
            r.failures.push_back(round + "a record is left after the read");
        ORQ::TidyReplacementFolder(folder, kLinePairExtensions);
        const std::vector<std::string> left = Leftovers(folder, fs);
        if (!left.empty() && fs && std::none_of(left.begin(), left.end(), MadeByTheProgram) &&
            !(r.driverDamage = fs->DirectoryDamage()).empty()) {
            r.driverDamage = round + JoinNames(left) + " left:\n" + r.driverDamage;
            break;
        }
        if (!left.empty())
            r.failures.push_back(round + "left after the tidy: " + JoinNames(left));
    }
    std::printf("%d rounds (kills within %d us): %d mixed on disk before the read, %d records "
                "carried out by the read\n",
                r.done, maxDelayUs, r.mixedBeforeRead, r.pendingAtRead);
    return r;
}

} // namespace kvdtest
