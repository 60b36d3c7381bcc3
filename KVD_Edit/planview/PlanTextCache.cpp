/*
 * Lays out each text once per font key and keeps a picture of it for each colour, background and
 * opacity it is drawn with. Find joins the font key and text into the map key and measures new
 * texts on the caller's context. Metrics returns those numbers. Picture renders a bitmap the first
 * time a combination is asked for, and Draw lays it at the nearest whole pixel. Measuring and
 * rendering both add to m_layouts.
 */
#include "KVD_Edit/planview/PlanTextCache.h"

#include "KVD_Edit/planview/GraphicsPlanDC.h"
#include "KVD_Edit/platform/WxText.h"

#include <wx/brush.h>
#include <wx/image.h>

#include <cmath>
#include <memory>

CPlanTextCache::SEntry &CPlanTextCache::Find(wxGraphicsContext *gc, const wxFont &font,
                                             const std::string &fontKey, const std::string &text) {
    // Assigning into the member reuses its buffer from earlier look-ups instead of building a new
    // string each time.
    m_key.assign(fontKey);
    m_key.push_back('\n');
    m_key.append(text);
    auto it = m_entries.find(m_key);
    if (it != m_entries.end())
        return it->second;
    // operator[] inserts a default entry that is filled in place; the returned reference stays
    // valid while later texts are added.
    SEntry &entry = m_entries[m_key];
    double external = 0;
    gc->SetFont(font, *wxBLACK);
    gc->GetTextExtent(ToWx(text), &entry.metrics.width, &entry.metrics.height,
                      &entry.metrics.descent, &external);
    ++m_layouts;
    // Extents round up so the picture covers the whole text: a width of 41.2 gives 42 pixels.
    entry.pixelWidth = static_cast<int>(std::ceil(entry.metrics.width));
    entry.pixelHeight = static_cast<int>(std::ceil(entry.metrics.height));
    return entry;
}

const CPlanTextCache::SMetrics &CPlanTextCache::Metrics(wxGraphicsContext *gc, const wxFont &font,
                                                        const std::string &fontKey,
                                                        const std::string &text) {
    return Find(gc, font, fontKey, text).metrics;
}

wxGraphicsBitmap CPlanTextCache::Render(const wxFont &font, const std::string &text,
                                        const SEntry &entry, COLORREF colour, bool opaque,
                                        COLORREF background) {
    // Every pixel starts as the background, fully opaque or fully transparent, so a transparent
    // picture shows only the glyphs.
    wxImage image(entry.pixelWidth, entry.pixelHeight);
    image.InitAlpha();
    const wxColour fill = ToWxColour(background);
    const size_t pixels = static_cast<size_t>(entry.pixelWidth) * entry.pixelHeight;
    unsigned char *rgb = image.GetData();
    unsigned char *alpha = image.GetAlpha();
    for (size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = fill.Red();
        rgb[3 * i + 1] = fill.Green();
        rgb[3 * i + 2] = fill.Blue();
        alpha[i] = opaque ? 255 : 0;
    }
    {
        // The block ends the context before the image is read, so what it drew is in the image.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        // A null bitmap stays in the entry's map, and Picture keeps returning null for that
        // combination.
        if (!gc)
            return wxGraphicsBitmap();
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetFont(font, ToWxColour(colour));
        gc->DrawText(ToWx(text), 0, 0);
    }
    ++m_layouts;
    return wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(image);
}

const wxGraphicsBitmap *CPlanTextCache::Picture(wxGraphicsContext *gc, const wxFont &font,
                                                const std::string &fontKey, const std::string &text,
                                                COLORREF colour, bool opaque, COLORREF background,
                                                int &width, int &height) {
    SEntry &entry = Find(gc, font, fontKey, text);
    width = entry.pixelWidth;
    height = entry.pixelHeight;
    // Width and height are still reported for a text with no extent.
    if (entry.pixelWidth <= 0 || entry.pixelHeight <= 0)
        return nullptr;
    const unsigned long long look = (static_cast<unsigned long long>(colour) << 32) |
                                    (static_cast<unsigned long long>(background) << 1) |
                                    (opaque ? 1u : 0u);
    auto it = entry.pictures.find(look);
    if (it == entry.pictures.end())
        it = entry.pictures
                 .emplace(look,
                          Render(font, text, entry, colour, opaque, opaque ? background : colour))
                 .first;
    return it->second.IsNull() ? nullptr : &it->second;
}

void CPlanTextCache::Draw(wxGraphicsContext *gc, const wxFont &font, const std::string &fontKey,
                          const std::string &text, double x, double y, COLORREF colour, bool opaque,
                          COLORREF background) {
    int width = 0, height = 0;
    const wxGraphicsBitmap *picture =
        Picture(gc, font, fontKey, text, colour, opaque, background, width, height);
    if (picture != nullptr)
        gc->DrawBitmap(*picture, std::floor(x + 0.5), std::floor(y + 0.5), width, height);
}
