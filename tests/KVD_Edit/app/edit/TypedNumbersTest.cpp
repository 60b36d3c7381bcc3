// Every field a person types a number into, through the logic its dialog runs.

#include "KVD3/LineOffsetDlg.h"
#include "KVD_Edit/GPSINFO/LWCDefinitionLogic.h"
#include "KVD_Edit/app/edit/EditPositionLogic.h"
#include "KVD_Edit/app/edit/EditSetupLogic.h"
#include "KVD_Edit/app/lines/ImportDlgLogic.h"
#include "orq_utils/SurveyRange.h"
#include "tests/KVD_Edit/app/edit/EditProject.h"

#include <gtest/gtest.h>

#include <functional>

using namespace edittest;
using LWC = CLWCDefinitionLogic;

namespace {

// The message the dialog shows, when there is one.
void Show(const std::string &message) {
    if (!message.empty())
        ORQ::ShowMessage(message);
}

// Two X lines, both selected, under the editing dialog's logic.
struct EditFixture {
    CEditProject p{Layout()};
    CEditSetupLogic logic{&p.Engine().Data(), p};
    std::string xml;
    EditFixture() {
        p.Select({"A", "B"});
        EXPECT_TRUE(p.Engine().Gather(p, 1000));
        logic.SyncWorkBuffers();
        EXPECT_TRUE(logic.Open());
        xml = p.Xml();
    }
    static kvdtest::GridProjectLayout Layout() {
        kvdtest::GridProjectLayout layout;
        layout.lines = {XLine("A", 0, 0, 5), XLine("B", 5, 0, 5)};
        return layout;
    }
    bool Unchanged() { return p.applies == 0 && p.Xml() == xml; }
};

// Each types a text into its field and leaves it; true when the field shows its value again
// and nothing changed.
bool EditTab(int tab, std::string text) {
    EditFixture f;
    f.logic.SetCurrentTab(tab);
    const std::string before = f.logic.Display(tab);
    f.logic.OnTextChanged(tab, text);
    f.logic.Preview(tab, text, false);
    return text == before && f.Unchanged();
}

bool EditPosition(int field, const std::string &text) {
    EditFixture f;
    CEditPositionLogic page(&f.p.Engine().Data());
    std::string texts[PF_COUNT];
    for (int i = 0; i < PF_COUNT; ++i)
        texts[i] = page.Display(i);
    const std::string before = texts[field];
    texts[field] = text;
    page.OnTextChanged(field, text);
    const SFieldCheck check = page.ValidateFields(texts);
    CEditSetupLogic::ShowCheck(check);
    texts[field] = check.valid ? text : check.resetText;
    return !page.UpdateValues(texts) && texts[field] == before && f.Unchanged();
}

bool ImportField(int which, const std::string &text) {
    ImportLineType record;
    record.spacing = 2;
    const ImportLineType before = record;
    ImportDlgLogic::SDialogInput input;
    input.selectedType = ImportLineType::kXLines;
    input.gridText = "GRID";
    input.spacingText = ImportDlgLogic::SpacingText(2);
    input.offsetXText = input.offsetYText = "0.000";
    std::string *field[] = {&input.spacingText, &input.offsetXText, &input.offsetYText};
    const std::string shown = *field[which];
    *field[which] = text;
    return !ImportDlgLogic::Accept(1, input, record) && *field[which] == shown &&
           record.spacing == before.spacing && record.offsetX == 0 && record.offsetY == 0;
}

bool Zone(const std::string &text) {
    SLocalWorldDef def;
    def.EnableGPS = def.GlobalKind = 1;
    def.Zone = def.ZoneA = 17;
    def.ZoneLetter = def.ZoneLetterA = 'T';
    def.RefPoint[0] = {0, 0, 5000000, 500000, 17, 'T'};
    LWC logic(def, false);
    logic.Initialise();
    const SLocalWorldDef before = logic.Working();
    const LWC::SCheck check = logic.ChangeZone(text, nullptr);
    Show(check.message);
    return !check.ok && logic.Working() == before;
}

// Every field but those under the shared numeric check (the marker size, the local-to-world
// fields: digits, '.' and a sign only) reads with the one reader: an exponent, a sign, blanks
// around and a point at either end make a number (which the field then holds to its own range); a
// text that is no number, or a number no survey reaches, gives one message, the field shows its
// value again and nothing changes.
TEST(TypedNumbers, EveryFieldReadsNumbersAsTheImportDoes) {
    using Field = std::function<bool(const std::string &)>;
    const std::pair<const char *, Field> fields[] = {
        {"import spacing", [](const std::string &t) { return ImportField(0, t); }},
        {"import offset X", [](const std::string &t) { return ImportField(1, t); }},
        {"import offset Y", [](const std::string &t) { return ImportField(2, t); }},
        {"edit Xmin", [](const std::string &t) { return EditPosition(PF_XMIN, t); }},
        {"edit Ymin", [](const std::string &t) { return EditPosition(PF_YMIN, t); }},
        {"edit length", [](const std::string &t) { return EditTab(TAB_LENGTH, t); }},
        {"edit step", [](const std::string &t) { return EditTab(TAB_STEP, t); }},
        {"edit spacing", [](const std::string &t) { return EditTab(TAB_SPACING, t); }},
        {"zone", Zone},
        {"new file's line offset",
         [](const std::string &t) {
             ORQ::CLineOffsetDlg record;
             ORQ::CStr text(t);
             return record.DoDataExchange(text, true) == 0 && record.m_LineOffset == 0.1;
         }},
    };
    const std::string texts[] = {"abc", "", "-", "1e300", "1" + std::string(30, '0'), "nan", "inf"};
    auto check = [&](const std::string &name, const Field &type) {
        for (const std::string text : {"1e3", "+5", " 5 ", "5.", ".5"}) {
            SCOPED_TRACE(name + " <- \"" + text + "\"");
            kvdtest::CaptureSink sink;
            type(text);
            for (const auto &message : sink.Messages())
                EXPECT_TRUE(message.text != ORQ::kNotANumberMessage &&
                            message.text != ORQ::CLineOffsetDlg::kNotANumber)
                    << message.text;
        }
        for (const std::string &text : texts) {
            SCOPED_TRACE(name + " <- \"" + text + "\"");
            kvdtest::CaptureSink sink;
            EXPECT_TRUE(type(text)) << "the value changed, or the field shows another";
            EXPECT_EQ(1u, sink.Messages().size()) << sink.AllTexts();
        }
    };
    for (const auto &field : fields)
        check(field.first, field.second);
}

} // namespace
