#pragma once

#include <cstdint>

// The backend's own types, opened only by the source.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The pixels of a drawing context's target, written straight for the two kinds of drawing whose
// pixels are plain to compute: a box of whole pixels filled with an opaque colour (which covers
// each pixel wholly or not at all), and a picture laid at a whole pixel at its own size (each
// pixel laid over the one beneath as the backend composites it). The map's fiducials are
// thousands of such boxes and pictures; each costs the backend a path, a pattern and a
// composite, and here a few rows of pixels. The pixels are those the backend gives the same
// drawing, to the bit.
//
// Only a target that is an image of 32-bit pixels in memory, drawn at its own scale with whole
// pixel offsets and clipped at most to one rectangle of whole pixels, is opened; the backend
// draws on every other (a printer's page, a scaled or turned context).
class CRasterTarget {
public:
    // Opens cr's target when it is such an image; false leaves it closed.
    bool Open(cairo_t *cr);
    // Whether the target is open and cr is still drawn as it was when opened (the context's
    // transform may change for a while, as for the compass).
    bool Usable() const;

    // Fills the device pixels [left, right) x [top, bottom), cut to the target and its clip,
    // with the opaque colour rgb (0xRRGGBB).
    void FillBox(int left, int top, int right, int bottom, uint32_t rgb);
    // Lays picture (an image of the backend, premultiplied 32-bit pixels with alpha) at its
    // own size with its top-left pixel at device pixel (x, y) over the target, cut to the
    // target and its clip; false, drawing nothing, for a picture of another kind or a target
    // not open.
    bool Over(cairo_surface_t *picture, int x, int y);

private:
    // Cuts the box to the clip; false when nothing of it is left.
    bool Cut(int &left, int &top, int &right, int &bottom) const;
    // Before the pixels are written: cairo's drawing so far is in them; after, cairo knows the
    // box changed.
    void Begin();
    void End(int left, int top, int right, int bottom);

    cairo_t *m_cr = nullptr;
    cairo_surface_t *m_surface = nullptr;
    uint8_t *m_data = nullptr;
    int m_stride = 0;
    bool m_alpha = false;    // the target keeps an alpha channel (ARGB32), not only colour (RGB24)
    double m_matrix[6] = {}; // the context's transform when opened
    // From the context's user space to the pixels of the image.
    int m_offsetX = 0;
    int m_offsetY = 0;
    // The clip in device pixels, within the image.
    int m_clipLeft = 0;
    int m_clipTop = 0;
    int m_clipRight = 0;
    int m_clipBottom = 0;
};
