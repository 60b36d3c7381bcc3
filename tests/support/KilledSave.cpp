/*
 * Crash tests of saves. RunKilledPartWay forks a child that runs a save whose write faults kill it
 * after a chosen number of bytes of a chosen file. KilledSaveLeavesFolderAsItWas snapshots the
 * folder with ReadFolder before and after that kill and reports every difference.
 * KillAtRandomMoments kills a looping child after random delays and runs a check after each kill.
 * ReplacementLeftovers and DescribeLeftovers list temporary files and intent records left in a
 * folder.
 */
#include "tests/support/KilledSave.h"

#include "orq_utils/storage/FileReplacement.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvdtest {

namespace {

// Faults that write in pieces of afterBytes and kill the process once a target ending in
// targetEnd has received afterBytes bytes.
ORQ::SWriteFaults KillWhenReached(size_t afterBytes, const std::string &targetEnd) {
    // Writes go in pieces of afterBytes, so the callback runs as soon as that many bytes could
    // have reached the target. Only targets whose path ends in targetEnd count: with ".kvd",
    // "a/project.kvd" matches and "project.kvd.tmp" does not.
    ORQ::SWriteFaults faults;
    faults.chunk = afterBytes;
    faults.afterChunk = [afterBytes, targetEnd](const std::string &target, size_t written) {
        const bool matches =
            target.size() >= targetEnd.size() &&
            target.compare(target.size() - targetEnd.size(), std::string::npos, targetEnd) == 0;
        if (matches && written >= afterBytes)
            ::raise(SIGKILL);
    };
    return faults;
}

} // namespace

FolderState ReadFolder(const std::string &folder) {
    namespace fs = std::filesystem;
    FolderState state;
    // Keys are paths relative to folder. A directory gets a trailing "/" and an empty value, and a
    // symlink records its target after "-> " instead of its contents, so a changed link target
    // shows up as a change.
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            state[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            state[name + "/"] = std::string();
        else
            state[name] = ReadFile(entry.path().string());
    }
    return state;
}

EChildEnd RunKilledPartWay(const FaultedSave &save, size_t afterBytes,
                           const std::string &targetEnd) {
    // Flushes stdio before the fork so the child does not write the test's buffered output again.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return EChildEnd::Failed;
    if (child == 0) {
        const bool ok = save(KillWhenReached(afterBytes, targetEnd));
        // No exit handlers: they belong to the test process.
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return EChildEnd::Failed;
    }
    // Only a SIGKILL counts as Killed, an exit of 0 as Finished, and everything else, including
    // other signals, as Failed.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return EChildEnd::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? EChildEnd::Finished : EChildEnd::Failed;
}

::testing::AssertionResult KilledSaveLeavesFolderAsItWas(const std::string &folder,
                                                         const FaultedSave &save, size_t afterBytes,
                                                         const std::string &targetEnd) {
    const FolderState before = ReadFolder(folder);
    const EChildEnd end = RunKilledPartWay(save, afterBytes, targetEnd);
    // A save that was never killed proves nothing about a kill part way through, so this fails
    // rather than comparing the folders.
    if (end != EChildEnd::Killed)
        return ::testing::AssertionFailure()
               << "the save " << (end == EChildEnd::Finished ? "finished" : "failed")
               << " without writing " << afterBytes << " bytes of a file ending in \"" << targetEnd
               << "\" with the faults it was handed, so it was never killed";
    const FolderState after = ReadFolder(folder);
    if (after == before)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "killed after " << afterBytes << " bytes, the folder changed:";
    // Reports each entry that is gone or changed, with byte sizes, and then the entries found only
    // after the kill.
    for (const auto &[name, bytes] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            failure << "\n  gone: " << name;
        else if (found->second != bytes)
            failure << "\n  changed: " << name << " (" << bytes.size() << " -> "
                    << found->second.size() << " bytes)";
    }
    for (const auto &[name, bytes] : after)
        if (!before.count(name))
            failure << "\n  left behind: " << name << " (" << bytes.size() << " bytes)";
    return failure;
}

SRandomKills KillAtRandomMoments(const std::function<void()> &loop,
                                 const std::function<std::string(int kill)> &check, int kills,
                                 int maxDelayUs, double budgetSeconds) {
    SRandomKills result;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, maxDelayUs);
    const auto start = std::chrono::steady_clock::now();
    // Stops at the first failure, after kills kills, or once budgetSeconds have passed, whichever
    // comes first, so the kill count can fall short of kills.
    while (result.kills < kills && result.failures.empty() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               budgetSeconds) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            result.failures.push_back("fork failed");
            break;
        }
        if (child == 0) {
            // loop is expected to run until it is killed. If it returns, the child exits with 0,
            // and that is reported as the child ending by itself.
            loop();
            ::_exit(0);
        }
        // The delay is uniform from 0 to maxDelayUs microseconds, so each kill lands at a
        // different moment of the loop.
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            result.failures.push_back("the child ended by itself");
            break;
        }
        ++result.kills;
        // check gets the 1-based count of kills so far, and an empty string means the folder
        // passed.
        const std::string problem = check(result.kills);
        if (!problem.empty())
            result.failures.push_back("after kill " + std::to_string(result.kills) + ": " +
                                      problem);
    }
    return result;
}

std::vector<std::string> ReplacementLeftovers(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Intent records start with a dot and end in ".kvd-intent", with at least one character in
        // between: ".x.kvd-intent" matches, but ".kvd-intent" alone does not.
        const bool record = name.size() > 11 && name[0] == '.' &&
                            name.compare(name.size() - 11, 11, ".kvd-intent") == 0;
        if (record || ORQ::IsTemporaryName(name))
            names.push_back(name);
    }
    return names;
}

// Returns an empty string when nothing is left behind, the form that the check callback of
// KillAtRandomMoments takes as passing.
std::string DescribeLeftovers(const std::string &folder) {
    const auto left = ReplacementLeftovers(folder);
    return left.empty() ? std::string() : "left behind: " + ::testing::PrintToString(left);
}

} // namespace kvdtest
