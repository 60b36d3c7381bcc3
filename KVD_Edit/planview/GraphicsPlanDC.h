#pragma once

#include "KVD_Edit/planview/CoverageMask.h"
#include "KVD_Edit/planview/PlanDC.h"
#include "KVD_Edit/planview/PlanDrawBatch.h"
#include "KVD_Edit/planview/RasterTarget.h"

#include <wx/font.h>
#include <wx/graphics.h>

#include <string>

// The plan view's drawing context over a wxGraphicsContext (anti-aliased, cairo on GTK): the
// window's buffered paint context, an offscreen bitmap or a printer page. Coordinates reach the
// graphics context in device pixels, already clipped, so its own transform stays the identity.
//
// Strokes and fills are gathered into few paths (CPlanDrawBatch): the GPS layers of a line, a
// stroke and a marker for each of its fixes, cost a path or two, not two for every fix.
class CGraphicsPlanDC : public CPlanDC, private IPlanBatchTarget {
public:
    // gc is borrowed; width and height are the target's size in device pixels.
    CGraphicsPlanDC(wxGraphicsContext *gc, int width, int height, int pixelsPerInchX = 96,
                    int pixelsPerInchY = 96);
    ~CGraphicsPlanDC() override;

    SDRect DeviceBounds() const override;
    void UseTextCache(CPlanTextCache *cache) override { m_textCache = cache; }
    // Draws what is gathered: strokes in one pen, and fills of one colour, wait until the pen
    // or colour changes, a text comes, a group ends, and here. Call it before drawing on the
    // graphics context directly.
    void Flush() { m_batch.Flush(); }
    // Whether fills are gathered (the default); off, each is drawn as it comes, as the pictures
    // of both ways are compared.
    void SetGathering(bool gather) { m_batch.SetGathering(gather); }

protected:
    void DevTextMetrics(const std::string &text, double &width, double &height,
                        double &descent) override;
    void DevPolyline(const std::vector<SDPoint> &points, const SPlanPen &pen,
                     double devWidth) override;
    void DevText(double x, double y, const std::string &text, COLORREF colour, bool opaque,
                 COLORREF background) override;
    void DevFillRect(const SDRect &rect, COLORREF colour) override;
    void DevFillEllipse(const SDRect &box, COLORREF colour) override;
    void DevFillPolygon(const std::vector<SDPoint> &points, COLORREF colour) override;
    void DevEndGroup() override { Flush(); }

private:
    // The toolkit font of the font selected, made when the selection changed.
    void ResolveFont();
    void ApplyFont(COLORREF colour);
    void StrokeRuns(const std::vector<SDPoint> &points, const std::vector<size_t> &runEnds,
                    const SPlanPen &pen, double width) override;
    void FillShapes(EPlanFill kind, const std::vector<SDPoint> &points,
                    const std::vector<size_t> &shapeEnds, COLORREF colour) override;
    // Small shapes are laid as stamps into one coverage mask composited in the colour once
    // (CCoverageMask): false, drawing nothing, where the target or the shapes do not allow it.
    bool StampShapes(EPlanFill kind, const std::vector<SDPoint> &points,
                     const std::vector<size_t> &shapeEnds, COLORREF colour);
    // Whether the target's pixels are written straight now: an image in memory, gathering on
    // (drawn one by one, the backend draws what the pixels are compared with) and nothing
    // waiting to be drawn before.
    bool WritesPixels() const;
    // A box of whole pixels filled straight into the target; false when the backend fills it.
    bool FillWholePixels(const SDRect &rect, COLORREF colour);
    // A text's picture laid straight onto the target; false when the backend draws it.
    bool TextOntoPixels(double x, double y, const std::string &text, COLORREF colour, bool opaque,
                        COLORREF background);

    wxGraphicsContext *m_gc;
    int m_width;
    int m_height;
    const CPrgFont *m_fontFor = nullptr;
    bool m_fontValid = false;
    COLORREF m_fontColour = 0;
    wxFont m_font;
    std::string m_fontKey; // names m_font for the text cache
    CPlanTextCache *m_textCache = nullptr;
    // Pens and brushes are made once per change.
    wxGraphicsPen m_strokePen;
    SPlanPen m_strokePenFor;
    double m_strokePenWidth = 0;
    bool m_strokePenValid = false;
    wxGraphicsBrush m_brush;
    COLORREF m_brushFor = 0;
    bool m_brushValid = false;
    CPlanDrawBatch m_batch{*this};
    CRasterTarget m_raster;
    // The stamps hold for the target's scale they were made under.
    CCoverageMask m_mask;
    double m_stampScaleX = 0;
    double m_stampScaleY = 0;
};

// The toolkit colour of a platform colour value.
wxColour ToWxColour(COLORREF colour);
