/*
 * Draws with logical coordinates onto a device in pixels. Each drawing call maps its points
 * through m_mapping, clips them to DeviceBounds or drops what lies wholly outside, records the
 * device box it covers with Note, and then hands the device shapes to the Dev* calls. Note keeps
 * two records. While an owner is open between BeginOwner and EndOwner, each box is joined into
 * that owner's entry of m_extents. Note also sets m_passOver when repaint areas exist and the box
 * meets none of them. The state setters store a value and return the previous one, so a caller can
 * put it back.
 */
#include "KVD_Edit/planview/PlanDC.h"

#include "KVD_Edit/planview/Clip.h"

#include <algorithm>
#include <cmath>

CPlanDC::CPlanDC(int pixelsPerInchX, int pixelsPerInchY)
    : m_mapping(pixelsPerInchX, pixelsPerInchY) {}

CPlanDC::~CPlanDC() = default;

UINT CPlanDC::SetTextAlign(UINT align) {
    UINT previous = m_textAlign;
    m_textAlign = align;
    return previous;
}

COLORREF CPlanDC::SetTextColor(COLORREF colour) {
    COLORREF previous = m_textColour;
    m_textColour = colour;
    return previous;
}

COLORREF CPlanDC::SetBkColor(COLORREF colour) {
    COLORREF previous = m_bkColour;
    m_bkColour = colour;
    return previous;
}

int CPlanDC::SetBkMode(int mode) {
    int previous = m_bkMode;
    m_bkMode = mode;
    return previous;
}

const CPrgFont *CPlanDC::SelectFont(const CPrgFont *font) {
    const CPrgFont *previous = m_font;
    m_font = font;
    return previous;
}

SPlanPen CPlanDC::SelectPen(const SPlanPen &pen) {
    SPlanPen previous = m_pen;
    m_pen = pen;
    return previous;
}

void CPlanDC::BeginOwner(uint64_t key) {
    // Extents are recorded only when an extents map is attached. An owner that draws nothing never
    // sets m_ownerDrew, so it leaves the map untouched.
    m_owned = m_extents != nullptr;
    m_owner = key;
    m_ownerDrew = false;
}

void CPlanDC::EndOwner() {
    if (m_owned && m_ownerDrew) {
        // A key that drew before keeps its box and grows by the new one, so an owner drawn in
        // several passes covers all of them.
        auto inserted = m_extents->emplace(m_owner, m_ownerBox);
        if (!inserted.second) {
            SDRect &box = inserted.first->second;
            box = Joined(box, m_ownerBox);
        }
    }
    m_owned = false;
}

bool CPlanDC::OwnerPassedOver(uint64_t key) const {
    // True only when the owner's recorded box meets no repaint area; with no areas, no map or an
    // unknown key the owner counts as drawn.
    if (m_areas.empty() || m_extents == nullptr)
        return false;
    const auto it = m_extents->find(key);
    if (it == m_extents->end())
        return false;
    const SDRect &box = it->second;
    for (const SDRect &a : m_areas)
        if (box.left <= a.right && box.right >= a.left && box.top <= a.bottom &&
            box.bottom >= a.top)
            return false;
    return true;
}

void CPlanDC::EndGroup() {
    m_grouped = false;
    DevEndGroup();
}

void CPlanDC::Note(double left, double top, double right, double bottom) {
    // The first box of an owner replaces whatever box the previous owner left; later boxes are
    // joined to it.
    if (m_owned) {
        const SDRect box{left, top, right, bottom};
        m_ownerBox = m_ownerDrew ? Joined(m_ownerBox, box) : box;
        m_ownerDrew = true;
    }
    // With no repaint areas nothing is passed over; otherwise the box is passed over until one
    // area overlaps it, and edges that only touch count as overlapping.
    m_passOver = !m_areas.empty();
    for (const SDRect &a : m_areas)
        if (left <= a.right && right >= a.left && top <= a.bottom && bottom >= a.top) {
            m_passOver = false;
            break;
        }
}

void CPlanDC::NotePoints(const std::vector<SDPoint> &points, double margin) {
    if (points.empty())
        return;
    // The margin widens the points' box on every side, for a pen whose band reaches past its
    // centre line.
    const SDRect box = PointsBox(points.data(), points.size());
    Note(box.left - margin, box.top - margin, box.right + margin, box.bottom + margin);
}

// Room around a stroke's points for its pen, joins and smoothed edges (device pixels).
static double StrokeMargin(double width) {
    // Example: a 2-pixel pen gets 12 pixels of margin on each side of its points' box.
    return 5 * width + 2;
}

CSize CPlanDC::GetTextExtent(const std::string &text) {
    double w = 0, h = 0, descent = 0;
    DevTextMetrics(text, w, h, descent);
    // Sizes are rounded up so the extent is never smaller than the drawn text; the absolute values
    // undo a mapping whose axis runs the other way, which gives negative logical sizes.
    CSize device(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    CSize logical = m_mapping.DPtoLP(device);
    return CSize(std::abs(logical.cx), std::abs(logical.cy));
}

POINT CPlanDC::MoveTo(POINT p) {
    POINT previous = m_current;
    m_current = p;
    return previous;
}

void CPlanDC::LineTo(POINT p) {
    POINT pts[2] = {m_current, p};
    StrokeLogical(pts, 2);
    m_current = p;
}

void CPlanDC::Polyline(const POINT *points, int count) {
    StrokeLogical(points, count);
}

double CPlanDC::DevicePenWidth() const {
    // Width 0 and 1 are one pixel whatever the mapping, wider pens scale with it.
    if (m_pen.width <= 1)
        return 1.0;
    // Example: a 3-unit pen at ScaleX 0.5 is 1.5 pixels; at 0.2 it would be 0.6 and is held at 1
    // pixel.
    double w = m_pen.width * std::fabs(m_mapping.ScaleX());
    return w < 1.0 ? 1.0 : w;
}

// Converts the points to device units and draws them as runs of clipped segments: a segment
// that had to be cut at its start begins a new run.
void CPlanDC::StrokeLogical(const POINT *points, int count) {
    // Nothing is drawn for a null pen or fewer than two points, so no extent is noted either.
    if (m_pen.style == PS_NULL || points == nullptr || count < 2)
        return;
    SDRect box = DeviceBounds();
    double width = DevicePenWidth();
    // One buffer for every stroke: drawing thousands of lines allocates nothing per line.
    std::vector<SDPoint> &run = m_run;
    run.clear();
    // Each point is mapped once; previous carries the unclipped device point, so clipping one
    // segment does not shift the start of the next.
    SDPoint previous = m_mapping.LPtoDPd(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) {
        SDPoint next = m_mapping.LPtoDPd(points[i].x, points[i].y);
        SDPoint a = previous;
        SDPoint b = next;
        // ClipSegment cuts a and b to the box and fails when the segment lies wholly outside,
        // leaving the run as it was.
        if (ClipSegment(a, b, box)) {
            // Example: for P0, P1, P2 all inside, the second segment starts at P1, the run's last
            // point, so the run becomes P0, P1, P2; a segment clipped at its start begins away
            // from that point and closes the run.
            bool continues = !run.empty() && run.back().x == a.x && run.back().y == a.y;
            if (!continues) {
                if (run.size() >= 2) {
                    NotePoints(run, StrokeMargin(width));
                    DevPolyline(run, m_pen, width);
                }
                run.clear();
                run.push_back(a);
            }
            run.push_back(b);
        }
        previous = next;
    }
    // The last run is drawn after the loop, since only a break in continuity draws one inside it.
    if (run.size() >= 2) {
        NotePoints(run, StrokeMargin(width));
        DevPolyline(run, m_pen, width);
    }
}

void CPlanDC::TextOut(int x, int y, const std::string &text) {
    if (text.empty())
        return;
    double w = 0, h = 0, descent = 0;
    DevTextMetrics(text, w, h, descent);
    SDPoint p = m_mapping.LPtoDPd(x, y);
    double left = p.x;
    // Mask 6 picks the horizontal alignment flags and mask 24 the vertical ones, so TA_CENTER's
    // value 6 is read whole; left and top alignment leave the point as the box's corner.
    switch (m_textAlign & 6) {
    case TA_RIGHT:
        left -= w;
        break;
    case TA_CENTER:
        left -= w / 2;
        break;
    default:
        break;
    }
    double top = p.y;
    switch (m_textAlign & 24) {
    case TA_BOTTOM:
        top -= h;
        break;
    case TA_BASELINE:
        // On the baseline the point sits above the descent, so the box's top lies the ascent above
        // it.
        top -= h - descent;
        break;
    default:
        break;
    }
    SDRect box = DeviceBounds();
    // Text wholly outside the bounds is neither noted nor drawn; text partly inside is noted and
    // drawn whole.
    if (left > box.right || top > box.bottom || left + w < box.left || top + h < box.top)
        return;
    // The picture of a text lands on the nearest whole pixel.
    Note(left - 1, top - 1, left + w + 1, top + h + 1);
    DevText(left, top, text, m_textColour, m_bkMode == OPAQUE, m_bkColour);
}

void CPlanDC::FillRect(const RECT &rect, COLORREF colour) {
    // Normalizing keeps left below right and top below bottom even when the mapping flips an axis;
    // the box is then clamped to the device bounds.
    RECT d = PlanRect::Normalized(m_mapping.LPtoDP(rect));
    if (PlanRect::IsEmpty(d))
        return;
    SDRect box = DeviceBounds();
    SDRect r;
    r.left = std::max<double>(d.left, box.left);
    r.top = std::max<double>(d.top, box.top);
    r.right = std::min<double>(d.right, box.right);
    r.bottom = std::min<double>(d.bottom, box.bottom);
    // Nothing is noted for a rectangle that the clamp leaves without area.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    Note(r.left, r.top, r.right, r.bottom);
    DevFillRect(r, colour);
}

void CPlanDC::Rectangle(const RECT &rect) {
    // The inside is filled white before the outline, so the outline lies on top.
    FillRect(rect, RGB(255, 255, 255));
    // The outline runs along the inside of the right and bottom edges, as the platform drew it.
    RECT d = PlanRect::Normalized(m_mapping.LPtoDP(rect));
    if (PlanRect::IsEmpty(d))
        return;
    // Example: a device box (10, 10, 20, 20) is outlined through (10, 10), (19, 10), (19, 19) and
    // (10, 19), closed at its start.
    POINT corners[5] = {PlanRect::Pt(d.left, d.top), PlanRect::Pt(d.right - 1, d.top),
                        PlanRect::Pt(d.right - 1, d.bottom - 1), PlanRect::Pt(d.left, d.bottom - 1),
                        PlanRect::Pt(d.left, d.top)};
    // The corners go back to logical units because StrokeLogical maps its points to the device
    // again.
    for (POINT &c : corners)
        c = m_mapping.DPtoLP(c);
    StrokeLogical(corners, 5);
}

int CPlanDC::DrawText(const std::string &text, const RECT &rect) {
    double w = 0, h = 0, descent = 0;
    DevTextMetrics(text, w, h, descent);
    RECT d = PlanRect::Normalized(m_mapping.LPtoDP(rect));
    if (!text.empty() && !PlanRect::IsEmpty(d)) {
        // The rectangle gives only the text's left-top corner here; the noted box is the text's
        // measured size, not the rectangle.
        Note(d.left - 1, d.top - 1, d.left + w + 1, d.top + h + 1);
        DevText(d.left, d.top, text, m_textColour, m_bkMode == OPAQUE, m_bkColour);
    }
    // The height is returned in logical units even for empty text or an empty rectangle, where
    // nothing is drawn.
    CSize logical = m_mapping.DPtoLP(CSize(0, static_cast<int>(std::ceil(h))));
    return std::abs(logical.cy);
}

void CPlanDC::DeviceLine(POINT from, POINT to, const SPlanPen &pen) {
    if (pen.style == PS_NULL)
        return;
    // The points are already device pixels, so no mapping is applied, and the pen width counts as
    // pixels and is not scaled by the mapping.
    SDPoint a{static_cast<double>(from.x), static_cast<double>(from.y)};
    SDPoint b{static_cast<double>(to.x), static_cast<double>(to.y)};
    if (!ClipSegment(a, b, DeviceBounds()))
        return;
    std::vector<SDPoint> &run = m_run;
    run.clear();
    run.push_back(a);
    run.push_back(b);
    const double width = pen.width <= 1 ? 1.0 : static_cast<double>(pen.width);
    NotePoints(run, StrokeMargin(width));
    DevPolyline(run, pen, width);
}

namespace {

// The box in doubles, or false when it has no area or lies wholly outside bounds.
bool DeviceBox(int left, int top, int width, int height, const SDRect &bounds, SDRect &box) {
    // Right and bottom are summed in double, so a large left plus width cannot overflow int.
    // Example: left 10 and width 5 give right 15, which is kept when bounds.left is below 15.
    if (width <= 0 || height <= 0)
        return false;
    box.left = left;
    box.top = top;
    box.right = static_cast<double>(left) + width;
    box.bottom = static_cast<double>(top) + height;
    return box.right > bounds.left && box.left < bounds.right && box.bottom > bounds.top &&
           box.top < bounds.bottom;
}

} // namespace

void CPlanDC::FillDeviceRect(int left, int top, int width, int height, COLORREF colour) {
    const SDRect bounds = DeviceBounds();
    SDRect box;
    if (!DeviceBox(left, top, width, height, bounds, box))
        return;
    // The box is clamped to the bounds. The ellipse, unlike it, is noted and drawn whole with a
    // pixel of margin for its smoothed edge.
    box.left = std::max(box.left, bounds.left);
    box.top = std::max(box.top, bounds.top);
    box.right = std::min(box.right, bounds.right);
    box.bottom = std::min(box.bottom, bounds.bottom);
    Note(box.left, box.top, box.right, box.bottom);
    DevFillRect(box, colour);
}

void CPlanDC::FillDeviceEllipse(int left, int top, int width, int height, COLORREF colour) {
    SDRect box;
    if (DeviceBox(left, top, width, height, DeviceBounds(), box)) {
        Note(box.left - 1, box.top - 1, box.right + 1, box.bottom + 1);
        DevFillEllipse(box, colour);
    }
}

void CPlanDC::FillDevicePolygon(const POINT *points, int count, COLORREF colour) {
    if (points == nullptr || count < 3)
        return;
    const SDRect bounds = DeviceBounds();
    // The extent starts inverted so the first point sets all four sides.
    SDRect extent{1e300, 1e300, -1e300, -1e300};
    std::vector<SDPoint> &polygon = m_polygon;
    polygon.clear();
    for (int i = 0; i < count; ++i) {
        SDPoint p{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
        extent.left = std::min(extent.left, p.x);
        extent.top = std::min(extent.top, p.y);
        extent.right = std::max(extent.right, p.x);
        extent.bottom = std::max(extent.bottom, p.y);
        polygon.push_back(p);
    }
    // Markers are small: one that does not touch the drawable area is left out whole.
    if (extent.right < bounds.left || extent.left > bounds.right || extent.bottom < bounds.top ||
        extent.top > bounds.bottom)
        return;
    // One pixel of margin is added around the points' extent.
    Note(extent.left - 1, extent.top - 1, extent.right + 1, extent.bottom + 1);
    DevFillPolygon(polygon, colour);
}
