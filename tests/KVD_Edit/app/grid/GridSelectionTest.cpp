/*
 * Tests of CGridSelection's static helpers, driven by tables of named cases. Each case is traced
 * with SCOPED_TRACE, so a failure names its case. Selections are written as strings of marks and
 * turned into one flag per row. The tests cover how keys are folded for comparison, how saved keys
 * are mapped back onto rows, and where the current row lands.
 */
#include "KVD_Edit/app/grid/GridSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each 'x' marks a selected row and any other character an unselected one, so ".x." gives {false,
// true, false}.
std::vector<bool> Rows(const std::string &marks) {
    std::vector<bool> rows;
    for (char c : marks)
        rows.push_back(c == 'x');
    return rows;
}

} // namespace

TEST(GridSelection, KeysMatchWithoutRegardToCaseOfTheCodePagesLetters) {
    const struct {
        const char *name;
        std::string a, b;
        bool same;
    } rows[] = {
        {"ASCII letters", "GRID1,.\\X01.dt1", "grid1,.\\x01.DT1", true},
        {"accented letters (E acute)", "G,.\\\xC9T\xC9.dt1", "g,.\\\xE9t\xE9.dt1", true},
        {"another letter", "GRID1,.\\X01.dt1", "GRID1,.\\X02.dt1", false},
        {"sharp s is no SS", "G,\xDF", "G,SS", false},
        {"a longer key", "G,X01", "G,X010", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Only equality of the folded keys is checked. The accented-letter case must fold like the
        // ASCII one, while sharp s stays apart from "SS" and a longer key stays apart.
        EXPECT_EQ(CGridSelection::Fold(row.a) == CGridSelection::Fold(row.b), row.same);
    }
}

TEST(GridSelection, ARestoreSelectsTheRowsOfTheSavedKeysWhateverTheirOrder) {
    // The list holds two rows keyed "G,X2" and two keys that differ in case alone, "G,X3" and
    // "G,x3".
    const std::vector<std::string> keys{"G,X1", "G,X2", "H,X1", "G,X3", "G,X2", "G,x3"};
    const struct {
        const char *name;
        std::vector<std::string> saved;
        std::string selected;
    } rows[] = {
        {"nothing saved", {}, "......"},
        {"saved in another order and case", {"g,X3", "h,x1"}, "..xx.x"},
        {"a key of two rows selects both", {"G,X2"}, ".x..x."},
        {"a key no row has", {"G,X9"}, "......"},
        {"the same name in another set", {"H,X1"}, "..x..."},
        {"a line whose name differs in case alone keeps its own", {"G,x3"}, ".....x"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A saved key matching a row exactly selects just its exact rows, so "G,x3" gives only row
        // 5. Otherwise it selects every case-folded match, so "g,X3" gives rows 3 and 5.
        EXPECT_EQ(CGridSelection::Restore(keys, row.saved), Rows(row.selected));
    }
    EXPECT_EQ(CGridSelection::FindRow(keys, "h,x1"), 2);
    // The exact match, row 5, wins over row 3, which matches only when folded.
    EXPECT_EQ(CGridSelection::FindRow(keys, "G,x3"), 5);
    EXPECT_EQ(CGridSelection::FindRow(keys, "G,X9"), -1);
    EXPECT_EQ(CGridSelection::FindRow(keys, ""), -1);
}

// Where the list's current row goes once the program has set a selection: on a selected row
// whenever one is selected, preferring the row asked for, then the row it stood on.
TEST(GridSelection, TheCurrentRowStandsOnASelectedRow) {
    const struct {
        const char *name;
        std::string selected;
        int current, wanted, expected;
    } rows[] = {
        {"the wanted row, selected", ".x.x.", 0, 3, 3},
        {"the wanted row is not selected: the current one is", ".x.x.", 1, 2, 1},
        {"neither is selected: the first selected row", "..xx.", 0, 4, 2},
        {"no current row (a reload emptied the list)", "...x.", -1, -1, 3},
        {"nothing selected: the wanted row", ".....", 1, 3, 3},
        {"nothing selected, nothing wanted: it stays", ".....", 1, -1, -1},
        {"a wanted row past the end", ".x...", -1, 9, 1},
        {"a current row past the end", "x....", 7, -1, 0},
        {"no rows", "", -1, 0, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The order of choice is: the wanted row if selected, else the current row if selected,
        // else the first selected row. With nothing selected, the wanted row is returned, and -1
        // when none is wanted. Rows past the end count as unselected.
        EXPECT_EQ(CGridSelection::CurrentRow(Rows(row.selected), row.current, row.wanted),
                  row.expected);
    }
}
