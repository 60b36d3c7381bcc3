#include "KVD_Edit/planview/GraphicsPlanDC.h"

#include "KVD_Edit/planview/PlanTextCache.h"
#include "KVD_Edit/planview/PrgFont.h"
#include "KVD_Edit/platform/WxText.h"

#include <wx/brush.h>
#include <wx/pen.h>
#include <wx/settings.h>

namespace {

// Room beyond the target's edges, so that wide pens and the outer half of border lines are
// drawn in full while nothing far away reaches the backend.
constexpr double kClipMargin = 64;

wxPenStyle ToPenStyle(int style) {
    switch (style) {
    case PS_DASH:
        return wxPENSTYLE_LONG_DASH;
    case PS_DOT:
        return wxPENSTYLE_DOT;
    case PS_DASHDOT:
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
    if (m_gc != nullptr)
        m_gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
}

CGraphicsPlanDC::~CGraphicsPlanDC() {
    Flush();
}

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
    if (m_font.IsOk() && wanted == m_fontFor)
        return;
    m_font = wanted != nullptr ? wanted->GetWxFont() : wxFont();
    if (!m_font.IsOk())
        m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_fontKey = m_font.GetNativeFontInfoDesc().utf8_string();
    m_fontFor = wanted;
    m_fontValid = false;
}

void CGraphicsPlanDC::ApplyFont(COLORREF colour) {
    ResolveFont();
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
    ApplyFont(m_fontValid ? m_fontColour : GetTextColor());
    double external = 0;
    m_gc->GetTextExtent(ToWx(text), &width, &height, &descent, &external);
}

void CGraphicsPlanDC::DevPolyline(const std::vector<SDPoint> &points, const SPlanPen &pen,
                                  double devWidth) {
    if (m_gc != nullptr)
        m_batch.Stroke(points, pen, devWidth, Grouped(), PassedOver());
}

void CGraphicsPlanDC::StrokeRuns(const std::vector<SDPoint> &points,
                                 const std::vector<size_t> &runEnds, const SPlanPen &pen,
                                 double width) {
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
    if (!m_brushValid || colour != m_brushFor) {
        m_brush = m_gc->CreateBrush(wxBrush(ToWxColour(colour)));
        m_brushFor = colour;
        m_brushValid = true;
    }
    wxGraphicsPath path = m_gc->CreatePath();
    size_t start = 0;
    for (size_t end : shapeEnds) {
        const SDPoint *p = &points[start];
        switch (kind) {
        case FILL_RECT:
            path.AddRectangle(p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
            break;
        case FILL_ELLIPSE:
            path.AddEllipse(p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
            break;
        default:
            path.MoveToPoint(p[0].x, p[0].y);
            for (size_t i = start + 1; i < end; ++i)
                path.AddLineToPoint(points[i].x, points[i].y);
            path.CloseSubpath();
            break;
        }
        start = end;
    }
    m_gc->SetPen(*wxTRANSPARENT_PEN);
    m_gc->SetBrush(m_brush);
    m_gc->FillPath(path, wxWINDING_RULE);
}

void CGraphicsPlanDC::DevText(double x, double y, const std::string &text, COLORREF colour,
                              bool opaque, COLORREF background) {
    if (m_gc == nullptr)
        return;
    Flush();
    if (PassedOver())
        return;
    if (m_textCache != nullptr) {
        ResolveFont();
        m_textCache->Draw(m_gc, m_font, m_fontKey, text, x, y, colour, opaque, background);
        m_fontValid = false;
        return;
    }
    ApplyFont(colour);
    wxString s = ToWx(text);
    if (opaque) {
        wxGraphicsBrush brush = m_gc->CreateBrush(wxBrush(ToWxColour(background)));
        m_gc->DrawText(s, x, y, brush);
    } else {
        m_gc->DrawText(s, x, y);
    }
}

void CGraphicsPlanDC::DevFillRect(const SDRect &rect, COLORREF colour) {
    if (m_gc != nullptr)
        m_batch.FillBox(FILL_RECT, rect, colour, PassedOver());
}

void CGraphicsPlanDC::DevFillEllipse(const SDRect &box, COLORREF colour) {
    if (m_gc != nullptr)
        m_batch.FillBox(FILL_ELLIPSE, box, colour, PassedOver());
}

void CGraphicsPlanDC::DevFillPolygon(const std::vector<SDPoint> &points, COLORREF colour) {
    if (m_gc != nullptr)
        m_batch.FillPolygon(points, colour, PassedOver());
}
