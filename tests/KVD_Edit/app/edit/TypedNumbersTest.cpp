// Every field a person types a number into, through the logic its dialog runs.

#include "KVD3/LineOffsetDlg.h"
#include "KVD_Edit/GPSINFO/LWCDefinitionLogic.h"
#include "KVD_Edit/app/edit/EditPositionLogic.h"
#include "KVD_Edit/app/edit/EditSetupLogic.h"
#include "KVD_Edit/app/lines/ImportDlgLogic.h"
#include "KVD_Edit/planview/LineSettingsLogic.h"
#include "tests/KVD_Edit/app/edit/EditProject.h"

#include <gtest/gtest.h>

#include <functional>

using namespace edittest;
using LWC = CLWCDefinitionLogic;

namespace {

// What a field made of a typed text: "took" and the value it holds now, or "refused". A refusal
// that leaves the field showing another text than before, or that changes anything, says so.
using Outcome = std::string;

Outcome Took(double value) {
    return "took " + std::to_string(value);
}

Outcome Refused(bool unchanged) {
    return unchanged ? "refused" : "refused, but the field or the value changed";
}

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

// Each types a text into its field and leaves it.
Outcome EditTab(int tab, std::string text) {
    EditFixture f;
    f.logic.SetCurrentTab(tab);
    const std::string before = f.logic.Display(tab);
    f.logic.OnTextChanged(tab, text);
    if (!f.logic.Preview(tab, text, false))
        return Refused(text == before && f.Unchanged());
    const SGridInfo &work = f.logic.Work();
    return Took(tab == TAB_LENGTH ? work.length
                : tab == TAB_STEP ? work.step
                                  : f.logic.Data().lineSpacing);
}

Outcome EditPosition(int field, const std::string &text) {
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
    if (page.UpdateValues(texts))
        return Took(field == PF_XMIN ? f.logic.Work().xMin : f.logic.Work().yMin);
    return Refused(texts[field] == before && f.Unchanged());
}

Outcome ImportField(int which, const std::string &text) {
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
    if (ImportDlgLogic::Accept(1, input, record))
        return Took(which == 0 ? record.spacing : which == 1 ? record.offsetX : record.offsetY);
    return Refused(*field[which] == shown && record.spacing == before.spacing &&
                   record.offsetX == 0 && record.offsetY == 0);
}

// The dialog takes only what ReadTypedField takes; leaving the field refuses what waits.
Outcome LocalWorldField(LWC::EField field, const std::string &text) {
    LWC::STypedField typed = LWC::ReadTypedField(field, text, false);
    if (typed.action == LWC::TYPED_WAIT)
        typed = LWC::ReadTypedField(field, text, true);
    Show(typed.message);
    return typed.action == LWC::TYPED_TAKE ? Took(typed.value) : Refused(true);
}

Outcome Zone(const std::string &text) {
    SLocalWorldDef def;
    def.EnableGPS = def.GlobalKind = 1;
    def.Zone = def.ZoneA = 17;
    def.ZoneLetter = def.ZoneLetterA = 'T';
    def.RefPoint[0] = {0, 0, 5000000, 500000, 17, 'T'};
    LWC logic(def, false);
    logic.Initialise();
    const SLocalWorldDef before = logic.Working();
    const LWC::SCheck check = logic.ChangeZone(text, [](const char *) { return true; });
    Show(check.message);
    return check.ok ? Took(logic.Working().Zone) : Refused(logic.Working() == before);
}

Outcome LineOffset(const std::string &text) {
    ORQ::CLineOffsetDlg record;
    ORQ::CStr typed(text);
    return record.DoDataExchange(typed, true) ? Took(record.m_LineOffset)
                                              : Refused(record.m_LineOffset == 0.1);
}

Outcome MarkerSize(const std::string &text) {
    LineSettingsLogic logic{SLineDisplayTable()};
    SMarkerSizeEdit edit = logic.SetMarkerSizeText(text);
    if (edit.check.valid)
        edit = logic.SetMarkerSizeText(text, true);
    Show(edit.check.message);
    if (edit.check.valid)
        return Took(logic.Current().MarkerSize);
    return Refused(edit.check.text == std::to_string(logic.Current().MarkerSize) &&
                   logic.GetTable() == SLineDisplayTable());
}

// Every field reads a typed number with the one reader: what it makes of an exponent, a sign,
// blanks around, a point at either end is what it makes of the same number written plainly
// (each field then holds it to its own range); a text that is no number, or a number no survey
// reaches, gives one message, and the field shows its value again with nothing changed.
TEST(TypedNumbers, EveryFieldReadsTheFormsOfANumberAsItsPlainDecimal) {
    using Field = std::function<Outcome(const std::string &)>;
    std::vector<std::pair<std::string, Field>> fields = {
        {"import spacing", [](const std::string &t) { return ImportField(0, t); }},
        {"import offset X", [](const std::string &t) { return ImportField(1, t); }},
        {"import offset Y", [](const std::string &t) { return ImportField(2, t); }},
        {"edit Xmin", [](const std::string &t) { return EditPosition(PF_XMIN, t); }},
        {"edit Ymin", [](const std::string &t) { return EditPosition(PF_YMIN, t); }},
        {"edit length", [](const std::string &t) { return EditTab(TAB_LENGTH, t); }},
        {"edit step", [](const std::string &t) { return EditTab(TAB_STEP, t); }},
        {"edit spacing", [](const std::string &t) { return EditTab(TAB_SPACING, t); }},
        {"zone", Zone},
        {"new file's line offset", LineOffset},
        {"marker size", MarkerSize},
    };
    for (int f = LWC::FIELD_P1_LOCAL_X; f <= LWC::FIELD_HEADING; ++f)
        fields.push_back({"local-world field " + std::to_string(f), [f](const std::string &t) {
                              return LocalWorldField(static_cast<LWC::EField>(f), t);
                          }});
    const struct {
        std::string text;
        const char *plain; // null: no number any field takes
    } rows[] = {
        {"1e3", "1000"},    {"+5", "5"},
        {" 5 ", "5"},       {"5.", "5"},
        {".5", "0.5"},      {"2E-1", "0.2"},
        {"1e300", nullptr}, {"1" + std::string(30, '0'), nullptr},
        {"nan", nullptr},   {"inf", nullptr},
        {"abc", nullptr},   {"", nullptr},
        {"-", nullptr},     {"1e", nullptr},
        {"5 5", nullptr},
    };
    // The outcome of a text, with the messages it showed.
    const auto enter = [](const Field &type, const std::string &text) {
        kvdtest::CaptureSink sink;
        Outcome outcome = type(text);
        for (const auto &message : sink.Messages())
            outcome += " [" + message.text + "]";
        return std::make_pair(outcome, sink.Messages().size());
    };
    for (const auto &[name, type] : fields) {
        EXPECT_EQ("took 7.000000", enter(type, "7").first) << name << " takes 7";
        for (const auto &row : rows) {
            SCOPED_TRACE(name + " <- \"" + row.text + "\"");
            const auto typed = enter(type, row.text);
            if (row.plain) {
                EXPECT_EQ(enter(type, row.plain).first, typed.first);
                continue;
            }
            EXPECT_EQ(0u, typed.first.find("refused [")) << typed.first;
            EXPECT_EQ(1u, typed.second) << typed.first;
        }
    }
}

} // namespace
