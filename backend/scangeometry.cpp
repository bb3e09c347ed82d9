/*
 * Places a requested area on the scan source one axis at a time, enlarges a side too short for the
 * device, and works out which pixels of the enlarged scan belong to the request. Lengths are in
 * pxu, 1200 to the inch, and pass through the device's own format first, so both windows round
 * alike.
 */
#include "backend/scangeometry.h"

#include <algorithm>
#include <cstdlib>

#include "backend/option/lengthunits.h"

using KestrinFramework::KSRPSDK::KSRPFIX;

namespace SANEBackendVREX {

namespace {

// Lengths as the device reads them back are multiples of 12 pxu (hundredths of an inch).
const uint32_t kStepPxu = 12;

uint32_t read_back(uint32_t pxu) {
    return KSRPFIX::FromBu(pxu).toBu();
}

}  // namespace

unsigned long pixels_at(const KSRPFIX& length, unsigned dpi) {
    // Adding half the divisor rounds to nearest: 60 pxu at 75 dpi is 3.75 pixels and gives 4.
    return (static_cast<unsigned long>(length.toBu()) * dpi + 600) / 1200;
}

AxisWindow choose_axis_window(int a, int b, uint32_t maxPxu, unsigned dpi) {
    // The limit goes down to the grid, 10205 to 10200, so that offsets clamped against it stay on
    // the grid too.
    maxPxu = maxPxu / kStepPxu * kStepPxu;
    // Only the offset is clamped at 0; edges -5 and 10 still give a size of 15 mm.
    const int low = std::max(0, std::min(a, b));
    const int size_mm = std::max(std::abs(b - a), 1);

    uint32_t size = std::min<uint32_t>(read_back(static_cast<uint32_t>(mm_to_pxu(size_mm))), maxPxu);
    uint32_t offset = read_back(static_cast<uint32_t>(std::max(0, mm_to_pxu(low))));
    // The size was capped at maxPxu above, so this unsigned subtraction cannot wrap.
    if (offset + size > maxPxu) offset = maxPxu - size;

    AxisWindow w;
    w.requestOffset = KSRPFIX::FromBu(offset);
    w.requestSize = KSRPFIX::FromBu(size);
    if (size >= kMinRequestSidePxu) {
        w.deviceOffset = w.requestOffset;
        w.deviceSize = w.requestSize;
        return w;
    }

    uint32_t devSize = std::min(kMinDeviceSidePxu, maxPxu);
    uint32_t devOffset = std::min(offset, maxPxu - devSize);
    // Rounding to pixels may leave the request's last pixel outside: widen the device window.
    const unsigned long requestEnd = pixels_at(KSRPFIX::FromBu(offset), dpi) + pixels_at(w.requestSize, dpi);
    // Offset and size are rounded separately, 132 pxu at 75 dpi being 8.25 pixels but counted as
    // 8, so the sums may fall short of the request's end.
    while (pixels_at(KSRPFIX::FromBu(devOffset), dpi) + pixels_at(KSRPFIX::FromBu(devSize), dpi) <
               requestEnd &&
           devSize + kStepPxu <= maxPxu) {
        if (devOffset + devSize + kStepPxu <= maxPxu) {
            devSize += kStepPxu;
        } else {
            // No room is left at the far end, so the start moves back and the end stays where it
            // is.
            devOffset -= kStepPxu;
            devSize += kStepPxu;
        }
    }
    w.deviceOffset = KSRPFIX::FromBu(devOffset);
    w.deviceSize = KSRPFIX::FromBu(devSize);
    return w;
}

AxisWindow whole_axis_window(uint32_t maxPxu) {
    AxisWindow w;
    w.requestSize = w.deviceSize = KSRPFIX::FromBu(maxPxu / kStepPxu * kStepPxu);
    return w;
}

TrimWindow trim_window(const ScanArea& requested, const ScanArea& device, unsigned dpiX, unsigned dpiY) {
    TrimWindow t;
    // Unsigned, so the device offset must not lie beyond the requested one; choose_axis_window
    // keeps to that.
    t.offsetX = pixels_at(requested.xOffset, dpiX) - pixels_at(device.xOffset, dpiX);
    t.offsetY = pixels_at(requested.yOffset, dpiY) - pixels_at(device.yOffset, dpiY);
    t.width = pixels_at(requested.width, dpiX);
    t.height = pixels_at(requested.length, dpiY);
    return t;
}

}  // namespace SANEBackendVREX
