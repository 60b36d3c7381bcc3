/*
 * Checks the import dialog's logic apart from any window: which grid names it offers, which line
 * type it preselects, how it labels and formats numbers, and the order in which Accept checks the
 * input. Each refusal is read back from the captured message sink.
 */
#include "KVD_Edit/app/lines/ImportDlgLogic.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ImportDlgLogic;

TEST(ImportDialogLogic, OffersEachGridNameOnce) {
    // The empty name is dropped, and names that differ only in case collapse to the spelling seen
    // first, so a10 is kept over A10 and A1 over a1.
    EXPECT_EQ(GridNameChoices({"a10", "", "A1", "A10", "a1", "B"}),
              (std::vector<std::string>{"a10", "A1", "B"}));
    EXPECT_EQ(PreselectedType(0), ImportLineType::kXAndYLines);
    EXPECT_EQ(PreselectedType(1), ImportLineType::kXLines);
    EXPECT_EQ(PreselectedType(2), ImportLineType::kYLines);
    EXPECT_EQ(PreselectedType(3), ImportLineType::kNone);
    EXPECT_EQ(SpacingGroupLabel(ORQ::UNIT_FT), "Line Spacing (ft)");
    EXPECT_EQ(OffsetGroupLabel(ORQ::UNIT_CM), "Offset from current origin (m)");
    EXPECT_EQ(SpacingText(0.5), "0.50000000");
    EXPECT_EQ(OffsetText(-1.25), "-1.250");
}

TEST(ImportDialogLogic, OkChecksInOrder) {
    kvdtest::CaptureSink sink;
    ImportLineType record;
    SDialogInput in;
    // With no line type chosen, Accept stops at the first check even though sets are supported.
    EXPECT_FALSE(Accept(1, in, record));
    EXPECT_EQ(sink.AllTexts(), kNoLineType);

    sink.Clear();
    in.selectedType = ImportLineType::kYLines;
    in.gridText = "  grid1 ";
    EXPECT_FALSE(Accept(0, in, record));
    EXPECT_EQ(sink.AllTexts(), kNeedNewerVersion);
    EXPECT_EQ(record.gridName, "GRID1") << "fields pass into the record as they are checked";

    sink.Clear();
    in.gridText = " ";
    EXPECT_FALSE(Accept(1, in, record));
    EXPECT_EQ(sink.AllTexts(), kNoGridName);

    sink.Clear();
    in.gridText = "g";
    in.spacingText = "0";
    in.offsetXText = "1.5";
    in.offsetYText = "-2";
    // A zero spacing asks a yes/no question through the sink: answering No refuses the input and
    // Yes accepts it.
    sink.Answer(ORQ::IDNO);
    EXPECT_FALSE(Accept(1, in, record));
    EXPECT_EQ(sink.AllTexts(), kNoSpacing);
    sink.Answer(ORQ::IDYES);
    in.addGps = false;
    EXPECT_TRUE(Accept(1, in, record));
    EXPECT_EQ(record.spacing, 0);
    EXPECT_EQ(record.offsetX, 1.5);
    EXPECT_EQ(record.offsetY, -2);
    EXPECT_FALSE(record.addGps);

    sink.Clear();
    // A record whose spacing is already -1 accepts a zero spacing text with no message at all and
    // keeps its -1.
    ImportLineType single;
    single.spacing = -1;
    in.spacingText = "0";
    EXPECT_TRUE(Accept(1, in, single));
    EXPECT_EQ(single.spacing, -1);
    EXPECT_TRUE(sink.Messages().empty());
}

} // namespace
