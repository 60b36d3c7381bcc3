#pragma once

// One line's .hd and .dt1 (GPS01) written, read and tidied by several processes at once, as the
// tests of the line locks and of the real file systems run them: writers tag both files of each
// write alike, so a pair whose files carry different tags is a mix of two writes.

#include "orq_utils/storage/FileGroupReplacement.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvdtest {

class RealFileSystem;

// The extensions of the line's files.
extern const std::vector<std::string> kLinePairExtensions;

// Writes the line GPS01 of folder as one group with both files tagged, the trace file first as
// the GPS write-back writes it, with the group's options given; the Commit's result.
bool WriteTagged(const std::string &folder, const std::string &tag,
                 const ORQ::CFileGroupReplacement::SOptions &options = {});
// The tag a file of the line carries; empty when it has none.
std::string TagOf(const std::string &path);
// The pair as it lies on disk: the tag of both files, or how it is torn ("mixed: ...").
std::string PairOnDisk(const std::string &folder);
// Reads the line as its readers do (each file's pending replacement finished first); pending
// receives whether a record was carried out.
std::string ReadLine(const std::string &folder, bool *pending = nullptr);
// The files in folder besides the line's two (FilesIn, through fs where folder is on one).
std::vector<std::string> Leftovers(const std::string &folder, const RealFileSystem *fs = nullptr);

// A forked child running loop, which never returns by itself.
pid_t Start(const std::function<void()> &loop);
void KillAndReap(pid_t child);
// The open's tidy as the grid's open does it, again and again.
[[noreturn]] void TidyLoop(const std::string &folder);
// Writes the line again and again, each write tagged who, the process and a count.
[[noreturn]] void WriterLoop(const std::string &folder, const char *who);
// How long one write of the line takes here, in microseconds (the median of a few).
int WriteTimeUs(const std::string &folder);

// Rounds of two writers and the open's tidy on the line of folder, all killed at random within
// the first few writes, each round followed by a read and a tidy of the line.
struct SKilledRounds {
    int done = 0;
    int pendingAtRead = 0;             // rounds whose read carried out a record
    int mixedBeforeRead = 0;           // rounds that left a mix for the read to mend
    std::vector<std::string> failures; // a mix after the read, a record or a file left
    std::string driverDamage; // why the rounds stopped early: the file system's driver broke it
};
// fs: the file system folder is on, when it is one of RealFileSystem's. Its checker is asked
// when a tidy leaves only names that no writer makes (RealFileSystem::DirectoryDamage); where
// it finds something, the driver broke the folder's entries, and the rounds end there, with its
// findings in driverDamage.
SKilledRounds RunKilledRounds(const std::string &folder, int rounds, double budgetSeconds,
                              RealFileSystem *fs = nullptr);

} // namespace kvdtest
