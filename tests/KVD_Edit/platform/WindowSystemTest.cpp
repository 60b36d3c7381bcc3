#include "KVD_Edit/platform/WindowSystem.h"

#include <gtest/gtest.h>

// A dialog's frame is brought into the work area of its screen, moved before it is shrunk.
TEST(WindowSystem, ADialogsFrameIsBroughtIntoTheWorkArea) {
    const wxRect area(0, 30, 1280, 970); // a panel takes the screen's top 30 pixels
    const struct {
        const char *name;
        wxRect frame;
        wxRect fitted;
    } rows[] = {
        {"inside", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"past the bottom by its title bar", {200, 193, 1096, 822}, {184, 178, 1096, 822}},
        {"above the area", {10, 0, 300, 200}, {10, 30, 300, 200}},
        {"left of the screen", {-50, 300, 300, 200}, {0, 300, 300, 200}},
        {"taller than the area", {100, 20, 400, 1100}, {100, 30, 400, 970}},
        {"wider than the area", {-10, 100, 1400, 200}, {0, 100, 1280, 200}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowSystem::FitFrameInArea(row.frame, area), row.fitted);
    }
}
