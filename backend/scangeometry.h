// The scan window arithmetic of the Driver: from the area the front end asked for (whole millimetres)
// to the window the device scans (inches and hundredths) and the window the Trimmer cuts out of it.
#pragma once

#include <cstdint>

#include "Cmn/KSRPSDK/KSRPFIX.h"

namespace SANEBackendVREX {

// The smallest side a device scans: 0.11 inch.
const uint32_t kMinDeviceSidePxu = 132;
// Requests narrower than this are scanned over the smallest side and trimmed.
const uint32_t kMinRequestSidePxu = 129;

struct ScanArea {
    KestrinFramework::KSRPSDK::KSRPFIX xOffset;
    KestrinFramework::KSRPSDK::KSRPFIX yOffset;
    KestrinFramework::KSRPSDK::KSRPFIX width;
    KestrinFramework::KSRPSDK::KSRPFIX length;
};

// One axis of the window: the request and the device window, both as the device reads them.
struct AxisWindow {
    KestrinFramework::KSRPSDK::KSRPFIX requestOffset;
    KestrinFramework::KSRPSDK::KSRPFIX requestSize;
    KestrinFramework::KSRPSDK::KSRPFIX deviceOffset;
    KestrinFramework::KSRPSDK::KSRPFIX deviceSize;
};

// Pixels of a length at a resolution, rounded: (pxu x dpi + 600) / 1200.
unsigned long pixels_at(const KestrinFramework::KSRPSDK::KSRPFIX& length, unsigned dpi);

// The window on one axis between the edges a and b (millimetres, either order) on a source
// maxPxu long, for a scan at dpi. The request keeps the edges' size (at least 1 mm) and is moved
// inside the source when it would reach past it; the device window is the request itself when that
// is at least kMinRequestSidePxu long, otherwise the smallest side placed so that, in pixels at dpi,
// it holds the whole request and lies inside the source.
AxisWindow choose_axis_window(int a, int b, uint32_t maxPxu, unsigned dpi);

// The whole source at preview: request and device window alike.
AxisWindow whole_axis_window(uint32_t maxPxu);

// Where the request lies in the device's lines, in pixels at the request's resolution.
struct TrimWindow {
    unsigned long offsetX, offsetY, width, height;
};
TrimWindow trim_window(const ScanArea& requested, const ScanArea& device, unsigned dpiX, unsigned dpiY);

}  // namespace SANEBackendVREX
