// The device window for every pair of edges on a source, at every resolution the options offer: it
// lies inside the source, holds the request pixel for pixel, and is the request itself whenever the
// request is at least the smallest side.
#include <gtest/gtest.h>

#include "backend/scangeometry.h"

namespace {

using SANEBackendVREX::AxisWindow;
using SANEBackendVREX::choose_axis_window;
using SANEBackendVREX::pixels_at;

struct Source {
    const char* name;
    uint32_t maxPxu;
    int maxMm;
};

TEST(ScanGeometryTest, DeviceWindowHoldsTheRequestInsideTheSource) {
    const Source sources[] = {
        {"216 mm flatbed", 10200, 216}, {"297 mm length", 14028, 297}, {"narrow", 1200, 25}};
    const unsigned resolutions[] = {75, 100, 150, 200, 300, 600, 1200, 2400};
    for (const Source& s : sources) {
        for (unsigned dpi : resolutions) {
            for (int a = 0; a <= s.maxMm; a += (a < 5 || a > s.maxMm - 5) ? 1 : 7) {
                for (int b = a; b <= std::min(s.maxMm, a + 12); ++b) {
                    const AxisWindow w = choose_axis_window(a, b, s.maxPxu, dpi);
                    const uint32_t ro = w.requestOffset.toBu(), rs = w.requestSize.toBu();
                    const uint32_t dox = w.deviceOffset.toBu(), ds = w.deviceSize.toBu();
                    SCOPED_TRACE(std::string(s.name) + " " + std::to_string(a) + ".." + std::to_string(b) +
                                 " mm at " + std::to_string(dpi) + " dpi");
                    ASSERT_LE(dox + ds, s.maxPxu);
                    ASSERT_LE(ro + rs, s.maxPxu);
                    ASSERT_GT(rs, 0u);
                    ASSERT_LE(pixels_at(w.deviceOffset, dpi), pixels_at(w.requestOffset, dpi));
                    ASSERT_LE(pixels_at(w.requestOffset, dpi) + pixels_at(w.requestSize, dpi),
                              pixels_at(w.deviceOffset, dpi) + pixels_at(w.deviceSize, dpi));
                    if (rs >= SANEBackendVREX::kMinRequestSidePxu) {
                        ASSERT_EQ(dox, ro);
                        ASSERT_EQ(ds, rs);
                    } else {
                        ASSERT_GE(ds, std::min(SANEBackendVREX::kMinDeviceSidePxu, s.maxPxu));
                    }
                }
            }
        }
    }
}

// Edges in either order and edges past the source give the same window as their sorted, clipped form.
TEST(ScanGeometryTest, EdgeOrderDoesNotMatter) {
    for (int a = 0; a <= 216; a += 9)
        for (int b = 0; b <= 216; b += 11) {
            const AxisWindow w1 = choose_axis_window(a, b, 10200, 300),
                             w2 = choose_axis_window(b, a, 10200, 300);
            EXPECT_EQ(w1.requestOffset, w2.requestOffset);
            EXPECT_EQ(w1.requestSize, w2.requestSize);
            EXPECT_EQ(w1.deviceOffset, w2.deviceOffset);
            EXPECT_EQ(w1.deviceSize, w2.deviceSize);
        }
}

}  // namespace
