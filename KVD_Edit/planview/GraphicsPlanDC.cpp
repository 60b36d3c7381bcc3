/*
 * Draws a plan onto a wxGraphicsContext. Strokes and fills are handed to m_batch; StrokeRuns and
 * FillShapes draw runs of points as one path each, reusing a pen or brush made for the last colour
 * and style. On a Cairo raster target FillShapes first tries StampShapes, which renders each
 * distinct small shape once as a stamp, lays the stamps into a CCoverageMask and composites the
 * colour through it once. Whole-pixel rectangles and cached text pictures go straight into
 * m_raster when WritesPixels holds. Fonts are resolved once per font pointer, and the context's
 * font is set again only after the font, its colour or the text cache changed it.
 */
#include "KVD_Edit/planview/GraphicsPlanDC.h"

#include "KVD_Edit/planview/PlanTextCache.h"
#include "KVD_Edit/planview/PrgFont.h"
#include "KVD_Edit/platform/WxText.h"

#include <wx/brush.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Room beyond the target's edges, so that wide pens and the outer half of border lines are
// drawn in full while nothing far away reaches the backend.
constexpr double kClipMargin = 64;

// Shapes wider or taller than this many device pixels are filled as paths: stamps pay off for
// markers, not for areas.
constexpr double kStampMost = 48;
// Nor is a mask made larger than this many pixels.
constexpr double kMaskMost = 4.0 * 1024 * 1024;

// Rectangles and ellipses take their two corner points p[0] and p[1]; any other kind is a closed
// polygon of count points.
void AddShape(wxGraphicsPath &path, EPlanFill kind, const SDPoint *p, size_t count) {
    switch (kind) {
    case FILL_RECT:
        path.AddRectangle(p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
        break;
    case FILL_ELLIPSE:
        path.AddEllipse(p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
        break;
    default:
        path.MoveToPoint(p[0].x, p[0].y);
        for (size_t i = 1; i < count; ++i)
            path.AddLineToPoint(p[i].x, p[i].y);
        path.CloseSubpath();
        break;
    }
}

// The shape's coverage as the backend smooths it alone: filled in white on an 8-bit image by
// the same path as a fill of the target, under the target's transform and smoothing, shifted so
// that the whole pixel (ix, iy) of its first point lies at the stamp's offset from the origin.
CCoverageMask::SStamp MakeStamp(EPlanFill kind, const SDPoint *p, size_t count,
                                const cairo_matrix_t &m, cairo_antialias_t antialias,
                                double tolerance, double ix, double iy) {
    CCoverageMask::SStamp stamp;
    // The points' box, taken to device pixels relative to the whole pixel (ix, iy), gets one pixel
    // of margin on every side for the smoothed edge. With left 0.3 and right 5.7, offsetX =
    // floor(0.3) - 1 = -1 and width = ceil(5.7) + 1 + 1 = 8, so the stamp spans device columns ix
    // - 1 to ix + 6.
    const SDRect box = PointsBox(p, count);
    const double left = m.xx * box.left + m.x0 - ix, right = m.xx * box.right + m.x0 - ix;
    const double top = m.yy * box.top + m.y0 - iy, bottom = m.yy * box.bottom + m.y0 - iy;
    stamp.offsetX = static_cast<int>(std::floor(left)) - 1;
    stamp.offsetY = static_cast<int>(std::floor(top)) - 1;
    stamp.width = static_cast<int>(std::ceil(right)) + 1 - stamp.offsetX;
    stamp.height = static_cast<int>(std::ceil(bottom)) + 1 - stamp.offsetY;
    stamp.alpha.assign(static_cast<size_t>(stamp.width) * static_cast<size_t>(stamp.height), 0);
    // An 8-bit alpha surface: the white fill leaves exactly the coverage in it.
    cairo_surface_t *surface =
        cairo_image_surface_create(CAIRO_FORMAT_A8, stamp.width, stamp.height);
    cairo_t *cr = cairo_create(surface);
    // The shift puts device pixel (ix + offsetX, iy + offsetY) at the stamp's origin.
    cairo_matrix_t shifted = m;
    shifted.x0 -= ix + stamp.offsetX;
    shifted.y0 -= iy + stamp.offsetY;
    cairo_set_matrix(cr, &shifted);
    // The target's own smoothing and curve tolerance, so the stamp matches a direct fill of the
    // shape.
    cairo_set_antialias(cr, antialias);
    cairo_set_tolerance(cr, tolerance);
    {
        // The block ends the wx context before the surface is flushed and read.
        std::unique_ptr<wxGraphicsContext> gc(
            wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
        if (gc) {
            gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
            wxGraphicsPath path = gc->CreatePath();
            AddShape(path, kind, p, count);
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(*wxWHITE_BRUSH);
            // The same winding rule that FillShapes uses for its paths.
            gc->FillPath(path, wxWINDING_RULE);
        }
    }
    // Cairo requires a flush before the surface's pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The surface's rows may be longer than the stamp's, so each row is copied on its own; without
    // pixel data the stamp stays empty.
    if (data != nullptr)
        for (int y = 0; y < stamp.height; ++y)
            std::copy(data + static_cast<size_t>(y) * stride,
                      data + static_cast<size_t>(y) * stride + stamp.width,
                      stamp.alpha.begin() + static_cast<ptrdiff_t>(y) * stamp.width);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return stamp;
}

wxPenStyle ToPenStyle(int style) {
    switch (style) {
    case PS_DASH:
        return wxPENSTYLE_LONG_DASH;
    case PS_DOT:
        return wxPENSTYLE_DOT;
    case PS_DASHDOT:
    // Dash-dot-dot is drawn as dash-dot; any unknown style, 0 included, is solid.
    case PS_DASHDOTDOT:
        return wxPENSTYLE_DOT_DASH;
    default:
        return wxPENSTYLE_SOLID;
    }
}

} // namespace

wxColour ToWxColour(COLORREF colour) {
    return wxColour(static_cast<unsigned char>(GetRValue(colour)),
                    static_cast<unsigned char>(GetGValue(colour)),
                    static_cast<unsigned char>(GetBValue(colour)));
}

CGraphicsPlanDC::CGraphicsPlanDC(wxGraphicsContext *gc, int width, int height, int pixelsPerInchX,
                                 int pixelsPerInchY)
    : CPlanDC(pixelsPerInchX, pixelsPerInchY), m_gc(gc), m_width(width), m_height(height) {
    // Without a context the object still exists, but every drawing call returns at once.
    if (m_gc == nullptr)
        return;
    m_gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    // On a raster of device pixels the strokes and fills are smoothed on a grid of 4 x 4 samples
    // a pixel, not the finer default's: the same lines to the eye, at a fraction of the cost
    // of thousands of lines. A printer's page stays vectors, smoothed as its device does.
    auto *cr = m_gc->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer()
                   ? static_cast<cairo_t *>(m_gc->GetNativeContext())
                   : nullptr;
    if (cr == nullptr)
        return;
    const cairo_surface_type_t type = cairo_surface_get_type(cairo_get_target(cr));
    if (type == CAIRO_SURFACE_TYPE_IMAGE || type == CAIRO_SURFACE_TYPE_XLIB ||
        type == CAIRO_SURFACE_TYPE_XCB)
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    // Reached for any Cairo context, whether or not its target is a raster.
    m_raster.Open(cr);
}

CGraphicsPlanDC::~CGraphicsPlanDC() {
    // Shapes still gathered are drawn before the object goes.
    Flush();
}

// The target widened by kClipMargin on each side: an 800 x 600 target gives [-64, 864) x [-64,
// 664).
SDRect CGraphicsPlanDC::DeviceBounds() const {
    SDRect r;
    r.left = -kClipMargin;
    r.top = -kClipMargin;
    r.right = m_width + kClipMargin;
    r.bottom = m_height + kClipMargin;
    return r;
}

void CGraphicsPlanDC::ResolveFont() {
    const CPrgFont *wanted = GetFont();
    // Rebuilt only when the font pointer changed or no usable font is held yet.
    if (m_font.IsOk() && wanted == m_fontFor)
        return;
    m_font = wanted != nullptr ? wanted->GetWxFont() : wxFont();
    if (!m_font.IsOk())
        m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The native description is the key under which the text cache keeps this font's metrics and
    // pictures.
    m_fontKey = m_font.GetNativeFontInfoDesc().utf8_string();
    m_fontFor = wanted;
    // The new font still has to be set on the context by ApplyFont.
    m_fontValid = false;
}

void CGraphicsPlanDC::ApplyFont(COLORREF colour) {
    ResolveFont();
    // SetFont runs only after a font change, a cache call or a new colour.
    if (!m_fontValid || colour != m_fontColour) {
        m_gc->SetFont(m_font, ToWxColour(colour));
        m_fontColour = colour;
        m_fontValid = true;
    }
}

void CGraphicsPlanDC::DevTextMetrics(const std::string &text, double &width, double &height,
                                     double &descent) {
    width = height = descent = 0;
    if (m_gc == nullptr)
        return;
    // With a cache the metrics come from it.
    if (m_textCache != nullptr) {
        ResolveFont();
        const CPlanTextCache::SMetrics &m = m_textCache->Metrics(m_gc, m_font, m_fontKey, text);
        // The cache set the context's font its own way.
        m_fontValid = false;
        width = m.width;
        height = m.height;
        descent = m.descent;
        return;
    }
    // An already set colour is kept, so measuring alone does not set the font again.
    ApplyFont(m_fontValid ? m_fontColour : GetTextColor());
    double external = 0;
    m_gc->GetTextExtent(ToWx(text), &width, &height, &descent, &external);
}

void CGraphicsPlanDC::DevPolyline(const std::vector<SDPoint> &points, const SPlanPen &pen,
                                  double devWidth) {
    // Handed to the batch with the grouping and passed-over state of this moment.
    if (m_gc != nullptr)
        m_batch.Stroke(points, pen, devWidth, Grouped(), PassedOver());
}

// runEnds holds each run's end index, one past its last point: {3, 5} strokes points 0 to 2 and 3
// to 4 as two runs of one path in one stroke.
void CGraphicsPlanDC::StrokeRuns(const std::vector<SDPoint> &points,
                                 const std::vector<size_t> &runEnds, const SPlanPen &pen,
                                 double width) {
    // The pen is remade only when colour, style or width differ from the last one; its ends are
    // butt caps.
    if (!m_strokePenValid || pen.colour != m_strokePenFor.colour ||
        pen.style != m_strokePenFor.style || width != m_strokePenWidth) {
        m_strokePen =
            m_gc->CreatePen(wxGraphicsPenInfo(ToWxColour(pen.colour), width, ToPenStyle(pen.style))
                                .Cap(wxCAP_BUTT));
        m_strokePenFor = pen;
        m_strokePenWidth = width;
        m_strokePenValid = true;
    }
    wxGraphicsPath path = m_gc->CreatePath();
    size_t start = 0;
    for (size_t end : runEnds) {
        // Pixel centres: a one-pixel line at x = 10 covers the pixel column 10, as it did.
        path.MoveToPoint(points[start].x + 0.5, points[start].y + 0.5);
        for (size_t i = start + 1; i < end; ++i)
            path.AddLineToPoint(points[i].x + 0.5, points[i].y + 0.5);
        start = end;
    }
    m_gc->SetPen(m_strokePen);
    m_gc->StrokePath(path);
}

void CGraphicsPlanDC::FillShapes(EPlanFill kind, const std::vector<SDPoint> &points,
                                 const std::vector<size_t> &shapeEnds, COLORREF colour) {
    // When StampShapes draws the shapes, no path is built.
    if (StampShapes(kind, points, shapeEnds, colour))
        return;
    // The brush is made again only for a new colour.
    if (!m_brushValid || colour != m_brushFor) {
        m_brush = m_gc->CreateBrush(wxBrush(ToWxColour(colour)));
        m_brushFor = colour;
        m_brushValid = true;
    }
    wxGraphicsPath path = m_gc->CreatePath();
    size_t start = 0;
    for (size_t end : shapeEnds) {
        AddShape(path, kind, &points[start], end - start);
        start = end;
    }
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    m_gc->SetBrush(m_brush);
    // With the winding rule, overlapping shapes of one colour fill their union.
    m_gc->FillPath(path, wxWINDING_RULE);
}

// True when the shapes are drawn through a mask or nothing of them is visible; false leaves them
// to the caller's path fill. It needs Cairo, a raster target and a transform that only scales, by
// positive factors, and moves.
bool CGraphicsPlanDC::StampShapes(EPlanFill kind, const std::vector<SDPoint> &points,
                                  const std::vector<size_t> &shapeEnds, COLORREF colour) {
    // Drawn one by one, the shapes are the backend's own fills that the stamps are compared with.
    if (!m_batch.Gathering() || m_gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return false;
    auto *cr = static_cast<cairo_t *>(m_gc->GetNativeContext());
    if (cr == nullptr)
        return false;
    // A raster of device pixels only where the target is one: a printer's page stays vectors.
    const cairo_surface_type_t type = cairo_surface_get_type(cairo_get_target(cr));
    if (type != CAIRO_SURFACE_TYPE_IMAGE && type != CAIRO_SURFACE_TYPE_XLIB &&
        type != CAIRO_SURFACE_TYPE_XCB)
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0))
        return false;
    // Stamps hold shapes at one scale, so a new scale drops the mask and every kept stamp.
    if (m.xx != m_stampScaleX || m.yy != m_stampScaleY) {
        m_mask = CCoverageMask();
        m_stampScaleX = m.xx;
        m_stampScaleY = m.yy;
    }
    // Rectangles on whole pixels (the fiducial marks) cover each pixel wholly or not at all, as
    // a mask of them would; the backend fills them as boxes, quicker than it lays any mask.
    if (kind == FILL_RECT) {
        bool whole = true;
        for (size_t i = 0; i < points.size() && whole; ++i) {
            const double x = m.xx * points[i].x + m.x0, y = m.yy * points[i].y + m.y0;
            whole = x == std::floor(x) && y == std::floor(y);
        }
        if (whole)
            return false;
    }
    // The key holds kind, count and the first point's fraction of a pixel, then two values for
    // each further point: 2 + 2 + 2 * (count - 1) values in 13 allow at most 5 points.
    constexpr size_t kMostPoints = (CCoverageMask::kKeyValues - 2) / 2;
    SDRect all;
    size_t start = 0;
    for (size_t end : shapeEnds) {
        // A single empty shape, one of more than 5 points or one larger than kStampMost sends the
        // whole call to the path fill.
        if (end <= start || end - start > kMostPoints)
            return false;
        const SDRect box = PointsBox(&points[start], end - start);
        if (!std::isfinite(box.left) || !std::isfinite(box.right) || !std::isfinite(box.top) ||
            !std::isfinite(box.bottom) || (box.right - box.left) * m.xx > kStampMost ||
            (box.bottom - box.top) * m.yy > kStampMost)
            return false;
        all = start == 0 ? box : Joined(all, box);
        start = end;
    }
    // The mask covers the shapes where the target can show them.
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    // The clip extents come in user units and are taken to device pixels by m.
    cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
    // The mask starts one pixel before the shapes' box, as a stamp's margin does, and ends past
    // its far edges; both are cut to the clip.
    const double left =
        std::max(std::floor(m.xx * all.left + m.x0) - 1, std::floor(m.xx * clipLeft + m.x0));
    const double top =
        std::max(std::floor(m.yy * all.top + m.y0) - 1, std::floor(m.yy * clipTop + m.y0));
    const double right =
        std::min(std::ceil(m.xx * all.right + m.x0) + 2, std::ceil(m.xx * clipRight + m.x0));
    const double bottom =
        std::min(std::ceil(m.yy * all.bottom + m.y0) + 2, std::ceil(m.yy * clipBottom + m.y0));
    // All shapes lie outside the clip: nothing to draw, and none is drawn.
    if (right <= left || bottom <= top)
        return true;
    // Above kMaskMost pixels, about 4 million, a path fill is used instead.
    if ((right - left) * (bottom - top) > kMaskMost)
        return false;
    m_mask.Reset(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    const double tolerance = cairo_get_tolerance(cr);
    start = 0;
    for (size_t end : shapeEnds) {
        const SDPoint *p = &points[start];
        const size_t count = end - start;
        // The first point's device place splits into a whole pixel and a fraction: x = 10.25 gives
        // ix = 10 and key[2] = 0.25, so markers of one form at the same fraction share a stamp.
        const double x = m.xx * p[0].x + m.x0, y = m.yy * p[0].y + m.y0;
        const double ix = std::floor(x), iy = std::floor(y);
        CCoverageMask::Key key{};
        key[0] = kind;
        key[1] = static_cast<double>(count);
        key[2] = x - ix;
        key[3] = y - iy;
        // Offsets in user units name the same device form because the scale is fixed for the
        // mask's stamps.
        for (size_t i = 1; i < count; ++i) {
            key[2 + 2 * i] = p[i].x - p[0].x;
            key[3 + 2 * i] = p[i].y - p[0].y;
        }
        const CCoverageMask::SStamp *stamp = m_mask.Find(key);
        if (stamp == nullptr) {
            CCoverageMask::SStamp made = MakeStamp(kind, p, count, m, antialias, tolerance, ix, iy);
            made.key = key;
            // Keep may overwrite the oldest of 64 stamps, but this one is laid before the next
            // Keep.
            stamp = &m_mask.Keep(std::move(made));
        }
        m_mask.Add(*stamp, static_cast<int>(ix), static_cast<int>(iy));
        start = end;
    }
    // The Cairo surface uses the mask's own bytes; its stride is a multiple of four, as A8
    // surfaces need.
    cairo_surface_t *mask = cairo_image_surface_create_for_data(
        m_mask.Data(), CAIRO_FORMAT_A8, m_mask.Width(), m_mask.Height(), m_mask.Stride());
    cairo_save(cr);
    // With the identity matrix, the mask is placed at its device pixel position.
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
                         GetBValue(colour) / 255.0);
    cairo_mask_surface(cr, mask, m_mask.Left(), m_mask.Top());
    cairo_restore(cr);
    cairo_surface_destroy(mask);
    return true;
}

bool CGraphicsPlanDC::WritesPixels() const {
    // Pixels are written directly only while the batch is gathering and holds nothing waiting, and
    // m_raster can be written.
    return m_batch.Gathering() && !m_batch.Waiting() && m_raster.Usable();
}

bool CGraphicsPlanDC::FillWholePixels(const SDRect &rect, COLORREF colour) {
    constexpr double kMost = 1 << 30;
    for (double v : {rect.left, rect.top, rect.right, rect.bottom})
        if (!(std::fabs(v) < kMost) || v != std::floor(v))
            return false;
    if (!WritesPixels())
        return false;
    // The raster takes the colour packed as 0xRRGGBB.
    const uint32_t rgb = (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                         (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    // Edges given in either order fill the same box: left 10 and right 4 fill columns from 4 to
    // 10.
    m_raster.FillBox(static_cast<int>(std::min(rect.left, rect.right)),
                     static_cast<int>(std::min(rect.top, rect.bottom)),
                     static_cast<int>(std::max(rect.left, rect.right)),
                     static_cast<int>(std::max(rect.top, rect.bottom)), rgb);
    return true;
}

bool CGraphicsPlanDC::TextOntoPixels(double x, double y, const std::string &text, COLORREF colour,
                                     bool opaque, COLORREF background) {
    constexpr double kMost = 1 << 30;
    if (m_textCache == nullptr || !WritesPixels() || !(std::fabs(x) < kMost) ||
        !(std::fabs(y) < kMost))
        return false;
    ResolveFont();
    int width = 0, height = 0;
    const wxGraphicsBitmap *picture = m_textCache->Picture(m_gc, m_font, m_fontKey, text, colour,
                                                           opaque, background, width, height);
    // The cache set the context's font its own way.
    m_fontValid = false;
    // No picture means nothing to draw, and the text counts as done.
    if (picture == nullptr)
        return true;
    // A picture of another size would be scaled to the text's.
    auto *image = static_cast<cairo_surface_t *>(picture->GetNativeBitmap());
    if (image == nullptr || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_width(image) != width ||
        cairo_image_surface_get_height(image) != height)
        return false;
    // The position is rounded to the nearest pixel: 3.5 lands at 4, 3.49 at 3.
    return m_raster.Over(image, static_cast<int>(std::floor(x + 0.5)),
                         static_cast<int>(std::floor(y + 0.5)));
}

void CGraphicsPlanDC::DevText(double x, double y, const std::string &text, COLORREF colour,
                              bool opaque, COLORREF background) {
    if (m_gc == nullptr)
        return;
    // Shapes gathered before the text are drawn first, so the text lies above them.
    Flush();
    // Passed-over text draws nothing.
    if (PassedOver() || TextOntoPixels(x, y, text, colour, opaque, background))
        return;
    if (m_textCache != nullptr) {
        ResolveFont();
        m_textCache->Draw(m_gc, m_font, m_fontKey, text, x, y, colour, opaque, background);
        m_fontValid = false;
        return;
    }
    ApplyFont(colour);
    wxString s = ToWx(text);
    // Opaque text is drawn with its background colour behind it.
    if (opaque) {
        wxGraphicsBrush brush = m_gc->CreateBrush(wxBrush(ToWxColour(background)));
        m_gc->DrawText(s, x, y, brush);
    } else {
        m_gc->DrawText(s, x, y);
    }
}

void CGraphicsPlanDC::DevFillRect(const SDRect &rect, COLORREF colour) {
    // A whole-pixel rectangle is written straight to the raster unless it is passed over;
    // otherwise the batch gets it.
    if (m_gc == nullptr || (!PassedOver() && FillWholePixels(rect, colour)))
        return;
    m_batch.FillBox(FILL_RECT, rect, colour, PassedOver());
}

void CGraphicsPlanDC::DevFillEllipse(const SDRect &box, COLORREF colour) {
    // Ellipses always go to the batch.
    if (m_gc != nullptr)
        m_batch.FillBox(FILL_ELLIPSE, box, colour, PassedOver());
}

void CGraphicsPlanDC::DevFillPolygon(const std::vector<SDPoint> &points, COLORREF colour) {
    // Polygons always go to the batch, with the passed-over state of this moment.
    if (m_gc != nullptr)
        m_batch.FillPolygon(points, colour, PassedOver());
}
