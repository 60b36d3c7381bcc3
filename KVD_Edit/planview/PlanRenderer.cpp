/*
 * Draws the GPS layers of the plan view and turns view points into GPS status text.
 * UpdateLineGeometry reads each GPS line's start, end and trace count from the project's lines,
 * keyed by the line record. UpdateTransform keeps the local-to-world transform: a two-point fit, a
 * grid fit to the GPS fixes, or the definition's own rotation and shift. TracePoint maps a trace
 * from local or world coordinates into the plot's logical units, caching window points per source
 * until a recompute flag is set. DrawLayer walks sets, lines and points, drawing chains of
 * segments and markers, and notes each line's drawn extent so a later paint can pass over it.
 * SetExtents must come before drawing, and the out-of-range and invalid-trace flags are read with
 * the Take methods after a paint.
 */
#include "KVD_Edit/planview/PlanRenderer.h"

#include "KVD_Edit/planview/Clip.h"
#include "KVD_Edit/transform/Math2D.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <utility>

namespace {

using ORQ::Transform::CTransformMatrix2D;
using ORQ::Transform::SPoint2D;
using ORQ::Transform::STransformParams;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = 0.017453292519943295; // one degree in radians

// Line types of the project: 2 runs along X, 3 along Y.
constexpr int kLineAlongX = 2;
constexpr int kLineAlongY = 3;

// Converts through CMeasure from the given unit into metres.
double Metres(double value, ORQ::EUnitType unit) {
    return ORQ::CMeasure::ConvertTo(value, unit, ORQ::UNIT_M);
}

// Every edge goes to metres and the result carries UNIT_M, so SetExtents compares extents given in
// different units by their metric values.
ORQ::SRectMeasure InMetres(const ORQ::SRectMeasure &r) {
    return ORQ::SRectMeasure(Metres(r.left, r.unit), Metres(r.top, r.unit), Metres(r.right, r.unit),
                             Metres(r.bottom, r.unit), ORQ::UNIT_M);
}

// Field-by-field equality, used by SetExtents to tell whether a plot rectangle changed.
bool SameRect(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A logical coordinate kept as an int: far values saturate beyond the drawable range, so that
// a cached point still reads as out of range.
int SaturatedInt(double v) {
    const double limit = 1073741824.0; // 2^30
    // NaN compares unequal to itself; it becomes INT_MIN, which lies below every saturated value.
    if (!(v == v))
        return INT_MIN;
    // For example 5e9 becomes 1073741824 and -5e9 becomes -1073741824, both still beyond the
    // drawable range.
    if (v > limit)
        return static_cast<int>(limit);
    if (v < -limit)
        return -static_cast<int>(limit);
    // For example -3.7 becomes -3.
    return static_cast<int>(v); // truncated toward zero
}

// The two longitudes of a north-south line of the local grid turned by angle about its centre,
// placed in the world with p (whose rotation is ignored). False when a position does not
// convert.
bool ProjectCentreLine(SPoint2D top, SPoint2D bottom, double angle, const STransformParams &p,
                       int zone, int letter, int ellipsoid, double &lonTop, double &lonBottom) {
    // The centre the turn acts about; for top (0, 50) and bottom (0, -50) it is (0, 0).
    const SPoint2D c{(top.x + bottom.x) / 2, (top.y + bottom.y) / 2};
    // Each point goes through this matrix's inverse and c is added back, so the turn happens about
    // the centre rather than the origin.
    const CTransformMatrix2D turn(-c.x, -c.y, angle, 1.0, 1.0);
    // Only the shift of p is used; the rotation is passed as zero.
    const CTransformMatrix2D place(p.shiftX, p.shiftY, 0.0, 1.0, 1.0);
    double lon[2];
    int i = 0;
    // Top first, then bottom: lon[0] is the top's longitude, lon[1] the bottom's.
    for (SPoint2D q : {top, bottom}) {
        SPoint2D t = turn.InverseTransform(q);
        t.x += c.x;
        t.y += c.y;
        const SPoint2D w = place.Transform(t);
        SUTMCoord utm;
        utm.northing = w.y;
        utm.easting = w.x;
        utm.zone = zone;
        utm.letter = letter;
        SLatLong ll;
        // On a failed conversion or a non-finite longitude the function returns at once and leaves
        // lonTop and lonBottom untouched.
        if (!GPS_UTMtoLL(utm, ll, ellipsoid) || !std::isfinite(ll.longitude))
            return false;
        lon[i++] = ll.longitude;
    }
    // Across the antimeridian the smaller longitude gets 360 added: 179.9 and -179.9 become 179.9
    // and 180.1, 0.2 apart instead of 359.8.
    if (std::fabs(lon[0] - lon[1]) > 180) {
        if (lon[0] < lon[1])
            lon[0] += 360;
        else
            lon[1] += 360;
    }
    lonTop = lon[0];
    lonBottom = lon[1];
    return true;
}

} // namespace

CPlanRenderer::CPlanRenderer(ETarget target) : m_target(target) {}

void CPlanRenderer::SetExtents(const ORQ::SRectMeasure &dataExtent,
                               const ORQ::SRectMeasure &mapExtent, const RECT *plotRect,
                               const RECT *plotRectDevice) {
    // Stored in metres, so the later comparison and every interpolation work in metres.
    const ORQ::SRectMeasure data = InMetres(dataExtent);
    const ORQ::SRectMeasure map = InMetres(mapExtent);
    // A missing rectangle counts as all zero.
    const RECT plot = plotRect != nullptr ? *plotRect : RECT{};
    const RECT device = plotRectDevice != nullptr ? *plotRectDevice : RECT{};
    // Any change sets every source's recompute flag, so cached window points are computed anew on
    // the next paint. The new values are stored either way.
    if (data != m_dataExtent || map != m_mapExtent || !SameRect(plot, m_plot) ||
        !SameRect(device, m_plotDevice))
        for (bool &flag : m_recompute)
            flag = true;
    m_dataExtent = data;
    m_mapExtent = map;
    m_plot = plot;
    m_plotDevice = device;
}

bool CPlanRenderer::UpdateLineGeometry(const CLinesSource &source, const ORQ::SMeasure &scale,
                                       unsigned linesVersion) {
    // The key is built with all false; the real result is filled in only after reading.
    const SGeometryKey key{
        m_gps, m_gps != nullptr ? m_gps->PointsVersion() : 0, &source, linesVersion, scale, false};
    const SGeometryKey &last = m_geometryKey;
    // Reuse needs a non-zero linesVersion, GPS data, the same GPS and source objects (compared by
    // address), the same versions and the same scale value and unit. It then returns the stored
    // result without reading.
    if (linesVersion != 0 && m_gps != nullptr && key.gps == last.gps &&
        key.pointsVersion == last.pointsVersion && key.source == last.source &&
        key.linesVersion == last.linesVersion && key.scale.value == last.scale.value &&
        key.scale.unit == last.scale.unit)
        return last.all;
    // Cleared before reading, so a return without GPS data leaves no geometry and no key behind.
    m_geometryKey = SGeometryKey();
    m_geometry.clear();
    if (m_gps == nullptr)
        return false;
    const bool all = ReadLineGeometry(source, scale);
    // Reading the geometry hands records out to change: the version after it is the one kept.
    if (linesVersion != 0) {
        m_geometryKey = key;
        m_geometryKey.pointsVersion = m_gps->PointsVersion();
        m_geometryKey.all = all;
    }
    return all;
}

bool CPlanRenderer::ReadLineGeometry(const CLinesSource &source, const ORQ::SMeasure &scale) {
    // The project's lines by their address, so that each GPS line finds its own at once.
    std::map<std::pair<int, int>, const SLineSource *> byAddress;
    for (const SLineSource &line : source)
        byAddress.emplace(std::make_pair(line.set, line.line), &line);

    // Becomes false when any GPS line has no source line or no usable geometry; that line then
    // gets no entry in m_geometry.
    bool all = true;
    for (CGPSInfo::SSetRecord &set : m_gps->Sets()) {
        for (CGPSInfo::SLineRecord &record : set.lines) {
            auto found = byAddress.find(std::make_pair(set.set, record.line));
            if (found == byAddress.end()) {
                all = false;
                continue;
            }
            const SLineSource &line = *found->second;
            // g collects start, end and trace count in metres, bounds the logical extent, and
            // count the positions of every radar file of the line together.
            SLineGeometry g;
            RECT bounds{};
            int count = 0;
            bool usable = true;
            for (const SLineFileSource &file : line.files) {
                // Files that were not found and files that are not radar data add nothing.
                if (!file.found || !file.isGPR)
                    continue;
                // A radar file with fewer than two positions gives the line no direction.
                if (file.positions.size() < 2) {
                    // Breaking out leaves the whole line without geometry, even when an earlier
                    // file had enough positions.
                    usable = false;
                    break;
                }
                for (const SLinePosition &p : file.positions) {
                    // q is the position in logical units at the given scale, for the plot bounds;
                    // x and y are metres, for the local range.
                    const POINT q =
                        ORQ::ConvertMeasureUnits(ORQ::S2DMeasure(p.x, p.y, p.units), scale);
                    const double x = Metres(p.x, p.units);
                    const double y = Metres(p.y, p.units);
                    // The first position sets both start and end; later ones move only the end, so
                    // end is the last position of the last radar file.
                    if (count == 0) {
                        g.startX = g.endX = x;
                        g.startY = g.endY = y;
                        bounds = PlanRect::Make(q.x, q.y, q.x, q.y);
                    } else {
                        g.endX = x;
                        g.endY = y;
                        bounds.left = std::min(bounds.left, q.x);
                        bounds.right = std::max(bounds.right, q.x);
                        bounds.top = std::min(bounds.top, q.y);
                        bounds.bottom = std::max(bounds.bottom, q.y);
                    }
                    ++count;
                }
                // With several radar files the last one's step and trace count win.
                record.step = file.odoStep;
                // Trace counts above INT_MAX are clamped to INT_MAX.
                g.traces = static_cast<int>(std::min<long long>(file.traces, INT_MAX));
            }
            // count < 2 also catches a line with no radar file at all.
            if (!usable || count < 2) {
                all = false;
                continue;
            }
            // Line types other than 2 and 3 leave the record's orientation as it was.
            if (line.lineType == kLineAlongX)
                record.orientation = 0;
            else if (line.lineType == kLineAlongY)
                record.orientation = 1;
            // What the GPS data read of the line: its local range, in metres.
            record.xRange.Set(g.startX, g.endX, ORQ::UNIT_M);
            record.yRange.Set(g.startY, g.endY, ORQ::UNIT_M);
            // Only the window's renderer writes plot bounds into the shared GPS records; a page
            // leaves them to the window.
            if (m_target == TARGET_WINDOW) {
                record.plotMinX = bounds.left;
                record.plotMaxX = bounds.right;
                record.plotMinY = bounds.top;
                record.plotMaxY = bounds.bottom;
            }
            // Keyed by the record's address, so Geometry finds it only for this same record
            // object.
            m_geometry[&record] = g;
        }
    }
    return all;
}

const CPlanRenderer::SLineGeometry *
CPlanRenderer::Geometry(const CGPSInfo::SLineRecord &line) const {
    // Null for a record that ReadLineGeometry did not reach or could not use.
    auto it = m_geometry.find(&line);
    return it == m_geometry.end() ? nullptr : &it->second;
}

// Null without GPS data or without a definition.
SLocalWorldDef *CPlanRenderer::Definition() {
    if (m_gps == nullptr || m_gps->GetLWCData() == nullptr)
        return nullptr;
    // The window works on the project's own definition, so fits written in UpdateTransform change
    // the project.
    if (m_target == TARGET_WINDOW)
        return m_gps->GetLWCData();
    // A page fits a copy: printing never changes the project's definition.
    m_pageDefinition = *m_gps->GetLWCData();
    // The copy is refreshed from the project on every call.
    return &m_pageDefinition;
}

void CPlanRenderer::UpdateTransform(bool force) {
    SLocalWorldDef *r = Definition();
    if (r == nullptr)
        return;
    // Read for every renderer, but cleared below only by the window's.
    const bool changed = m_gps->GetUpdateState();
    if (changed) {
        // New or changed GPS data: no cached point holds, and an invalid trace number found
        // in them is reported again.
        for (bool &flag : m_recompute)
            flag = true;
        if (m_target == TARGET_WINDOW)
            m_invalidTraceReported = false;
    }
    // "Automatic" (2) is on while there are GPS data and off without them; the definition
    // keeps it, so a paint before the lines' GPS files are read does not switch GPS off for
    // good.
    if (EnableState() != 1 || !(changed || force))
        return;
    for (bool &flag : m_recompute)
        flag = true;

    // Three ways to the transform: the two-point fit, a one-time grid fit to the fixes (FitGrid is
    // cleared after it), or the definition's heading and shift.
    if (r->TwoPointDefinition) {
        FitTwoPoints();
    } else if (r->FitGrid && m_gps->GetMeanPosition().count > 0) {
        // Fitting needs raw fixes; without them the definition's own heading and shift hold.
        FitGridToGps(*r);
        r->FitGrid = false;
    } else {
        // The definition's shift is stored negated and turned back here; a rotation of 30 degrees
        // becomes about 0.5236 radians.
        m_rotation = r->Rotation;
        m_params.shiftX = -r->ShiftX;
        m_params.shiftY = -r->ShiftY;
        m_params.rotation = m_rotation * kPi / 180;
        m_params.scaleX = m_params.scaleY = 1.0;
    }
    m_transform.SetParams(&m_params);
    // ComputeNorthRotation answers in radians; it is turned into degrees and added to the grid's
    // rotation.
    m_northHeading =
        m_rotation + ComputeNorthRotation(&m_params, m_gps->GetUTMZone(true),
                                          m_gps->GetUTMZoneLetter(true), m_gps->GetEllipsoid()) *
                         180 / kPi;
    // Only the window clears the update state, so a page render leaves the change for the window
    // to see.
    if (m_target == TARGET_WINDOW)
        m_gps->SetUpdateState(false);
}

void CPlanRenderer::FitTwoPoints() {
    // The GPS data keep the definition with both points in UTM; their local values go to
    // metres.
    const SLocalWorldDef &utm = m_gps->GetUTMDefinition();
    // The definition's unit code, used to convert both reference points' local values.
    const auto unit = static_cast<ORQ::EUnitType>(utm.Unit);
    SPoint2D local[2], world[2];
    for (int i = 0; i < 2; ++i) {
        const SLocalWorldDef::SRefPoint &p = utm.RefPoint[i];
        local[i] = {Metres(p.LocalX, unit), Metres(p.LocalY, unit)};
        world[i] = {p.EastingOrLongitude, p.NorthingOrLatitude};
    }
    // The second world point is moved along its direction until the world distance equals the
    // local one. With 100 m local and 102 m world, world[1] ends 100 m from world[0].
    if (utm.RatioCheckBox) {
        const double l = std::hypot(local[1].x - local[0].x, local[1].y - local[0].y);
        const double w = std::hypot(world[1].x - world[0].x, world[1].y - world[0].y);
        // Equal world points give no ratio: the fit cannot be made and the last one stays.
        if (!(w > 0) || !(l > 0))
            return;
        world[1].x = world[0].x + (world[1].x - world[0].x) * l / w;
        world[1].y = world[0].y + (world[1].y - world[0].y) * l / w;
    }
    // The fit is made on a copy; when it fails, m_params and m_rotation keep their last values.
    STransformParams fitted = m_params;
    if (!ORQ::Transform::ComputeTwoPointTransform(&fitted, world[0], local[0], world[1], local[1]))
        return;
    m_params = fitted;
    // The fitted rotation is kept in degrees, like the definition's.
    m_rotation = m_params.rotation * 180 / kPi;
}

void CPlanRenderer::FitGridToGps(SLocalWorldDef &r) {
    // The heading whose turned local traces lie closest to the GPS fixes.
    m_rotation = FitGridRotation();
    r.GlobalKind = 1;
    STransformParams p;
    p.rotation = m_rotation * kPi / 180;
    CTransformMatrix2D turn(&p);
    // The origin in metres, turned by the fitted heading. The shift is what takes this turned
    // origin onto the mean GPS position.
    const ORQ::S2DMeasure o = m_gps->GetOriginMeasure().Convert(ORQ::UNIT_M, -1);
    const SPoint2D w = turn.Transform({o.x, o.y});
    r.Rotation = m_rotation;
    const CGPSInfo::SMeanPosition m = m_gps->GetMeanPosition();
    const SPoint2D shift{w.x - m.easting, w.y - m.northing};
    // Stored negated in the definition, matching the plain branch of UpdateTransform, which reads
    // -ShiftX back.
    r.ShiftX = -shift.x;
    r.ShiftY = -shift.y;
    p.shiftX = shift.x;
    p.shiftY = shift.y;
    m_params = p;
    const CTransformMatrix2D fitted(&p);
    const auto unit = static_cast<ORQ::EUnitType>(r.Unit);
    SLocalWorldDef::SRefPoint &p1 = r.RefPoint[0];
    // Reference point 1 keeps its local place; its world place is recomputed through the fitted
    // transform.
    const SPoint2D w1 = fitted.Transform({Metres(p1.LocalX, unit), Metres(p1.LocalY, unit)});
    p1.EastingOrLongitude = w1.x;
    p1.NorthingOrLatitude = w1.y;
    SLocalWorldDef::SRefPoint &p2 = r.RefPoint[1];
    // Reference point 2 becomes the data extent's right-top corner: its local values go in the
    // definition's unit, and its world place is computed from the metric corner.
    const ORQ::SRectMeasure data(m_dataExtent);
    p2.LocalX = data.Right(unit, -1);
    p2.LocalY = data.Top(unit, -1);
    const SPoint2D w2 = fitted.Transform({data.right, data.top});
    p2.EastingOrLongitude = w2.x;
    p2.NorthingOrLatitude = w2.y;
    // Both points take the definition's zone and zone letter.
    for (SLocalWorldDef::SRefPoint *q : {&p1, &p2}) {
        q->Zone = r.Zone;
        q->ZoneLetter = r.ZoneLetter;
    }
}

SPoint2D CPlanRenderer::LocalOfTrace(const SLineGeometry &g, int trace) const {
    // Trace 1 lies at the start and trace g.traces at the end. With 101 traces, trace 51 lies
    // halfway.
    const double t = trace;
    const double first = 1;
    const double last = g.traces;
    // One trace (or none) has no line to run along: the trace lies at the start point.
    return {LinearInterpolate(&t, &first, &last, &g.startX, &g.endX),
            LinearInterpolate(&t, &first, &last, &g.startY, &g.endY)};
}

CPlanRenderer::SRotationSums CPlanRenderer::RotationSums() const {
    // Fixes are taken about their mean and local places about the origin, so the fit below finds
    // only a rotation.
    const CGPSInfo::SMeanPosition m = m_gps->GetMeanPosition();
    const ORQ::S2DMeasure o = m_gps->GetOriginMeasure().Convert(ORQ::UNIT_M, -1);
    SRotationSums sums;
    for (const CGPSInfo::SSetRecord &set : m_gps->Sets())
        for (const CGPSInfo::SLineRecord &line : set.lines) {
            const SLineGeometry *g = Geometry(line);
            if (g == nullptr)
                continue;
            // The points in use: at most pointCount, a negative count treated as 0, and never more
            // than the vector holds.
            const size_t used =
                std::min(line.points.size(), static_cast<size_t>(std::max(line.pointCount, 0)));
            for (size_t i = 0; i < used; ++i) {
                const CGPSInfo::SGPSPoint &p = line.points[i];
                const CGPSInfo::SPointSource &raw = p.source[CGPSInfo::SOURCE_RAW];
                // Only raw fixes that are present and not excluded take part.
                if (raw.kind == CGPSInfo::KIND_EMPTY || p.excluded)
                    continue;
                const double fx = raw.easting - m.easting, fy = raw.northing - m.northing;
                const SPoint2D t = LocalOfTrace(*g, p.trace);
                const double tx = t.x - o.x, ty = t.y - o.y;
                // squares sums both squared lengths; along is the dot product and across the cross
                // product of fix and local place.
                sums.squares += fx * fx + fy * fy + tx * tx + ty * ty;
                sums.along += fx * tx + fy * ty;
                sums.across += fx * ty - fy * tx;
            }
        }
    return sums;
}

// The summed squared distance between centred fixes and centred local places turned through the
// angle, expanded so that only the three sums are needed.
double CPlanRenderer::GridRotationCost(const SRotationSums &sums, double degrees) {
    const double a = degrees * kPi / 180;
    return sums.squares - 2 * (std::cos(a) * sums.along + std::sin(a) * sums.across);
}

// A grid search in degrees, refined about the best angle.
double CPlanRenderer::SearchRotation(const SRotationSums &sums, double low, double high,
                                     double step) {
    // Each pass tries low, low + step, ... below high. The window then narrows to 1.2 steps either
    // side of the best angle and the step falls to a fifth: 15, 3, 0.6, 0.12, 0.024. The pass with
    // step 0.024 is the last.
    for (;;) {
        double best = low;
        double bestCost = DBL_MAX;
        for (double a = low; a < high; a += step) {
            const double cost = GridRotationCost(sums, a);
            // A strict comparison keeps the first of equal costs; if no cost is below DBL_MAX,
            // best stays low.
            if (cost < bestCost) {
                bestCost = cost;
                best = a;
            }
        }
        if (step <= 0.04)
            return best;
        low = best - 1.2 * step;
        high = best + 1.2 * step;
        step /= 5;
    }
}

double CPlanRenderer::FitGridRotation() const {
    if (m_gps == nullptr)
        return 0;
    // The whole circle in steps of 15 degrees to start with.
    return SearchRotation(RotationSums(), 0, 360, 15);
}

double CPlanRenderer::ComputeNorthRotation(const STransformParams *params, int zone, int zoneLetter,
                                           int ellipsoid) {
    // Without parameters the north rotation is 0.
    if (params == nullptr)
        return 0;
    // Only the shift is used; p's other fields keep their defaults.
    STransformParams p;
    p.shiftX = params->shiftX;
    p.shiftY = params->shiftY;
    // The centre line of a square of 100 m about the local origin.
    const SPoint2D top{0, 50};
    const SPoint2D bottom{0, -50};
    double angle = 0;
    double lonT = 0, lonB = 0;
    if (!ProjectCentreLine(top, bottom, angle, p, zone, zoneLetter, ellipsoid, lonT, lonB))
        return 0;
    // The centre line is turned one degree at a time toward equal longitudes. Each time the order
    // of top and bottom flips, the step reverses and halves, homing in on the angle where the line
    // runs north.
    double sign = lonT > lonB ? 1 : -1;
    double step = sign * kDegree;
    int steps = 0;
    // Stops when the longitudes meet within the tolerance or the step falls to 1e-4 radians or
    // below.
    while (std::fabs(lonB - lonT) > 4.440892098500626e-16 && std::fabs(step) > 1e-4) {
        // Too many steps, a failed conversion or a non-finite angle all give 0.
        if (++steps > kMaxNorthSteps)
            return 0;
        angle += step;
        if (!ProjectCentreLine(top, bottom, angle, p, zone, zoneLetter, ellipsoid, lonT, lonB))
            return 0;
        if ((lonT > lonB) == (sign < 0)) {
            sign = -sign;
            step = -step / 2;
        }
    }
    // The angle is in radians, since the step was built from kDegree.
    return std::isfinite(angle) ? angle : 0;
}

bool CPlanRenderer::IsOutOfRange(double x, double y) {
    const bool inRange =
        x >= -kDrawableRange && x <= kDrawableRange && y >= -kDrawableRange && y <= kDrawableRange;
    if (inRange)
        return false;
    // Sticky until TakeOutOfRange reads it.
    m_outOfRange = true;
    // The window switches a GPS display state of 0 to 1 when a point falls out of range.
    if (m_target == TARGET_WINDOW && m_gps != nullptr && m_gps->GetDisplayState() == 0)
        m_gps->SetDisplayState(1);
    return true;
}

bool CPlanRenderer::GetTracePoint(const CGPSInfo::SLineRecord &line, CGPSInfo::SGPSPoint &record,
                                  int source, POINT &point) {
    // Only the local source needs the line's geometry; the world sources work from the record's
    // own fix.
    return TracePoint(line, source == CGPSInfo::SOURCE_LOCAL ? Geometry(line) : nullptr, record,
                      source, point);
}

bool CPlanRenderer::TracePoint(const CGPSInfo::SLineRecord &, const SLineGeometry *geometry,
                               CGPSInfo::SGPSPoint &record, int source, POINT &point) {
    // Only the window caches, and only for world sources; local places are recomputed every time.
    const bool cache = m_target == TARGET_WINDOW && source != CGPSInfo::SOURCE_LOCAL;
    if (cache && !m_recompute[source]) {
        // A cached point is reused until its source's recompute flag is set, and is range-tested
        // as an int.
        point = PlanRect::Pt(record.cacheX[source], record.cacheY[source]);
        return !IsOutOfRange(point.x, point.y);
    }
    SPoint2D local;
    if (source == CGPSInfo::SOURCE_LOCAL) {
        if (geometry == nullptr)
            return false;
        local = LocalOfTrace(*geometry, record.trace);
    } else {
        const CGPSInfo::SPointSource &s = record.source[source];
        // A world fix goes back to local metres through the inverse of the current transform.
        local = m_transform.InverseTransform({s.easting, s.northing});
    }
    // Into the plot area's logical units; the range is tested before anything becomes an int.
    const double left = m_plot.left, right = m_plot.right;
    const double top = m_plot.top, bottom = m_plot.bottom;
    // Map extent onto plot: with map 0..100 m and plot 0..1000, local 25 becomes 250.
    const double x =
        LinearInterpolate(&local.x, &m_mapExtent.left, &m_mapExtent.right, &left, &right);
    const double y =
        LinearInterpolate(&local.y, &m_mapExtent.top, &m_mapExtent.bottom, &top, &bottom);
    point = PlanRect::Pt(SaturatedInt(x), SaturatedInt(y));
    // A saturated value is cached too, so the cached point still reads as out of range on reuse.
    if (cache) {
        record.cacheX[source] = point.x;
        record.cacheY[source] = point.y;
    }
    return !IsOutOfRange(x, y);
}

bool CPlanRenderer::ClipSegment(int &x0, int &y0, int &x1, int &y1, int left, int right, int top,
                                int bottom) {
    SDPoint a{static_cast<double>(x0), static_cast<double>(y0)};
    SDPoint b{static_cast<double>(x1), static_cast<double>(y1)};
    SDRect box;
    box.left = left;
    box.right = right;
    box.top = top;
    box.bottom = bottom;
    // False when no part of the segment lies in the box; the ints are then left unchanged.
    if (!::ClipSegment(a, b, box))
        return false;
    // The clipped doubles are rounded to the nearest integer.
    x0 = static_cast<int>(std::lround(a.x));
    y0 = static_cast<int>(std::lround(a.y));
    x1 = static_cast<int>(std::lround(b.x));
    y1 = static_cast<int>(std::lround(b.y));
    return true;
}

void CPlanRenderer::DrawMarker(CPlanDC *dc, POINT at, const SLineDisplayEntry &style) {
    const int s = style.MarkerSize;
    if (s <= 0)
        return;
    // Integer half size: s = 7 gives h = 3, so the square spans at.x - 3 for 7 pixels.
    const int h = s / 2;
    const COLORREF colour = style.MarkerColour;
    switch (style.MarkerStyle) {
    case MARKER_SQUARE:
        dc->FillDeviceRect(at.x - h, at.y - h, s, s, colour);
        break;
    case MARKER_CIRCLE:
        dc->FillDeviceEllipse(at.x - h, at.y - h, s, s, colour);
        break;
    case MARKER_DIAMOND: {
        const int x = at.x - h;
        // Five points that close on the first: left, top, right, bottom corners, spanning s wide
        // and 2h high.
        const POINT diamond[5] = {PlanRect::Pt(x, at.y), PlanRect::Pt(x + h, at.y - h),
                                  PlanRect::Pt(x + s, at.y), PlanRect::Pt(x + h, at.y + h),
                                  PlanRect::Pt(x, at.y)};
        dc->FillDevicePolygon(diamond, 5, colour);
        break;
    }
    default:
        break;
    }
}

void CPlanRenderer::DrawSegment(CPlanDC *dc, POINT from, POINT to, const SLineDisplayEntry &style) {
    // A style outside 0 up to LINE_STYLE_NONE draws no line.
    if (style.LineStyle >= LINE_STYLE_NONE || style.LineStyle < 0)
        return;
    // Far beyond the plot area on any side the segment is cut to the plot area first.
    const RECT &c = m_clip;
    const auto beyond = [&c](POINT p) {
        return p.x < c.left - kClipMargin || p.x > c.right + kClipMargin ||
               p.y < c.top - kClipMargin || p.y > c.bottom + kClipMargin;
    };
    // Clipping happens only when an end lies more than kClipMargin beyond m_clip. Nearer ends are
    // drawn unclipped, and a segment wholly outside is dropped.
    if ((beyond(from) || beyond(to)) &&
        !ClipSegment(from.x, from.y, to.x, to.y, c.left, c.right, c.top, c.bottom))
        return;
    SPlanPen pen;
    pen.style = style.LineStyle;
    pen.width = style.LineWidth;
    pen.colour = style.LineColour;
    dc->DeviceLine(from, to, pen);
}

void CPlanRenderer::DrawTracePoint(CPlanDC *dc, const CGPSInfo::SLineRecord &line,
                                   const SLineGeometry *geometry, CGPSInfo::SGPSPoint &record,
                                   int layer, SChain &chain, const SLineDisplayEntry &style) {
    // A whisker joins a fix's raw place to its local trace place; it is drawn only when both map
    // into range.
    if (layer == LINE_KIND_WHISKERS) {
        POINT raw, local;
        if (!TracePoint(line, geometry, record, CGPSInfo::SOURCE_RAW, raw) ||
            !TracePoint(line, geometry, record, CGPSInfo::SOURCE_LOCAL, local))
            return;
        raw = dc->LPtoDP(raw);
        local = dc->LPtoDP(local);
        DrawSegment(dc, raw, local, style);
        DrawMarker(dc, raw, style);
        DrawMarker(dc, local, style);
        return;
    }
    // The trace layer draws the trace source; any other layer draws the raw fixes.
    const int source = layer == LINE_KIND_GPS_TRACE ? CGPSInfo::SOURCE_TRACE : CGPSInfo::SOURCE_RAW;
    POINT current;
    // A point beyond the drawable range is passed over; the chain goes on from the last one.
    if (!TracePoint(line, geometry, record, source, current))
        return;
    current = dc->LPtoDP(current);
    // The segment and the marker at the previous point are drawn only once a point precedes this
    // one.
    if (!chain.first) {
        DrawSegment(dc, chain.previous, current, style);
        if (!chain.previousMarked)
            DrawMarker(dc, chain.previous, style);
    }
    // The current point becomes the previous one; its own marker waits for the next point, or for
    // DrawLayer's closing marker.
    chain.first = false;
    chain.previous = current;
    chain.previousMarked = false;
}

void CPlanRenderer::DrawLocalMarkers(CPlanDC *dc, const CGPSInfo::SLineRecord &line,
                                     const SLineDisplayEntry &style) {
    const SLineGeometry *g = Geometry(line);
    if (g == nullptr)
        return;
    // A scratch record carrying only the trace number; the local source neither reads nor writes
    // its cache.
    CGPSInfo::SGPSPoint record;
    for (int t = 1; t <= g->traces; ++t) {
        record.trace = t;
        POINT p;
        if (TracePoint(line, g, record, CGPSInfo::SOURCE_LOCAL, p))
            DrawMarker(dc, dc->LPtoDP(p), style);
    }
}

namespace {

// Names the drawing's owner for the life of a scope, its strokes one group.
class COwnerScope {
public:
    // The owner is opened before the group and closed after it. Copying is deleted, so each scope
    // pairs exactly one begin with one end.
    COwnerScope(CPlanDC *dc, uint64_t key) : m_dc(dc) {
        m_dc->BeginOwner(key);
        m_dc->BeginGroup();
    }
    ~COwnerScope() {
        m_dc->EndGroup();
        m_dc->EndOwner();
    }
    COwnerScope(const COwnerScope &) = delete;
    COwnerScope &operator=(const COwnerScope &) = delete;

private:
    CPlanDC *m_dc;
};

} // namespace

void CPlanRenderer::SDrawnBounds::Add(const CGPSInfo::SPointSource &s, uint32_t index) {
    const SDRect at{s.easting, s.northing, s.easting, s.northing};
    // The first point sets the box and later ones widen it; the empty test must come before
    // push_back.
    world = filled.empty() ? at : Joined(world, at);
    filled.push_back(index);
}

void CPlanRenderer::ForgetDrawnBounds() {
    // Drops every layer's notes; DrawLayer does this when the GPS points change version.
    for (auto &lines : m_drawn)
        lines.clear();
}

bool CPlanRenderer::DrawnOutside(CPlanDC *dc, const SDrawnBounds &drawn,
                                 const SLineGeometry *whiskerLine, const SLineDisplayEntry &style) {
    // A line with no noted point draws nothing, so it counts as outside.
    if (drawn.filled.empty())
        return true;
    // The local corners of the world extent, and a whisker's other end on its line.
    std::vector<SPoint2D> corners;
    // All four corners of the world box are taken, since the turned box's local extent is set by
    // its corners.
    for (double e : {drawn.world.left, drawn.world.right})
        for (double n : {drawn.world.top, drawn.world.bottom})
            corners.push_back(m_transform.InverseTransform({e, n}));
    if (whiskerLine != nullptr) {
        corners.push_back({whiskerLine->startX, whiskerLine->startY});
        corners.push_back({whiskerLine->endX, whiskerLine->endY});
    }
    const double left = m_plot.left, right = m_plot.right;
    const double top = m_plot.top, bottom = m_plot.bottom;
    std::vector<SDPoint> device;
    for (SPoint2D &c : corners) {
        const double x =
            LinearInterpolate(&c.x, &m_mapExtent.left, &m_mapExtent.right, &left, &right);
        const double y =
            LinearInterpolate(&c.y, &m_mapExtent.top, &m_mapExtent.bottom, &top, &bottom);
        // A line reaching beyond the drawable range is walked: the walk notes it.
        if (!(std::fabs(x) <= kDrawableRange && std::fabs(y) <= kDrawableRange))
            return false;
        const POINT d = dc->LPtoDP(PlanRect::Pt(SaturatedInt(x), SaturatedInt(y)));
        device.push_back(SDPoint{static_cast<double>(d.x), static_cast<double>(d.y)});
    }
    const SDRect box = PointsBox(device.data(), device.size());
    // Markers reach half their size beyond a point, pens half their width; more is kept. What
    // lies beyond the target's bounds is cut from every drawing.
    const double margin = std::max(style.MarkerSize, 0) + 4 * std::max(style.LineWidth, 0) + 4;
    const SDRect target = dc->DeviceBounds();
    // True only when the box lies beyond one side of the target by more than the margin.
    return box.right + margin < target.left || box.left - margin > target.right ||
           box.bottom + margin < target.top || box.top - margin > target.bottom;
}

void CPlanRenderer::DrawLayer(CPlanDC *dc, int set, int line, int trace, int layer,
                              const SLineDisplayEntry *active, const SLineDisplayEntry *inactive) {
    // Missing arguments or a layer outside 0 up to LINE_KIND_COUNT draw nothing.
    if (dc == nullptr || m_gps == nullptr || active == nullptr || inactive == nullptr ||
        layer < 0 || layer >= LINE_KIND_COUNT)
        return;
    // The plot corners in device units become the clip rectangle of DrawSegment, normalised
    // because the mapping may flip an axis.
    const POINT a = dc->LPtoDP(PlanRect::Pt(m_plot.left, m_plot.top));
    const POINT b = dc->LPtoDP(PlanRect::Pt(m_plot.right, m_plot.bottom));
    m_clip = PlanRect::Normalized(PlanRect::Make(a.x, a.y, b.x, b.y));
    if (EnableState() == 0)
        return;
    // Not forced: the transform changes only when the GPS data report a change.
    UpdateTransform(false);

    // The layer's cached points hold for the next paint only when every line was walked.
    bool complete = set == -1 && line == -1 && trace == -1;
    // A whole drawing of a GPS layer notes what each line drew, and passes over a line whose
    // drawing, as noted, lies outside the target. What was noted holds while the points do.
    const bool noteDrawn = complete && layer != LINE_KIND_LOCAL_XY;
    // Notes from older points no longer match the records and are dropped.
    if (m_gps->PointsVersion() != m_drawnVersion) {
        ForgetDrawnBounds();
        m_drawnVersion = m_gps->PointsVersion();
    }
    m_passedOver[layer] = 0;
    for (CGPSInfo::SSetRecord &s : m_gps->Sets()) {
        if (set != -1 && s.set != set)
            continue;
        for (CGPSInfo::SLineRecord &l : s.lines) {
            if (line != -1 && l.line != line)
                continue;
            const uint64_t key = PlanLineKey(s.set, l.line);
            // A repaint of part of the map walks only the lines whose drawing touches it.
            if (dc->OwnerPassedOver(key)) {
                complete = false;
                continue;
            }
            // The selection's active style for a selected line, the inactive style otherwise.
            const bool selected = m_selection != nullptr && m_selection->IsSelected(s.set, l.line);
            // What the line's layers draw is noted as the line's, for the repaint of a change of
            // the selection.
            COwnerScope owner(dc, key);
            const SLineDisplayEntry &style = selected ? *active : *inactive;
            // A marker needs a known marker style and a positive size; a line needs a style in 0
            // up to LINE_STYLE_NONE.
            const bool markers = style.MarkerStyle >= MARKER_SQUARE &&
                                 style.MarkerStyle <= MARKER_DIAMOND && style.MarkerSize > 0;
            const bool lines = style.LineStyle >= 0 && style.LineStyle < LINE_STYLE_NONE;
            if (layer == LINE_KIND_LOCAL_XY) {
                // Markers only: a style without one draws nothing, so the traces are not walked.
                if (markers)
                    DrawLocalMarkers(dc, l, style);
                continue;
            }
            if (!markers && !lines) {
                complete = false;
                continue;
            }
            const SLineGeometry *g = Geometry(l);
            // Whiskers need a local place on the line, so lines without geometry are skipped.
            if (layer == LINE_KIND_WHISKERS && g == nullptr)
                continue;
            const int source =
                layer == LINE_KIND_GPS_TRACE ? CGPSInfo::SOURCE_TRACE : CGPSInfo::SOURCE_RAW;
            // A line noted in an earlier drawing of the same GPS data walks only the points it
            // noted as filled; otherwise every point is walked, and noted.
            const std::vector<uint32_t> *filled = nullptr;
            SDrawnBounds *drawn = nullptr;
            if (noteDrawn) {
                auto noted = m_drawn[layer].find(&l);
                // Pass-over applies only when m_passOver is on and the line has a note. Otherwise
                // a fresh note replaces any earlier one and the line is walked in full.
                if (m_passOver && noted != m_drawn[layer].end()) {
                    if (DrawnOutside(dc, noted->second, layer == LINE_KIND_WHISKERS ? g : nullptr,
                                     style)) {
                        // Its points keep the cached places of an earlier view.
                        complete = false;
                        ++m_passedOver[layer];
                        continue;
                    }
                    filled = &noted->second.filled;
                } else {
                    drawn = &m_drawn[layer][&l];
                    *drawn = SDrawnBounds();
                }
            }
            SChain chain;
            // The same bound on used points as in RotationSums.
            const size_t used =
                std::min(l.points.size(), static_cast<size_t>(std::max(l.pointCount, 0)));
            const auto drawPoint = [&](CGPSInfo::SGPSPoint &record) {
                // A trace number beyond the line's trace count sets m_invalidTrace for
                // TakeInvalidTraceReport.
                if (g != nullptr && record.trace > g->traces) {
                    // Reported after the paint, once per load; the record is passed over.
                    m_invalidTrace = true;
                    return;
                }
                if (record.source[source].kind != CGPSInfo::KIND_EMPTY && !record.excluded)
                    DrawTracePoint(dc, l, g, record, layer, chain, style);
            };
            if (filled != nullptr) {
                for (uint32_t i : *filled) {
                    // Noted indices were pushed in rising order, so the first one at or past used
                    // ends the walk.
                    if (i >= used)
                        break;
                    drawPoint(l.points[i]);
                }
            } else {
                for (size_t i = 0; i < used; ++i) {
                    CGPSInfo::SGPSPoint &record = l.points[i];
                    // With one trace asked for, only the first record with that trace number is
                    // drawn.
                    if (trace != -1 && record.trace != trace)
                        continue;
                    // Noted points match those drawPoint would draw, except records dropped for an
                    // invalid trace number.
                    if (drawn != nullptr && record.source[source].kind != CGPSInfo::KIND_EMPTY &&
                        !record.excluded)
                        drawn->Add(record.source[source], static_cast<uint32_t>(i));
                    drawPoint(record);
                    if (trace != -1)
                        break;
                }
            }
            // The chain's last point takes its marker, also when it stands alone.
            if (!chain.first && !chain.previousMarked)
                DrawMarker(dc, chain.previous, style);
        }
    }
    // Only a complete walk clears the flag, so a partial repaint leaves the points to be computed
    // again.
    if (complete && layer <= LINE_KIND_RAW_GPS)
        m_recompute[layer] = false;
}

int CPlanRenderer::EnableState() const {
    const SLocalWorldDef *def = m_gps != nullptr ? m_gps->GetLWCData() : nullptr;
    if (def == nullptr)
        return 0;
    // The automatic setting 2 resolves to 1 with GPS data and 0 without; other values are returned
    // as stored.
    if (def->EnableGPS == 2)
        return m_gps->HasGPSData() ? 1 : 0;
    return def->EnableGPS;
}

// Reads the out-of-range flag and clears it, so each paint reports only its own findings.
bool CPlanRenderer::TakeOutOfRange() {
    const bool met = m_outOfRange;
    m_outOfRange = false;
    return met;
}

bool CPlanRenderer::TakeInvalidTraceReport() {
    // The window reports an invalid trace once, until UpdateTransform sees changed GPS data. The
    // raw flag is cleared on every call.
    const bool report = m_invalidTrace && !m_invalidTraceReported && m_target == TARGET_WINDOW;
    m_invalidTrace = false;
    if (report)
        m_invalidTraceReported = true;
    return report;
}

SPlanPointInfo CPlanRenderer::BuildPointInfo(const double local[2], std::string *text,
                                             const char *format) const {
    SPlanPointInfo info;
    // local is taken to be in metres.
    info.local = ORQ::S2DMeasure(local[0], local[1], ORQ::UNIT_M);
    if (m_gps == nullptr) {
        if (text != nullptr)
            *text = "GPS: N/A";
        return info;
    }
    // The local point goes to UTM through the current transform, in the GPS data's zone.
    const SPoint2D w = m_transform.Transform({local[0], local[1]});
    info.utm.northing = w.y;
    info.utm.easting = w.x;
    info.utm.zone = m_gps->GetUTMZone(true);
    info.utm.letter = static_cast<unsigned char>(m_gps->GetUTMZoneLetter(true));
    SLatLong ll;
    const bool converted = GPS_UTMtoLLEQFix(info.utm, ll, m_gps->GetEllipsoid(), 1) != 0;
    if (text == nullptr)
        return info;
    const SLocalWorldDef *def = m_gps->GetLWCData();
    // The text says why no position is shown: GPS disabled, no GPS data, or a failed or invalid
    // conversion. Without a format, a valid point leaves the text as it was.
    if (EnableState() == 0)
        *text = m_gps->HasGPSData() ? "GPS: Disabled" : "GPS: N/A";
    else if (!converted || !ValidLL(&ll))
        *text = "GPS: Invalid, Out of Bounds";
    else if (format != nullptr)
        UpdateGPS(format, def->Ellipsoid, 2, &ll, &info.utm, *text);
    return info;
}

SPlanPointInfo CPlanRenderer::ViewPointToStatusText(POINT devicePoint, std::string *text,
                                                    const char *format) const {
    const double px = devicePoint.x, py = devicePoint.y;
    const double left = m_plotDevice.left, right = m_plotDevice.right;
    const double top = m_plotDevice.top, bottom = m_plotDevice.bottom;
    // Plot device rectangle onto map extent: with device 0..500 and map 0..100 m, device x 250
    // gives 50 m.
    const double local[2] = {
        LinearInterpolate(&px, &left, &right, &m_mapExtent.left, &m_mapExtent.right),
        LinearInterpolate(&py, &top, &bottom, &m_mapExtent.top, &m_mapExtent.bottom)};
    return BuildPointInfo(local, text, format);
}

SPlanPointInfo CPlanRenderer::LocalPointToStatusText(const ORQ::S2DMeasure &local,
                                                     std::string *text, const char *format) const {
    // Converted to metres, the unit BuildPointInfo expects.
    const ORQ::S2DMeasure m = local.Convert(ORQ::UNIT_M, -1);
    const double point[2] = {m.x, m.y};
    return BuildPointInfo(point, text, format);
}
