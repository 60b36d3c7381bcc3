/*
 * Fixed texts of the editing dialog: tab labels, button labels and tips, the messages its field
 * checks show, and where its placement is stored. Every refusal ends in "resetting" because the
 * field is put back to its stored value when it shows. The "TooSmallFormat" texts take two
 * strings: the smallest value and the unit's name.
 */
#pragma once

#include "orq_utils/SurveyRange.h"

// Texts of the editing dialog and its pages.
namespace EditText {

constexpr const char *kCaption = "Editing";
// Indexed by the EEditTab values, so the order must stay Name (0) to Line Spacing (5).
constexpr const char *kTabNames[] = {"Name",   "Orientation", "Position",
                                     "Length", "Step Size",   "Line Spacing"};

constexpr const char *kInvalidNumber = ORQ::kNotANumberMessage;
constexpr const char *kStepZero = "Step size cannot be 0. resetting";
constexpr const char *kStepNegative = "Step size must be greater than 0. resetting";
constexpr const char *kLengthZero = "Length cannot be 0. resetting";
constexpr const char *kLengthNegative = "Length must be greater than 0. resetting";
constexpr const char *kEmptyName = "Line name cannot be empty. resetting";
// The smallest value the selected lines can take, and its unit.
constexpr const char *kStepTooSmallFormat =
    "Step size must be at least %s %s: the project file would store a smaller step as 0 or lose "
    "the line's direction. resetting";
// The first %s keeps at least three decimals, e.g. a smallest step of 0.0005 reads "0.0005", not
// "0.000500".
constexpr const char *kLengthTooSmallFormat =
    "Length must be at least %s %s: the project file would store a smaller step as 0 or lose "
    "the line's direction. resetting";
constexpr const char *kSpacingTooSmallFormat =
    "Line spacing must be at least %s %s: the project file would store a smaller spacing as 0. "
    "resetting";
// Shown when a restore point cannot be written; the edit is then not made.
constexpr const char *kErrorSaving = "Error Saving";
// The %s is the temporary folder, $TMPDIR or /tmp.
constexpr const char *kNoSnapshotFormat =
    "Unable to save a snapshot of the project in %s.\nThe lines cannot be edited.";
constexpr const char *kLocalWorldHint =
    "Local XY-World Relationship may need updating as changes to Lines have been made.";

constexpr const char *kInterchangeYTip = "Press to Interchange Y";
constexpr const char *kInterchangeXTip = "Press to Interchange X";
constexpr const char *kReverse = "Start <->End";
constexpr const char *kSwapXY = "X<->Y";

constexpr const char *kMoveAsGroup = "Move as Group";
constexpr const char *kMoveLines = "Move Line(s)";
constexpr const char *kStretch = "Stretch/ Compress Line(s)";
constexpr const char *kPositionLabels[] = {"Xmin", "Xmax", "Ymin", "Ymax"};

// Where the dialog's placement is kept in the INI file.
constexpr const char *kPlacementSection = "GENERAL";
constexpr const char *kPlacementKey = "Edit_Win_Size";

} // namespace EditText
