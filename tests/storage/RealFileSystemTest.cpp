// The file systems a project lives on, mounted for real through their FUSE drivers: each one
// keeps a file through a write and a rename, and what each answers to the calls the file
// replacement makes (mode changes, hard links, renames that must not replace, unnamed
// temporaries, locks, flushes, names that differ in case) is probed and printed as a table, the
// measure for the storage probe of the program.
#include "tests/support/RealFileSystem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TwiceMountedDisk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kvdtest::RealFileSystem;

namespace {

std::string ErrnoName(int error) {
    const char *name = ::strerrorname_np(error);
    return name ? name : std::to_string(error);
}

// What a call answered: "ok", or the name of its errno.
std::string Answer(int result) {
    return result >= 0 ? "ok" : ErrnoName(errno);
}

std::string YesNo(bool yes) {
    return yes ? "yes" : "no";
}

int Open(const std::string &path, int flags, mode_t mode = 0644) {
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

bool Exists(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A new file with bytes in it, open for reading and writing; -1 when it cannot be made.
int NewFile(const std::string &path, const std::string &bytes = "bytes") {
    const int fd = Open(path, O_RDWR | O_CREAT | O_TRUNC);
    if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string ChangeMode(const std::string &folder) {
    const std::string path = folder + "/mode";
    const int fd = Open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
    const std::string answer = Answer(::fchmod(fd, 0600));
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    char mode[16];
    std::snprintf(mode, sizeof mode, "%03o", st.st_mode & 0777);
    return answer + ", mode now " + mode;
}

std::string HardLink(const std::string &folder) {
    const std::string path = folder + "/linked", other = folder + "/link";
    ::close(NewFile(path));
    const int result = ::link(path.c_str(), other.c_str());
    std::string answer = Answer(result);
    struct stat original {};
    struct stat linked {};
    if (result == 0 && ::stat(path.c_str(), &original) == 0 && ::stat(other.c_str(), &linked) == 0)
        answer += ", same st_ino " + YesNo(original.st_ino == linked.st_ino) + ", st_nlink " +
                  std::to_string(original.st_nlink);
    return answer;
}

// To a free name the file system answers; over a name the kernel refuses before asking it.
std::string RenameNoReplace(const std::string &folder) {
    const std::string from = folder + "/noreplace", taken = folder + "/taken";
    ::close(NewFile(from));
    ::close(NewFile(taken));
    const std::string free = Answer(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD,
                                                (folder + "/free").c_str(), RENAME_NOREPLACE));
    ::close(NewFile(from));
    const std::string over =
        Answer(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, taken.c_str(), RENAME_NOREPLACE));
    return "to a free name: " + free + ", over a name: " + over;
}

std::string UnnamedTemporary(const std::string &folder) {
    const int fd = Open(folder, O_TMPFILE | O_RDWR, 0644);
    const std::string answer = Answer(fd);
    if (fd >= 0)
        ::close(fd);
    return answer;
}

// Two open file descriptions of one file in one process, as two writers in the program have.
std::string FlockTwice(const std::string &folder) {
    const std::string path = folder + "/flocked";
    ::close(NewFile(path));
    const int first = Open(path, O_RDWR), second = Open(path, O_RDWR);
    const std::string firstAnswer = Answer(::flock(first, LOCK_EX | LOCK_NB));
    const std::string secondAnswer = Answer(::flock(second, LOCK_EX | LOCK_NB));
    const std::string answer = "first: " + firstAnswer + ", second: " + secondAnswer;
    ::close(first);
    ::close(second);
    return answer;
}

std::string RecordLock(const std::string &folder) {
    const std::string path = folder + "/recordlock";
    ::close(NewFile(path));
    const int fd = Open(path, O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const std::string answer = Answer(::fcntl(fd, F_SETLK, &lock));
    ::close(fd);
    return answer;
}

// The five bytes the descriptor reads from its start (a byte that is no letter in hex), else why
// not.
std::string ReadThrough(int fd) {
    char bytes[5] = {};
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    if (got < 0)
        return Answer(-1);
    if (got == 0)
        return "(nothing)";
    std::string text;
    for (ssize_t i = 0; i < got; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(bytes[i]));
        text += std::isalpha(static_cast<unsigned char>(bytes[i])) ? std::string(1, bytes[i]) : hex;
    }
    return text;
}

// What the name reads now (its first bytes), else why not: a name a stat still shows may be gone.
std::string ReadName(const std::string &path) {
    const int fd = Open(path, O_RDONLY);
    if (fd < 0)
        return Answer(fd);
    const std::string read = ReadThrough(fd);
    ::close(fd);
    return read;
}

// The temporary is still open as it is renamed over the file it replaces.
std::string RenameOpenOverExisting(const std::string &folder) {
    const std::string from = folder + "/open", target = folder + "/target";
    const int fd = NewFile(from);
    ::close(NewFile(target, "older"));
    const std::string answer = Answer(::rename(from.c_str(), target.c_str()));
    const std::string read = ReadThrough(fd);
    ::close(fd);
    return answer + ", source gone " + YesNo(!Exists(from)) + ", the open file reads " + read +
           ", the name reads " + ReadName(target);
}

// A reader still has the file open that a closed temporary is renamed over.
std::string RenameOverHeldOpen(const std::string &folder) {
    const std::string from = folder + "/new", target = folder + "/held";
    ::close(NewFile(target));
    const int held = Open(target, O_RDONLY);
    ::close(NewFile(from, "other"));
    const std::string answer = Answer(::rename(from.c_str(), target.c_str()));
    const std::string read = ReadThrough(held);
    ::close(held);
    return answer + ", the reader reads " + read + ", the name reads " + ReadName(target);
}

// Bytes written again through the open file that wrote them, as a writer that fills in a header
// after the data does.
std::string WriteAgain(const std::string &folder) {
    const std::string path = folder + "/again";
    const int fd = NewFile(path);
    const std::string answer = Answer(static_cast<int>(::pwrite(fd, "XY", 2, 1)));
    ::close(fd);
    return answer + ", the file reads " + ReadName(path) + " (bXYes written)";
}

std::string Flush(const std::string &folder) {
    const int file = NewFile(folder + "/flushed");
    const int dir = Open(folder, O_RDONLY | O_DIRECTORY);
    const std::string fileAnswer = Answer(::fsync(file));
    const std::string dirAnswer = Answer(::fsync(dir));
    const std::string answer = "file: " + fileAnswer + ", folder: " + dirAnswer;
    ::close(file);
    ::close(dir);
    return answer;
}

std::string CreateExclusive(const std::string &folder) {
    const std::string path = folder + "/exclusive";
    ::close(NewFile(path));
    const int fd = Open(path, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0)
        ::close(fd);
    return Answer(fd);
}

std::string CaseOfNames(const std::string &folder) {
    ::close(NewFile(folder + "/a.txt"));
    struct stat st {};
    return "A.TXT " + std::string(::stat((folder + "/A.TXT").c_str(), &st) == 0
                                      ? "found (case-insensitive)"
                                      : "not found (case-sensitive)");
}

// What a lock taken through one mount does to a taker through the other: flock from this
// process, a record lock from a child (one process never conflicts with its own record locks).
std::string LocksAcross(const std::string &first, const std::string &second) {
    ::close(NewFile(first + "/shared"));
    const int here = Open(first + "/shared", O_RDWR), there = Open(second + "/shared", O_RDWR);
    if (here < 0 || there < 0)
        return "the file made through one mount cannot be opened through the other: " + Answer(-1);
    const int mine = ::flock(here, LOCK_EX | LOCK_NB);
    std::string answer =
        "flock through the second: " + (mine == 0 ? Answer(::flock(there, LOCK_EX | LOCK_NB))
                                                  : "(the first refused: " + Answer(mine) + ")");
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(here, F_SETLK, &lock);
    const pid_t child = ::fork();
    if (child == 0) {
        struct flock theirs {};
        theirs.l_type = F_WRLCK;
        theirs.l_whence = SEEK_SET;
        ::_exit(::fcntl(there, F_SETLK, &theirs) == 0 ? 0 : (errno & 0x7f));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    answer += ", F_SETLK from another process through the second: " +
              (code == 0 ? std::string("ok") : ErrnoName(code));
    struct stat mineStat {};
    struct stat theirStat {};
    ::fstat(here, &mineStat);
    ::fstat(there, &theirStat);
    answer += ", same st_ino " + YesNo(mineStat.st_ino == theirStat.st_ino);
    ::close(here);
    ::close(there);
    return answer;
}

// How long until holds() is true, asked every 50 ms for up to 5 s.
std::string Until(const std::function<bool()> &holds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (holds())
        return "at once";
    while (Clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (holds()) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            return "after " + std::to_string(waited.count()) + " ms";
        }
    }
    return "not within 5 s";
}

// When the other mount shows what one mount did: a new file, a rename, a file replaced by a
// rename over it; the other has looked at each name before, as a second computer that polls the
// folder has.
std::string SeenAcross(const std::string &first, const std::string &second) {
    Exists(second + "/seen");
    Exists(second + "/seen2");
    ::close(NewFile(first + "/seen"));
    const std::string made = Until([&] { return Exists(second + "/seen"); });
    ::rename((first + "/seen").c_str(), (first + "/seen2").c_str());
    const std::string renamed =
        Until([&] { return Exists(second + "/seen2") && !Exists(second + "/seen"); });
    ::close(NewFile(first + "/replaced"));
    kvdtest::ReadFile(second + "/replaced");
    kvdtest::WriteFile(first + "/replaced.tmp", "other");
    ::rename((first + "/replaced.tmp").c_str(), (first + "/replaced").c_str());
    const std::string replaced =
        Until([&] { return kvdtest::ReadFile(second + "/replaced") == "other"; });
    return "new file " + made + ", rename " + renamed + ", replaced bytes " + replaced;
}

struct SProbe {
    const char *name;
    std::function<std::string(const std::string &)> run;
};

const std::vector<SProbe> &Probes() {
    static const std::vector<SProbe> probes = {
        {"fchmod 0600 on a new file", ChangeMode},
        {"link()", HardLink},
        {"renameat2 RENAME_NOREPLACE", RenameNoReplace},
        {"open O_TMPFILE", UnnamedTemporary},
        {"flock EX|NB, two open files, one process", FlockTwice},
        {"fcntl F_SETLK", RecordLock},
        {"rename() of an open file over an existing one", RenameOpenOverExisting},
        {"rename() over a file a reader holds open", RenameOverHeldOpen},
        {"pwrite over bytes written through the same open", WriteAgain},
        {"fsync", Flush},
        {"open O_CREAT|O_EXCL on an existing name", CreateExclusive},
        {"a.txt made, A.TXT asked", CaseOfNames},
    };
    return probes;
}

// One file system's answers, printed as its part of the table.
void PrintAnswers(const std::string &name, const std::string &folder, const std::string &second) {
    std::printf("\n== %s\n", name.c_str());
    int number = 0;
    for (const SProbe &probe : Probes()) {
        // A folder of its own for each probe, so that no probe meets another's files.
        const std::string place = folder + "/probe" + std::to_string(++number);
        std::string answer;
        if (::mkdir(place.c_str(), 0777) != 0)
            answer = "cannot make a folder for it: " + Answer(-1);
        else
            answer = probe.run(place);
        std::printf("%-48s %s\n", probe.name, answer.c_str());
    }
    if (!second.empty()) {
        std::printf("%-48s %s\n", "a second mount: locks", LocksAcross(folder, second).c_str());
        std::printf("%-48s %s\n", "a second mount: sees at once",
                    SeenAcross(folder, second).c_str());
    }
    std::fflush(stdout);
}

} // namespace

// Each kind mounts, and a file written on it reads back, and reads back after a rename over an
// older one; a kind the machine cannot mount is named in the skip.
TEST(RealFileSystem, EachKindKeepsAFileThroughARename) {
    if (!RealFileSystem::MachineReason().empty())
        GTEST_SKIP() << RealFileSystem::MachineReason();
    std::string notMounted;
    for (const RealFileSystem::SKind &row : RealFileSystem::AllKinds()) {
        SCOPED_TRACE(row.name);
        const RealFileSystem fs(row.kind);
        if (!fs.IsMounted()) {
            notMounted += (notMounted.empty() ? "" : "; ") + fs.Reason();
            continue;
        }
        const std::string written = fs.Path() + "/LINE01.tmp", kept = fs.Path() + "/LINE01.hd";
        kvdtest::WriteFile(kept, "older header");
        kvdtest::WriteFile(written, "header bytes\r\n");
        EXPECT_EQ(kvdtest::ReadFile(written), "header bytes\r\n") << "the file as written";
        ASSERT_EQ(::rename(written.c_str(), kept.c_str()), 0)
            << "rename over the older file: " << std::strerror(errno);
        EXPECT_EQ(kvdtest::ReadFile(kept), "header bytes\r\n") << "the file under its new name";
        EXPECT_FALSE(kvdtest::FileExists(written)) << "the old name is gone";
    }
    if (!notMounted.empty())
        GTEST_SKIP() << notMounted;
}

// Prints what each file system answers to the calls the file replacement makes; asserts only
// that it mounted. ext4 bound to a second folder is the measure: a local disk, reached twice.
TEST(RealFileSystem, ProbesWhatEachKindAnswers) {
    if (!RealFileSystem::MachineReason().empty())
        GTEST_SKIP() << RealFileSystem::MachineReason();
    std::string notMounted;
    for (const RealFileSystem::SKind &row : RealFileSystem::AllKinds()) {
        SCOPED_TRACE(row.name);
        const bool share =
            row.kind == RealFileSystem::Kind::Smb || row.kind == RealFileSystem::Kind::Sshfs;
        const RealFileSystem fs(row.kind, share ? RealFileSystem::Clients::Two
                                                : RealFileSystem::Clients::One);
        if (!fs.IsMounted()) {
            notMounted += (notMounted.empty() ? "" : "; ") + fs.Reason();
            continue;
        }
        PrintAnswers(row.name, fs.Path(), fs.SecondPath());
    }
    const kvdtest::TwiceMountedDisk disk;
    if (disk.IsMounted())
        PrintAnswers("ext4 (local, bound to a second folder)", disk.Path(), disk.SecondPath());
    else
        notMounted += (notMounted.empty() ? "" : "; ") + disk.Reason();
    if (!notMounted.empty())
        GTEST_SKIP() << notMounted;
}
