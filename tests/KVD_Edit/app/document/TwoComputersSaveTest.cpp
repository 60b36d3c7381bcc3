// Two editors on two computers save one project on a share mounted twice, each mount with its
// client's caches as a user mounts a share: each editor is a process of its own on a computer
// name of its own, with the program's document classes (open, then Save). Whichever saves second
// must ask before it writes over the other's save, and a No keeps the other's file whole.
#include "KVD_Edit/app/document/KvdGprDataFiles.h"
#include "KVD_Edit/app/document/MapperSettings.h"
#include "KVD_Edit/app/document/ProjectSaver.h"
#include "tests/KVD_Edit/app/document/DocumentFixtures.h"
#include "tests/support/LineRounds.h"
#include "tests/support/RealFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using doctest::CountElements;
using kvdtest::RealFileSystem;
using Clock = std::chrono::steady_clock;

namespace {

// The comments of the two editors' saves (CProjectSaver::GetFileComment), so that the file
// tells whose save it holds.
constexpr int kFlagsA = 2; // "Deleted lines"
constexpr int kFlagsB = 1; // "Imported lines"

// What an editor did: "written" or "kept", then whether it asked.
struct SOutcome {
    bool written = false;
    bool asked = false;
};

// An editor with the project at path open (opened tells whether it opened), its questions
// answered No, its hand-back values kept in memory.
struct SEditor {
    explicit SEditor(const std::string &path) : opened(holder.LoadKvdXmlFile(path.c_str()) == 1) {
        sink.Answer(ORQ::IDNO);
        settings.Load(&holder);
        saver.SetHandBack([](const std::string &, const std::string &) {});
    }
    kvdtest::CaptureSink sink;
    CKvdGprDataFiles holder;
    bool opened;
    CMapperSettings settings;
    CProjectSaver saver{holder, settings};
};

// One editor in a child process on computer: opens the project at path, saves at saveAt with
// the change flags given, answers No to any question, and notes its outcome in log.
pid_t StartEditor(const std::string &computer, const std::string &path, int flags,
                  Clock::time_point saveAt, const std::string &log) {
    return kvdtest::Start([=] {
        if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(computer.data(), computer.size()) != 0)
            ::_exit(2);
        SEditor editor(path);
        if (!editor.opened)
            ::_exit(3);
        std::this_thread::sleep_until(saveAt);
        const bool written = editor.saver.Save(flags);
        std::ofstream(log) << (written ? "written" : "kept") << "\n" << editor.sink.AllTexts();
        ::_exit(0);
    });
}

SOutcome OutcomeOf(const std::string &log, const std::string &path) {
    const std::string text = kvdtest::ReadFile(log);
    SOutcome outcome;
    outcome.written = text.compare(0, 8, "written\n") == 0;
    outcome.asked = text.find(path + kMsgChangedOnDisk) != std::string::npos;
    return outcome;
}

void Reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "editor status " << status;
}

// A round: the project written anew (dated an hour back, as one opened long after its last
// save), both editors open it, A saves at once and B secondsApart later (0: at the same moment).
// The outcomes of A and B.
std::pair<SOutcome, SOutcome> SaveRound(const RealFileSystem &share, double secondsApart) {
    const std::string pathA = share.Path() + "/site.kvd";
    const std::string pathB = share.SecondPath() + "/site.kvd";
    kvdtest::WriteFile(pathA, doctest::AuthoredProject("GPR Acquire"));
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, pathA.c_str(), anHourAgo, 0), 0);
    kvdtest::TempDir logs;
    // Time enough for both to open the project first.
    const auto saveA = Clock::now() + std::chrono::milliseconds(1500);
    const auto saveB = saveA + std::chrono::milliseconds(int(secondsApart * 1000));
    const pid_t a = StartEditor("computer-a", pathA, kFlagsA, saveA, logs.File("a"));
    const pid_t b = StartEditor("computer-b", pathB, kFlagsB, saveB, logs.File("b"));
    Reap(a);
    Reap(b);
    return {OutcomeOf(logs.File("a"), pathA), OutcomeOf(logs.File("b"), pathB)};
}

// The share kinds two computers mount: sshfs, and a Windows share through smbnetfs.
const RealFileSystem::Kind kShares[] = {RealFileSystem::Kind::Sshfs, RealFileSystem::Kind::Smb};

// Runs body on each share kind, mounted twice with the clients' caches; a kind this machine
// cannot mount is skipped.
template <typename Body> void OnEachShare(Body body) {
    for (const RealFileSystem::Kind kind : kShares) {
        SCOPED_TRACE(RealFileSystem::NameOf(kind));
        RealFileSystem share(kind, RealFileSystem::Clients::TwoWithCaches);
        if (!share.IsMounted()) {
            std::printf("skipped: %s\n", share.Reason().c_str());
            continue;
        }
        body(share);
    }
}

} // namespace

// Saves 1 to 5 s apart, a round each: the first writes without a question, the second asks
// every time, and its No leaves the first one's save on disk.
TEST(TwoComputersSave, TheSecondOfTwoSavesSecondsApartAlwaysAsks) {
    OnEachShare([&](const RealFileSystem &share) {
        for (const double apart : {1.0, 2.0, 3.0, 5.0}) {
            SCOPED_TRACE(std::to_string(apart) + " s apart");
            const auto [a, b] = SaveRound(share, apart);
            EXPECT_TRUE(a.written && !a.asked) << "the first save writes without a question";
            EXPECT_TRUE(b.asked) << "the second save asks";
            EXPECT_FALSE(b.written) << "and writes nothing after No";
            const std::string onDisk = kvdtest::ReadFile(share.Path() + "/site.kvd");
            EXPECT_EQ(CountElements(onDisk, "ModifiedBy"), 1) << onDisk;
            EXPECT_NE(onDisk.find(CProjectSaver::GetFileComment(kFlagsA)), std::string::npos)
                << "the first save stays whole: " << onDisk;
        }
    });
}

// Two saves at the same moment, several rounds: one writes, the other asks and writes nothing,
// and the file holds the one that wrote.
TEST(TwoComputersSave, OfTwoSavesAtOneMomentOneWritesAndTheOtherAsks) {
    OnEachShare([&](const RealFileSystem &share) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const auto [a, b] = SaveRound(share, 0);
            EXPECT_EQ(int(a.written) + int(b.written), 1) << "exactly one save writes";
            EXPECT_NE(a.written, a.asked) << "A either wrote silently or asked";
            EXPECT_NE(b.written, b.asked) << "B either wrote silently or asked";
            const std::string onDisk = kvdtest::ReadFile(share.Path() + "/site.kvd");
            EXPECT_EQ(CountElements(onDisk, "ModifiedBy"), 1) << onDisk;
            EXPECT_NE(onDisk.find(CProjectSaver::GetFileComment(a.written ? kFlagsA : kFlagsB)),
                      std::string::npos)
                << "the file holds the save that was written: " << onDisk;
        }
    });
}

// One editor saves twice on a share: the second save finds the file it wrote and asks nothing (a
// Windows share dates a file as it is closed, after the save took the state of the open file).
TEST(TwoComputersSave, AnEditorsSecondSaveAsksNothing) {
    OnEachShare([&](const RealFileSystem &share) {
        const std::string path = share.Path() + "/site.kvd";
        kvdtest::WriteFile(path, doctest::AuthoredProject("KVD_Edit", {"KVD_Edit"}));
        SEditor editor(path);
        ASSERT_TRUE(editor.opened);
        EXPECT_TRUE(editor.saver.Save(kFlagsA));
        EXPECT_TRUE(editor.saver.Save(kFlagsB));
        EXPECT_TRUE(editor.sink.Messages().empty()) << editor.sink.AllTexts();
        EXPECT_NE(kvdtest::ReadFile(path).find(CProjectSaver::GetFileComment(kFlagsB)),
                  std::string::npos);
    });
}

// A save that finds another's save of the project under way for all of its wait writes nothing
// and says so in plain words.
TEST(TwoComputersSave, ASaveThatAnotherKeepsWaitingSaysSoAndWritesNothing) {
    kvdtest::TempDir dir;
    const std::string path = dir.File("site.kvd");
    kvdtest::WriteFile(path, doctest::AuthoredProject("GPR Acquire"));
    SEditor editor(path);
    ASSERT_TRUE(editor.opened);
    editor.saver.SetLockWait(300);
    const std::string before = kvdtest::ReadFile(path);
    // Another save holds the project's lock on a thread of its own: its lock excludes this
    // thread's as another process's does.
    std::atomic<bool> held{false}, done{false};
    std::thread holderThread([&] {
        CProjectFileLock lock;
        held = lock.Take(path, 0);
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(editor.saver.Save(0));
    done = true;
    holderThread.join();
    ASSERT_EQ(editor.sink.Messages().size(), 1u) << editor.sink.AllTexts();
    EXPECT_EQ(editor.sink.Messages()[0].text, CreateFailedMessage(path, kReasonProjectBusy));
    EXPECT_EQ(kvdtest::ReadFile(path), before) << "nothing written";
}
