// What is said about lines while a command runs waits for the command: no message box opens in
// the middle of its writes, and what they found is said once, when the command says it, with no
// line held.
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kLine = {"hd", "dt1"};

bool WriteLine(const std::string &folder) {
    ORQ::CFileGroupReplacement group(kLine);
    const std::string bytes = "line\n";
    ORQ::CFileReplacement &d = group.Add(folder + "/GPS01.dt1");
    ORQ::CFileReplacement &h = group.Add(folder + "/GPS01.hd");
    return d.Open() && d.Write(bytes.data(), bytes.size()) && d.Finish() && h.Open() &&
           h.Write(bytes.data(), bytes.size()) && h.Finish() && group.Commit();
}

// A sink that notes whether this thread held a line when a message came.
class CHeldProbe : public ORQ::IMessageSink {
public:
    explicit CHeldProbe(std::string lock) : m_lock(std::move(lock)) {
        m_previous = ORQ::SetMessageSink(this);
    }
    ~CHeldProbe() override { ORQ::SetMessageSink(m_previous); }
    int Show(const std::string &, const std::string &, unsigned style) override {
        ++(ORQ::CReplacementLock::HeldHere(m_lock) ? held : free);
        return ORQ::DefaultAnswer(style);
    }
    int held = 0, free = 0;

private:
    std::string m_lock;
    ORQ::IMessageSink *m_previous;
};

} // namespace

TEST(LineCommand, WhatTheWritesOfACommandFoundIsSaidOnceWhenTheCommandSaysIt) {
    kvdtest::TempDir dir;
    const std::string folder = dir.Path();
    ASSERT_TRUE(WriteLine(folder));
    kvdtest::WriteFile(ORQ::ReplacementRecordPath(folder + "/GPS01.hd"), "no record at all\n");
    CHeldProbe probe(ORQ::ReplacementLockPath(folder + "/GPS01.hd"));
    {
        ORQ::CLineCommand command;
        EXPECT_FALSE(WriteLine(folder));
        EXPECT_FALSE(WriteLine(folder));
        EXPECT_EQ(probe.free + probe.held, 0) << "said during the command's writes";
        command.Say();
        EXPECT_EQ(probe.free, 1);
    }
    EXPECT_EQ(probe.held, 0);
}
