#include "KVD_Edit/app/grid/LineReads.h"

#include "Tamsel/Tamsel.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FileReplacement.h"
#include "orq_utils/storage/FolderListing.h"
#include "tests/support/RadarLineGenerator.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using namespace kvdtest;

namespace {

// Writes the line base (.hd and .dt1) of traces traces as the program's writers do: one group.
void WriteLine(const std::string &base, int traces) {
    const SLineGroupWrite write = WriteLineGroup(base, traces);
    EXPECT_TRUE(write.written && write.committed);
}

// Lines L00.. of 21 traces in a folder written a while ago: its times tell a later change.
struct Lines {
    explicit Lines(int count) {
        for (int i = 0; i < count; ++i)
            WriteLine(Base(i), 21);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    std::string Base(int i) const { return dir.File("L" + std::to_string(100 + i).substr(1)); }
    // Every line added to reads, through one listing of the folder.
    void AddTo(CLineReads &reads, int count) const {
        const auto listing = std::make_shared<ORQ::CFolderListing>(dir.Path());
        for (int i = 0; i < count; ++i)
            reads.Add(Base(i) + ".hd", Base(i) + ".dt1", listing, listing);
    }
    TempDir dir;
};

int TracesOf(const CLineReads::SRead &read) {
    return read.loaded ? read.header->GetTamsel()->m_traces : -1;
}

} // namespace

// The folder is looked at once the reads through its listing are done: a line written after its
// read is read again through the pair reader, and gives the new write's header with its trace
// file. Without a write the reads stand, with the proof that they are one write's.
TEST(LineReads, ALineWrittenAfterItsReadIsReadAgainAsOneWriteLeftIt) {
    CaptureSink sink;
    const Lines lines(2);
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "a line written after the reads" : "nothing written");
        CLineReads reads;
        lines.AddTo(reads, 2);
        reads.ReadThroughListings(1);
        if (written)
            WriteLine(lines.Base(0), 31);
        reads.LookAndReadAgain();
        const CLineReads::SRead &first = reads.At(0);
        EXPECT_EQ(first.again, written);
        EXPECT_EQ(first.listed.Holds(), !written);
        EXPECT_EQ(TracesOf(first), written ? 31 : 21);
        EXPECT_EQ(first.holds, TracesOf(first)) << "the header with its own trace file";
        EXPECT_EQ(TracesOf(reads.At(1)), 21);
    }
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
}

// Several readers at once give each line what one reader gives it, in its place: lines whose
// header is missing, is no header, or whose trace file is short among them.
TEST(LineReads, SeveralReadersAtOnceReadWhatOneReads) {
    CaptureSink sink;
    constexpr int kLines = 60;
    const Lines lines(kLines);
    std::remove((lines.Base(7) + ".hd").c_str());
    WriteFile(lines.Base(20) + ".hd", "no header at all\n");
    WriteFile(lines.Base(33) + ".dt1", std::string(100, '\0'));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    CLineReads one, many;
    lines.AddTo(one, kLines);
    lines.AddTo(many, kLines);
    one.ReadAll(1);
    many.ReadAll(CLineReads::kShareReaders);
    ASSERT_EQ(one.Count(), many.Count());
    for (size_t i = 0; i < one.Count(); ++i) {
        SCOPED_TRACE(i);
        const CLineReads::SRead &a = one.At(i), &b = many.At(i);
        EXPECT_EQ(a.hdPath, b.hdPath);
        EXPECT_EQ(a.loaded, b.loaded);
        EXPECT_EQ(TracesOf(a), TracesOf(b));
        EXPECT_EQ(a.holds, b.holds);
        EXPECT_EQ(a.header->GetLastMessage(), b.header->GetLastMessage());
        EXPECT_EQ(a.again, b.again);
        EXPECT_EQ(a.listed.Holds(), b.listed.Holds());
    }
    EXPECT_FALSE(many.At(7).loaded);
    EXPECT_FALSE(many.At(20).loaded);
    EXPECT_EQ(many.At(33).holds, 0);
    EXPECT_EQ(TracesOf(many.At(59)), 21);
}
