#pragma once

#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/planview/KvdGprLines.h"
#include "KVD_Edit/planview/LineDisplayTable.h"
#include "KVD_Edit/planview/PlanDC.h"
#include "KVD_Edit/transform/TransformMatrix2D.h"
#include "Quillon/Quillon.h"
#include "orq_utils/Measure.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What the renderer tells of a point of the view: its UTM position (zone and letter of the
// project) and its local position in metres.
struct SPlanPointInfo {
    SUTMCoord utm;
    ORQ::S2DMeasure local{0, 0, ORQ::UNIT_M};
};

// The GPS layers of the plan view and the relation between the local grid and the world.
//
// Per paint the view hands over the GPS data, the extents and the selection, lets the renderer
// read the lines' local geometry (UpdateLineGeometry) and fit its local-to-world transform
// (UpdateTransform), and then draws the layers shown (DrawLayer, kinds 0 to 3 of the line
// display table): 0 a marker at every trace's local position, 1 the traces' GPS positions,
// 2 the raw GPS fixes, both joined by lines, and 3 whiskers from each raw fix to its trace's
// local position. Points and markers are placed in device pixels of the drawing context.
//
// The same object turns a point of the view, or a local point, into the coordinate text shown
// beside the cursor, and gives the grid's north heading for the compass. All lengths inside
// are metres; world positions are UTM easting and northing in the project's zone.
//
// A renderer draws for one target. The window's renderer keeps the traces' mapped points in
// the GPS records between paints, fits the project's definition (and stores what the fit
// decides in it) and raises the GPS data's out-of-range state. A page renderer (a printout)
// works on a copy of the definition, keeps nothing in the GPS records and only notes for
// itself that a point was out of range, so printing leaves the window's state as it was.
class CPlanRenderer {
public:
    enum ETarget { TARGET_WINDOW = 0, TARGET_PAGE = 1 };
    // Device pixels beyond the plot area from which a segment is cut to the plot area before
    // it is drawn.
    static constexpr int kClipMargin = 1000;
    // Logical coordinates beyond plus or minus this are not drawn (2^24).
    static constexpr double kDrawableRange = 16777216.0;
    // Step limit of the north search.
    static constexpr int kMaxNorthSteps = 2000;

    explicit CPlanRenderer(ETarget target = TARGET_WINDOW);

    ETarget GetTarget() const { return m_target; }

    // The document's GPS data (not owned; null draws nothing and gives "GPS: N/A").
    void SetGPSInfo(CGPSInfo *gps) {
        if (gps != m_gps)
            ForgetDrawnBounds();
        m_gps = gps;
    }
    CGPSInfo *GetGPSInfo() const { return m_gps; }
    // The document's selection (not owned; null: no line is selected).
    void SetSelection(const ILineSelection *selection) { m_selection = selection; }

    // The lines' extent, the local rectangle the plot area shows (both in any unit), the plot
    // area in logical units and in device pixels. A change makes every cached point stale.
    void SetExtents(const ORQ::SRectMeasure &dataExtent, const ORQ::SRectMeasure &mapExtent,
                    const RECT *plotRect, const RECT *plotRectDevice);

    // Reads the local geometry of every GPS line from the project's lines: start and end point
    // (metres), direction, step and trace count. A line with fewer than two positions, or
    // without a radar file, is left out (its layers are not drawn). True when every GPS line
    // found its geometry. linesVersion counts the readings of source (0: not known): while it,
    // the scale and the GPS data's points stay as they were, the geometry read last holds and
    // is not read again.
    bool UpdateLineGeometry(const CLinesSource &source, const ORQ::SMeasure &scale,
                            unsigned linesVersion = 0);

    // Fits the local-to-world transform to the project's definition when the GPS data changed
    // (or always with force): from two reference points, by fitting the grid to the raw GPS
    // fixes, or from one point and a heading. Also finds the grid's north heading.
    void UpdateTransform(bool force);

    // Draws one layer (0 to 3); -1 for set, line and trace means all of them. Selected lines
    // take active, the others inactive.
    void DrawLayer(CPlanDC *dc, int set, int line, int trace, int layer,
                   const SLineDisplayEntry *active, const SLineDisplayEntry *inactive);

    // The logical point of a trace from a source (0 local, 1 trace GPS, 2 raw GPS); false when
    // it lies beyond the drawable range (or the line has no geometry for source 0).
    bool GetTracePoint(const CGPSInfo::SLineRecord &line, CGPSInfo::SGPSPoint &record, int source,
                       POINT &point);
    // Whether a logical point lies beyond the drawable range; notes it when it does.
    bool IsOutOfRange(double x, double y);

    // Cuts the segment to the rectangle (device units, top < bottom). False when nothing of it
    // lies inside.
    static bool ClipSegment(int &x0, int &y0, int &x1, int &y1, int left, int right, int top,
                            int bottom);

    // The point of the view (device pixels) as local and world position. With text, the
    // coordinate text: "GPS: Disabled" (GPS switched off while GPS data are loaded), "GPS: N/A"
    // (switched off, or no GPS data object), "GPS: Invalid, Out of Bounds" (no valid world
    // position), else the position written with format (left unchanged without a format).
    SPlanPointInfo ViewPointToStatusText(POINT devicePoint, std::string *text,
                                         const char *format) const;
    // The same for a local point in any unit.
    SPlanPointInfo LocalPointToStatusText(const ORQ::S2DMeasure &local, std::string *text,
                                          const char *format) const;

    // Grid rotation (degrees, counter-clockwise from world to local) and the north heading: the
    // rotation plus the meridian convergence at the grid's origin. The compass turns by the
    // negated heading.
    double GetRotation() const { return m_rotation; }
    double GetNorthHeading() const { return m_northHeading; }
    const ORQ::Transform::STransformParams &GetParams() const { return m_params; }
    // The lines' extent last set (SetExtents).
    const ORQ::SRectMeasure &GetDataExtent() const { return m_dataExtent; }
    // Local metres to UTM (Transform) and back (InverseTransform).
    const ORQ::Transform::CTransformMatrix2D &GetTransform() const { return m_transform; }

    // The angle (radians) by which a north-south line through the local origin of params (its
    // rotation taken as 0) must turn to lie on a meridian in the zone. 0 when the positions do
    // not convert or the search does not settle within kMaxNorthSteps.
    static double ComputeNorthRotation(const ORQ::Transform::STransformParams *params, int zone,
                                       int zoneLetter, int ellipsoid);
    // The rotation (degrees) that lays the lines' trace positions best onto the raw GPS fixes.
    double FitGridRotation() const;

    // Whether a whole drawing of a GPS layer passes over the lines whose drawing lies wholly
    // outside the target (on by default; off, every line is walked, as pictures compare).
    void SetPassingOver(bool on) { m_passOver = on; }
    // The lines the last drawing of a layer passed over.
    int LinesPassedOver(int layer) const {
        return layer >= 0 && layer < LINE_KIND_COUNT ? m_passedOver[layer] : 0;
    }

    // Whether a layer met a point beyond the drawable range since the last call (pages).
    bool TakeOutOfRange();
    // Whether a layer met a trace number beyond its line's trace count since the GPS data were
    // last loaded, not yet taken; "Error, Invalid trace number" is shown once for it.
    bool TakeInvalidTraceReport();

private:
    // The local geometry of a GPS line.
    struct SLineGeometry {
        double startX = 0, startY = 0, endX = 0, endY = 0; // metres
        int traces = 0;                                    // N
    };
    // The points of a line's layer that are filled (by index, ascending) and their world
    // extent (easting left to right, northing top to bottom; UTM metres).
    struct SDrawnBounds {
        SDRect world;
        std::vector<uint32_t> filled;
        void Add(const CGPSInfo::SPointSource &s, uint32_t index);
    };
    // The running state of one line's chain of segments.
    struct SChain {
        bool first = true;
        bool previousMarked = false;
        POINT previous{};
    };

    const SLineGeometry *Geometry(const CGPSInfo::SLineRecord &line) const;
    // Reads every GPS line's geometry into m_geometry (UpdateLineGeometry).
    bool ReadLineGeometry(const CLinesSource &source, const ORQ::SMeasure &scale);
    // The definition's GPS state, an automatic one (2) decided by whether there are GPS data.
    int EnableState() const;
    SLocalWorldDef *Definition();
    void FitTwoPoints();
    void FitGridToGps(SLocalWorldDef &def);
    // What the fit's cost is made of. Turning the fixes about their mean by an angle a lays
    // each fix f at R(a) f, and the cost, the sum of the squared distances to the traces' local
    // positions t, is squares - 2 (cos a * along + sin a * across), with squares the sum of
    // |f|^2 + |t|^2, along the sum of f.t and across the sum of f.x t.y - f.y t.x: one walk of
    // the fixes serves every angle the search tries.
    struct SRotationSums {
        double squares = 0, along = 0, across = 0;
    };
    SRotationSums RotationSums() const;
    static double GridRotationCost(const SRotationSums &sums, double degrees);
    static double SearchRotation(const SRotationSums &sums, double low, double high, double step);
    ORQ::Transform::SPoint2D LocalOfTrace(const SLineGeometry &g, int trace) const;
    SPlanPointInfo BuildPointInfo(const double local[2], std::string *text,
                                  const char *format) const;

    void DrawLocalMarkers(CPlanDC *dc, const CGPSInfo::SLineRecord &line,
                          const SLineDisplayEntry &style);
    // GetTracePoint with the line's geometry found already (null: none).
    bool TracePoint(const CGPSInfo::SLineRecord &line, const SLineGeometry *geometry,
                    CGPSInfo::SGPSPoint &record, int source, POINT &point);
    void DrawTracePoint(CPlanDC *dc, const CGPSInfo::SLineRecord &line,
                        const SLineGeometry *geometry, CGPSInfo::SGPSPoint &record, int layer,
                        SChain &chain, const SLineDisplayEntry &style);
    void DrawSegment(CPlanDC *dc, POINT from, POINT to, const SLineDisplayEntry &style);
    static void DrawMarker(CPlanDC *dc, POINT at, const SLineDisplayEntry &style);
    // Whether what a line's layer drew last time, with its markers and pens, lies wholly
    // outside what the target shows of this drawing (and within the drawable range).
    bool DrawnOutside(CPlanDC *dc, const SDrawnBounds &drawn, const SLineGeometry *whiskerLine,
                      const SLineDisplayEntry &style);
    void ForgetDrawnBounds();

    ETarget m_target;
    const ILineSelection *m_selection = nullptr;
    bool m_recompute[CGPSInfo::SOURCE_COUNT] = {true, true, true};
    ORQ::SRectMeasure m_dataExtent{0, 0, 0, 0, ORQ::UNIT_M};
    ORQ::SRectMeasure m_mapExtent{0, 0, 0, 0, ORQ::UNIT_M};
    RECT m_plot{};
    RECT m_plotDevice{};
    CGPSInfo *m_gps = nullptr;
    ORQ::Transform::STransformParams m_params;
    ORQ::Transform::CTransformMatrix2D m_transform;
    double m_rotation = 0;
    double m_northHeading = 0;
    RECT m_clip{};
    // The page's own copy of the definition it fits.
    SLocalWorldDef m_pageDefinition;
    std::unordered_map<const CGPSInfo::SLineRecord *, SLineGeometry> m_geometry;
    // What m_geometry was read from, while it holds (see UpdateLineGeometry).
    struct SGeometryKey {
        const CGPSInfo *gps = nullptr;
        uint64_t pointsVersion = 0;
        const CLinesSource *source = nullptr;
        unsigned linesVersion = 0;
        ORQ::SMeasure scale{0, ORQ::UNIT_M};
        bool all = false; // what the reading returned
    } m_geometryKey;
    // What each line drew in each layer, while the GPS data stay as they were drawn from:
    // their positions do not change with the view, so a line drawn outside a later view is
    // passed over without walking its points, and one inside walks only its filled points.
    std::unordered_map<const CGPSInfo::SLineRecord *, SDrawnBounds> m_drawn[LINE_KIND_COUNT];
    uint64_t m_drawnVersion = 0; // the GPS data's points version they were noted under
    bool m_passOver = true;
    int m_passedOver[LINE_KIND_COUNT] = {};
    bool m_outOfRange = false;
    bool m_invalidTrace = false;
    bool m_invalidTraceReported = false;
};
