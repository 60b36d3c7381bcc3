// The code log stopped by SIGKILL while it is rewritten: the last whole log stays as it was.
#include "tests/support/KilledSave.h"
#include "KVD_Edit/app/shell/CodeLogger.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Each rewrite that the helper kills must leave the log file holding exactly the text of the last
// write that completed.
TEST(KilledSave, CodeLogRewriteLeavesTheLastWholeLog) {
    kvdtest::TempDir dir;
    const std::string log = dir.File("KVD_Edit (100).log");
    CCodeLogger logger("", log, nullptr, 154);
    logger.LogCall("/src/a.cpp", 1, "void A()", "A", nullptr);
    // The first complete write puts a log on disk, and old records its text for the comparison
    // below.
    ASSERT_TRUE(logger.WriteLog());
    const std::string old = kvdtest::ReadFile(log);
    for (unsigned line = 2; line < 200; ++line)
        logger.LogCall("/src/b.cpp", line, "void B()", "B", "a custom text");
    // The helper drives rewrites through this lambda and passes in the faults it chooses for each
    // attempt.
    auto write = [&](const ORQ::SWriteFaults &faults) {
        logger.SetWriteFaults(faults);
        return logger.WriteLog();
    };
    EXPECT_TRUE(kvdtest::KilledSaveLeavesFolderAsItWas(dir.Path(), write, 500, ".log"));
    EXPECT_EQ(kvdtest::ReadFile(log), old);
    // The logger keeps all of its calls through the killed rewrites, so a plain write still
    // succeeds and comes out longer than the first log.
    ASSERT_TRUE(logger.WriteLog());
    EXPECT_GT(kvdtest::ReadFile(log).size(), old.size());
}
