/*
 * Tests the editing dialog's logic over a project of selected grid lines. A typed text goes
 * through SetCurrentTab, OnTextChanged and Preview, which either refuses it with one message and
 * puts the shown value back, or applies it to the project and saves a restore point. The tests
 * cover the tab chosen for a grid column, which texts count as numbers, values the project file
 * cannot hold, the name field, rounded shown values, Undo and Cancel through the snapshots, the
 * snapshot folder's life and failures, and the position page moving the whole group. Each project
 * is gathered before the logic syncs its work buffers, and Open has to succeed before any edit, as
 * it writes the base snapshot.
 */
#include "KVD_Edit/app/edit/EditSetupLogic.h"
#include "KVD_Edit/app/edit/EditPositionLogic.h"
#include "KVD_Edit/app/edit/EditText.h"
#include "KVD_Edit/app/shell/Helpers.h"

#include "tests/KVD_Edit/app/edit/EditProject.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace edittest;
using kvdtest::CaptureSink;
using kvdtest::GridProjectLayout;

namespace {

// True when stat finds the path, whether a file or a folder; used to see that snapshot files and
// their folder are gone.
bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A project of three X lines at Y 0, 5 and 10 (the last 10.0004 long), all selected and
// gathered, with the dialog's logic over it.
struct Fixture {
    CEditProject p;
    CEditSetupLogic logic;
    // The selection is made and gathered before SyncWorkBuffers, so the work buffers start from
    // the selected rows' values.
    explicit Fixture(std::vector<std::string> select = {"A", "B", "C"})
        : p(Layout()), logic(&p.Engine().Data(), p) {
        p.Select(select);
        EXPECT_TRUE(p.Engine().Gather(p, 1000));
        logic.SyncWorkBuffers();
    }
    static GridProjectLayout Layout() {
        GridProjectLayout layout;
        layout.lines = {XLine("A", 0, 0, 5), XLine("B", 5, 0, 5), XLine("C", 10, 0, 10.0004)};
        return layout;
    }
    // Types text into a field tab and presses Enter.
    bool Enter(int tab, std::string text) {
        logic.SetCurrentTab(tab);
        logic.OnTextChanged(tab, text);
        return logic.Preview(tab, text, false);
    }
};

// Columns 2 and 9 both lead to the orientation tab, and columns outside the table (11, -1) fall
// back to the name tab.
TEST(EditSetupLogic, GridColumnsChooseTheFirstTab) {
    const struct {
        int column, tab;
    } rows[] = {{0, TAB_NAME},     {1, TAB_NAME},   {2, TAB_ORIENTATION}, {3, TAB_POSITION},
                {6, TAB_POSITION}, {7, TAB_LENGTH}, {8, TAB_STEP},        {9, TAB_ORIENTATION},
                {11, TAB_NAME},    {-1, TAB_NAME}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.column);
        EXPECT_EQ(CEditSetupLogic::TabForColumn(row.column), row.tab);
    }
}

// IsNumberText takes an optional leading minus, digits and at most one point, with at least one
// digit somewhere: "12." and ".5" pass, while "-." and "4-2" fail.
TEST(EditSetupLogic, InvalidEntriesAreRefusedAndReset) {
    Fixture f;
    ASSERT_TRUE(f.logic.Open());
    for (const char *text : {"", "-", ".", "-.", "1.2.3", "4-2", "12a"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CEditSetupLogic::IsNumberText(text));
    }
    for (const char *text : {"0", "-3", ".5", "12.", "0.040"})
        EXPECT_TRUE(CEditSetupLogic::IsNumberText(text)) << text;

    const struct {
        const char *name;
        int tab;
        const char *text;
        const char *message;
        const char *reset;
    } rows[] = {
        {"step 0", TAB_STEP, "0", EditText::kStepZero, "0.500000"},
        {"step -0", TAB_STEP, "-0", EditText::kStepZero, "0.500000"},
        {"negative step", TAB_STEP, "-0.1", EditText::kStepNegative, "0.500000"},
        {"tiny negative step", TAB_STEP, "-.000001", EditText::kStepNegative, "0.500000"},
        {"letters in the step", TAB_STEP, "0.5x", EditText::kInvalidNumber, "0.500000"},
        {"empty length", TAB_LENGTH, "", EditText::kInvalidNumber, "10.000"},
        {"zero length", TAB_LENGTH, "0.000", EditText::kLengthZero, "10.000"},
        {"negative length", TAB_LENGTH, "-4", EditText::kLengthNegative, "10.000"},
        {"a lone minus as spacing", TAB_SPACING, "-", EditText::kInvalidNumber, "5.000000"},
    };
    // Each refused entry shows exactly its own message, the text goes back to the shown value in
    // that tab's format ("%f" for step and spacing, three decimals for length), and nothing is
    // applied; "-0" counts as zero, not as negative.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        f.logic.SetCurrentTab(row.tab);
        f.logic.Display(row.tab);
        // Collects the messages shown while it lives, so each row sees only its own.
        CaptureSink sink;
        std::string text = row.text;
        EXPECT_FALSE(f.logic.Preview(row.tab, text, false));
        EXPECT_EQ(sink.AllTexts(), row.message);
        EXPECT_EQ(text, row.reset);
        EXPECT_EQ(f.p.applies, 0);
    }
    // Snapshots already holds the base from Open, yet the count of restore points stays 0.
    EXPECT_EQ(f.logic.Snapshots().GetCount(), 0) << "nothing refused saves a restore point";
}

// A step, length or spacing the project file's three decimals would store as 0, or that would
// leave a line shorter than the tolerance its direction is read with, is refused with one
// message naming the smallest value the selected lines can take; the lines keep their values.
// That value itself is taken, and the line keeps its orientation. A spacing the other way is
// judged by its size.
TEST(EditSetupLogic, ValuesTheProjectFileCannotHoldAreRefusedNamingTheSmallest) {
    GridProjectLayout layout;
    // With a step of 0.1 over 8 ft, the line has 81 traces.
    kvdtest::GridLineLayout feet = XLine("F", 9, 0, 8, 0.1); // 81 traces
    // The line and both of its ends are held in feet, while the refusal still names its value in
    // metres: 0.001 ft is 0.0003048 m, shown as 0.000305.
    feet.unit = feet.positions[0].units = feet.positions[1].units = "ft";
    // 401, 401 and 2 traces
    layout.lines = {XLine("A", 3, 0, 20, 0.05), XLine("A2", 5, 0, 20, 0.05), XLine("B", 7, 0, 1, 1),
                    feet};
    const struct {
        std::vector<std::string> lines;
        int tab;
        const char *text;
        std::string message; // empty: taken
    } rows[] = {
        {{"A"}, TAB_STEP, "0.0000001", FormatC(EditText::kStepTooSmallFormat, "0.001", "m")},
        {{"A"}, TAB_STEP, "0.001", ""},
        {{"A"}, TAB_LENGTH, "0.3", FormatC(EditText::kLengthTooSmallFormat, "0.400", "m")},
        {{"B"}, TAB_STEP, "0.005", FormatC(EditText::kStepTooSmallFormat, "0.011", "m")},
        {{"B"}, TAB_STEP, "0.011", ""},
        {{"F"}, TAB_STEP, "0.0003", FormatC(EditText::kStepTooSmallFormat, "0.000305", "m")},
        {{"A", "A2"},
         TAB_SPACING,
         "0.0004",
         FormatC(EditText::kSpacingTooSmallFormat, "0.001", "m")},
        {{"A", "A2"},
         TAB_SPACING,
         "-0.0004",
         FormatC(EditText::kSpacingTooSmallFormat, "0.001", "m")},
        {{"A", "A2"}, TAB_SPACING, "-0.001", ""},
        {{"A"}, TAB_STEP, "0", EditText::kStepZero},
    };
    // Worked case: a step of 0.0000001 on A would be stored with three decimals as 0.000, so it is
    // refused naming 0.001, and 0.001 itself is taken; a spacing of -0.0004 is refused as its size
    // is, while -0.001 is taken.
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.text) + " on " + row.lines[0]);
        // Each row gets a fresh project, so a value taken in one row does not carry into the next.
        CEditProject p(layout);
        p.Select(row.lines);
        ASSERT_TRUE(p.Engine().Gather(p, 1000));
        CEditSetupLogic logic(&p.Engine().Data(), p);
        ASSERT_TRUE(logic.Open());
        const std::string before = p.Xml();
        logic.SetCurrentTab(row.tab);
        // Kept so that a refused text can be checked against the value shown before the typing.
        const std::string shown = logic.Display(row.tab);
        CaptureSink sink;
        std::string text = row.text;
        logic.OnTextChanged(row.tab, text);
        // Preview is true exactly for the rows that expect no message.
        EXPECT_EQ(row.message.empty(), logic.Preview(row.tab, text, false));
        EXPECT_EQ(row.message, sink.AllTexts());
        const SGridInfo *line = p.Row(row.lines[0]);
        ASSERT_NE(nullptr, line);
        // Taken or refused, the first line keeps orientation 2 and a positive extent.
        EXPECT_EQ(2, line->orientation);
        EXPECT_GT(line->xMax, line->xMin);
        if (!row.message.empty()) {
            // A refusal leaves the field text, the apply count and the saved file as they were.
            EXPECT_TRUE(text == shown && p.applies == 0 && p.Xml() == before);
        }
    }
}

// With one row selected, the name field shows that row's name. An empty name is refused and the
// field goes back to "B"; a new name is applied, and the row is then found under it.
TEST(EditSetupLogic, EmptyNameIsRefusedAndTheOldNameKept) {
    Fixture f({"B"});
    ASSERT_TRUE(f.logic.Open());
    f.logic.SetCurrentTab(TAB_NAME);
    EXPECT_EQ(f.logic.Display(TAB_NAME), "B");
    EXPECT_TRUE(f.logic.FieldEnabled(TAB_NAME));
    CaptureSink sink;
    std::string text;
    EXPECT_FALSE(f.logic.Preview(TAB_NAME, text, false));
    EXPECT_EQ(sink.AllTexts(), EditText::kEmptyName);
    EXPECT_EQ(text, "B");
    EXPECT_TRUE(f.Enter(TAB_NAME, "B7"));
    EXPECT_NE(f.p.Row("B7"), nullptr);

    // Several rows: the name field shows nothing and takes nothing.
    Fixture g;
    // With three rows selected, the name field is disabled and shows nothing.
    EXPECT_FALSE(g.logic.FieldEnabled(TAB_NAME));
    EXPECT_EQ(g.logic.Display(TAB_NAME), "");
}

// The shown "%.3f" of a length of 10.0004 must not become a length edit of every line when
// something else is applied later.
TEST(EditSetupLogic, RoundedShownValuesAreNoEdit) {
    Fixture f;
    ASSERT_TRUE(f.logic.Open());
    f.logic.SetCurrentTab(TAB_LENGTH);
    std::string shown = f.logic.Display(TAB_LENGTH);
    // 10.0004 shown with three decimals.
    EXPECT_EQ(shown, "10.000");
    // Typing back the shown text is no change, so OnTextChanged is false.
    EXPECT_FALSE(f.logic.OnTextChanged(TAB_LENGTH, shown));
    EXPECT_FALSE(f.logic.Preview(TAB_LENGTH, shown, false)) << "Enter on an unchanged field";
    EXPECT_FALSE(f.Enter(TAB_LENGTH, "10.0")) << "the same value typed otherwise";
    EXPECT_EQ(f.p.applies, 0);

    // An orientation change made in the data while the length tab's rounded text is still in
    // place.
    f.p.Engine().Data().reverseDirection = true;
    f.logic.SetCurrentTab(TAB_ORIENTATION);
    // AnyWorkChanges applies once; A keeps its xMax of 5, so the rounded length was not written to
    // any line.
    ASSERT_TRUE(f.logic.AnyWorkChanges(true, false));
    EXPECT_EQ(f.p.applies, 1);
    EXPECT_DOUBLE_EQ(f.p.Row("A")->xMax, 5) << "no line was stretched";
    EXPECT_TRUE(f.p.Row("A")->reversed);
}

TEST(EditSetupLogic, UndoStepsBackByteForByteAndCancelRestoresTheBase) {
    Fixture f;
    ASSERT_TRUE(f.logic.Open());
    const std::string base = f.p.Xml();
    const std::string folder = f.logic.Snapshots().GetFolder();
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Only the owner may read or write the snapshot folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "snapshots live in a private folder";
    // The folder path starts with the temporary folder.
    EXPECT_EQ(folder.rfind(CEditSnapshots::TempFolder(), 0), 0u);

    ASSERT_TRUE(f.Enter(TAB_STEP, "0.25"));
    const std::string once = f.p.Xml();
    EXPECT_NE(once, base);
    // Re-gather and sync after the apply, so the next change is measured against the applied
    // project and not against the base.
    f.p.Engine().Gather(f.p, 1000);
    f.logic.SyncWorkBuffers();
    // A change made straight in the data, then applied by AnyWorkChanges: the second restore
    // point.
    f.p.Engine().Data().swapXY = true;
    ASSERT_TRUE(f.logic.AnyWorkChanges(true, false));
    EXPECT_EQ(f.logic.Snapshots().GetCount(), 2);
    EXPECT_TRUE(f.logic.IsUndoEnabled());
    EXPECT_TRUE(f.logic.IsHintShown());

    // Each Undo reloads the previous restore point and lowers the count by one; at count 0 both
    // Undo and the hint are off.
    ASSERT_TRUE(f.logic.Undo());
    EXPECT_EQ(f.p.Xml(), once);
    EXPECT_TRUE(f.logic.IsUndoEnabled());
    ASSERT_TRUE(f.logic.Undo());
    EXPECT_EQ(f.p.Xml(), base) << "two Undos after two applies give the project as it was";
    EXPECT_FALSE(f.logic.IsUndoEnabled());
    EXPECT_FALSE(f.logic.IsHintShown());
    EXPECT_EQ(f.p.reloadsAfterUndo, 2);
    EXPECT_EQ(f.p.Files().GetFilePathName(), f.p.Path()) << "the project keeps its own path";
    // Undo at count 0 stays at 0 and keeps the base.
    EXPECT_TRUE(f.logic.Undo());
    EXPECT_EQ(f.logic.Snapshots().GetCount(), 0);
    EXPECT_EQ(f.p.Xml(), base);

    ASSERT_TRUE(f.Enter(TAB_LENGTH, "3"));
    ASSERT_TRUE(f.Enter(TAB_STEP, "0.1"));
    EXPECT_NE(f.p.Xml(), base);
    // Cancel loads the base snapshot back after two more applies, and the project keeps its path
    // and its data block.
    EXPECT_TRUE(f.logic.Cancel());
    EXPECT_EQ(f.p.Xml(), base);
    EXPECT_EQ(f.p.Files().GetFilePathName(), f.p.Path());
    EXPECT_NE(f.p.Files().GetDataBlockInterface(), nullptr);
}

// A rename to a name in use is aborted by the write-back: it adds no restore point, so Undo
// stays as it was (disabled, or stepping back to the edit before), however the name is spelled.
TEST(EditSetupLogic, AnAbortedRenameLeavesUndoAsItWas) {
    // The name is checked against the lines in use whatever its letter case, and the message
    // repeats the name as typed.
    const struct {
        const char *name;
        const char *newName;
        bool editBefore;
    } rows[] = {
        {"the name as stored", "C", false},
        {"in other letter case", "c", false},
        {"after an applied edit", "c", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f({"B"});
        ASSERT_TRUE(f.logic.Open());
        const std::string base = f.p.Xml();
        if (row.editBefore) {
            ASSERT_TRUE(f.Enter(TAB_STEP, "0.25"));
        }
        const std::string before = f.p.Xml();
        const int count = f.logic.Snapshots().GetCount();
        const bool undo = f.logic.IsUndoEnabled();

        CaptureSink sink;
        // The write-back aborts, so Enter is false and the file, the snapshot count and the Undo
        // state stay as they were.
        EXPECT_FALSE(f.Enter(TAB_NAME, row.newName));
        EXPECT_EQ(sink.AllTexts(),
                  "Line " + std::string(row.newName) + " already used.  Aborting update.");
        EXPECT_EQ(f.p.Xml(), before);
        EXPECT_EQ(f.logic.Snapshots().GetCount(), count);
        EXPECT_EQ(f.logic.IsUndoEnabled(), undo);
        // The name field goes back to the old name.
        EXPECT_EQ(f.logic.Display(TAB_NAME), "B");
        if (row.editBefore) {
            ASSERT_TRUE(f.logic.Undo());
            EXPECT_EQ(f.p.Xml(), base) << "Undo steps back over the edit before the rename";
        }
    }
}

// A snapshot is this program's own copy: loading one back must not make the next save take the
// untouched project on disk for another program's write.
TEST(EditSetupLogic, UndoAndCancelKeepTheProjectFilesStamp) {
    Fixture f;
    ASSERT_TRUE(f.logic.Open());
    // Compares the project file's stored stamp with the file now on disk.
    const auto onDisk = [&f] {
        return f.p.Files().GetKvdXmlFile()->GetFileStamp().Compare(f.p.Path());
    };
    ASSERT_TRUE(f.Enter(TAB_STEP, "0.25"));
    ASSERT_TRUE(f.Enter(TAB_STEP, "0.3"));
    ASSERT_TRUE(f.logic.Undo());
    // A restored snapshot refreshes the stamp, so the project on disk still reads as unchanged.
    EXPECT_EQ(onDisk(), ORQ::CFileStamp::FILE_UNCHANGED) << "after Undo";
    EXPECT_TRUE(f.logic.Cancel());
    EXPECT_EQ(onDisk(), ORQ::CFileStamp::FILE_UNCHANGED) << "after Cancel";

    // Another program's write is still seen after a restore.
    Fixture g;
    ASSERT_TRUE(g.logic.Open());
    ASSERT_TRUE(g.Enter(TAB_STEP, "0.25"));
    {
        // Another program appends to the project after an apply; Cancel's restore must not hide
        // that write.
        std::ofstream other(g.p.Path(), std::ios::app);
        other << "<!-- another program -->";
    }
    EXPECT_TRUE(g.logic.Cancel());
    EXPECT_EQ(g.p.Files().GetKvdXmlFile()->GetFileStamp().Compare(g.p.Path()),
              ORQ::CFileStamp::FILE_CHANGED);
}

// The fixture lives in an inner scope, so the folder is checked only after the logic has been
// destroyed.
TEST(EditSetupLogic, SnapshotsAreRemovedWhateverWayTheDialogEnds) {
    std::string folder;
    {
        Fixture f;
        ASSERT_TRUE(f.logic.Open());
        folder = f.logic.Snapshots().GetFolder();
        ASSERT_TRUE(f.Enter(TAB_STEP, "0.25"));
        // The first apply writes restore point 1 next to the base.
        ASSERT_TRUE(Exists(f.logic.Snapshots().RestorePointPath(1)));
        ASSERT_TRUE(f.logic.Undo());
        ASSERT_TRUE(f.Enter(TAB_STEP, "0.3"));
        ASSERT_TRUE(f.Enter(TAB_STEP, "0.2"));
        EXPECT_TRUE(f.logic.Cancel());
    }
    EXPECT_FALSE(Exists(folder)) << "no snapshot file or folder is left";
}

TEST(EditSetupLogic, SnapshotFailuresRefuseTheEdit) {
    {
        Fixture f;
        // TMPDIR points to a missing folder for this scope only, so Open cannot write the base
        // snapshot, and its message names that folder.
        kvdtest::ScopedEnv tmp("TMPDIR", "/nonexistent/folder");
        CaptureSink sink;
        EXPECT_FALSE(f.logic.Open()) << "without its base snapshot the dialog does not open";
        EXPECT_NE(sink.AllTexts().find("/nonexistent/folder"), std::string::npos);
    }
    Fixture f;
    ASSERT_TRUE(f.logic.Open());
    const std::string base = f.p.Xml();
    // The folder goes away under the dialog: the restore point cannot be written.
    const std::string folder = f.logic.Snapshots().GetFolder();
    // The base file goes first, as rmdir only removes an empty folder.
    ASSERT_EQ(unlink(f.logic.Snapshots().BasePath().c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    CaptureSink sink;
    // The restore point cannot be written, so the edit is refused before any apply, and the work
    // row's step stays 0.5.
    EXPECT_FALSE(f.Enter(TAB_STEP, "0.25"));
    EXPECT_EQ(sink.AllTexts(), EditText::kErrorSaving);
    EXPECT_EQ(f.p.applies, 0);
    EXPECT_EQ(f.logic.Snapshots().GetCount(), 0) << "a failed restore point is not counted";
    EXPECT_EQ(f.p.Xml(), base);
    EXPECT_DOUBLE_EQ(f.p.Engine().WorkRow().step, 0.5) << "the edit is dropped";

    // A snapshot that cannot be read leaves the project loaded as it is.
    sink.Clear();
    // Undo finds no snapshot to read: no reload, and the data block is kept.
    EXPECT_FALSE(f.logic.Undo());
    EXPECT_EQ(f.p.reloadsAfterUndo, 0);
    EXPECT_NE(f.p.Files().GetDataBlockInterface(), nullptr);
    EXPECT_EQ(f.p.Xml(), base);
    // Nothing was applied, so Cancel succeeds without loading anything back.
    EXPECT_TRUE(f.logic.Cancel()) << "nothing was applied: nothing to return to";
}

TEST(EditSetupLogic, PositionPageMovesTheGroupByTypedValues) {
    Fixture f;
    ASSERT_TRUE(f.logic.Open());
    // The position page works on the same gathered data as the setup logic.
    CEditPositionLogic page(&f.p.Engine().Data());
    std::string texts[PF_COUNT];
    for (int i = 0; i < PF_COUNT; ++i)
        texts[i] = page.Display(i);
    EXPECT_EQ(texts[PF_XMAX], "10.000");
    EXPECT_TRUE(page.FieldEnabled(PF_XMIN));
    // With the group's lengths kept, Xmax is shown but cannot be edited.
    EXPECT_FALSE(page.FieldEnabled(PF_XMAX));

    // Invalid: reset, flagged and refused.
    texts[PF_YMIN] = "1-2";
    page.OnTextChanged(PF_YMIN, texts[PF_YMIN]);
    SFieldCheck check = page.ValidateFields(texts);
    EXPECT_FALSE(check.valid);
    EXPECT_EQ(check.message, EditText::kInvalidNumber);
    EXPECT_EQ(check.resetText, "0.000");
    EXPECT_TRUE(page.TakeInvalidEntryFlag());
    EXPECT_FALSE(page.TakeInvalidEntryFlag());
    texts[PF_YMIN] = check.resetText;

    // Unchanged texts take nothing, 12.5 in Xmin moves every line by 12.5.
    EXPECT_FALSE(page.UpdateValues(texts));
    texts[PF_XMIN] = "12.5";
    EXPECT_TRUE(page.OnTextChanged(PF_XMIN, texts[PF_XMIN]));
    EXPECT_TRUE(page.ValidateFields(texts).valid);
    // 12.5 in Xmin sets the group move with lengths kept; after the apply, A goes from 0..5 to
    // 12.5..17.5, and C keeps its Y of 10.
    EXPECT_TRUE(page.UpdateValues(texts));
    EXPECT_EQ(f.p.Engine().Data().moveAsGroup, 1);
    EXPECT_TRUE(f.p.Engine().Data().keepLength);
    f.logic.SetCurrentTab(TAB_POSITION);
    ASSERT_TRUE(f.logic.AnyWorkChanges(true, false));
    EXPECT_DOUBLE_EQ(f.p.Row("A")->xMin, 12.5);
    EXPECT_DOUBLE_EQ(f.p.Row("A")->xMax, 17.5);
    EXPECT_DOUBLE_EQ(f.p.Row("C")->xMax, 22.5);
    EXPECT_DOUBLE_EQ(f.p.Row("C")->yMin, 10);
}

} // namespace
