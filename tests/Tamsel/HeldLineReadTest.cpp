// A thread that holds a line for its read-change-write reads the line's pair at once: no wait
// on its own hold, even when a program that does not hold lines renames a new trace file in
// during its first read, which is then read again.
#include "Tamsel/LinePair.h"

#include "Tamsel/Tamsel.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "tests/support/RadarLineGenerator.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

TEST(HeldLineRead, AThreadHoldingALineReadsItAtOnce) {
    using Group = ORQ::CFileGroupReplacement;
    kvdtest::TempDir dir;
    kvdtest::CaptureSink sink;
    const std::string base = dir.File("X03");
    kvdtest::SRadarLine line;
    line.traces = 20;
    line.samples = 16;
    ASSERT_TRUE(kvdtest::WriteRadarLine(base, line));
    // Waits that would show: the hold's, and the read's had it waited for its own hold.
    constexpr int kWaitMs = 3000;
    Group::SOptions options;
    options.lockWaitMs = kWaitMs;
    Group group(ORQ::kLineFileExtensions, options);
    ASSERT_TRUE(group.Hold(base + ".hd")) << group.Why();
    const auto start = std::chrono::steady_clock::now();
    const ORQ::ELinePairRead result = ORQ::ReadLinePair(
        base + ".hd", base + ".dt1", nullptr,
        [&](const ORQ::CLinePairCheck &, int read) {
            // A writer that does not hold lines gives the trace file a new file during the read.
            if (read > 0)
                return true;
            kvdtest::WriteFile(base + ".new", kvdtest::ReadFile(base + ".dt1"));
            return std::rename((base + ".new").c_str(), (base + ".dt1").c_str()) == 0;
        },
        kWaitMs);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, ORQ::PAIR_READ_WHOLE);
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "it waited on its own hold";
    EXPECT_TRUE(sink.Messages().empty()) << sink.AllTexts();
}
