#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/app/document/KVDVDoc.h"
#include "KVD_Edit/app/document/KvdGprDataFiles.h"
#include "KVD_Edit/app/grid/ChildFrame.h"
#include "KVD_Edit/app/grid/KVDGridView.h"
#include "KVD_Edit/app/shell/CommandIds.h"
#include "KVD_Edit/planview/PlanLinesSource.h"
#include "KVD_Edit/planview/PlanViewWindow.h"
#include "tests/support/GridProject.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/OpenProject.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/listctrl.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace kvdtest;
using namespace kvdtest::gui;

namespace {

constexpr int kLines = 60;

// Three grids of 20 lines 10 m long (ten X lines, ten Y lines 1 m apart) 12 m apart, two in the
// first row, one above; every line with three fiducials and a GPS file of a fix at each trace,
// placed in the world.
std::string WriteSurvey(const std::string &folder) {
    GridProjectLayout layout = ManyLines(kLines, 3);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const int grid = static_cast<int>(i / 20), k = static_cast<int>(i % 20);
        const double x = 12.0 * (grid % 2), y = 12.0 * (grid / 2), across = 0.5 + k % 10;
        GridLineLayout &line = layout.lines[i];
        if (k < 10)
            line.positions = {{x, y + across, 0, "m"}, {x + 10, y + across, 1, "m"}};
        else
            line.positions = {{x + across, y, 0, "m"}, {x + across, y + 10, 1, "m"}};
        line.gpsEntry = true;
    }
    const std::string path = WriteGridProject(folder, layout);
    WriteGpsAlongLines(folder, layout);
    return path;
}

std::string LineName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "LINE%04d", i);
    return name;
}

// The first line whose removal joins two stroke groups of the lines' drawing.
std::string LineEndingAGroup(const SOpenProject &open) {
    CLinesSource source;
    BuildLinesSource(source, open.doc->GetDataFiles()->GetDataBlockInterface());
    const std::vector<int> groups = CKvdGprLines::LineGroups(source);
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        if (groups[i] != groups[i + 1])
            return LineName(static_cast<int>(i));
    return std::string();
}

int GpsLines(const SOpenProject &open) {
    int count = 0;
    if (const CGPSInfo *gps = open.doc->GetGPSInfo())
        for (const CGPSInfo::SSetRecord &set : gps->Sets())
            count += static_cast<int>(set.lines.size());
    return count;
}

} // namespace

// A Delete of lines in the grid draws the plan again only where the lines removed (their
// strokes, fiducials and GPS layers) lay, and the picture is the one a drawing of the whole map
// gives, pixel for pixel. Lines whose removal changes the extent draw the map whole.
TEST(PlanRemovalRepaintGui, APartRepaintAfterADeleteEqualsAWholeDrawing) {
    App();
    struct Row {
        const char *name;
        std::vector<std::string> lines; // empty: the line that ends a stroke group
        bool whole;
    } rows[] = {
        {"the first line", {LineName(0)}, false},
        {"a Y line inside a grid", {LineName(34)}, false},
        {"lines of two grids", {LineName(3), LineName(47)}, false},
        {"a line ending a stroke group", {}, false},
        {"the lines reaching furthest right", {}, true},
    };
    for (int i = 20; i < 30; ++i)
        rows[4].lines.push_back(LineName(i));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        SOpenProject open = OpenProject(WriteSurvey(dir.Path()));
        ASSERT_NE(nullptr, open.window);
        auto *frame = dynamic_cast<CChildFrame *>(open.doc->GetFrame());
        ASSERT_NE(nullptr, frame);
        KVDGridView *grid = frame->GetGridView();
        ASSERT_TRUE(
            WaitFor([&] { return grid->GetNumRows() == kLines && GpsLines(open) == kLines; }));
        std::set<std::string> names(row.lines.begin(), row.lines.end());
        if (names.empty())
            names.insert(LineEndingAGroup(open));
        wxListCtrl *list = grid->GetListCtrl();
        for (int r = 0; r < grid->GetNumRows(); ++r)
            if (names.count(grid->GetRowInfo(r)->lineName) != 0)
                list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        grid->OnNMClick(false);
        PumpEvents(50);
        ASSERT_TRUE(open.window->Snapshot().IsOk());

        const int wholeBefore = open.window->MapDrawCount();
        const int partsBefore = open.window->PartDrawCount();
        wxCommandEvent del(wxEVT_MENU, KVDCmd::ToWxId(KVDCmd::ID_DELETE_LINES));
        frame->GetEventHandler()->ProcessEvent(del);
        PumpEvents(50);
        EXPECT_EQ(kLines - static_cast<int>(names.size()), grid->GetNumRows());
        const wxImage part = open.window->Snapshot().ConvertToImage();
        if (row.whole) {
            EXPECT_EQ(wholeBefore + 1, open.window->MapDrawCount());
        } else {
            EXPECT_EQ(wholeBefore, open.window->MapDrawCount()) << "the whole map was drawn again";
            EXPECT_EQ(partsBefore + 1, open.window->PartDrawCount());
        }
        open.window->InvalidateMap();
        const wxImage whole = open.window->Snapshot().ConvertToImage();
        ASSERT_TRUE(part.IsOk() && whole.IsOk());
        wxPoint first;
        const int differing = PixelDifferences(part, whole, first);
        EXPECT_EQ(0, differing) << "first at " << first.x << "," << first.y;
        const std::string name = "plan_removal_" + std::to_string(&row - rows);
        SaveArtifact(part, name);
        if (differing != 0)
            SaveArtifact(whole, name + "_whole");
        CloseProject(open);
    }
}
