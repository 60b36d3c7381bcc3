#include "KVD3/KVDXmlFile.h"
#include "KVD_Edit/GPSINFO/Array3D.h"
#include "KVD_Edit/GPSINFO/GPSDataSample.h"
#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/GPSINFO/TraceHeaderFields.h"
#include "KVD_Edit/app/document/GpsCommands.h"
#include "KVD_Edit/app/document/KVDVDoc.h"
#include "KVD_Edit/app/document/MapperSettings.h"
#include "KVD_Edit/app/document/ProjectSaver.h"
#include "KVD_Edit/app/grid/ChildFrame.h"
#include "KVD_Edit/app/grid/GridRowBuilder.h"
#include "KVD_Edit/app/grid/GridRowFormatter.h"
#include "KVD_Edit/app/grid/KVDGridView.h"
#include "KVD_Edit/app/shell/CommandIds.h"
#include "KVD_Edit/app/shell/Helpers.h"
#include "KVD_Edit/app/shell/KVDVApp.h"
#include "KVD_Edit/planview/KVDVView.h"
#include "KVD_Edit/planview/PlanViewWindow.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "tests/KVD_Edit/app/document/DocumentFixtures.h"
#include "tests/support/GpsLineText.h"
#include "tests/support/GridProject.h"
#include "tests/support/KilledSave.h"
#include "tests/support/RealFileSystem.h"
#include "tests/support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/docview.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

using namespace kvdtest;
using namespace kvdtest::gui;
using doctest::CountText;

namespace {

GridLineLayout Line(const std::string &name, double y, bool gpsBeside) {
    GridLineLayout l;
    l.name = name;
    l.positions = {{0, y, 0, "m"}, {10, y, 1, "m"}};
    l.gpsBeside = gpsBeside;
    l.gpsFixes = 5;
    l.gpsSpacing = 5;
    return l;
}

// A generated project opened by the application, as a user opens one; the GPS question of the
// first load is answered with `answer`.
struct OpenedProject {
    // prepare: changes the written project's folder before the project is opened.
    // where: the folder the project is written into (empty: a temporary folder of its own).
    OpenedProject(std::vector<GridLineLayout> lines, int answer,
                  const std::function<void(const std::string &folder)> &prepare = nullptr,
                  const std::string &where = std::string()) {
        App();
        Sink().Reset();
        GridProjectLayout layout;
        layout.lines = std::move(lines);
        folder = where.empty() ? dir.Path() : where;
        path = WriteGridProject(folder, layout);
        if (prepare)
            prepare(folder);
        Sink().Answer(answer);
        Open(int(layout.lines.size()));
    }
    // The project at existing, of so many rows, opened as it is.
    OpenedProject(const std::string &existing, int rows) : path(existing) {
        App();
        Sink().Reset();
        Open(rows);
    }
    void Open(int rows) {
        doc = dynamic_cast<CKVDVDoc *>(App().GetDocManager()->CreateDocument(path, wxDOC_SILENT));
        EXPECT_NE(doc, nullptr) << Sink().AllTexts();
        frame = doc ? dynamic_cast<CChildFrame *>(doc->GetFrame()) : nullptr;
        EXPECT_NE(frame, nullptr);
        grid = frame ? frame->GetGridView() : nullptr;
        EXPECT_TRUE(WaitFor([&] { return grid && grid->GetNumRows() == rows; }));
        PumpEvents(200); // a reload posted by the load itself
    }
    ~OpenedProject() {
        if (doc) {
            doc->Modify(false);
            doc->Close();
            doc->DeleteAllViews();
            PumpEvents(50);
        }
    }
    int RowOf(const std::string &line) const {
        for (int i = 0; i < grid->GetNumRows(); ++i)
            if (grid->GetRowInfo(i)->lineName == line)
                return i;
        return -1;
    }
    std::string Cell(const std::string &line, int column) const {
        return grid->QueryItemText(RowOf(line), column);
    }
    std::string Xml() const {
        std::string out;
        doc->GetDataFiles()->GetKvdXmlFile()->GetFileHnd()->Serialize(out);
        return out;
    }
    // The menu item of the frame's menu bar after the menus were brought up to date, as they
    // are when the user opens them.
    wxMenuItem *MenuItem(int id) {
        wxMenuBar *bar = frame->GetMenuBar();
        bar->UpdateMenus();
        PumpEvents(20);
        return bar->FindItem(KVDCmd::ToWxId(id));
    }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, KVDCmd::ToWxId(id));
        frame->GetEventHandler()->ProcessEvent(event);
        PumpEvents(100);
    }

    TempDir dir;
    std::string folder;
    std::string path;
    CKVDVDoc *doc = nullptr;
    CChildFrame *frame = nullptr;
    KVDGridView *grid = nullptr;
};

// The KB a line's message of lines without room gives it ("<line> needs <KB> KB free in
// <folder>: <reason>"), -1 when it names the line otherwise or not at all.
long long RoomNamed(const std::string &text, const std::string &line, const std::string &folder,
                    const std::string &reason) {
    const std::string head = "\n" + line + " needs ";
    const size_t at = text.find(head);
    if (at == std::string::npos)
        return -1;
    char *end = nullptr;
    const long long kb = std::strtoll(text.c_str() + at + head.size(), &end, 10);
    const std::string tail = " KB free in " + folder + ": " + reason + "\n";
    return text.compare(end - text.c_str(), tail.size(), tail) == 0 ? kb : -1;
}

// The KB a line's files take now: its new files take as much, give or take the KB a few more
// lines of its header may cross into.
long long RoomOf(const std::string &hd, const std::string &dt1) {
    return (long long)(std::filesystem::file_size(dt1) + std::filesystem::file_size(hd) + 1023) /
           1024;
}

// What the grid shows, and the GPS data of each row's line.
std::vector<std::string> Shown(const OpenedProject &p) {
    std::vector<std::string> shown;
    for (int i = 0; i < p.grid->GetNumRows(); ++i) {
        for (int c = 0; c < CGridRowFormatter::COLUMN_COUNT; ++c)
            shown.push_back(p.grid->QueryItemText(i, c));
        const SGridInfo &row = *p.grid->GetRowInfo(i);
        const CGPSInfo &gps = *p.doc->GetGPSInfo();
        const CGPSInfo::SLineRecord *line = GpsLineOf(gps, row.setIndex, row.lineIndex);
        shown.push_back((line ? line->name : "") + " " +
                        GpsLineText(gps, row.setIndex, row.lineIndex));
    }
    return shown;
}

// A file system's name, for the tests run on each.
std::string KindName(const ::testing::TestParamInfo<RealFileSystem::Kind> &info) {
    return RealFileSystem::NameOf(info.param);
}

// Makes the folder a test's project goes in, saying why when it cannot.
::testing::AssertionResult MadeFolder(const std::string &folder) {
    if (::mkdir(folder.c_str(), 0755) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << folder << ": " << std::strerror(errno);
}

// A local-to-world dialog that waits for a point in the plan view.
class CPickingDialog : public ILocalWorldDialog {
public:
    const SLocalWorldDef &GetWorkingDefinition() const override { return m_def; }
    void SetUnit(int) override {}
    void StorePreviewState() override {}
    bool IsSelectingInView() const override { return true; }
    void ShowRestored() override {}
    void DestroyDialog() override {}

private:
    SLocalWorldDef m_def;
};

} // namespace

TEST(GpsCommandsGui, YesToTheGpsQuestionAttachesTheGpsFiles) {
    OpenedProject p({Line("L1", 0, true), Line("L2", 2, true)}, ORQ::IDYES);
    ASSERT_NE(p.grid, nullptr);
    ASSERT_GE(Sink().Messages().size(), 1u);
    EXPECT_EQ(CGridRowBuilder::kGpsQuestion, Sink().Messages()[0].text);
    // Both lines are attached, and the reload the load posted shows them so.
    ASSERT_TRUE(WaitFor([&] { return p.grid->GetRowInfo(0)->gpsStatus == GFS_LOADED; }))
        << Sink().AllTexts();
    EXPECT_EQ(2, CountText(p.Xml(), "<FileType UID=\"GPS@@@\"/>"));
    EXPECT_EQ(".\\L1.dt1 (+)", p.Cell("L1", CGridRowFormatter::COL_GPR_DATA));
    EXPECT_EQ("1", p.Cell("L2", CGridRowFormatter::COL_GPS));
    EXPECT_TRUE(p.doc->IsModified());
    EXPECT_FALSE(p.doc->GetMapperSettings()->AutoImport);
    // The fixes are the project's GPS data, the plan view draws them.
    CGPSInfo *gps = p.doc->GetGPSInfo();
    EXPECT_TRUE(gps->HasGPSData());
    const CGPSInfo::SGPSPoint *fix =
        gps->GetPoint(p.grid->GetRowInfo(0)->setIndex, p.grid->GetRowInfo(0)->lineIndex, 6);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(CGPSInfo::KIND_FILLED, fix->source[CGPSInfo::SOURCE_RAW].kind);
    p.frame->Raise();
    SaveScreenshot(p.frame, "gps_attached_on_open");
}

// Lines X01 and x01 on the local disk with x01.GPS alone beside them: X01's row offers no GPS,
// and an attach of both rows attaches the file to x01 alone; X01's files stay as they were and
// the project names no GPS file for X01.
TEST(GpsCommandsGui, ALineNeverTakesTheGpsFileOfItsTwin) {
    std::string before;
    OpenedProject p({Line("X01", 0, false), Line("x01", 2, true)}, ORQ::IDNO,
                    [&](const std::string &folder) {
                        before = ReadFile(folder + "/X01.hd") + ReadFile(folder + "/X01.dt1");
                    });
    ASSERT_NE(p.grid, nullptr);
    // The open notes the two names on their own, as a note and not among errors.
    const std::string note = "Lines X01 and x01 (GRID1) differ only in letter case: Windows takes "
                             "them for one line.\n";
    int notes = 0;
    for (const auto &message : Sink().Messages())
        if (message.text.find("differ only in letter case") != std::string::npos) {
            ++notes;
            EXPECT_EQ(note, message.text);
            EXPECT_EQ(unsigned(ORQ::MB_OK | ORQ::MB_ICONINFORMATION), message.style);
        }
    EXPECT_EQ(1, notes) << Sink().AllTexts();
    EXPECT_EQ(GFS_NONE, p.grid->GetRowInfo(p.RowOf("X01"))->gpsStatus);
    EXPECT_EQ(GFS_BESIDE, p.grid->GetRowInfo(p.RowOf("x01"))->gpsStatus);
    p.grid->SelectRow(p.RowOf("X01"), true);
    EXPECT_FALSE(p.MenuItem(KVDCmd::ID_EDIT_GPS_ATTACH)->IsEnabled());
    p.grid->SelectRow(p.RowOf("x01"), true);
    p.Command(KVDCmd::ID_EDIT_GPS_ATTACH);
    ASSERT_TRUE(WaitFor([&] {
        return p.grid->GetRowInfo(p.RowOf("x01"))->gpsStatus == GFS_LOADED;
    })) << Sink().AllTexts();
    EXPECT_EQ(GFS_NONE, p.grid->GetRowInfo(p.RowOf("X01"))->gpsStatus);
    EXPECT_EQ(before, ReadFile(p.folder + "/X01.hd") + ReadFile(p.folder + "/X01.dt1"));
    const std::string xml = p.Xml();
    EXPECT_EQ(1, CountText(xml, "ext=\"GPS\">")) << xml;
    EXPECT_EQ(1, CountText(xml, "<DataFile name=\"x01\" seq=\"1\" ext=\"GPS\">")) << xml;
}

// Yes at the open of a project on a full disk: the lines whose files took their GPS are attached,
// the others keep their rows and name no GPS file in the project, and one message that fits the
// screen names them, with the reason.
TEST(GpsCommandsGui, LinesThatCannotTakeTheirGpsAtTheOpenKeepTheirRowsAndAreNamedOnce) {
    std::vector<GridLineLayout> lines = {Line("A", 0, true)};
    for (int i = 1; i <= 12; ++i) {
        // 201 traces: more than the disk's room for a file, where A's 21 traces fit.
        GridLineLayout l = Line("B" + std::to_string(i), i, true);
        l.positions = {{0, double(i), 0, "m"}, {100, double(i), 1, "m"}};
        l.final = 100;
        lines.push_back(l);
    }
    // The disk fills once the project is written, before it is opened.
    std::unique_ptr<ScopedFileSizeLimit> disk;
    OpenedProject p(lines, ORQ::IDYES, [&](const std::string &) {
        disk = std::make_unique<ScopedFileSizeLimit>(16384);
    });
    ASSERT_NE(p.grid, nullptr);
    ASSERT_TRUE(WaitFor([&] { return p.grid->GetRowInfo(p.RowOf("A"))->gpsStatus == GFS_LOADED; }))
        << Sink().AllTexts();
    disk.reset();

    ASSERT_EQ(2u, Sink().Messages().size()) << Sink().AllTexts();
    EXPECT_EQ(CGridRowBuilder::kGpsQuestion, Sink().Messages()[0].text);
    const std::string &told = Sink().Messages()[1].text;
    EXPECT_EQ(0u, told.rfind(CLineWritesTogether::kNoRoomHeading, 0)) << told;
    for (int i = 1; i <= 10; ++i) {
        const std::string line = "B" + std::to_string(i);
        SCOPED_TRACE(line);
        EXPECT_NEAR(RoomNamed(told, line, p.dir.Path(), "File too large"),
                    RoomOf(p.dir.File(line + ".hd"), p.dir.File(line + ".dt1")), 1)
            << told;
    }
    EXPECT_EQ(told.find("\nB11 "), std::string::npos) << told;
    EXPECT_EQ(CountText(told, "\n"), 12) << "the heading, ten lines, how many more:\n" << told;
    EXPECT_NE(told.find("\nand 2 more\n"), std::string::npos) << told;

    const std::string xml = p.Xml();
    EXPECT_EQ(1, CountText(xml, "<FileType UID=\"GPS@@@\"/>")) << xml;
    EXPECT_NE(xml.find("<DataFile name=\"A\" seq=\"1\" ext=\"GPS\">"), std::string::npos);
    EXPECT_EQ("1", p.Cell("A", CGridRowFormatter::COL_GPS));
    for (int i = 1; i <= 12; ++i) {
        const std::string line = "B" + std::to_string(i);
        SCOPED_TRACE(line);
        EXPECT_EQ(GFS_BESIDE, p.grid->GetRowInfo(p.RowOf(line))->gpsStatus);
        EXPECT_EQ("2", p.Cell(line, CGridRowFormatter::COL_GPS));
    }
    p.frame->Raise();
    SaveScreenshot(p.frame, "gps_attached_where_written");
}

// A No is the project's answer: the open leaves a change to save, the close asks for it, and
// the saved project opens again without the question.
TEST(GpsCommandsGui, NoToTheGpsQuestionIsSavedWithTheProject) {
    // Written by the editor before, so that a save replaces it.
    OpenedProject p({Line("L1", 0, true), Line("L2", 2, true)}, ORQ::IDNO,
                    [](const std::string &folder) { AddCreatedByRecord(folder + "/project.kvd"); });
    ASSERT_NE(p.grid, nullptr);
    ASSERT_EQ(1u, Sink().Messages().size()) << Sink().AllTexts();
    EXPECT_EQ(CGridRowBuilder::kGpsQuestion, Sink().Messages()[0].text);
    EXPECT_EQ("2", p.Cell("L1", CGridRowFormatter::COL_GPS)) << "No attaches nothing";
    EXPECT_TRUE(p.doc->IsModified());
    EXPECT_FALSE(p.doc->GetMapperSettings()->AutoImport);
    // The close asks to save; Yes saves.
    Sink().Clear();
    Sink().Answer(ORQ::IDYES);
    EXPECT_TRUE(p.doc->OnSaveModified()) << Sink().AllTexts();
    ASSERT_EQ(1u, Sink().Messages().size()) << Sink().AllTexts();
    EXPECT_EQ("Save " + p.path + " ?", Sink().Messages()[0].text);
    EXPECT_FALSE(p.doc->IsModified()) << Sink().AllTexts();
    const std::string saved = ReadFile(p.path);
    EXPECT_NE(std::string::npos, saved.find("<AutoImport>N</AutoImport>")) << saved;
    p.doc->Close();
    p.doc->DeleteAllViews();
    p.doc = nullptr;
    PumpEvents(50);

    Sink().Clear();
    auto *again =
        dynamic_cast<CKVDVDoc *>(App().GetDocManager()->CreateDocument(p.path, wxDOC_SILENT));
    ASSERT_NE(again, nullptr) << Sink().AllTexts();
    PumpEvents(200);
    EXPECT_TRUE(Sink().Messages().empty()) << Sink().AllTexts();
    EXPECT_FALSE(again->IsModified());
    again->Close();
    again->DeleteAllViews();
    PumpEvents(50);
}

TEST(GpsCommandsGui, AttachMenuItemFollowsTheSelectionAndNoAttachesOnlyTheSelectedLine) {
    // No to the question: both GPS files stay beside their lines, not attached.
    OpenedProject p({Line("L1", 0, true), Line("L2", 2, true), Line("L3", 4, false)}, ORQ::IDNO);
    ASSERT_NE(p.grid, nullptr);
    EXPECT_EQ(GFS_BESIDE, p.grid->GetRowInfo(p.RowOf("L1"))->gpsStatus);
    EXPECT_EQ(0, CountText(p.Xml(), "GPS@@@"));

    // Without a status-2 row selected the item is off; with one it is on.
    wxMenuItem *attach = p.MenuItem(KVDCmd::ID_EDIT_GPS_ATTACH);
    ASSERT_NE(attach, nullptr);
    EXPECT_FALSE(attach->IsEnabled());
    p.grid->SelectRow(p.RowOf("L3"), true);
    EXPECT_FALSE(p.MenuItem(KVDCmd::ID_EDIT_GPS_ATTACH)->IsEnabled());
    p.grid->SelectRow(p.RowOf("L3"), false);
    p.grid->SelectRow(p.RowOf("L1"), true);
    EXPECT_TRUE(p.MenuItem(KVDCmd::ID_EDIT_GPS_ATTACH)->IsEnabled());
    EXPECT_FALSE(p.MenuItem(KVDCmd::ID_EDIT_GPS_DETACH)->IsEnabled());
    EXPECT_FALSE(p.MenuItem(KVDCmd::ID_EDIT_GPS_MERGE)->IsEnabled());

    // While the local-to-world dialog waits for a point, neither the menu nor the GPS cell
    // attaches anything.
    CKVDVDoc::SetLocalWorldDialogFactory(
        [](CKVDVDoc &, wxWindow *, SLocalWorldDef &, bool) -> std::unique_ptr<ILocalWorldDialog> {
            return std::make_unique<CPickingDialog>();
        });
    p.Command(KVDCmd::ID_LOCAL_WORLD_DEFINITION);
    ASSERT_TRUE(p.doc->IsSelectingInView());
    EXPECT_FALSE(p.MenuItem(KVDCmd::ID_EDIT_GPS_ATTACH)->IsEnabled());
    Sink().Clear();
    p.grid->OnCellCommand(CGridInput::CLICK_LEFT, p.RowOf("L1"), CGridRowFormatter::COL_GPS);
    PumpEvents(50);
    EXPECT_TRUE(Sink().Messages().empty()) << Sink().AllTexts();
    EXPECT_EQ(0, CountText(p.Xml(), "GPS@@@"));
    p.doc->ApplyLocalWorldDefinition(KVDCmd::LWC_CANCEL);
    CKVDVDoc::SetLocalWorldDialogFactory(nullptr);
    ASSERT_FALSE(p.doc->IsSelectingInView());

    // The project's first GPS switches GPS on.
    p.doc->GetMapperSettings()->LocalWorld.EnableGPS = 0;
    Sink().Clear();
    Sink().Answer(ORQ::IDNO); // "Do you wish to include all lines?"
    p.Command(KVDCmd::ID_EDIT_GPS_ATTACH);
    EXPECT_EQ(1, p.doc->GetMapperSettings()->LocalWorld.EnableGPS);
    ASSERT_GE(Sink().Messages().size(), 1u);
    EXPECT_EQ(CGpsCommands::kIncludeAllLines, Sink().Messages()[0].text);
    ASSERT_TRUE(WaitFor([&] { return p.grid->GetNumRows() == 3 && p.RowOf("L1") >= 0; }));
    EXPECT_EQ(GFS_LOADED, p.grid->GetRowInfo(p.RowOf("L1"))->gpsStatus) << Sink().AllTexts();
    EXPECT_EQ(GFS_BESIDE, p.grid->GetRowInfo(p.RowOf("L2"))->gpsStatus);
    EXPECT_EQ(1, CountText(p.Xml(), "GPS@@@"));
    EXPECT_TRUE(p.doc->IsModified());
    // The selection survived the reload: the attached line can now be merged and detached.
    EXPECT_TRUE(p.grid->IsRowSelected(p.RowOf("L1")));
    EXPECT_TRUE(p.MenuItem(KVDCmd::ID_EDIT_GPS_DETACH)->IsEnabled());
    EXPECT_TRUE(p.MenuItem(KVDCmd::ID_EDIT_GPS_MERGE)->IsEnabled());
    EXPECT_FALSE(p.MenuItem(KVDCmd::ID_EDIT_GPS_ATTACH)->IsEnabled());
    SaveScreenshot(p.frame, "gps_attached_one_line");

    // A click on the GPS cell of the attached line detaches it again.
    p.grid->OnCellCommand(CGridInput::CLICK_LEFT, p.RowOf("L1"), CGridRowFormatter::COL_GPS);
    PumpEvents(100);
    EXPECT_EQ(0, CountText(p.Xml(), "GPS@@@"));
    EXPECT_EQ(GFS_BESIDE, p.grid->GetRowInfo(p.RowOf("L1"))->gpsStatus);
}

// A header claiming two thousand million traces beside a trace file of three, with a GPS file
// attached: the project opens and says so, the line's trace count is what its file holds, and
// its GPS (one point per claimed trace) is not loaded. The files are kept with the fuzz
// reproducers.
TEST(GpsCommandsGui, AHeaderClaimingMoreTracesThanItsFileHoldsOpensWithoutItsGps) {
    GridLineLayout damaged = Line("L1", 0, false);
    damaged.gpsEntry = true;
    auto copyReproducer = [](const std::string &folder) {
        for (const char *ext : {".hd", ".dt1", ".GPS"})
            std::filesystem::copy_file(
                std::string(KVD_TEST_DATA_DIR) + "/fuzz/header-claims-2000000000-traces" + ext,
                folder + "/L1" + ext, std::filesystem::copy_options::overwrite_existing);
    };
    OpenedProject p({damaged, Line("L2", 2, false)}, ORQ::IDNO, copyReproducer);
    ASSERT_NE(p.grid, nullptr) << Sink().AllTexts();
    EXPECT_NE(Sink().AllTexts().find("L1.hd claims 2000000000 traces, its trace file holds 3"),
              std::string::npos)
        << Sink().AllTexts();
    const SGridInfo *row = p.grid->GetRowInfo(p.RowOf("L1"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->numTraces, 3);
    EXPECT_NE(row->gpsStatus, GFS_LOADED);
    EXPECT_FALSE(p.doc->GetGPSInfo()->HasGPSData()) << "no fix of the GPS file was loaded";
    EXPECT_NE(p.RowOf("L2"), -1) << "the other line opens as usual";
}

// A GPS write-back stopped after each step of its group replacement, as a kill would stop it:
// opening the project finds the line's header and trace file together (the new pair once the
// intent record exists, the old one before) and leaves no record or temporary file behind.
TEST(GpsCommandsGui, AWriteBackStoppedPartWayOpensAsAWholePair) {
    using Group = ORQ::CFileGroupReplacement;
    const struct {
        Group::EStep step;
        bool merged;
    } rows[] = {
        {Group::STEP_TEMPORARIES, false}, {Group::STEP_RECORD, true}, {Group::STEP_RENAMES, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.step);
        auto stoppedMerge = [&](const std::string &folder) {
            SLocalWorldDef def;
            CGPSInfo gps;
            gps.SetLWCDefinition(&def);
            CGPSDataSample sample;
            kvdtest::WriteFile(folder + "/fixes.txt", GpsFileText(5, 5));
            ORQ::CStr errors;
            sample.LoadGpsFile(&gps, (folder + "/fixes.txt").c_str(), 0, 0, 21, errors, false);
            Group::SOptions stopped;
            stopped.stopAfter = row.step;
            sample.SetLineWriteOptions(stopped);
            const ORQ::CStr error =
                sample.WriteToLineFiles(&gps, (folder + "/L1.hd").c_str(),
                                        (folder + "/L1.dt1").c_str(), true, 0, 0, false, false);
            EXPECT_FALSE(error.empty());
            EXPECT_FALSE(kvdtest::ReplacementLeftovers(folder).empty());
        };
        OpenedProject p({Line("L1", 0, false)}, ORQ::IDNO, stoppedMerge);
        ASSERT_NE(p.grid, nullptr) << Sink().AllTexts();
        const SGridInfo *info = p.grid->GetRowInfo(p.RowOf("L1"));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->hdrGpsType, row.merged ? GPS_LATLONG : GPS_NONE);
        CArray3D block;
        ASSERT_EQ(block.ReadDt1(p.dir.File("L1.dt1").c_str(), 21, 16), 0);
        ASSERT_TRUE(block.Seek(-64, 0, 0));
        EXPECT_EQ(TraceHeaderField::Get<double>(block.Element(), TraceHeaderField::kLongitude) != 0,
                  row.merged);
        EXPECT_EQ(kvdtest::DescribeLeftovers(p.dir.Path()), "");
    }
}

// A damaged intent record of one line, found as the project opens: one message names the record
// and the line and says that nothing was lost, asking no one to remove a file; the line's own
// leftovers stay with the record, while the other line's are tidied as usual.
TEST(GpsCommandsGui, ADamagedRecordOfALineIsReportedOnceAtOpenAndNothingIsLost) {
    auto damage = [](const std::string &folder) {
        kvdtest::WriteFile(folder + "/.l2.kvd-intent",
                           "kvd group replacement 1\nrename\t.L2.hd.tmpabcdefgh\tL2.h");
        kvdtest::WriteFile(folder + "/.L2.hd.tmpabcdefgh", "perhaps the new header");
        kvdtest::WriteFile(folder + "/.L1.hd.tmpabcdefgh", "left by a killed write");
    };
    OpenedProject p({Line("L1", 0, false), Line("L2", 2, false)}, ORQ::IDNO, damage);
    ASSERT_NE(p.grid, nullptr) << Sink().AllTexts();
    const std::string record = p.dir.File(".l2.kvd-intent");
    std::vector<std::string> naming;
    for (const auto &m : Sink().Messages())
        if (m.text.find(record) != std::string::npos)
            naming.push_back(m.text);
    ASSERT_EQ(naming.size(), 1u) << Sink().AllTexts();
    for (const char *part : {"The line L2 is held back",
                             "last GPS or topography change may be incomplete", "Nothing was lost"})
        EXPECT_NE(naming[0].find(part), std::string::npos) << part << " in:\n" << naming[0];
    for (const char *request : {"Delet", "delet", "Renam", "renam", "Move", "move"})
        EXPECT_EQ(naming[0].find(request), std::string::npos) << request << " in:\n" << naming[0];
    EXPECT_NE(p.RowOf("L1"), -1);
    EXPECT_NE(p.RowOf("L2"), -1);
    EXPECT_TRUE(kvdtest::FileExists(record));
    EXPECT_TRUE(kvdtest::FileExists(p.dir.File(".L2.hd.tmpabcdefgh")));
    EXPECT_FALSE(kvdtest::FileExists(p.dir.File(".L1.hd.tmpabcdefgh")))
        << "the other line is not held back";
}

// A Delete takes the removal into the project's data block, rows and GPS data in place (the
// rows and points of the lines it keeps are not built again), and leaves the rows and the GPS
// data as a fresh open of the saved project makes them, the lines after the deleted one numbered
// anew; the plan view draws what a reload draws.
TEST(GpsCommandsGui, ADeleteLeavesTheRowsAndGpsDataAsAFreshOpenOfTheSavedProject) {
    TempDir copy;
    {
        // Written by the editor before, so that a save replaces it; the GPS files attached.
        OpenedProject p(
            {Line("L1", 0, true), Line("L2", 2, true), Line("L3", 4, true)}, ORQ::IDYES,
            [](const std::string &folder) { AddCreatedByRecord(folder + "/project.kvd"); });
        ASSERT_NE(p.grid, nullptr);
        ASSERT_TRUE(WaitFor([&] { return p.grid->GetRowInfo(2)->gpsStatus == GFS_LOADED; }));
        ASSERT_TRUE(p.doc->Save()) << Sink().AllTexts();
        std::filesystem::copy(p.dir.Path(), copy.Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    // Older than the clock's step: a change after the open must show in the files' times.
    ::usleep(50000);
    std::vector<std::string> shown;
    {
        OpenedProject p(copy.File("project.kvd"), 3);
        ASSERT_NE(p.grid, nullptr);
        const auto pointsOf = [&](const std::string &line) {
            const SGridInfo &row = *p.grid->GetRowInfo(p.RowOf(line));
            const CGPSInfo::SLineRecord *l =
                GpsLineOf(*p.doc->GetGPSInfo(), row.setIndex, row.lineIndex);
            return l ? l->points.data() : nullptr;
        };
        const CGPSInfo::SGPSPoint *l3 = pointsOf("L3");
        ASSERT_NE(l3, nullptr);
        const SGridInfo *l3Row = p.grid->GetRowInfo(p.RowOf("L3"));
        const void *query = p.doc->GetDataFiles()->GetDataBlockInterface();
        CPlanViewWindow *plan = nullptr;
        for (wxView *v : p.doc->GetViewsVector())
            if (auto *view = dynamic_cast<CKVDVView *>(v))
                plan = view->GetPlanWindow();
        ASSERT_NE(plan, nullptr);

        p.grid->SelectRows({true, false, false});
        p.Command(KVDCmd::ID_DELETE_LINES);
        ASSERT_TRUE(WaitFor([&] { return p.grid->GetNumRows() == 2; }));
        PumpEvents(200);
        EXPECT_EQ(l3, pointsOf("L3")) << "L3's points were built again";
        EXPECT_EQ(l3Row, p.grid->GetRowInfo(p.RowOf("L3"))) << "the rows were built again";
        EXPECT_EQ(query, p.doc->GetDataFiles()->GetDataBlockInterface())
            << "the data block was read again";
        shown = Shown(p);
        EXPECT_TRUE(p.doc->GetGPSInfo()->HasGPSData());
        const wxImage deleted = plan->Snapshot().ConvertToImage();
        p.frame->ReloadDOMReportNoErrors();
        PumpEvents(200);
        EXPECT_EQ(shown, Shown(p));
        const wxImage reloaded = plan->Snapshot().ConvertToImage();
        const char *folder = std::getenv("KVD_ARTIFACTS");
        const std::string artifacts = folder && *folder ? folder : ".";
        deleted.SaveFile(wxString::FromUTF8(artifacts + "/delete_in_place.png"), wxBITMAP_TYPE_PNG);
        reloaded.SaveFile(wxString::FromUTF8(artifacts + "/delete_reloaded.png"),
                          wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(deleted.IsOk() && reloaded.IsOk());
        ASSERT_EQ(deleted.GetSize(), reloaded.GetSize());
        EXPECT_EQ(0, std::memcmp(deleted.GetData(), reloaded.GetData(),
                                 size_t(deleted.GetWidth()) * deleted.GetHeight() * 3))
            << "the plan view after the Delete differs from its drawing after a reload";
        ASSERT_TRUE(p.doc->Save()) << Sink().AllTexts();
    }
    OpenedProject fresh(copy.File("project.kvd"), 2);
    ASSERT_NE(fresh.grid, nullptr);
    EXPECT_EQ(shown, Shown(fresh));
}

// A Delete of the only line with GPS fixes leaves the project without GPS data, as a reload of
// what is left does: the lines' GPS data are built again rather than kept with the flag set.
TEST(GpsCommandsGui, ADeleteOfTheLastLineWithGpsLeavesNoGpsData) {
    OpenedProject p({Line("L1", 0, true), Line("L2", 2, false)}, ORQ::IDYES);
    ASSERT_NE(p.grid, nullptr);
    ASSERT_TRUE(
        WaitFor([&] { return p.grid->GetRowInfo(p.RowOf("L1"))->gpsStatus == GFS_LOADED; }));
    ASSERT_TRUE(p.doc->GetGPSInfo()->HasGPSData());
    p.grid->SelectRows({p.RowOf("L1") == 0, p.RowOf("L1") == 1});
    p.Command(KVDCmd::ID_DELETE_LINES);
    ASSERT_TRUE(WaitFor([&] { return p.grid->GetNumRows() == 1; }));
    PumpEvents(200);
    EXPECT_EQ(p.grid->GetRowInfo(0)->lineName, "L2");
    EXPECT_FALSE(p.doc->GetGPSInfo()->HasGPSData());
}

// A project of 40 lines with their GPS files beside them, on each file system a survey lives on
// (USB sticks and shares, mounted for real): Yes at the open writes every line's positions into its
// header and traces with no box, a Delete and a save then write the project, which opens again, and
// nothing but the lines' files and the project stays in the folder.
// One test of each file system: the five together take most of a test's time in a sanitized
// build on a loaded machine.
class GpsCommandsOnFileSystem : public ::testing::TestWithParam<RealFileSystem::Kind> {};

TEST_P(GpsCommandsOnFileSystem, TheAttachAtTheOpenAndASaveWork) {
    RealFileSystem fs(GetParam());
    if (!fs.IsMounted())
        GTEST_SKIP() << RealFileSystem::NameOf(GetParam()) << " not mounted: " << fs.Reason();
    const std::string folder = fs.Path() + "/grid";
    ASSERT_TRUE(MadeFolder(folder));
    std::vector<GridLineLayout> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(Line("LX" + std::to_string(10000 + i), i, true));
    {
        // A project the acquisition program made, which the editor saves as its own.
        OpenedProject p(
            lines, ORQ::IDYES,
            [](const std::string &in) { AddCreatedByRecord(in + "/project.kvd"); }, folder);
        ASSERT_NE(p.grid, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            for (int i = 0; i < p.grid->GetNumRows(); ++i)
                if (p.grid->GetRowInfo(i)->gpsStatus != GFS_LOADED)
                    return false;
            return true;
        })) << Sink().AllTexts();
        ASSERT_EQ(1u, Sink().Messages().size()) << Sink().AllTexts();
        for (const GridLineLayout &l : lines)
            EXPECT_NE(ReadFile(folder + "/" + l.name + ".hd").find("LatLong"), std::string::npos)
                << l.name << ": the header does not say its positions were added";

        p.grid->SelectRow(p.RowOf("LX10000"), true);
        Sink().Answer(ORQ::IDYES);
        p.Command(KVDCmd::ID_DELETE_LINES);
        ASSERT_TRUE(WaitFor([&] { return p.grid->GetNumRows() == 39; })) << Sink().AllTexts();
        p.Command(KVDCmd::ID_FILE_SAVE);
        EXPECT_FALSE(p.doc->IsModified()) << Sink().AllTexts();
    }
    const std::string saved = ReadFile(folder + "/project.kvd");
    EXPECT_EQ(39, CountText(saved, "<FileType UID=\"GPS@@@\"/>")) << saved;
    std::vector<std::string> strays;
    for (const std::string &name : fs.FilesIn(folder)) {
        const std::string ext = name.substr(name.rfind('.') + 1);
        if (ext != "hd" && ext != "dt1" && ext != "GPS" && ext != "kvd")
            strays.push_back(name);
    }
    EXPECT_TRUE(strays.empty()) << testing::PrintToString(strays);
}

INSTANTIATE_TEST_SUITE_P(EveryFileSystem, GpsCommandsOnFileSystem,
                         ::testing::Values(RealFileSystem::Kind::Fat32, RealFileSystem::Kind::ExFat,
                                           RealFileSystem::Kind::Ntfs, RealFileSystem::Kind::Smb,
                                           RealFileSystem::Kind::Sshfs),
                         KindName);

// The open of a project on a Windows share (with its GPS question answered No) and a reload
// read the project file and the lines' files without opening any of them for writing, which
// the share grants as write access that other programs on it may refuse or be refused by, and
// change nothing in the folder: the kernel reports no file there closed after an open for
// writing, and none made, written, moved or removed.
TEST(GpsCommandsGui, TheOpenAndAReloadOpenNoFileForWriting) {
    RealFileSystem share(RealFileSystem::Kind::Smb);
    if (!share.IsMounted())
        GTEST_SKIP() << "SMB not mounted: " << share.Reason();
    const std::string folder = share.Path() + "/grid";
    ASSERT_TRUE(MadeFolder(folder));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    constexpr uint32_t kWrites =
        IN_CLOSE_WRITE | IN_CREATE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;
    OpenedProject p(
        {Line("L1", 0, true), Line("L2", 2, true)}, ORQ::IDNO,
        [&](const std::string &in) {
            AddCreatedByRecord(in + "/project.kvd");
            EXPECT_GE(::inotify_add_watch(watch, in.c_str(), kWrites | IN_CLOSE_NOWRITE), 0);
        },
        folder);
    ASSERT_NE(p.grid, nullptr);
    p.Command(KVDCmd::ID_RELOAD_NO_ERRORS);
    std::map<std::string, int> reads;
    std::vector<std::string> writes;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            const std::string name = event->len ? event->name : "";
            if (event->mask & kWrites)
                writes.push_back(name + " " + std::to_string(event->mask));
            else if (event->mask & IN_CLOSE_NOWRITE)
                ++reads[name];
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_TRUE(writes.empty()) << testing::PrintToString(writes);
    for (const char *read : {"project.kvd", "L1.hd", "L1.dt1", "L2.hd", "L2.dt1"})
        EXPECT_GE(reads[read], 1) << read << " not read";
}

// A stick or an archive share mounted read-only: the project opens with every line read, with no
// message and no GPS question (nothing could take the GPS), and a GPS command and a save each
// say once that the storage cannot be written, with the system's reason, leaving every file as
// it was: no question whether another program changed the project, which nothing did.
class ReadOnlyStorage : public ::testing::TestWithParam<RealFileSystem::Kind> {};

TEST_P(ReadOnlyStorage, OpensEveryLineSilentlyAndAfterTheKernelForgotASaveSaysOnceWhy) {
    RealFileSystem fs(GetParam());
    if (!fs.IsMounted())
        GTEST_SKIP() << RealFileSystem::NameOf(GetParam()) << " not mounted: " << fs.Reason();
    const std::string folder = fs.Path() + "/grid";
    ASSERT_TRUE(MadeFolder(folder));
    GridProjectLayout layout;
    for (int i = 0; i < 20; ++i)
        layout.lines.push_back(Line("LX" + std::to_string(10000 + i), i, true));
    const std::string path = WriteGridProject(folder, layout);
    AddCreatedByRecord(path);
    ASSERT_TRUE(fs.RemountReadOnly()) << fs.Reason();
    const std::vector<std::string> files = fs.FilesIn(folder);
    const std::string project = ReadFile(path);

    OpenedProject p(path, 20);
    ASSERT_NE(p.grid, nullptr);
    EXPECT_TRUE(Sink().Messages().empty()) << Sink().AllTexts();
    for (int i = 0; i < p.grid->GetNumRows(); ++i)
        EXPECT_GT(p.grid->GetRowInfo(i)->numTraces, 0) << p.grid->GetRowInfo(i)->lineName;

    // The commands that must write: each says so once, with the system's reason, and says it
    // before any write (a failed write's message is another). The kernel forgets the files
    // first, as it does after a while: FUSE drivers give them new numbers then, which tell
    // nothing of a change.
    auto saysOnceWhy = [&](const char *command, const std::string &said,
                           const std::function<void()> &run) {
        SCOPED_TRACE(command);
        Sink().Clear();
        ASSERT_TRUE(RealFileSystem::ForgetFiles()) << std::strerror(errno);
        run();
        ASSERT_EQ(1u, Sink().Messages().size()) << Sink().AllTexts();
        EXPECT_EQ(Sink().Messages()[0].text.substr(0, said.size()), said) << Sink().AllTexts();
        EXPECT_NE(Sink().AllTexts().find(std::strerror(EROFS)), std::string::npos)
            << Sink().AllTexts();
    };
    saysOnceWhy("GPS attach",
                folder + CGpsCommands::kLinesNotWritable + "\n" + std::strerror(EROFS), [&] {
                    for (int i = 0; i < p.grid->GetNumRows(); ++i)
                        p.grid->SelectRow(i, true);
                    p.Command(KVDCmd::ID_EDIT_GPS_ATTACH);
                });
    saysOnceWhy("save", kMsgCreateFailed + path, [&] {
        p.doc->Modify(true);
        p.Command(KVDCmd::ID_FILE_SAVE);
    });
    EXPECT_TRUE(p.doc->IsModified());
    EXPECT_EQ(fs.FilesIn(folder), files);
    EXPECT_EQ(ReadFile(path), project);
}

INSTANTIATE_TEST_SUITE_P(EveryKindMountedReadOnly, ReadOnlyStorage,
                         ::testing::Values(RealFileSystem::Kind::Fat32, RealFileSystem::Kind::ExFat,
                                           RealFileSystem::Kind::Ntfs, RealFileSystem::Kind::Sshfs),
                         KindName);

// Lines LX00000 and lx00000 of one project, each with its GPS file beside it, on the sticks and
// a share: where letter case is ignored the folder holds LX00000's files alone, which Yes at the
// open writes for LX00000 under the names the files have; lx00000 takes none of them (the open
// names its files as not loaded), and the saved project lists GPS for exactly the lines whose
// files hold it; the files of a line that the folder spells otherwise (L3 as l3.*) keep the
// folder's names. Where case counts (NTFS through ntfs-3g) the two are lines of their own, both
// written.
struct CaseTwinsRow {
    RealFileSystem::Kind kind;
    bool onePair; // the file system ignores letter case
};
class GpsCaseTwinsOnFileSystem : public ::testing::TestWithParam<CaseTwinsRow> {};

TEST_P(GpsCaseTwinsOnFileSystem, AreWrittenOnceAndTheProjectAgreesWithTheFiles) {
    RealFileSystem fs(GetParam().kind);
    if (!fs.IsMounted())
        GTEST_SKIP() << RealFileSystem::NameOf(GetParam().kind) << " not mounted: " << fs.Reason();
    const bool onePair = GetParam().onePair;
    const std::string folder = fs.Path() + "/grid";
    ASSERT_TRUE(MadeFolder(folder));
    std::vector<GridLineLayout> lines = {Line("LX00000", 0, true), Line("lx00000", 2, true),
                                         Line("L1", 4, true), Line("L2", 6, true),
                                         Line("L3", 8, true)};
    if (onePair) {
        // Its files are LX00000's there: written again under the other name they would be
        // one more write of the same files.
        lines[1].writeHd = lines[1].writeDt1 = lines[1].gpsBeside = false;
        // A line whose files the folder spells otherwise than the project: they are written
        // under the folder's names, which stay.
        lines[4].fileNameOnDisk = "l3";
    }
    std::vector<std::string> before;
    {
        OpenedProject p(
            lines, ORQ::IDYES,
            [&](const std::string &in) {
                AddCreatedByRecord(in + "/project.kvd");
                before = fs.FilesIn(in);
            },
            folder);
        ASSERT_NE(p.grid, nullptr);
        ASSERT_EQ(p.grid->GetNumRows(), 5);
        const std::string texts = Sink().AllTexts();
        EXPECT_EQ(CountText(texts, "name one pair of files"), 0) << texts;
        EXPECT_EQ(CountText(texts, "Error Loading " + folder + "/lx00000.dt1"), onePair ? 1 : 0)
            << texts;
        for (const GridLineLayout &l : lines) {
            SCOPED_TRACE(l.name);
            const bool left = onePair && l.name == "lx00000";
            EXPECT_EQ(p.grid->GetRowInfo(p.RowOf(l.name))->gpsStatus, left ? GFS_NONE : GFS_LOADED)
                << texts;
        }
        p.Command(KVDCmd::ID_FILE_SAVE);
        EXPECT_FALSE(p.doc->IsModified()) << Sink().AllTexts();
    }
    // The save keeps the project as it was before the editor's first save beside it.
    before.push_back("project_Original.kvd");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(fs.FilesIn(folder), before) << "a file was renamed, or one was left behind";
    const std::string saved = ReadFile(folder + "/project.kvd");
    EXPECT_EQ(CountText(saved, "<FileType UID=\"GPS@@@\"/>"), onePair ? 4 : 5) << saved;
    for (const GridLineLayout &l : lines) {
        SCOPED_TRACE(l.name);
        const bool listed = saved.find("<DataFile name=\"" + l.name +
                                       "\" seq=\"1\" ext=\"GPS\">") != std::string::npos;
        EXPECT_EQ(listed, !(onePair && l.name == "lx00000")) << saved;
        // Read under the name the folder lists: a FUSE driver that ignores letter case may
        // answer another spelling from the kernel's memory of the file the write replaced.
        const std::string onDisk = l.fileNameOnDisk.empty() ? l.name : l.fileNameOnDisk;
        EXPECT_NE(ReadFile(folder + "/" + onDisk + ".hd").find("LatLong"), std::string::npos)
            << "the header does not hold the positions";
    }
    EXPECT_EQ(fs.DirectoryDamage(), "");
}

INSTANTIATE_TEST_SUITE_P(CaseBlindAndNot, GpsCaseTwinsOnFileSystem,
                         ::testing::Values(CaseTwinsRow{RealFileSystem::Kind::Fat32, true},
                                           CaseTwinsRow{RealFileSystem::Kind::ExFat, true},
                                           CaseTwinsRow{RealFileSystem::Kind::Smb, true},
                                           CaseTwinsRow{RealFileSystem::Kind::Ntfs, false}),
                         [](const ::testing::TestParamInfo<CaseTwinsRow> &info) {
                             return std::string(RealFileSystem::NameOf(info.param.kind));
                         });

// A 32 MB stick with about 1,500 KB free and 40 lines of about 257 KB each with their GPS files:
// Yes at the open writes every line that fits alone, committing fewer lines together once their
// new files find no room, whatever the stick's driver answers a full disk with (fusefat: EPERM).
// A line too large for the room left is named once, with the room its files need and the reason
// of a full disk; its files stay as they were, and none is left half written.
class NearlyFullStick : public ::testing::TestWithParam<RealFileSystem::Kind> {};

TEST_P(NearlyFullStick, TakesEveryLineThatFitsAlone) {
    RealFileSystem fs(GetParam(), RealFileSystem::Clients::One, 32 << 20);
    if (!fs.IsMounted())
        GTEST_SKIP() << RealFileSystem::NameOf(GetParam()) << " not mounted: " << fs.Reason();
    const std::string folder = fs.Path() + "/grid";
    ASSERT_TRUE(MadeFolder(folder));
    constexpr int kLines = 40;
    constexpr long long kFreeKB = 1500;
    std::vector<GridLineLayout> lines;
    for (int i = 0; i < kLines; ++i) {
        // 1,645 traces of 16 samples: about 257 KB.
        GridLineLayout l = Line("LX000" + std::to_string(10 + i), i, true);
        l.final = 822;
        l.positions = {{0, double(i), 0, "m"}, {822, double(i), 1, "m"}};
        lines.push_back(l);
    }
    // About 1,900 KB: more than the room left.
    GridLineLayout big = Line("BIG", 50, true);
    big.final = 6000;
    big.positions = {{0, 50, 0, "m"}, {6000, 50, 1, "m"}};
    lines.push_back(big);

    std::string bigBefore;
    OpenedProject p(
        lines, ORQ::IDYES,
        [&](const std::string &in) {
            AddCreatedByRecord(in + "/project.kvd");
            bigBefore = ReadFile(in + "/BIG.hd") + ReadFile(in + "/BIG.dt1");
            ASSERT_TRUE(RealFileSystem::FillLeaving(fs.Path() + "/filler.bin", kFreeKB * 1024));
        },
        folder);
    ASSERT_NE(p.grid, nullptr);

    // The fixture's project gives every line the odometer of 21 traces, so that the plan view
    // finds the longer lines' positions beyond it: that warning is no concern here.
    std::vector<std::string> texts;
    for (const auto &m : Sink().Messages())
        if (m.text != "Error, Invalid trace number")
            texts.push_back(m.text);
    ASSERT_EQ(2u, texts.size()) << Sink().AllTexts();
    EXPECT_EQ(CGridRowBuilder::kGpsQuestion, texts[0]);
    const std::string &told = texts[1];
    EXPECT_EQ(std::string(CLineWritesTogether::kNoRoomHeading) + "BIG needs " +
                  std::to_string(RoomNamed(told, "BIG", folder, "No space left on device")) +
                  " KB free in " + folder + ": No space left on device\n",
              told);
    EXPECT_NEAR(RoomNamed(told, "BIG", folder, "No space left on device"),
                RoomOf(folder + "/BIG.hd", folder + "/BIG.dt1"), 1);

    int attached = 0;
    for (const GridLineLayout &l : lines) {
        SCOPED_TRACE(l.name);
        const bool fits = l.name != "BIG";
        attached += p.grid->GetRowInfo(p.RowOf(l.name))->gpsStatus == GFS_LOADED ? 1 : 0;
        EXPECT_EQ(ReadFile(folder + "/" + l.name + ".hd").find("LatLong") != std::string::npos,
                  fits);
    }
    EXPECT_EQ(attached, kLines) << Sink().AllTexts();
    EXPECT_EQ(ReadFile(folder + "/BIG.hd") + ReadFile(folder + "/BIG.dt1"), bigBefore);
    EXPECT_EQ(CountText(p.Xml(), "<FileType UID=\"GPS@@@\"/>"), kLines);
    std::vector<std::string> strays;
    for (const std::string &name : fs.FilesIn(folder)) {
        const std::string ext = name.substr(name.rfind('.') + 1);
        if (ext != "hd" && ext != "dt1" && ext != "GPS" && ext != "kvd")
            strays.push_back(name);
    }
    EXPECT_TRUE(strays.empty()) << testing::PrintToString(strays);
}

INSTANTIATE_TEST_SUITE_P(EveryStick, NearlyFullStick,
                         ::testing::Values(RealFileSystem::Kind::Fat32, RealFileSystem::Kind::ExFat,
                                           RealFileSystem::Kind::Ntfs),
                         KindName);

// The open of a project on a share, as two computers mount it (without the client's own cache of
// names and attributes): each line costs a few round trips to the server, whatever the size of
// the project, and the open sends the server no request that writes, on any of its roads: the
// lines of a folder just written read through the pair reader, those of a settled one through
// the folder's listing by several readers at once, with the fiducials imported from both. The
// requests a line, by kind, are what the larger settled project adds over the smaller one.
TEST(ShareOpen, ReadsEachLineInAFewRequestsAndWritesNothing) {
    RealFileSystem share(RealFileSystem::Kind::Sshfs, RealFileSystem::Clients::Two);
    if (!share.IsMounted())
        GTEST_SKIP() << "sshfs not mounted: " << share.Reason();
    auto requestsOfOpen = [&](int lines, bool settled) {
        const std::string folder =
            share.Path() + "/grid" + std::to_string(lines) + (settled ? "" : "-fresh");
        EXPECT_TRUE(MadeFolder(folder));
        const std::string path = WriteGridProject(folder, ManyLines(lines, 2));
        // A project copied there a while ago: its folder's time no longer within the step of
        // the share's clock, where a change would leave it as it is.
        if (settled)
            std::this_thread::sleep_for(std::chrono::seconds(3));
        std::map<std::string, int> requests = share.Requests();
        for (auto &kind : requests)
            kind.second = -kind.second;
        {
            OpenedProject p(path, lines);
            EXPECT_TRUE(Sink().Messages().empty()) << Sink().AllTexts();
        }
        for (const auto &kind : share.Requests())
            requests[kind.first] += kind.second;
        return requests;
    };
    const int small = 40, large = 240;
    const std::map<std::string, int> fresh = requestsOfOpen(small, false);
    const std::map<std::string, int> few = requestsOfOpen(small, true);
    const std::map<std::string, int> many = requestsOfOpen(large, true);
    // What one line asks of the server: its header and trace file opened (with their attributes,
    // which the client asks beside each open), read and closed, and the trace file's size, about
    // 10; its folder is looked at once for all lines. The kernel keeps attributes for a second,
    // so a slower open (a sanitized build, a loaded machine) asks a few of them again. An open
    // that looked at the folder after each line's read asked about 12, one that locked each line
    // it read about 80.
    constexpr double kMostALine = 12.5;
    double total = 0;
    std::printf("%-10s %8s %8s %10s\n", "request", "40 lines", "240 lines", "a line");
    for (const auto &kind : many) {
        const auto fewer = few.find(kind.first);
        const double aLine =
            double(kind.second - (fewer == few.end() ? 0 : fewer->second)) / (large - small);
        total += aLine;
        std::printf("%-10s %8d %8d %10.2f\n", kind.first.c_str(),
                    fewer == few.end() ? 0 : fewer->second, kind.second, aLine);
    }
    EXPECT_LE(total, kMostALine);
    for (const char *write :
         {"WRITE", "REMOVE", "RENAME", "MKDIR", "RMDIR", "SETSTAT", "FSETSTAT", "SYMLINK"})
        for (const auto *open : {&fresh, &few, &many})
            EXPECT_EQ(open->count(write) ? open->at(write) : 0, 0)
                << write << " sent by an open of " << (open == &fresh ? "a fresh" : "a settled")
                << " project";
}

// The open of a project on a share reads the lines by several readers at once, and the
// fiducial import and the GPS files' load read theirs ahead the same way: the project and GPS
// data it gives are those the same files give on the local disk, read one line after another,
// whether the share's folder was just written (every line read again through the pair reader)
// or has settled (read through its listing). The lines carry 0 to 3 marks and 2 to 4 GPS fixes
// each, so that a line given another's marks or fixes shows.
TEST(ShareOpen, GivesTheProjectOfAnOpenOfItsLinesOneByOne) {
    RealFileSystem share(RealFileSystem::Kind::Sshfs, RealFileSystem::Clients::Two);
    if (!share.IsMounted())
        GTEST_SKIP() << "sshfs not mounted: " << share.Reason();
    constexpr int kLines = 60;
    GridProjectLayout layout = ManyLines(kLines);
    for (int i = 0; i < kLines; ++i) {
        layout.lines[i].fiducials = i % 4;
        layout.lines[i].gpsBeside = layout.lines[i].gpsEntry = true;
        layout.lines[i].gpsFixes = 2 + i % 3;
    }
    const auto opened = [&](const std::string &folder, bool settled) {
        EXPECT_TRUE(MadeFolder(folder));
        const std::string path = WriteGridProject(folder, layout);
        if (settled)
            std::this_thread::sleep_for(std::chrono::seconds(3));
        OpenedProject p(path, kLines);
        EXPECT_TRUE(Sink().Messages().empty()) << Sink().AllTexts();
        if (!p.doc)
            return std::string();
        std::string gps;
        for (const CGPSInfo::SSetRecord &set : p.doc->GetGPSInfo()->Sets())
            for (const CGPSInfo::SLineRecord &line : set.lines)
                gps += line.name + " " + std::to_string(line.lastGpsTrace) + "\n";
        return p.Xml() + "\n" + gps;
    };
    TempDir local;
    const std::string oneByOne = opened(local.File("grid"), false);
    ASSERT_NE(oneByOne.find("FIDComment"), std::string::npos) << oneByOne;
    ASSERT_NE(oneByOne.find("\nLINE0001 3\n"), std::string::npos) << oneByOne;
    EXPECT_EQ(opened(share.Path() + "/fresh", false), oneByOne);
    EXPECT_EQ(opened(share.Path() + "/settled", true), oneByOne);
}
