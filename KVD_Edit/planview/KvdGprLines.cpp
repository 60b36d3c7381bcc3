/*
 * Turns the lines' stored positions into logical int polylines, one box per line and fiducial
 * marks (GetLinesData). Points too far away for int coordinates are first cut in doubles to a box
 * inside the int range. DrawLines keeps the result in m_data, keyed by source, version, scale,
 * mark size and line kind, and rebuilds it only when that key changes. DrawData then strokes
 * unselected lines, then selected ones over them, and finally the fiducials. ToDevice copies
 * m_data into device coordinates for HitTest and LinesInBand. Static helpers measure a source's
 * extent, its average line separation and its trace spacing.
 */
#include "KVD_Edit/planview/KvdGprLines.h"

#include "KVD_Edit/planview/Clip.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// An extent is degenerate (a line running exactly along the other axis) when its size is
// negligible against the magnitude of its coordinates; a size of 0 always is.
bool Degenerate(double a, double b) {
    // The tolerance is relative: 1000 and 1000.005 differ by 0.005, which is within 1e-5 ×
    // 1000.005 ≈ 0.01, so they count as degenerate.
    return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b));
}

// Logical coordinates are ints. A far point rounded on its own would stop at the int range on
// one axis only and turn its line, which could then cross the view: the lines are cut in
// doubles to this box before they become ints. The view itself lies anywhere in the int range
// (the map's edges stop at it), so the box takes all of it but a margin for what is drawn
// around a point (mark squares, arrow heads, the lines' boxes).
constexpr double kLogicalLimit = 2147483648.0 - 1048576.0; // 2^31 - 2^20
const SDRect kLogicalBox{-kLogicalLimit, -kLogicalLimit, kLogicalLimit, kLogicalLimit};

// The measure is converted to the scale's unit and then multiplied by the scale value. For
// example, 2 m at a scale of 50 per m gives 100.
SDPoint ToLogicalD(double x, double y, ORQ::EUnitType unit, const ORQ::SMeasure &scale) {
    const ORQ::S2DMeasure m = ORQ::ConvertMeasureUnits(ORQ::S2DMeasure(x, y, unit), scale.unit);
    return SDPoint{m.x * scale.value, m.y * scale.value};
}

// Only used on points already inside kLogicalBox, so the rounded values fit in an int.
POINT Rounded(const SDPoint &p) {
    return PlanRect::Pt(ORQ::RoundToDevice(p.x), ORQ::RoundToDevice(p.y));
}

// Exact comparison, used to tell whether a clipped piece starts exactly where the previous one
// ended.
bool Same(const SDPoint &a, const SDPoint &b) {
    return a.x == b.x && a.y == b.y;
}

// The stored position at the cut point c of the segment from a to b (logical la to lb).
SLinePosition Between(const SLinePosition &a, const SLinePosition &b, const SDPoint &la,
                      const SDPoint &lb, const SDPoint &c) {
    // t is measured along the axis with the larger extent, which avoids dividing by a near-zero
    // extent. A segment of zero length gives t = 0, which is a. For la (0,0), lb (10,2) and c
    // (5,1), t is 0.5. Fields other than x, y, z and normalized_file_pos are copied from a.
    const double dx = lb.x - la.x, dy = lb.y - la.y;
    const double t =
        std::fabs(dx) >= std::fabs(dy) ? (dx != 0 ? (c.x - la.x) / dx : 0) : (c.y - la.y) / dy;
    SLinePosition p = a;
    p.x = a.x + (b.x - a.x) * t;
    p.y = a.y + (b.y - a.y) * t;
    p.z = a.z + (b.z - a.z) * t;
    p.normalized_file_pos =
        a.normalized_file_pos + (b.normalized_file_pos - a.normalized_file_pos) * t;
    return p;
}

// Where a point on the box's edge lies along its outline, counter-clockwise from the corner
// (-L, -L): 0 to 8L.
double AlongOutline(const SDPoint &p) {
    // Edges are tested in the order bottom, right, top, left, so a corner belongs to the earlier
    // edge. For example, (L, -L) gives 2L and (L, 0) gives 3L.
    const double l = kLogicalLimit;
    if (p.y == -l)
        return p.x + l;
    if (p.x == l)
        return 2 * l + (p.y + l);
    if (p.y == l)
        return 4 * l + (l - p.x);
    return 6 * l + (l - p.y);
}

// The corners passed going counter-clockwise along the box's outline from a to b.
std::vector<SDPoint> CornersBetween(const SDPoint &a, const SDPoint &b) {
    // to is moved one lap on when it lies behind from, so the walk always runs counter-clockwise.
    // Corners sit at 2L, 4L, 6L and 8L, and k up to 8 covers the second lap. For example, from
    // (0,-L) at L to (-L,0) at 7L passes (L,-L), (L,L) and (-L,L). A point lying exactly on a
    // corner does not count that corner.
    const double l = kLogicalLimit;
    const SDPoint corners[4] = {{l, -l}, {l, l}, {-l, l}, {-l, -l}};
    const double from = AlongOutline(a);
    double to = AlongOutline(b);
    if (to < from)
        to += 8 * l;
    std::vector<SDPoint> passed;
    for (int k = 1; k <= 8; ++k) {
        const double at = 2 * l * k; // the corners lie 2L apart along the outline, twice round
        if (at > from && at < to)
            passed.push_back(corners[(k - 1) % 4]);
    }
    return passed;
}

} // namespace

// cut and points come out the same length, matched index by index. When every point is finite and
// inside the box, the positions are copied and rounded unchanged. Otherwise each segment is
// clipped on its own and segments wholly outside are dropped. A piece that starts away from the
// previous piece's end is joined to it along the outline, so the line follows the box's edge
// rather than a chord. A single point outside the box gives empty output.
void CKvdGprLines::CutToLogicalBox(const std::vector<SLinePosition> &positions,
                                   const ORQ::SMeasure &scale, std::vector<SLinePosition> &cut,
                                   std::vector<POINT> &points) {
    cut.clear();
    points.clear();
    std::vector<SDPoint> logical;
    bool inside = true;
    for (const SLinePosition &pos : positions) {
        logical.push_back(ToLogicalD(pos.x, pos.y, pos.units, scale));
        inside = inside && std::isfinite(logical.back().x) && std::isfinite(logical.back().y) &&
                 PointInBox(logical.back(), kLogicalBox);
    }
    if (inside) {
        cut = positions;
        for (const SDPoint &p : logical)
            points.push_back(Rounded(p));
        return;
    }
    // Pieces inside the box, joined along its outline where the line left it and came back.
    SDPoint last{};
    for (size_t k = 1; k < logical.size(); ++k) {
        SDPoint a = logical[k - 1], b = logical[k];
        if (!ClipSegment(a, b, kLogicalBox))
            continue;
        const SLinePosition &pa = positions[k - 1], &pb = positions[k];
        if (!points.empty() && !Same(last, a)) {
            for (const SDPoint &corner : CornersBetween(last, a)) {
                // Each inserted corner repeats the last stored position, so that cut[k] still
                // matches points[k].
                cut.push_back(cut.back());
                points.push_back(Rounded(corner));
            }
        }
        // A piece's start is added only when it does not continue the previous piece exactly; its
        // end is always added.
        if (points.empty() || !Same(last, a)) {
            cut.push_back(Between(pa, pb, logical[k - 1], logical[k], a));
            points.push_back(Rounded(a));
        }
        cut.push_back(Between(pa, pb, logical[k - 1], logical[k], b));
        points.push_back(Rounded(b));
        last = b;
    }
}

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kNavy = RGB(0, 0, 128);
const COLORREF kCommentColour = RGB(170, 170, 170);

} // namespace

// scale is left as it is; GetLinesData sets it right after calling Clear.
void CKvdGprLines::SLinesData::Clear() {
    fids.clear();
    positions.clear();
    addresses.clear();
    polylines.rects.clear();
    polylines.ranges.clear();
    polylines.points.clear();
    groups.clear();
}

namespace {

// Mixes a coordinate into a line's hash, every bit of it reaching every bit of the hash (the
// finish of splitmix64): coordinates of round numbers differ only in their high bits.
uint64_t Mix(uint64_t h, double value) {
    value += 0.0; // -0 and 0 alike
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    h += bits + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

} // namespace

// The group of line i is set before its own check, so the line that closes a group belongs to it.
// A hash-chosen boundary depends only on that line's own coordinates, so changing or adding a line
// moves no other line's hash-chosen boundary, and kMaxGroup caps a group's size. A line without
// positions hashes to 0, and 0 % kGroupPick is 0, so it always closes its group.
std::vector<int> CKvdGprLines::LineGroups(const CLinesSource &source) {
    std::vector<int> groups(source.size(), 0);
    int group = 0, size = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        groups[i] = group;
        uint64_t h = 0;
        for (const SLineFileSource &file : source[i].files)
            for (const SLinePosition &p : file.positions)
                h = Mix(Mix(h, p.x), p.y);
        ++size;
        if ((h >> 32) % kGroupPick == 0 || size >= kMaxGroup) {
            ++group;
            size = 0;
        }
    }
    return groups;
}

// Only the first and last points of each line count. Lines with empty or bad ranges are left out,
// and so are lines flagged in skip; lines beyond skip's size still count. No minimum y is kept,
// and any stays false when no line counts.
CKvdGprLines::SEndExtremes CKvdGprLines::EndExtremes(const SLinesData &data,
                                                     const std::vector<char> *skip) {
    SEndExtremes e;
    const SPolylines &poly = data.polylines;
    for (size_t i = 0; i < poly.ranges.size(); ++i) {
        const int first = poly.ranges[i].x, last = poly.ranges[i].y;
        if (last < first || first < 0 || last >= static_cast<int>(poly.points.size()) ||
            (skip != nullptr && i < skip->size() && (*skip)[i] != 0))
            continue;
        for (const POINT &end :
             {poly.points[static_cast<size_t>(first)], poly.points[static_cast<size_t>(last)]}) {
            if (!e.any) {
                e.minX = e.maxX = end.x;
                e.maxY = end.y;
                e.any = true;
            }
            e.minX = std::min(e.minX, end.x);
            e.maxX = std::max(e.maxX, end.x);
            e.maxY = std::max(e.maxY, end.y);
        }
    }
    return e;
}

// Default pen: solid, width 1, blue.
CKvdGprLines::CKvdGprLines() {
    m_pen.style = PS_SOLID;
    m_pen.width = 1;
    m_pen.colour = RGB(0, 0, 255);
}

CKvdGprLines::~CKvdGprLines() = default;

// Always returns 1.
int CKvdGprLines::SetPen(const SPlanPen &pen) {
    m_pen = pen;
    return 1;
}

// A null style or width means solid or 1. m_lineStyle is kept apart from m_pen because DrawData
// tests it for PS_NULL in the pass for unselected lines.
void CKvdGprLines::SetLineStyle(COLORREF colour, const int *style, const int *width) {
    int s = PS_SOLID;
    int w = 1;
    if (style != nullptr)
        s = *style;
    if (width != nullptr)
        w = *width;
    m_lineStyle = s;
    m_lineWidth = w;
    SPlanPen pen;
    pen.style = s;
    pen.width = w;
    pen.colour = colour;
    SetPen(pen);
}

// The font is borrowed. Comments are drawn only when the flag is set and a font is given.
void CKvdGprLines::SetFidDisplay(bool marks, bool comments, const CPrgFont *font) {
    m_showMarks = marks;
    m_showComments = comments;
    m_commentFont = font;
}

// half is markSize / 2 rounded half up; 5 gives 3. Files not found or not GPR are skipped.
// lineKind 0 keeps only lineType 2, 1 keeps only lineType 3, and any other value keeps every type.
// Each line gets one rect and one range, and its cut points from all of its files follow one
// another in points, positions and addresses. A line with no points gets a range whose last is
// first - 1, for example (10, 9), and the next line starts at 10 again.
void CKvdGprLines::GetLinesData(SLinesData &data, const CLinesSource &source, ORQ::SMeasure scale,
                                int markSize, int lineKind) const {
    int half = static_cast<int>(std::floor(markSize / 2.0 + 0.5));
    data.Clear();
    data.scale = scale;
    int first = 0;
    std::vector<SLinePosition> cutPositions;
    std::vector<POINT> cutPoints;
    for (size_t i = 0; i < source.size(); ++i) {
        const SLineSource &line = source[i];
        RECT rect = PlanRect::Make(0, 0, 0, 0);
        bool firstPoint = true;
        for (size_t j = 0; j < line.files.size(); ++j) {
            const SLineFileSource &file = line.files[j];
            if (!file.found || !file.isGPR)
                continue;
            if ((lineKind == 0 && line.lineType != 2) || (lineKind == 1 && line.lineType != 3))
                continue;
            SKvdDataBlockElementAddress address;
            address.set = line.set;
            address.line = line.line;
            address.file = static_cast<int>(j);
            // Each file is cut on its own, so the points of a line's several files end up as one
            // range.
            CutToLogicalBox(file.positions, scale, cutPositions, cutPoints);
            for (size_t k = 0; k < cutPoints.size(); ++k) {
                const POINT p = cutPoints[k];
                if (firstPoint) {
                    rect = PlanRect::Make(p.x, p.y, p.x, p.y);
                    firstPoint = false;
                } else {
                    rect.left = std::min(rect.left, p.x);
                    rect.right = std::max(rect.right, p.x);
                    rect.top = std::max(rect.top, p.y);
                    rect.bottom = std::min(rect.bottom, p.y);
                }
                data.addresses.push_back(address);
                data.positions.push_back(cutPositions[k]);
                data.polylines.points.push_back(p);
            }
            // A fiducial sits at its odometer distance along the line, on the line's last
            // position across it; a file without positions gives it no place.
            if (file.positions.empty())
                continue;
            const SLinePosition &last = file.positions.back();
            for (const SLineFiducial &fid : file.fiducials) {
                double x = 0;
                double y = 0;
                // Lines of type 2 run along x, so the odometer distance gives x and y comes from
                // the last position. Type 3 is the same with the axes swapped. The distance is
                // treated as metres.
                if (line.lineType == 2) {
                    x = fid.ododist;
                    y = ORQ::CMeasure::ConvertTo(last.y, last.units, ORQ::UNIT_M);
                } else if (line.lineType == 3) {
                    y = fid.ododist;
                    x = ORQ::CMeasure::ConvertTo(last.x, last.units, ORQ::UNIT_M);
                }
                // A mark beyond the box lies far outside any view: its box would not fit
                // the int range.
                const SDPoint at = ToLogicalD(x, y, ORQ::UNIT_M, scale);
                if (!PointInBox(at, kLogicalBox))
                    continue;
                auto mark = std::make_unique<FidPos>();
                mark->pos = Rounded(at);
                mark->text = fid.text;
                mark->set = line.set;
                mark->line = line.line;
                data.fids.push_back(std::move(mark));
            }
        }
        // A line without points keeps an empty rectangle, which no point or band can hit.
        if (!firstPoint) {
            // y grows upward in logical units, so top is the largest y and is raised, while bottom
            // is lowered.
            rect.left -= half;
            rect.right += half;
            rect.top += half;
            rect.bottom -= half;
        }
        data.polylines.rects.push_back(rect);
        int last = static_cast<int>(data.polylines.points.size()) - 1;
        data.polylines.ranges.push_back(PlanRect::Pt(first, last));
        first = last + 1;
    }
    // One group per source line, so groups matches ranges line for line.
    data.groups = LineGroups(source);
}

// The arrow size is in hundredths of a millimetre, defaulting to 200 (2 mm); {1.5, mm} gives 150.
// Its logical size also widens the line boxes. The cache is reused only when sourceVersion is
// nonzero and every key field matches. The key is cleared before a rebuild, so version 0 rebuilds
// every time. Arrowheads are drawn only when arrowSize is given. Returns 0 for a null source or dc
// and 1 otherwise.
int CKvdGprLines::DrawLines(const CLinesSource *source, CPlanDC *dc, ORQ::SMeasure scale,
                            SPolylines *deviceCopy, const ORQ::SMeasure *arrowSize, int lineKind,
                            unsigned sourceVersion) {
    if (source == nullptr || dc == nullptr)
        return 0;
    int himetric = 200;
    if (arrowSize != nullptr)
        himetric = static_cast<int>(std::floor(
            100 * ORQ::CMeasure::ConvertTo(arrowSize->value, arrowSize->unit, ORQ::UNIT_MM) + 0.5));
    // abs because the mapping may flip the axis.
    int size = std::abs(dc->HIMETRICtoLP(CSize(himetric, himetric)).cx);
    const bool same = sourceVersion != 0 && m_dataKey.version == sourceVersion &&
                      m_dataKey.source == source && m_dataKey.scale.value == scale.value &&
                      m_dataKey.scale.unit == scale.unit && m_dataKey.markSize == size &&
                      m_dataKey.lineKind == lineKind;
    if (!same) {
        m_dataKey = SDataKey();
        GetLinesData(m_data, *source, scale, size, lineKind);
        if (sourceVersion != 0)
            m_dataKey = SDataKey{source, sourceVersion, scale, size, lineKind};
    }
    // The device copy is made from m_data, which was just checked or rebuilt for this call.
    if (deviceCopy != nullptr)
        ToDevice(*deviceCopy, dc);
    DrawData(m_data, dc, arrowSize != nullptr ? size : 0);
    return 1;
}

// m_drawnSelection is filled in pass 0 with 1 for a selected line and reused in pass 1. The pen
// that was selected before the call is restored at the end.
void CKvdGprLines::DrawData(const SLinesData &data, CPlanDC *dc, int arrowSize) {
    if (dc == nullptr)
        return;
    const SPolylines &poly = data.polylines;
    SPlanPen previousPen = dc->SelectPen(m_pen);
    SPlanPen focusPen = m_selection != nullptr ? m_selection->GetFocusPen() : m_pen;
    m_drawnSelection.assign(poly.ranges.size(), 0);
    bool anySelected = false;

    // The lines not selected first, the selected ones over them: a selected line is never
    // hidden under another. The strokes of each group of lines (LineGroups) of a pass share a
    // path.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (!anySelected)
                break;
            dc->SelectPen(focusPen);
        }
        // The unselected pass tests m_lineStyle, not m_pen's style, for PS_NULL.
        const int style = pass == 1 ? focusPen.style : m_lineStyle;
        dc->BeginGroup();
        for (size_t i = 0; i < poly.ranges.size(); ++i) {
            if (i != 0 && i < data.groups.size() && data.groups[i] != data.groups[i - 1]) {
                dc->EndGroup();
                dc->BeginGroup();
            }
            int first = poly.ranges[i].x;
            int last = poly.ranges[i].y;
            // Lines without points are not drawn.
            if (last < first || first < 0 || last >= static_cast<int>(poly.points.size()))
                continue;
            // A line's set and line number come from the address of its first point.
            const SKvdDataBlockElementAddress &a = data.addresses[static_cast<size_t>(first)];
            if (pass == 0) {
                m_drawnSelection[i] =
                    m_selection != nullptr && m_selection->IsSelected(a.set, a.line) ? 1 : 0;
                anySelected = anySelected || m_drawnSelection[i] != 0;
            }
            const uint64_t owner = PlanLineKey(a.set, a.line);
            // A repaint of part of the map passes over the lines whose drawing lies outside it:
            // their strokes would add nothing to their group's path there.
            if (m_drawnSelection[i] != pass || style == PS_NULL || dc->OwnerPassedOver(owner))
                continue;
            const POINT *pts = &poly.points[static_cast<size_t>(first)];
            int count = last - first + 1;
            dc->BeginOwner(owner);
            dc->Polyline(pts, count);
            // The arrowhead sits on the last point and points along the last segment.
            if (arrowSize != 0 && count >= 2)
                DrawArrowHead(dc, &pts[count - 1], &pts[count - 2], arrowSize);
            dc->EndOwner();
        }
        dc->EndGroup();
    }
    // Fiducials come after both passes, so they lie over every line.
    DrawFiducials(data, dc);
    dc->SelectPen(previousPen);
}

// s is 2 mm in logical units and d is a third of it. With s = 30, d is 10, giving a navy square
// from x-10 to x+10 on a white one from x-12 to x+12. Each fiducial is its own owner and group.
void CKvdGprLines::DrawFiducials(const SLinesData &data, CPlanDC *dc) {
    bool comments = m_showComments && m_commentFont != nullptr;
    if (!m_showMarks && !comments)
        return;
    // The names stay within the ends of the lines drawn.
    const SEndExtremes ends = EndExtremes(data, nullptr);
    const CPrgFont *previousFont = dc->SelectFont(m_commentFont);
    UINT previousAlign = dc->SetTextAlign(TA_BOTTOM);
    int s = std::abs(dc->HIMETRICtoLP(CSize(200, 200)).cx);
    int d = s / 3;
    for (const auto &fid : data.fids) {
        int x = fid->pos.x;
        int y = fid->pos.y;
        // What a fiducial draws is its line's, for the repaint of a removed line, and drawn on
        // its own: a repaint of part of the map passes over the fiducials of the lines whose
        // drawing lies outside it.
        const uint64_t owner = PlanLineKey(fid->set, fid->line);
        if (dc->OwnerPassedOver(owner))
            continue;
        dc->BeginOwner(owner);
        dc->BeginGroup();
        if (m_showMarks) {
            dc->FillRect(PlanRect::Make(x - d - 2, y - d - 2, x + d + 2, y + d + 2), kWhite);
            dc->FillRect(PlanRect::Make(x - d, y - d, x + d, y + d), kNavy);
        }
        if (comments) {
            COLORREF previousColour = dc->SetTextColor(kCommentColour);
            CSize ext = dc->GetTextExtent(fid->text);
            // The text goes above the mark when there is room below the highest line end, and
            // below it otherwise.
            int ty = ends.maxY > y + s / 3.0 + 6 + ext.cy ? y + d + 6 : y - (d + 6) - ext.cy;
            // Centred on the mark, then pushed right to the leftmost line end and pulled back so
            // it does not pass the rightmost one.
            int tx = std::max(x - ext.cx / 2, ends.minX);
            if (ends.maxX < tx + ext.cx / 2)
                tx = ends.maxX - ext.cx;
            dc->TextOut(tx, ty, fid->text);
            dc->SetTextColor(previousColour);
        }
        dc->EndGroup();
        dc->EndOwner();
    }
    dc->SetTextAlign(previousAlign);
    dc->SelectFont(previousFont);
}

// The base point lies size units back from the tip along the last segment, and the two other
// corners lie half of size to either side of it. For tip (10,0), before (0,0) and size 4: k = 0.4,
// ix = 4, iy = 0, base (6,0), corners (6,2) and (6,-2). Returns false when the segment has zero
// length.
bool CKvdGprLines::ArrowHead(POINT tip, POINT before, int size, POINT corners[3]) {
    double dx = static_cast<double>(tip.x) - before.x;
    double dy = static_cast<double>(tip.y) - before.y;
    if (dx == 0 && dy == 0)
        return false;
    double k = size / std::sqrt(dx * dx + dy * dy);
    int ix = static_cast<int>(std::floor(k * dx + 0.5));
    int iy = static_cast<int>(std::floor(k * dy + 0.5));
    POINT b = PlanRect::Pt(tip.x - ix, tip.y - iy);
    corners[0] = tip;
    corners[1] = PlanRect::Pt(b.x - iy / 2, b.y + ix / 2);
    corners[2] = PlanRect::Pt(b.x + iy / 2, b.y - ix / 2);
    return true;
}

void CKvdGprLines::DrawArrowHead(CPlanDC *dc, const POINT *tip, const POINT *before, int size) {
    if (dc == nullptr || tip == nullptr || before == nullptr)
        return;
    POINT c[4];
    if (!ArrowHead(*tip, *before, size, c))
        return;
    // The outline as one stroke from the tip round to the tip again.
    c[3] = c[0];
    dc->Polyline(c, 4);
    dc->MoveTo(c[0]);
}

// Ranges and points are copied, and points and boxes are mapped to device coordinates. The boxes
// are normalised because the mapping may flip y.
void CKvdGprLines::ToDevice(SPolylines &deviceCopy, CPlanDC *dc) const {
    const SPolylines &poly = m_data.polylines;
    deviceCopy.rects.resize(poly.rects.size());
    deviceCopy.ranges = poly.ranges;
    deviceCopy.points = poly.points;
    for (size_t i = 0; i < poly.rects.size(); ++i)
        deviceCopy.rects[i] = PlanRect::Normalized(dc->LPtoDP(poly.rects[i]));
    for (POINT &p : deviceCopy.points)
        p = dc->LPtoDP(p);
}

// Returns the index of the best line in x and its metric in y, or (-1,-1) when no box holds the
// point. The metric is the square of the smaller of the per-axis distances to the box centre. For
// centre (100,50) and point (103,58) it is 3², which is 9. It is capped at INT_MAX, and ties keep
// the earlier line.
POINT CKvdGprLines::HitTest(const POINT *point, const SPolylines &deviceCopy) {
    POINT best = PlanRect::Pt(-1, -1);
    if (point == nullptr)
        return best;
    for (size_t i = 0; i < deviceCopy.rects.size(); ++i) {
        const RECT &r = deviceCopy.rects[i];
        if (!PlanRect::PtIn(r, *point))
            continue;
        long long dx = std::llabs(static_cast<long long>((r.left + r.right) / 2) - point->x);
        long long dy = std::llabs(static_cast<long long>((r.top + r.bottom) / 2) - point->y);
        long long m = std::min(dx, dy);
        m *= m;
        int metric = m > INT_MAX ? INT_MAX : static_cast<int>(m);
        if (best.y < 0 || metric < best.y)
            best = PlanRect::Pt(static_cast<int>(i), metric);
    }
    return best;
}

// Returns, in order, the indices of lines whose device boxes meet the normalised band.
std::vector<int> CKvdGprLines::LinesInBand(const RECT &band, const SPolylines &deviceCopy) {
    std::vector<int> lines;
    RECT b = PlanRect::Normalized(band);
    for (size_t i = 0; i < deviceCopy.rects.size(); ++i)
        if (PlanRect::Intersects(deviceCopy.rects[i], b))
            lines.push_back(static_cast<int>(i));
    return lines;
}

// A line index out of range returns a default address. The offset is checked only against the
// whole address list.
CKvdGprLines::SKvdDataBlockElementAddress
CKvdGprLines::GetPointAddress(int line, int offset, const SLinesData *data) const {
    const SLinesData &d = data != nullptr ? *data : m_data;
    if (line < 0 || line >= static_cast<int>(d.polylines.ranges.size()))
        return SKvdDataBlockElementAddress();
    return GetPointAddressAt(d.polylines.ranges[static_cast<size_t>(line)].x + offset, &d);
}

CKvdGprLines::SKvdDataBlockElementAddress
CKvdGprLines::GetPointAddressAt(int index, const SLinesData *data) const {
    const SLinesData &d = data != nullptr ? *data : m_data;
    if (index < 0 || index >= static_cast<int>(d.addresses.size()))
        return SKvdDataBlockElementAddress();
    return d.addresses[static_cast<size_t>(index)];
}

// Fails when any file is not found, a GPR file has no positions or negative traces, or the units
// differ. Non-GPR files are skipped. A position with a predecessor in its file reaches one trace
// further: f = (1/traces)/span. With 100 traces and a span of 0.1, f is 0.1, so going from (0,0)
// to (10,0) counts x = 11.
bool CKvdGprLines::GetLineBounds(ORQ::SRectMeasure &rect, const SLineSource &line) {
    bool started = false;
    for (const SLineFileSource &file : line.files) {
        if (!file.found)
            return false;
        if (!file.isGPR)
            continue;
        if (file.positions.empty() || file.traces < 0)
            return false;
        const std::vector<SLinePosition> &pos = file.positions;
        for (size_t k = 0; k < pos.size(); ++k) {
            const SLinePosition &p = pos[k];
            if (!started) {
                rect = ORQ::SRectMeasure(p.x, p.y, p.x, p.y, p.units);
                started = true;
                continue;
            }
            if (p.units != rect.unit)
                return false;
            double ex = p.x;
            double ey = p.y;
            // Each later position stands for its trace: the point one trace beyond it in the
            // direction of travel. Without a predecessor in its file, or without a usable
            // spacing, the position itself counts.
            if (k > 0 && file.traces > 0) {
                const SLinePosition &q = pos[k - 1];
                double span = p.normalized_file_pos - q.normalized_file_pos;
                if (span != 0 && std::isfinite(span)) {
                    double f = (1.0 / static_cast<double>(file.traces)) / span;
                    ex = p.x + (p.x - q.x) * f;
                    ey = p.y + (p.y - q.y) * f;
                }
            }
            rect.left = std::min(rect.left, ex);
            rect.right = std::max(rect.right, ex);
            rect.top = std::max(rect.top, ey);
            rect.bottom = std::min(rect.bottom, ey);
        }
    }
    return started;
}

// ALL takes the union of every line's box. CROSS takes the y extent of lines that are flat in y
// and the x extent of lines that are flat in x. Other limits start from ALL and shrink the box to
// where the flat lines overlap: horizontal lines spanning x 0 to 100 and 20 to 120 give left 20
// and right 100. Fails when an axis never gets a value or the result is inverted, NaN included.
bool CKvdGprLines::GetDataBounds(ORQ::SRectMeasure &rect, const CLinesSource &source, int limit) {
    if (limit < LIMIT_ALL || limit >= LIMIT_REFUSED || source.empty())
        return false;
    ORQ::SRectMeasure result;
    bool haveX = false;
    bool haveY = false;
    bool haveUnit = false;
    if (limit == LIMIT_COMMON) {
        if (!GetDataBounds(result, source, LIMIT_ALL))
            return false;
        haveX = haveY = haveUnit = true;
    }
    // Lines without bounds (no positions, unreadable entries) are left out; the extent fails
    // only when no line gives one.
    for (const SLineSource &line : source) {
        ORQ::SRectMeasure l;
        if (!GetLineBounds(l, line))
            continue;
        if (!haveUnit) {
            result.unit = l.unit;
            haveUnit = true;
        } else if (l.unit != result.unit) {
            result = ORQ::ConvertMeasureUnits(result, l.unit);
        }
        bool flatY = Degenerate(l.bottom, l.top);
        bool flatX = Degenerate(l.left, l.right);
        auto widenX = [&]() {
            result.left = haveX ? std::min(result.left, l.left) : l.left;
            result.right = haveX ? std::max(result.right, l.right) : l.right;
            haveX = true;
        };
        auto widenY = [&]() {
            result.top = haveY ? std::max(result.top, l.top) : l.top;
            result.bottom = haveY ? std::min(result.bottom, l.bottom) : l.bottom;
            haveY = true;
        };
        switch (limit) {
        case LIMIT_ALL:
            widenX();
            widenY();
            break;
        case LIMIT_CROSS:
            if (flatY)
                widenY();
            if (flatX)
                widenX();
            break;
        default:
            if (flatY) {
                result.left = std::max(result.left, l.left);
                result.right = std::min(result.right, l.right);
            }
            if (flatX) {
                result.bottom = std::max(result.bottom, l.bottom);
                result.top = std::min(result.top, l.top);
            }
            break;
        }
    }
    if (!haveX || !haveY || !(result.top >= result.bottom) || !(result.right >= result.left))
        return false;
    rect = result;
    return true;
}

// For type 2 lines, the first position's y is compared in source order; for type 3 lines, its x.
// Signed differences are summed and degenerate ones skipped: y values 0, 10, 10, 25 give (10 + 15)
// / 2 = 12.5. The result is 0 when no difference counts. Fails when a line of either type has no
// files, its first file is missing, or that first file is GPR but has no positions.
bool CKvdGprLines::GetAvgLineSeparation(ORQ::SMeasure &result, const CLinesSource &source) {
    double sum = 0;
    int count = 0;
    ORQ::EUnitType unit = ORQ::UNIT_M;
    for (int type : {2, 3}) {
        bool firstOfType = true;
        double previous = 0;
        for (const SLineSource &line : source) {
            if (line.lineType != type)
                continue;
            if (line.files.empty() || !line.files[0].found)
                return false;
            const SLineFileSource &file = line.files[0];
            if (!file.isGPR)
                continue;
            if (file.positions.empty())
                return false;
            const SLinePosition &p = file.positions[0];
            if (firstOfType) {
                unit = p.units;
                previous = type == 2 ? p.y : p.x;
                firstOfType = false;
                continue;
            }
            double v = ORQ::CMeasure::ConvertTo(type == 2 ? p.y : p.x, p.units, unit);
            if (!Degenerate(v, previous)) {
                sum += v - previous;
                ++count;
            }
            previous = v;
        }
    }
    result = ORQ::SMeasure(count > 0 ? sum / count : 0, unit);
    return true;
}

// Uses the first two positions, along x unless both x values are equal, in which case along y.
// With 200 traces, x going from 0 to 5 and a span of 0.5: (1/200) / 0.5 × 5 = 0.05 in the
// position's unit, converted to unit and made positive. Returns 0 for bad indices, a missing file,
// fewer than two positions, traces ≤ 0 or a zero span.
double CKvdGprLines::GetTraceSpacing(const CLinesSource &source, int file, int line,
                                     ORQ::EUnitType unit) {
    if (line < 0 || line >= static_cast<int>(source.size()))
        return 0;
    const SLineSource &l = source[static_cast<size_t>(line)];
    if (file < 0 || file >= static_cast<int>(l.files.size()))
        return 0;
    const SLineFileSource &f = l.files[static_cast<size_t>(file)];
    if (!f.found || f.positions.size() < 2 || f.traces <= 0)
        return 0;
    const SLinePosition &p1 = f.positions[0];
    const SLinePosition &p2 = f.positions[1];
    double span = p2.normalized_file_pos - p1.normalized_file_pos;
    if (span == 0)
        return 0;
    double along = p2.x != p1.x ? p2.x - p1.x : p2.y - p1.y;
    double s = (1.0 / static_cast<double>(f.traces)) / span * along;
    return std::fabs(ORQ::CMeasure::ConvertTo(s, p1.units, unit));
}

// Works on the cached m_data, with line as a range index, and fails for lines with fewer than two
// points. The search takes the first position whose normalized_file_pos is past distance. Below
// the first position the first pair is used, and past the last one the last pair; each pair is
// handed to PlanInterpolate.
bool CKvdGprLines::GetPosAtDistance(double *x, double *y, double *z, unsigned line,
                                    const double *distance) {
    const SPolylines &poly = m_data.polylines;
    if (distance == nullptr || line >= poly.ranges.size())
        return false;
    int first = poly.ranges[line].x;
    int last = poly.ranges[line].y;
    if (last - first + 1 < 2 || first < 0 || last >= static_cast<int>(m_data.positions.size()))
        return false;
    int k = first;
    while (k < last && !(m_data.positions[static_cast<size_t>(k)].normalized_file_pos > *distance))
        ++k;
    // Below the first point the first two points extrapolate.
    if (k == first)
        k = first + 1;
    const SLinePosition &a = m_data.positions[static_cast<size_t>(k - 1)];
    const SLinePosition &b = m_data.positions[static_cast<size_t>(k)];
    double d = *distance;
    if (x != nullptr)
        *x = PlanInterpolate(d, a.normalized_file_pos, b.normalized_file_pos, a.x, b.x);
    if (y != nullptr)
        *y = PlanInterpolate(d, a.normalized_file_pos, b.normalized_file_pos, a.y, b.y);
    if (z != nullptr)
        *z = PlanInterpolate(d, a.normalized_file_pos, b.normalized_file_pos, a.z, b.z);
    return true;
}

// Counts every line in the last built data, including lines without points.
int CKvdGprLines::GetLineCount() {
    return static_cast<int>(m_data.polylines.ranges.size());
}
