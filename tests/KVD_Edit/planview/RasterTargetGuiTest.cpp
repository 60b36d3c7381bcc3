#include "KVD_Edit/planview/GraphicsPlanDC.h"
#include "KVD_Edit/planview/PlanTextCache.h"
#include "KVD_Edit/planview/PrgFont.h"
#include "KVD_Edit/planview/RasterTarget.h"
#include "tests/support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <functional>
#include <memory>

using namespace kvdtest::gui;

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;

// Draws on a white picture of the map's kind through a plan drawing context.
wxImage DrawnPicture(const std::function<void(CGraphicsPlanDC &)> &draw) {
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(memory));
        CGraphicsPlanDC dc(gc.get(), kWidth, kHeight);
        draw(dc);
    }
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

} // namespace

// Fiducial marks (boxes of whole pixels) and names (a text's picture) written straight into the
// map's pixels are, pixel for pixel, what the backend draws one by one: over smoothed lines,
// over each other, across the map's edges, with lines drawn over them after.
TEST(RasterTargetGui, MarksAndNamesWrittenStraightAreTheBackendsPixels) {
    App();
    CPrgFont font;
    SLogFont record;
    CPrgFont::GetStockLogFont(&record);
    font.CreateFromLogFont(&record);
    CPlanTextCache cache;
    const auto draw = [&](bool gathered) {
        return DrawnPicture([&](CGraphicsPlanDC &dc) {
            dc.SetGathering(gathered);
            dc.UseTextCache(&cache);
            dc.SelectFont(&font);
            dc.SetTextColor(RGB(0, 0, 160));
            const POINT under[] = {PlanRect::Pt(2, 70), PlanRect::Pt(110, 9)};
            dc.Polyline(under, 2);
            for (const POINT &at : {PlanRect::Pt(20, 30), PlanRect::Pt(26, 34),
                                    PlanRect::Pt(-3, 75), PlanRect::Pt(115, -2)}) {
                dc.FillRect(PlanRect::Make(at.x - 6, at.y - 6, at.x + 6, at.y + 6),
                            RGB(255, 255, 255));
                dc.FillRect(PlanRect::Make(at.x - 4, at.y - 4, at.x + 4, at.y + 4), RGB(0, 0, 128));
                dc.TextOut(at.x - 8, at.y + 5, "FID2");
            }
            const POINT over[] = {PlanRect::Pt(5, 20), PlanRect::Pt(100, 60)};
            dc.Polyline(over, 2);
        });
    };
    const wxImage straight = draw(true), backend = draw(false);
    SaveArtifact(straight, "raster_marks_straight");
    wxPoint first;
    EXPECT_EQ(0, PixelDifferences(straight, backend, first))
        << "first at " << first.x << "," << first.y;
    int navy = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            navy += straight.GetRed(x, y) == 0 && straight.GetGreen(x, y) == 0 &&
                    straight.GetBlue(x, y) == 128;
    EXPECT_GT(navy, 64) << "the marks are on the picture";
}

// A target not drawn at its own scale in whole pixels, or clipped to more than one rectangle, is
// left to the backend; so is the map's while it is turned for the compass.
TEST(RasterTargetGui, LeavesOtherTargetsToTheBackend) {
    App();
    const struct SCase {
        const char *name;
        bool opens;
        std::function<void(wxGraphicsContext &)> set;
    } cases[] = {
        {"as made", true, [](wxGraphicsContext &) {}},
        {"moved by whole pixels and clipped to a box", true,
         [](wxGraphicsContext &gc) {
             gc.Translate(3, 4);
             gc.Clip(10, 10, 50, 40);
         }},
        {"scaled", false, [](wxGraphicsContext &gc) { gc.Scale(2, 2); }},
        {"turned", false, [](wxGraphicsContext &gc) { gc.Rotate(0.3); }},
        {"half a pixel off", false, [](wxGraphicsContext &gc) { gc.Translate(0.5, 0); }},
        {"clipped to two boxes", false,
         [](wxGraphicsContext &gc) {
             wxRegion region(0, 0, 10, 10);
             region.Union(20, 20, 10, 10);
             gc.Clip(region);
         }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        wxBitmap bitmap(kWidth, kHeight, 24);
        wxMemoryDC memory(bitmap);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(memory));
        c.set(*gc);
        auto *cr = static_cast<cairo_t *>(gc->GetNativeContext());
        CRasterTarget raster;
        EXPECT_EQ(c.opens, raster.Open(cr));
        EXPECT_EQ(c.opens, raster.Usable());
        if (!c.opens)
            continue;
        gc->PushState();
        gc->Rotate(0.3);
        EXPECT_FALSE(raster.Usable()) << "turned for a while";
        gc->PopState();
        EXPECT_TRUE(raster.Usable());
    }
}
