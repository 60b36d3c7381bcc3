/*
 * Tests the message sink: a capture sink records each message and replies from a script, it puts
 * back the previous sink when it goes, and ListInMessage cuts long lists to a line bound.
 */
#include "orq_utils/MessageSink.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(MessageSink, CaptureRecordsAndAnswersFromScript) {
    kvdtest::CaptureSink sink;
    // Both yes/no questions below get IDNO from this script, while the plain message with no
    // buttons still gets IDOK.
    sink.Answer(ORQ::IDNO);
    EXPECT_EQ(ORQ::ShowMessage("Save x ?", ORQ::MB_YESNOCANCEL), ORQ::IDNO);
    EXPECT_EQ(ORQ::ShowMessage("again", ORQ::MB_YESNO | ORQ::MB_DEFBUTTON2), ORQ::IDNO);
    EXPECT_EQ(ORQ::ShowMessage("plain"), ORQ::IDOK);
    ASSERT_EQ(sink.Messages().size(), 3u);
    EXPECT_EQ(sink.Messages()[0].text, "Save x ?");
}

TEST(MessageSink, RemovedCaptureRestoresPreviousSink) {
    ORQ::IMessageSink *before = ORQ::GetMessageSink();
    {
        kvdtest::CaptureSink sink;
        EXPECT_EQ(ORQ::GetMessageSink(), &sink);
    }
    EXPECT_EQ(ORQ::GetMessageSink(), before);
}

// A list for one box keeps whole entries within the bound of lines and counts the rest.
TEST(MessageSink, AListLongerThanABoxHoldsIsCutWithTheCountOfTheRest) {
    const auto failures = [](int count) {
        std::vector<std::string> entries;
        for (int i = 1; i <= count; ++i)
            entries.push_back("Error saving to File L" + std::to_string(i) +
                              ".dt1.\nNo space left on device\n");
        return entries;
    };
    // Counts newline characters, so each failures entry counts two lines.
    const auto lines = [](const std::string &text) {
        return std::count(text.begin(), text.end(), '\n');
    };
    struct Case {
        const char *name;
        std::vector<std::string> entries;
        size_t maxLines;
        int listed; // entries shown whole
        int cut;    // 0: nothing left out
    };
    // With two lines per entry, ten entries fill a bound of 20 exactly and an eleventh becomes
    // "and 1 more"; with a bound of 5, two entries take 4 lines and a third would reach 6, so it
    // is left out whole.
    const Case cases[] = {
        {"nothing", {}, 20, 0, 0},
        {"exactly the bound", failures(10), 20, 10, 0},
        {"one more than the bound", failures(11), 20, 10, 1},
        {"an entry across the bound is left out whole", failures(3), 5, 2, 1},
        {"the first entry is shown even when longer", failures(2), 1, 1, 1},
        {"entries without their line end", {"L1", "L2", "L3"}, 2, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ORQ::ListInMessage(c.entries, c.maxLines);
        std::string expected;
        for (int i = 0; i < c.listed; ++i)
            expected += c.entries[size_t(i)] + (c.entries[size_t(i)].back() == '\n' ? "" : "\n");
        if (c.cut)
            expected += "and " + std::to_string(c.cut) + " more\n";
        EXPECT_EQ(text, expected);
        // Only lists of two or more entries are held to the bound, since the first entry is shown
        // even when longer; the "and N more" line may add one line past it.
        if (c.listed > 1) {
            EXPECT_LE(size_t(lines(text)), c.maxLines + (c.cut ? 1 : 0));
        }
    }
}
