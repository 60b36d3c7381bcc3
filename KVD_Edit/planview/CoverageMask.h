#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The coverage of many small shapes of one colour, gathered in one 8-bit mask so that the
// backend composites the colour once instead of rasterising a path of thousands of shapes.
//
// A shape's coverage is a stamp: its smoothed pixels as the backend rasterises it alone, made
// once for each shape that differs in size, form or where it falls within a pixel, and laid
// into the mask at each shape's whole-pixel place. Where stamps overlap they combine as drawing
// one over the other in the same colour combines them (a + b - ab): the picture is the one the
// shapes drawn one by one give.
class CCoverageMask {
public:
    // A shape as the stamps tell shapes apart: its kind, the offsets of its points from its
    // first, and where its first point falls within a device pixel.
    static constexpr size_t kKeyValues = 13;
    using Key = std::array<double, kKeyValues>;

    struct SStamp {
        Key key{};
        int width = 0;
        int height = 0;
        // Where the stamp's first pixel lies relative to the whole pixel of the shape's first
        // point.
        int offsetX = 0;
        int offsetY = 0;
        std::vector<uint8_t> alpha; // width * height, rows top down
    };

    // Past this many stamps kept, the oldest are made again when asked for.
    static constexpr size_t kMostStamps = 64;

    // The stamp kept for key; null when none is.
    const SStamp *Find(const Key &key);
    // Keeps stamp (its key set) and returns it.
    const SStamp &Keep(SStamp stamp);

    // Starts a mask of the device pixels [left, left + width) x [top, top + height), nothing
    // covered.
    void Reset(int left, int top, int width, int height);
    // Lays stamp at the whole device pixel (x, y) of a shape's first point; what falls outside
    // the mask is cut.
    void Add(const SStamp &stamp, int x, int y);

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Rows of Stride() bytes, as the backend's 8-bit images lay them out.
    uint8_t *Data() { return m_data.data(); }
    int Stride() const { return m_stride; }

    // Two coverages of one pixel, one laid over the other.
    static uint8_t Combine(uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(a + b - (a * b + 127) / 255);
    }

private:
    std::vector<SStamp> m_stamps;
    size_t m_next = 0; // the stamp replaced next once kMostStamps are kept
    const SStamp *m_last = nullptr;
    std::vector<uint8_t> m_data;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};
