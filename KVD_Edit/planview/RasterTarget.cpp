/*
 * Writes the pixels of a cairo image surface directly, instead of through cairo, for opaque
 * whole-pixel boxes and for pictures placed at whole-pixel positions. Open accepts a context only
 * if its target is an RGB24 or ARGB32 image, it is drawn at its own scale with a whole-pixel
 * translation, and it is clipped to at most one whole-pixel rectangle. Open then records the data
 * pointer, the stride, that translation as offsets, and the clip in image pixels. FillBox and Over
 * each move their box by the offsets and Cut it to the clip. They call Begin before writing and
 * End after. Usable rechecks the matrix and the group target seen at Open.
 */
#include "KVD_Edit/planview/RasterTarget.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// True for a finite integer below 1e9 in magnitude, so the later casts to int are exact; NaN and
// infinity fail isfinite.
bool Whole(double v) {
    return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9;
}

// Each of the two 8-bit values in the bytes 0 and 2 of x times a / 255, rounded to the nearest
// as the backend multiplies 8-bit values.
inline uint32_t MultiplyPair(uint32_t x, uint32_t a) {
    // Two channels sit in separate 16-bit lanes, so each product (at most 255 * 255) stays in its
    // lane; the added 0x80 per lane rounds.
    uint32_t t = (x & 0x00FF00FFu) * a + 0x00800080u;
    // Adding t >> 8 before the last shift makes the division by 256 act as one by 255: for x = a =
    // 255, t = 65153, then (65153 + 254) >> 8 = 255.
    t = (t + ((t >> 8) & 0x00FF00FFu)) >> 8;
    return t & 0x00FF00FFu;
}

// One 32-bit pixel s laid over d: each channel s + d * (255 - alpha of s), at most 255.
inline uint32_t OverPixel(uint32_t s, uint32_t d) {
    // The source is premultiplied, so only the destination is scaled, by 255 minus the source's
    // top (alpha) byte.
    const uint32_t inverse = 255 - (s >> 24);
    // The low pass handles bytes 0 and 2 (blue and red in cairo's 32-bit layout); the high pass
    // handles bytes 1 and 3 (green and alpha).
    uint32_t low = MultiplyPair(d, inverse) + (s & 0x00FF00FFu);
    uint32_t high = MultiplyPair(d >> 8, inverse) + ((s >> 8) & 0x00FF00FFu);
    // A sum past 255 sets the bit above its byte: the byte becomes 255.
    low |= 0x01000100u - ((low >> 8) & 0x00010001u);
    high |= 0x01000100u - ((high >> 8) & 0x00010001u);
    // Puts the two lane pairs back into their byte positions.
    return (low & 0x00FF00FFu) | ((high & 0x00FF00FFu) << 8);
}

} // namespace

// Resetting first means every false return leaves m_data null, which FillBox, Over and Usable
// test.
bool CRasterTarget::Open(cairo_t *cr) {
    *this = CRasterTarget();
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_surface_t *surface = cairo_get_target(cr);
    // Drawing into a group lands in a surface of its own.
    if (surface == nullptr || cairo_get_group_target(cr) != surface ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return false;
    // The image's pixels are its device space: no scale or offset of the surface's own.
    double scaleX = 0, scaleY = 0, deviceX = 0, deviceY = 0;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    cairo_surface_get_device_offset(surface, &deviceX, &deviceY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Only a pure whole-pixel translation passes: a matrix (1, 0, 0, 1, 10, -3) gives offsets 10
    // and -3, and any scale, shear or fractional shift is refused.
    if (scaleX != 1 || scaleY != 1 || deviceX != 0 || deviceY != 0 || m.xx != 1 || m.yy != 1 ||
        m.xy != 0 || m.yx != 0 || !Whole(m.x0) || !Whole(m.y0))
        return false;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int offsetX = static_cast<int>(m.x0);
    const int offsetY = static_cast<int>(m.y0);
    // The clip met with the whole image is one rectangle exactly when the clip is none or one.
    cairo_save(cr);
    // The image in user space starts at (-offsetX, -offsetY), so this intersects the current clip
    // with the image.
    cairo_rectangle(cr, -offsetX, -offsetY, width, height);
    cairo_clip(cr);
    cairo_rectangle_list_t *list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    // With zero rectangles the clip misses the image; the clip fields stay 0, and Cut then leaves
    // nothing to draw.
    bool open =
        list != nullptr && list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1;
    if (open && list->num_rectangles == 1) {
        const cairo_rectangle_t &r = list->rectangles[0];
        open = Whole(r.x) && Whole(r.y) && Whole(r.width) && Whole(r.height);
        if (open) {
            // The rectangles are in user space; adding the offset gives image pixels. For example,
            // r.x = 5 with offsetX 10 gives m_clipLeft 15.
            m_clipLeft = static_cast<int>(r.x) + offsetX;
            m_clipTop = static_cast<int>(r.y) + offsetY;
            m_clipRight = m_clipLeft + static_cast<int>(r.width);
            m_clipBottom = m_clipTop + static_cast<int>(r.height);
        }
    }
    cairo_rectangle_list_destroy(list);
    if (!open)
        return false;
    cairo_surface_flush(surface);
    m_data = cairo_image_surface_get_data(surface);
    if (m_data == nullptr)
        return false;
    m_cr = cr;
    m_surface = surface;
    m_stride = cairo_image_surface_get_stride(surface);
    m_alpha = format == CAIRO_FORMAT_ARGB32;
    // Saved in the same order Usable reads them, so the two can be compared element by element.
    const double values[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    std::copy(values, values + 6, m_matrix);
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    return true;
}

bool CRasterTarget::Usable() const {
    if (m_data == nullptr)
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    const double values[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // Exact equality of all six values: a transform changed and not restored, or a group pushed
    // since Open, makes this false.
    return std::equal(values, values + 6, m_matrix) && cairo_get_group_target(m_cr) == m_surface;
}

bool CRasterTarget::Cut(int &left, int &top, int &right, int &bottom) const {
    // Example: offsetX 10, clip 0..100, box -20..5 becomes max(-10, 0) = 0 .. min(15, 100) = 15.
    // The clip lies inside the image, so every later row and column index is in bounds.
    left = std::max(left + m_offsetX, m_clipLeft);
    top = std::max(top + m_offsetY, m_clipTop);
    right = std::min(right + m_offsetX, m_clipRight);
    bottom = std::min(bottom + m_offsetY, m_clipBottom);
    return left < right && top < bottom;
}

void CRasterTarget::Begin() {
    // Makes cairo finish any pending drawing into the memory before it is overwritten.
    cairo_surface_flush(m_surface);
}

void CRasterTarget::End(int left, int top, int right, int bottom) {
    // Tells cairo the rectangle's bytes changed behind its back, as width and height rather than
    // corners.
    cairo_surface_mark_dirty_rectangle(m_surface, left, top, right - left, bottom - top);
}

void CRasterTarget::FillBox(int left, int top, int right, int bottom, uint32_t rgb) {
    if (m_data == nullptr || !Cut(left, top, right, bottom))
        return;
    Begin();
    // The alpha byte is forced to 255, so ARGB32 targets get an opaque pixel.
    const uint32_t pixel = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (int y = top; y < bottom; ++y) {
        // The row offset is computed in ptrdiff_t so y * stride cannot overflow int on tall
        // images.
        auto *row = reinterpret_cast<uint32_t *>(m_data + static_cast<ptrdiff_t>(y) * m_stride);
        std::fill(row + left, row + right, pixel);
    }
    End(left, top, right, bottom);
}

bool CRasterTarget::Over(cairo_surface_t *picture, int x, int y) {
    if (m_data == nullptr || picture == nullptr ||
        cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32)
        return false;
    // Brings any pending cairo drawing into the picture's memory before reading it.
    cairo_surface_flush(picture);
    const uint8_t *data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    int left = x, top = y, right = x + width, bottom = y + height;
    if (data == nullptr || !Cut(left, top, right, bottom))
        return true;
    Begin();
    // The picture's pixel under image pixel (px, py).
    const int fromX = x + m_offsetX, fromY = y + m_offsetY;
    for (int py = top; py < bottom; ++py) {
        auto *row = reinterpret_cast<uint32_t *>(m_data + static_cast<ptrdiff_t>(py) * m_stride);
        const auto *source =
            reinterpret_cast<const uint32_t *>(data + static_cast<ptrdiff_t>(py - fromY) * stride);
        for (int px = left; px < right; ++px) {
            // Cut keeps px at or after x + m_offsetX, so the index starts at 0 and stays below the
            // picture's width.
            const uint32_t s = source[px - fromX];
            // An all-zero premultiplied pixel leaves the destination unchanged.
            if (s == 0)
                continue;
            // An image without alpha reads as opaque beneath.
            const uint32_t d = m_alpha ? row[px] : (row[px] | 0xFF000000u);
            // An alpha of 255 makes inverse 0, so an opaque source simply replaces the pixel.
            row[px] = s >= 0xFF000000u ? s : OverPixel(s, d);
        }
    }
    End(left, top, right, bottom);
    return true;
}
