/*
 * Formats the dialog's texts and checks what is entered when OK is pressed. Accept checks the line
 * type, then the grid name, then the numbers, and at the first refusal shows a message through the
 * message sink and returns false. ReadField reads each number field and resets a refused field's
 * text so the dialog can show the old value again. Record fields are written as each check passes.
 */
#include "KVD_Edit/app/lines/ImportDlgLogic.h"

#include "KVD_Edit/app/shell/Helpers.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/Str.h"
#include "orq_utils/SurveyRange.h"

namespace ImportDlgLogic {

namespace {

// Reads a number field; a text that is no number, or a number beyond the survey range, is
// refused with its message and the field shows shownBefore again. True when value was read.
bool ReadField(std::string &text, const std::string &shownBefore, double &value) {
    // ReadSurveyNumber tells apart a number, one beyond the survey range and no number; the two
    // refusals get different warnings.
    const ORQ::ETypedNumber read = ORQ::ReadSurveyNumber(text, value);
    if (read == ORQ::TYPED_NUMBER)
        return true;
    ORQ::ShowMessage(read == ORQ::TYPED_OUT_OF_RANGE ? ORQ::kSurveyRangeMessage
                                                     : ORQ::kNotANumberMessage,
                     ORQ::MB_OK | ORQ::MB_ICONWARNING);
    text = shownBefore;
    return false;
}

} // namespace

// Duplicates are found by a scan of the names kept so far, so ['b', '', 'B', 'a'] gives ['b',
// 'a'].
std::vector<std::string> GridNameChoices(const std::vector<std::string> &rowGridNames) {
    std::vector<std::string> choices;
    for (const std::string &name : rowGridNames) {
        if (name.empty())
            continue;
        bool known = false;
        for (const std::string &c : choices)
            known = known || ORQ::CStr::CompareNoCase(c, name) == 0;
        if (!known)
            choices.push_back(name);
    }
    return choices;
}

// Every value other than 0, 1 and 3 falls to the default, so 2 and also values such as 7 give
// kYLines.
int PreselectedType(int preselect) {
    switch (preselect) {
    case 3:
        return ImportLineType::kNone;
    case 0:
        return ImportLineType::kXAndYLines;
    case 1:
        return ImportLineType::kXLines;
    default:
        return ImportLineType::kYLines;
    }
}

std::string SpacingGroupLabel(ORQ::EUnitType unit) {
    return std::string("Line Spacing (") + (unit == ORQ::UNIT_FT ? "ft)" : "m)");
}

std::string OffsetGroupLabel(ORQ::EUnitType unit) {
    return std::string("Offset from current origin (") + (unit == ORQ::UNIT_FT ? "ft)" : "m)");
}

std::string SpacingText(double spacing) {
    return FormatC("%.8f", spacing);
}

std::string OffsetText(double offset) {
    return FormatC("%.3f", offset);
}

bool Accept(int setsSupported, SDialogInput &input, ImportLineType &record) {
    if (input.selectedType == ImportLineType::kNone) {
        ORQ::ShowMessage(kNoLineType);
        return false;
    }
    // The type and reverse flag, and the grid name below, are written before the later checks, so
    // they stay in the record even when Accept then returns false.
    record.lineType = input.selectedType;
    record.reverse = input.reverse;
    // The name is trimmed of whitespace and upper-cased, so ' grid a ' is stored as 'GRID A'.
    ORQ::CStr name = ORQ::CStr::Trim(input.gridText, " \t\r\n");
    name.ToUpper();
    record.gridName = name;
    if (setsSupported == 0 && !name.empty()) {
        ORQ::ShowMessage(kNeedNewerVersion);
        return false;
    }
    if (name.empty()) {
        ORQ::ShowMessage(kNoGridName);
        return false;
    }
    // The numbers are all read before any is taken: a refused one leaves the record as it was.
    double spacing = record.spacing, offsetX = 0, offsetY = 0;
    if (record.spacing != -1 && !ReadField(input.spacingText, SpacingText(record.spacing), spacing))
        return false;
    // The || stops at the first refused offset, so only one warning shows, and the Y text is left
    // as typed when X is refused.
    if (!ReadField(input.offsetXText, OffsetText(record.offsetX), offsetX) ||
        !ReadField(input.offsetYText, OffsetText(record.offsetY), offsetY))
        return false;
    if (record.spacing != -1) {
        record.spacing = spacing;
        // A spacing of 0 asks for confirmation. Answering No returns false with the spacing
        // already 0 in the record, while the offsets and GPS flag are not yet written.
        if (record.spacing == 0 &&
            ORQ::ShowMessage(kNoSpacing, ORQ::MB_YESNO | ORQ::MB_ICONQUESTION) != ORQ::IDYES)
            return false;
    }
    record.offsetX = offsetX;
    record.offsetY = offsetY;
    record.addGps = input.addGps;
    return true;
}

} // namespace ImportDlgLogic
