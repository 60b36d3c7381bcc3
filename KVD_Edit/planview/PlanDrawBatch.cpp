/*
 * Gathers strokes and fills for an IPlanBatchTarget. Stroke, FillBox and FillPolygon append device
 * points to flat buffers whose end indices mark each run or shape, and Flush hands the strokes and
 * then the fills to the target in one call each. A shape already waiting in the same path is found
 * through CShapeSet, an open-addressing table of exact keys that is emptied by raising a
 * generation. Waiting work is drawn first whenever a new shape could not share its path: another
 * pen or width, another fill kind or colour, a stroke of another colour while fills wait, or too
 * many stroke points outside a group.
 */
#include "KVD_Edit/planview/PlanDrawBatch.h"

#include <algorithm>
#include <cstring>

bool CPlanDrawBatch::SShapeKey::operator==(const SShapeKey &o) const {
    if (kind != o.kind || count != o.count)
        return false;
    // Only the first 2 * count values take part, so unused trailing values of the key never decide
    // equality.
    for (int i = 0; i < 2 * count; ++i)
        if (v[i] != o.v[i])
            return false;
    return true;
}

size_t CPlanDrawBatch::SShapeHash::operator()(const SShapeKey &k) const {
    // These are the FNV-1a offset basis and prime, with a shift folding high bits down after each
    // value; kind and count are mixed into the seed so that shapes of another kind or size start
    // apart.
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(k.kind * 8 + k.count);
    for (int i = 0; i < 2 * k.count; ++i) {
        const double value = k.v[i] + 0.0; // -0 and 0 alike
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
        h ^= h >> 29;
    }
    return static_cast<size_t>(h);
}

bool CPlanDrawBatch::CShapeSet::Insert(const SShapeKey &key) {
    // The table keeps at most half its slots full, so a probe always finds a free slot and ends.
    // The first insert grows an empty table to 64 slots; sizes stay powers of two, which the mask
    // needs.
    if (2 * (m_count + 1) > m_slots.size())
        Grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = SShapeHash()(key) & mask;; i = (i + 1) & mask) {
        // A slot is free when an older generation filled it or none did; the key is stored there.
        if (m_used[i] != m_generation) {
            m_used[i] = m_generation;
            m_slots[i] = key;
            ++m_count;
            return true;
        }
        // Otherwise linear probing goes on to the next slot, wrapping at the end.
        if (m_slots[i] == key)
            return false;
    }
}

void CPlanDrawBatch::CShapeSet::Clear() {
    // Emptying makes no pass over the table: raising the generation frees every filled slot at
    // once.
    m_count = 0;
    if (++m_generation == 0) { // after 2^32 clears, every slot's generation is out of date
        std::fill(m_used.begin(), m_used.end(), 0);
        m_generation = 1;
    }
}

void CPlanDrawBatch::CShapeSet::Grow() {
    std::vector<SShapeKey> slots;
    std::vector<uint32_t> used;
    slots.swap(m_slots);
    used.swap(m_used);
    // The old table is swapped out, the new one doubled and every slot marked unused under
    // generation 1; only keys of the old current generation are inserted again. They fit within
    // half the doubled size, so Insert does not grow again.
    const size_t size = std::max<size_t>(64, 2 * slots.size());
    m_slots.resize(size);
    m_used.assign(size, 0);
    const uint32_t generation = m_generation;
    m_generation = 1;
    m_count = 0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (used[i] == generation)
            Insert(slots[i]);
}

bool CPlanDrawBatch::Seen(CShapeSet &seen, int kind, const SDPoint *p, size_t count) {
    SShapeKey key;
    // A key holds five points; a longer shape returns false, is never taken as a duplicate and is
    // not stored.
    if (count > sizeof key.v / sizeof key.v[0] / 2)
        return false;
    key.kind = kind;
    key.count = static_cast<int>(count);
    for (size_t i = 0; i < count; ++i) {
        key.v[2 * i] = p[i].x;
        key.v[2 * i + 1] = p[i].y;
    }
    // Insert fails only on an equal key, which means this shape was seen before.
    return !seen.Insert(key);
}

void CPlanDrawBatch::SetGathering(bool gather) {
    // What waits was gathered under the old setting and is drawn before the switch.
    Flush();
    m_gather = gather;
}

void CPlanDrawBatch::Stroke(const std::vector<SDPoint> &points, const SPlanPen &pen, double width,
                            bool grouped, bool passedOver) {
    const size_t n = points.size();
    if (n < 2)
        return;
    if (m_gather) {
        // While gathering, a stroke whose points all coincide is dropped without being counted.
        bool moves = false;
        for (size_t i = 1; i < n && !moves; ++i)
            moves = points[i].x != points[0].x || points[i].y != points[0].y;
        if (!moves)
            return;
    }
    // Pen and width must match for strokes to share a path. Example: with 200 points waiting
    // outside a group, a 100-point stroke in the same pen flushes first, since 300 exceeds
    // kBatchPoints (256). Waiting fills of another colour also flush, so the stroke is not drawn
    // under them.
    const bool samePen = pen.colour == m_pen.colour && pen.style == m_pen.style && width == m_width;
    if (m_strokeCount > 0 && !samePen)
        Flush();
    else if (!grouped && m_strokeCount + n > kBatchPoints)
        Flush();
    else if (m_fillCount > 0 && pen.colour != m_fillColour)
        Flush();
    m_pen = pen;
    m_width = width;
    // Solid two-point segments are ordered by x then y before the check, so (5, 0) to (1, 0) and
    // (1, 0) to (5, 0) count as one; kind -1 keeps them apart from any fill kind.
    if (m_gather && n == 2) {
        // A solid line is the same drawn either way; a dashed one starts its dashes at its start.
        SDPoint ends[2] = {points[0], points[1]};
        if (pen.style == PS_SOLID &&
            (ends[1].x < ends[0].x || (ends[1].x == ends[0].x && ends[1].y < ends[0].y)))
            std::swap(ends[0], ends[1]);
        if (Seen(m_strokeShapes, -1, ends, 2))
            return;
    }
    // Passed-over strokes are counted, so the kBatchPoints cut falls where a whole drawing puts
    // it, but they are not stored.
    m_strokeCount += n;
    if (passedOver)
        return;
    if (m_gather && n == 2 && pen.style == PS_SOLID && Extends(points[0], points[1]))
        return;
    m_strokePoints.insert(m_strokePoints.end(), points.begin(), points.end());
    // Each run's end index, one past its last point, is what StrokeRuns reads as runEnds.
    m_strokeEnds.push_back(m_strokePoints.size());
}

bool CPlanDrawBatch::Extends(const SDPoint &from, const SDPoint &to) {
    const size_t end = m_strokePoints.size();
    // The last run starts at the end before it, or at 0 when it is the only run; only a run of
    // exactly two points can be lengthened.
    const size_t start = m_strokeEnds.size() > 1 ? m_strokeEnds[m_strokeEnds.size() - 2] : 0;
    if (m_strokeEnds.empty() || end - start != 2)
        return false;
    const SDPoint &a = m_strokePoints[end - 2];
    SDPoint &b = m_strokePoints[end - 1];
    if (b.x != from.x || b.y != from.y)
        return false;
    // Along one axis, on the same side of the shared point: the two butt-ended bands meet edge
    // to edge and their union is the one band.
    const bool alongX = a.y == b.y && to.y == b.y && (b.x - a.x) * (to.x - b.x) > 0;
    const bool alongY = a.x == b.x && to.x == b.x && (b.y - a.y) * (to.y - b.y) > 0;
    if (!alongX && !alongY)
        return false;
    // The end index stays as it is, because the run still has two points.
    b = to;
    return true;
}

void CPlanDrawBatch::JoinFills(EPlanFill kind, COLORREF colour) {
    // Flush draws waiting strokes too, which keeps them before these fills.
    if (m_fillCount > 0 && (kind != m_fillKind || colour != m_fillColour))
        Flush();
    m_fillKind = kind;
    m_fillColour = colour;
}

void CPlanDrawBatch::AddFill(const SDPoint *points, size_t count, bool reversed) {
    for (size_t i = 0; i < count; ++i)
        m_fillPoints.push_back(points[reversed ? count - 1 - i : i]);
    m_fillEnds.push_back(m_fillPoints.size());
}

void CPlanDrawBatch::FillBox(EPlanFill kind, const SDRect &box, COLORREF colour, bool passedOver) {
    const SDPoint corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    // Without gathering, each fill is its own target call, made after whatever waits.
    if (!m_gather) {
        Flush();
        if (!passedOver)
            m_target.FillShapes(kind, std::vector<SDPoint>(corners, corners + 2), {2}, colour);
        return;
    }
    JoinFills(kind, colour);
    // A rectangle and an ellipse of the same box differ in kind, so neither hides the other.
    if (Seen(m_fillShapes, kind, corners, 2))
        return;
    ++m_fillCount;
    if (!passedOver)
        AddFill(corners, 2, false);
}

void CPlanDrawBatch::FillPolygon(const std::vector<SDPoint> &points, COLORREF colour,
                                 bool passedOver) {
    if (points.size() < 3)
        return;
    if (!m_gather) {
        Flush();
        if (!passedOver)
            m_target.FillShapes(FILL_POLYGON, points, {points.size()}, colour);
        return;
    }
    JoinFills(FILL_POLYGON, colour);
    if (Seen(m_fillShapes, FILL_POLYGON, points.data(), points.size()))
        return;
    ++m_fillCount;
    if (passedOver)
        return;
    // Polygons that turn the other way would cancel where they overlap under the nonzero rule.
    double twiceArea = 0;
    // This is the shoelace sum, twice the signed area. Example: (0, 0), (0, 1), (1, 0) sums to -1,
    // so that triangle is stored reversed, and every gathered polygon turns the same way.
    for (size_t i = 0; i < points.size(); ++i) {
        const SDPoint &a = points[i];
        const SDPoint &b = points[(i + 1) % points.size()];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    AddFill(points.data(), points.size(), twiceArea < 0);
}

void CPlanDrawBatch::FlushStrokes() {
    if (m_strokeCount == 0)
        return;
    // When every waiting stroke was passed over, no run was stored and the target is not called.
    // The count and the set are still reset, so the next path starts empty.
    if (!m_strokeEnds.empty())
        m_target.StrokeRuns(m_strokePoints, m_strokeEnds, m_pen, m_width);
    m_strokePoints.clear();
    m_strokeEnds.clear();
    m_strokeShapes.Clear();
    m_strokeCount = 0;
}

void CPlanDrawBatch::FlushFills() {
    if (m_fillCount == 0)
        return;
    // As with strokes, fills that were all passed over reset the state without a target call.
    if (!m_fillEnds.empty())
        m_target.FillShapes(m_fillKind, m_fillPoints, m_fillEnds, m_fillColour);
    m_fillPoints.clear();
    m_fillEnds.clear();
    m_fillShapes.Clear();
    m_fillCount = 0;
}

void CPlanDrawBatch::Flush() {
    // Strokes go first, since fills are drawn over the strokes gathered before them.
    FlushStrokes();
    FlushFills();
}
