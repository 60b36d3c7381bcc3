#pragma once

#include "KVD_Edit/planview/PlanDC.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The shapes a fill draws.
enum EPlanFill : int { FILL_RECT = 0, FILL_ELLIPSE = 1, FILL_POLYGON = 2 };

// Where a batch's gathered drawing goes: one call strokes or fills everything gathered.
class IPlanBatchTarget {
public:
    virtual ~IPlanBatchTarget() = default;
    // Runs of device points in one pen, one path: runEnds holds the end (one past the last point)
    // of each run in points. Where runs overlap they do not add up.
    virtual void StrokeRuns(const std::vector<SDPoint> &points, const std::vector<size_t> &runEnds,
                            const SPlanPen &pen, double width) = 0;
    // Shapes of one kind in one colour, one path filled by the nonzero rule (their union): a
    // rectangle or an ellipse is its box's left-top and right-bottom corners, a polygon its
    // points, all turning the same way. shapeEnds as runEnds.
    virtual void FillShapes(EPlanFill kind, const std::vector<SDPoint> &points,
                            const std::vector<size_t> &shapeEnds, COLORREF colour) = 0;
};

// Gathers the strokes and fills a drawing context is handed into few calls of its target. Each
// call costs the target much more than its points do (a pen and a brush made, a path rasterised,
// whatever came before finished), so that the GPS layers of thousands of lines, a stroke and a
// marker for every fix, are drawn a line at a time instead of a fix at a time.
//
// The picture is what drawing each shape as it came gives, but for the smoothed edges where
// shapes of one path overlap (their union is smoothed once, not blended twice):
// - strokes in one pen share a path; fills of one colour and shape share another, drawn after
//   the strokes. A stroke that comes while fills wait joins the strokes under them only in the
//   fills' colour, where it makes no difference which lies on top; otherwise what waits is
//   drawn first.
// - a shape exactly like one already waiting in the same path is left out (the path covers it
//   once either way), and so is a stroke of no length (the pens' flat ends draw nothing of it);
//   a solid segment that goes on straight from the last one along an axis lengthens it (a GPS
//   track of a fix a pixel is a stroke for a whole line, not one for every fix).
//
// In a repaint of part of a drawing the shapes passed over count as if drawn, so that the paths
// are cut where a whole drawing cuts them. Outside a group (PlanDC's BeginGroup) a path of
// strokes is drawn once it holds kBatchPoints points: one path of very many points strokes
// slower than several.
class CPlanDrawBatch {
public:
    static constexpr size_t kBatchPoints = 256;

    explicit CPlanDrawBatch(IPlanBatchTarget &target) : m_target(target) {}
    CPlanDrawBatch(const CPlanDrawBatch &) = delete;
    CPlanDrawBatch &operator=(const CPlanDrawBatch &) = delete;

    // With gathering off each fill is drawn as it comes, after the strokes before it, and
    // strokes share a path only until the next fill: the drawing shape by shape that the
    // gathered picture is compared with. Draws what waits first.
    void SetGathering(bool gather);
    bool Gathering() const { return m_gather; }
    // Whether strokes or fills wait to be drawn (those passed over included).
    bool Waiting() const { return m_strokeCount > 0 || m_fillCount > 0; }

    // A run of at least two points; grouped: inside a group, where the path is not cut by its
    // size; passedOver: outside the part repainted, counted but not drawn.
    void Stroke(const std::vector<SDPoint> &points, const SPlanPen &pen, double width, bool grouped,
                bool passedOver);
    // A rectangle or ellipse (its box) or a polygon of at least three points.
    void FillBox(EPlanFill kind, const SDRect &box, COLORREF colour, bool passedOver);
    void FillPolygon(const std::vector<SDPoint> &points, COLORREF colour, bool passedOver);
    // Hands everything waiting to the target, strokes first.
    void Flush();

private:
    // A shape as its kind and up to five points, compared exactly.
    struct SShapeKey {
        int kind = 0;
        int count = 0;
        double v[10] = {};
        bool operator==(const SShapeKey &o) const;
    };
    struct SShapeHash {
        size_t operator()(const SShapeKey &k) const;
    };
    // The shapes waiting in one path, in a table that open addressing fills and a new
    // generation empties: the thousands of shapes of a drawing are noted without a node
    // allocated and freed for each.
    class CShapeSet {
    public:
        // false when an equal key is in the set already.
        bool Insert(const SShapeKey &key);
        void Clear();

    private:
        void Grow();
        std::vector<SShapeKey> m_slots;
        std::vector<uint32_t> m_used; // the generation that filled each slot
        uint32_t m_generation = 1;
        size_t m_count = 0;
    };
    // Whether the shape is already waiting; notes it when it is not. Shapes of more points than
    // a key holds are never taken for one another.
    static bool Seen(CShapeSet &seen, int kind, const SDPoint *p, size_t count);
    // Lengthens the last run waiting to end at to, when it is a solid run of two points that
    // ends at from and goes on along the same axis the same way: the path then covers what
    // the two runs cover, with one segment to stroke instead of two.
    bool Extends(const SDPoint &from, const SDPoint &to);
    // Readies the fills for one of kind and colour: other fills waiting are drawn first.
    void JoinFills(EPlanFill kind, COLORREF colour);
    void AddFill(const SDPoint *points, size_t count, bool reversed);
    void FlushStrokes();
    void FlushFills();

    IPlanBatchTarget &m_target;
    bool m_gather = true;

    std::vector<SDPoint> m_strokePoints;
    std::vector<size_t> m_strokeEnds;
    SPlanPen m_pen;
    double m_width = 0;
    size_t m_strokeCount = 0; // points of the strokes waiting, those passed over included
    CShapeSet m_strokeShapes;

    std::vector<SDPoint> m_fillPoints;
    std::vector<size_t> m_fillEnds;
    EPlanFill m_fillKind = FILL_RECT;
    COLORREF m_fillColour = 0;
    size_t m_fillCount = 0; // fills waiting, those passed over included
    CShapeSet m_fillShapes;
};
