#include "KVD_Edit/planview/PlanDrawBatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The calls a batch makes, each as a letter (S stroke, F fill), its colour and its runs or
// shapes.
struct SCall {
    char what;
    COLORREF colour;
    size_t parts;
};

class CRecordingTarget : public IPlanBatchTarget {
public:
    void StrokeRuns(const std::vector<SDPoint> &, const std::vector<size_t> &runEnds,
                    const SPlanPen &pen, double) override {
        calls.push_back({'S', pen.colour, runEnds.size()});
    }
    void FillShapes(EPlanFill, const std::vector<SDPoint> &, const std::vector<size_t> &shapeEnds,
                    COLORREF colour) override {
        calls.push_back({'F', colour, shapeEnds.size()});
    }
    // The calls as "S3 F2" (letter and parts), colours left out.
    std::string Text() const {
        std::string text;
        for (const SCall &c : calls)
            text += (text.empty() ? "" : " ") + std::string(1, c.what) + std::to_string(c.parts);
        return text;
    }
    std::vector<SCall> calls;
};

const COLORREF kTeal = RGB(0, 128, 128);
const COLORREF kRed = RGB(255, 0, 0);

SPlanPen Pen(COLORREF colour, int style = PS_SOLID) {
    SPlanPen pen;
    pen.colour = colour;
    pen.style = style;
    return pen;
}

std::vector<SDPoint> Segment(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y1}};
}

SDRect Box(double x, double y) {
    return SDRect{x - 3, y - 3, x + 3, y + 3};
}

// One step of a drawing handed to the batch.
struct SStep {
    enum { STROKE, ELLIPSE } kind;
    std::vector<SDPoint> points; // the stroke's, or the marker's centre
    COLORREF colour;
    int style;
};

SStep Line(double x0, double y0, double x1, double y1, COLORREF colour = kTeal,
           int style = PS_SOLID) {
    return {SStep::STROKE, Segment(x0, y0, x1, y1), colour, style};
}
SStep Marker(double x, double y, COLORREF colour = kTeal) {
    return {SStep::ELLIPSE, {{x, y}}, colour, PS_SOLID};
}

// A raw GPS chain along y as the layer hands it over: each fix's segment from the one before,
// then the marker of the one before, and the last fix's marker at the end.
std::vector<SStep> Chain(int fixes, COLORREF line, COLORREF marker, double y = 0) {
    std::vector<SStep> steps;
    for (int i = 1; i < fixes; ++i) {
        steps.push_back(Line(10.0 * (i - 1), y, 10.0 * i, y, line));
        steps.push_back(Marker(10.0 * (i - 1), y, marker));
    }
    steps.push_back(Marker(10.0 * (fixes - 1), y, marker));
    return steps;
}

// The steps as one group, as the GPS layers hand a line's over, and what waits drawn.
void Draw(CPlanDrawBatch &batch, const std::vector<SStep> &steps) {
    for (const SStep &s : steps) {
        if (s.kind == SStep::STROKE)
            batch.Stroke(s.points, Pen(s.colour, s.style), 2, true, false);
        else
            batch.FillBox(FILL_ELLIPSE, Box(s.points[0].x, s.points[0].y), s.colour, false);
    }
    batch.Flush();
}

} // namespace

// What a batch hands its target, call by call, for drawings that differ only in their steps.
TEST(PlanDrawBatch, GathersWhatLeavesThePictureAsItIs) {
    struct Row {
        const char *name;
        std::vector<SStep> steps;
        const char *calls;
    } rows[] = {
        {"a chain of 21 fixes in one colour along an axis: one stroke, then its markers",
         Chain(21, kTeal, kTeal), "S1 F21"},
        {"a chain that turns", {Line(0, 0, 5, 0), Line(5, 0, 5, 5), Line(5, 5, 0, 5)}, "S3"},
        {"a chain that goes back", {Line(0, 0, 5, 0), Line(5, 0, 2, 0)}, "S2"},
        {"a dashed chain: its dashes start again at each segment",
         {Line(0, 0, 5, 0, kTeal, PS_DOT), Line(5, 0, 9, 0, kTeal, PS_DOT)},
         "S2"},
        {"markers of another colour than the line: each stroke goes under the marker after it",
         Chain(3, kTeal, kRed), "S1 F1 S1 F2"},
        {"the same marker again, and a fix in the same place: left out",
         {Line(0, 0, 5, 5), Marker(0, 0), Line(5, 5, 5, 5), Marker(5, 5), Marker(5, 5)},
         "S1 F2"},
        {"the same solid segment drawn back: left out", {Line(0, 0, 5, 5), Line(5, 5, 0, 0)}, "S1"},
        {"the same dashed segment drawn back: kept, its dashes start at the other end",
         {Line(0, 0, 5, 5, kTeal, PS_DOT), Line(5, 5, 0, 0, kTeal, PS_DOT)},
         "S2"},
        {"a pen of another colour: what waits is drawn first",
         {Line(0, 0, 5, 5), Marker(1, 1), Line(0, 5, 5, 0, kRed), Marker(2, 2, kRed)},
         "S1 F1 S1 F1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CRecordingTarget target;
        CPlanDrawBatch batch(target);
        Draw(batch, row.steps);
        EXPECT_EQ(row.calls, target.Text());
    }
}

// Drawn shape by shape, as the gathered picture is compared with: every fill is its own call,
// after the strokes before it.
TEST(PlanDrawBatch, WithoutGatheringEachFillIsItsOwnCall) {
    CRecordingTarget target;
    CPlanDrawBatch batch(target);
    batch.SetGathering(false);
    Draw(batch, Chain(3, kTeal, kTeal));
    EXPECT_EQ("S1 F1 S1 F1 F1", target.Text());
}

// A repaint of part of a drawing cuts the paths where the whole drawing cuts them: outside a
// group a path is drawn at kBatchPoints points, those passed over counted in.
TEST(PlanDrawBatch, PassedOverShapesCountAsDrawn) {
    const size_t segments = CPlanDrawBatch::kBatchPoints; // two paths' worth of points
    for (bool part : {false, true}) {
        SCOPED_TRACE(part ? "part" : "whole");
        CRecordingTarget target;
        CPlanDrawBatch batch(target);
        for (size_t i = 0; i < segments; ++i) {
            // In the part, the first hundred are outside it.
            const bool passed = part && i < 100;
            batch.Stroke(Segment(0, double(i), 5, double(i)), Pen(kTeal), 1, false, passed);
        }
        batch.Flush();
        const size_t perPath = CPlanDrawBatch::kBatchPoints / 2;
        ASSERT_EQ(2u, target.calls.size());
        EXPECT_EQ(part ? perPath - 100 : perPath, target.calls[0].parts);
        EXPECT_EQ(perPath, target.calls[1].parts);
    }
}

// A path leaves out a shape drawn again in it, however many shapes it holds; once drawn, it
// forgets them: the next path draws them again.
TEST(PlanDrawBatch, ShapesSeenInAPathAreForgottenOnceItIsDrawn) {
    CRecordingTarget target;
    CPlanDrawBatch batch(target);
    std::vector<SStep> steps;
    for (int again = 0; again < 2; ++again)
        for (int i = 0; i < 300; ++i)
            steps.push_back(Marker(i % 20 * 10.0, i / 20 * 10.0));
    Draw(batch, steps);
    Draw(batch, steps);
    EXPECT_EQ("F300 F300", target.Text());
}
