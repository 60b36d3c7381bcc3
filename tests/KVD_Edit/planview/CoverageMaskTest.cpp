#include "KVD_Edit/planview/CoverageMask.h"

#include <gtest/gtest.h>

namespace {

CCoverageMask::SStamp Stamp(int width, int height, int offset, uint8_t value) {
    CCoverageMask::SStamp stamp;
    stamp.width = width;
    stamp.height = height;
    stamp.offsetX = stamp.offsetY = offset;
    stamp.alpha.assign(static_cast<size_t>(width * height), value);
    return stamp;
}

uint8_t At(CCoverageMask &mask, int x, int y) {
    return mask.Data()[(y - mask.Top()) * mask.Stride() + (x - mask.Left())];
}

} // namespace

// Two coverages of a pixel add up as one fill drawn over another in the same colour does:
// whole stays whole, nothing adds nothing, two halves make three quarters.
TEST(CoverageMask, CoveragesCombineAsOneDrawnOverTheOther) {
    struct SCase {
        uint8_t a, b, combined;
    };
    for (const SCase &c : {SCase{0, 0, 0}, SCase{0, 200, 200}, SCase{255, 17, 255},
                           SCase{128, 128, 192}, SCase{64, 255, 255}, SCase{1, 1, 2}}) {
        EXPECT_EQ(c.combined, CCoverageMask::Combine(c.a, c.b)) << int(c.a) << "+" << int(c.b);
        EXPECT_EQ(c.combined, CCoverageMask::Combine(c.b, c.a));
    }
}

// Stamps land at their shape's pixel plus their offset, combine where they overlap, and are cut
// at every edge of the mask; the rows keep the backend's four-byte stride.
TEST(CoverageMask, StampsLandAtTheirPlaceAndAreCutAtTheEdges) {
    CCoverageMask mask;
    mask.Reset(10, 20, 5, 4);
    EXPECT_EQ(8, mask.Stride());
    const CCoverageMask::SStamp &half = mask.Keep(Stamp(3, 3, -1, 128));
    mask.Add(half, 11, 21); // covers 10..12 x 20..22
    mask.Add(half, 12, 22); // covers 11..13 x 21..23: overlaps in 11..12 x 21..22
    mask.Add(half, 9, 19);  // mostly outside: only 10 x 20 is inside
    mask.Add(half, 16, 24); // 15..17 x 23..25: outside on the right and below
    EXPECT_EQ(CCoverageMask::Combine(128, 128), At(mask, 10, 20));
    EXPECT_EQ(128, At(mask, 12, 20));
    EXPECT_EQ(CCoverageMask::Combine(128, 128), At(mask, 11, 21));
    EXPECT_EQ(128, At(mask, 13, 23));
    EXPECT_EQ(0, At(mask, 14, 20));
    EXPECT_EQ(0, At(mask, 10, 23));
    for (int row = 0; row < 4; ++row)
        for (int pad = 5; pad < 8; ++pad)
            EXPECT_EQ(0, mask.Data()[row * mask.Stride() + pad]);
}

// A stamp is found by its key until more than the kept number have been made since.
TEST(CoverageMask, StampsAreFoundByTheirKeyWhileKept) {
    CCoverageMask mask;
    CCoverageMask::Key first{};
    first[0] = 1;
    CCoverageMask::SStamp stamp = Stamp(1, 1, 0, 9);
    stamp.key = first;
    mask.Keep(stamp);
    ASSERT_NE(nullptr, mask.Find(first));
    EXPECT_EQ(9, mask.Find(first)->alpha[0]);
    CCoverageMask::Key other = first;
    other[3] = 0.5;
    EXPECT_EQ(nullptr, mask.Find(other));
    for (size_t i = 0; i < CCoverageMask::kMostStamps; ++i) {
        CCoverageMask::SStamp more = Stamp(1, 1, 0, 1);
        more.key = first;
        more.key[1] = static_cast<double>(i + 1);
        mask.Keep(more);
    }
    EXPECT_EQ(nullptr, mask.Find(first));
}
