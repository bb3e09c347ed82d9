#include "scan_reference/ScanReference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace scanref {

using scanemu::PixelKind;

size_t Raster::rowBytes() const {
    switch (kind) {
        case PixelKind::LineArt:
            return (width + 7) / 8;
        case PixelKind::Grey:
            return width;
        case PixelKind::Colour:
            return 3u * width;
    }
    return 0;
}

uint32_t Raster::pixel(uint32_t x, uint32_t y) const {
    const uint8_t* row = data.data() + y * rowBytes();
    switch (kind) {
        case PixelKind::LineArt:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case PixelKind::Grey:
            return row[x];
        case PixelKind::Colour:
            return (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x + 2];
    }
    return 0;
}

namespace {

void setPixel(Raster& r, uint32_t x, uint32_t y, uint32_t value) {
    uint8_t* row = r.data.data() + y * r.rowBytes();
    switch (r.kind) {
        case PixelKind::LineArt:
            if (value) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            break;
        case PixelKind::Grey:
            row[x] = uint8_t(value);
            break;
        case PixelKind::Colour:
            row[3 * x] = uint8_t(value >> 16);
            row[3 * x + 1] = uint8_t(value >> 8);
            row[3 * x + 2] = uint8_t(value);
            break;
    }
}

// The pxu a whole-millimetre length stands for, read back in hundredths of an inch.
uint32_t hundredths(uint32_t pxu) {
    const uint32_t inches = pxu / 1200;
    const uint32_t h = ((pxu % 1200) * 100 + 600) / 1200;
    return inches * 1200 + h * 12;
}

uint32_t millimetres(int mm) {
    return uint32_t(std::floor(mm * 12000.0 / 254.0 + 0.5));
}

void axis(int a, int b, uint32_t max, uint32_t& offset, uint32_t& size) {
    max = max / 12 * 12;
    const int low = std::max(0, std::min(a, b));
    size = std::min(hundredths(millimetres(std::max(std::abs(b - a), 1))), max);
    offset = hundredths(millimetres(low));
    if (offset + size > max) offset = max - size;
}

}  // namespace

uint32_t readBack(uint32_t pxu) {
    return hundredths(pxu);
}

uint32_t pixelsAt(uint32_t pxu, unsigned dpi) {
    return uint32_t((uint64_t(pxu) * dpi + 600) / 1200);
}

Request requestFromMillimetres(int tlx, int tly, int brx, int bry, uint32_t maxWidth, uint32_t maxLength) {
    Request r;
    axis(tlx, brx, maxWidth, r.xOffset, r.width);
    axis(tly, bry, maxLength, r.yOffset, r.length);
    return r;
}

bool lastWindow(const scanemu::CommandLog& log, scanemu::SetWindowRequest& window, size_t from) {
    bool found = false;
    const auto entries = log.entries();
    for (size_t i = from; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (e.kind != scanemu::LogEntry::Kind::Command || e.name != "SET WINDOW") continue;
        std::vector<std::string> violations;
        window = scanemu::decodeSetWindow(e.bytes, violations);
        found = true;
    }
    return found;
}

Raster rasterOf(const scanemu::SentPage& page) {
    Raster r;
    r.kind = page.layout.kind;
    r.width = page.layout.width;
    r.height = page.layout.lines;
    r.data = scanemu::renderRows(page.layout, 0, page.layout.lines);
    return r;
}

namespace {

uint32_t channelCount(PixelKind kind) {
    return kind == PixelKind::Colour ? 3 : 1;
}

uint32_t channel(uint32_t pixel, uint32_t c, uint32_t channels) {
    return (pixel >> (8 * (channels - 1 - c))) & 0xFF;
}

// Between a (at step 0) and b (at step n), step j, truncated.
uint32_t between(uint32_t a, uint32_t b, uint32_t j, uint32_t n, uint32_t channels) {
    uint32_t out = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        const uint32_t v = (channel(a, c, channels) * (n - j) + channel(b, c, channels) * j) / n;
        out |= v << (8 * (channels - 1 - c));
    }
    return out;
}

Raster blank(PixelKind kind, uint32_t width, uint32_t height) {
    Raster r;
    r.kind = kind;
    r.width = width;
    r.height = height;
    r.data.assign(r.rowBytes() * height, 0);
    return r;
}

// One direction: pixel i gives outputs i * n + j towards pixel i + 1; the last one is repeated.
Raster oneWay(const Raster& src, unsigned sx, unsigned sy) {
    Raster out = blank(src.kind, src.width * sx, src.height * sy);
    const uint32_t channels = channelCount(src.kind);
    const bool repeat = src.kind == PixelKind::LineArt;
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint32_t px = x / sx, py = y / sy;
            const uint32_t j = sx > 1 ? x % sx : y % sy, n = sx > 1 ? sx : sy;
            const bool last = sx > 1 ? px + 1 >= src.width : py + 1 >= src.height;
            const uint32_t a = src.pixel(px, py);
            if (repeat || last || j == 0) {
                setPixel(out, x, y, a);
                continue;
            }
            const uint32_t b = sx > 1 ? src.pixel(px + 1, py) : src.pixel(px, py + 1);
            setPixel(out, x, y, between(a, b, j, n, channels));
        }
    }
    return out;
}

// Both directions, each band on its own: output (x, y) reads at (x / sx, y / sy) of the band, the
// last line and column pairing with themselves.
void bilinearBand(const Raster& src, uint32_t first, uint32_t lines, unsigned sx, unsigned sy, Raster& out) {
    const uint32_t channels = channelCount(src.kind);
    for (uint32_t oy = 0; oy < lines * sy; ++oy) {
        const double fy = double(oy) / sy;
        const uint32_t y0 = uint32_t(fy), y1 = y0 + 1 >= lines ? y0 : y0 + 1;
        const double wy = fy - y0;
        for (uint32_t ox = 0; ox < out.width; ++ox) {
            const double fx = double(ox) / sx;
            const uint32_t x0 = uint32_t(fx), x1 = x0 + 1 >= src.width ? x0 : x0 + 1;
            const double wx = fx - x0;
            if (src.kind == PixelKind::LineArt) {
                const uint32_t x = 1 - wx >= 0.5 ? x0 : x1, y = 1 - wy >= 0.5 ? y0 : y1;
                setPixel(out, ox, first * sy + oy, src.pixel(x, first + y));
                continue;
            }
            uint32_t value = 0;
            for (uint32_t c = 0; c < channels; ++c) {
                const auto at = [&](uint32_t x, uint32_t y) {
                    return double(channel(src.pixel(x, first + y), c, channels));
                };
                const uint32_t top = uint32_t(at(x1, y0) * wx + at(x0, y0) * (1 - wx));
                const uint32_t bottom = uint32_t(at(x1, y1) * wx + at(x0, y1) * (1 - wx));
                const uint32_t v = uint32_t(top * (1 - wy) + bottom * wy);
                value |= v << (8 * (channels - 1 - c));
            }
            setPixel(out, ox, first * sy + oy, value);
        }
    }
}

}  // namespace

Raster enlarged(const Raster& src, unsigned sx, unsigned sy, uint32_t bandLines) {
    if (sx == 1 && sy == 1) return src;
    if (sx == 1 || sy == 1) return oneWay(src, sx, sy);
    Raster out = blank(src.kind, src.width * sx, src.height * sy);
    for (uint32_t first = 0; first < src.height; first += bandLines)
        bilinearBand(src, first, std::min(bandLines, src.height - first), sx, sy, out);
    return out;
}

Raster expectedFrame(const Raster& device, const scanemu::SetWindowRequest& window, const Request& request,
                     unsigned dpi, bool turned, uint32_t bandLines) {
    Raster out;
    out.kind = device.kind;
    out.width = pixelsAt(request.width, dpi);
    out.height = pixelsAt(request.length, dpi);
    out.data.assign(out.rowBytes() * out.height, 0);
    const unsigned sx = dpi / window.xDpi, sy = dpi / window.yDpi;
    const Raster page = enlarged(device, sx, sy, bandLines);
    const uint32_t dx = pixelsAt(request.xOffset, dpi) - pixelsAt(window.xOffsetBu, dpi);
    const uint32_t dy = pixelsAt(request.yOffset, dpi) - pixelsAt(window.yOffsetBu, dpi);
    // What the device did not send is the filler: white (0 bits, 0xFF bytes).
    const uint32_t filler = device.kind == PixelKind::LineArt ? 0
                            : device.kind == PixelKind::Grey  ? 0xFF
                                                              : 0xFFFFFF;
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint32_t px = dx + x, py = dy + y;
            const bool inside = px < page.width && py < page.height;
            setPixel(out, x, y, inside ? page.pixel(px, py) : filler);
        }
    }
    return turned ? rotated180(out) : out;
}

Raster rotated180(const Raster& r) {
    Raster out = r;
    std::fill(out.data.begin(), out.data.end(), 0);
    for (uint32_t y = 0; y < r.height; ++y)
        for (uint32_t x = 0; x < r.width; ++x)
            setPixel(out, r.width - 1 - x, r.height - 1 - y, r.pixel(x, y));
    return out;
}

namespace {

bool readNumber(const std::string& d, size_t& i, uint32_t& v) {
    for (;;) {
        while (i < d.size() && std::isspace(static_cast<unsigned char>(d[i]))) ++i;
        if (i < d.size() && d[i] == '#') {
            while (i < d.size() && d[i] != '\n') ++i;
            continue;
        }
        break;
    }
    if (i >= d.size() || !std::isdigit(static_cast<unsigned char>(d[i]))) return false;
    v = 0;
    while (i < d.size() && std::isdigit(static_cast<unsigned char>(d[i])))
        v = v * 10 + uint32_t(d[i++] - '0');
    return true;
}

}  // namespace

bool parsePnm(const std::string& d, size_t& offset, Raster& out, std::string& error) {
    size_t i = offset;
    if (d.size() < i + 2 || d[i] != 'P') {
        error = "no PNM magic at " + std::to_string(i);
        return false;
    }
    const char type = d[i + 1];
    i += 2;
    uint32_t maxval = 1;
    if (!readNumber(d, i, out.width) || !readNumber(d, i, out.height) ||
        (type != '4' && !readNumber(d, i, maxval))) {
        error = "bad PNM header";
        return false;
    }
    ++i;  // the single blank after the header
    out.kind = type == '4' ? PixelKind::LineArt : type == '5' ? PixelKind::Grey : PixelKind::Colour;
    if ((type != '4' && type != '5' && type != '6') || (type != '4' && maxval != 255)) {
        error = std::string("unsupported PNM type P") + type;
        return false;
    }
    const size_t bytes = out.rowBytes() * out.height;
    if (d.size() < i + bytes) {
        error = "PNM data short: " + std::to_string(d.size() - i) + " of " + std::to_string(bytes);
        return false;
    }
    out.data.assign(d.begin() + i, d.begin() + i + bytes);
    offset = i + bytes;
    return true;
}

std::string compareRasters(const Raster& e, const Raster& a) {
    std::ostringstream s;
    if (e.kind != a.kind || e.width != a.width || e.height != a.height) {
        s << "geometry: expected " << e.width << "x" << e.height << " kind " << int(e.kind) << ", got "
          << a.width << "x" << a.height << " kind " << int(a.kind);
        return s.str();
    }
    if (a.data.size() != e.data.size()) return "data size " + std::to_string(a.data.size());
    for (uint32_t y = 0; y < e.height; ++y)
        for (uint32_t x = 0; x < e.width; ++x)
            if (e.pixel(x, y) != a.pixel(x, y)) {
                s << "pixel (" << x << ", " << y << "): expected " << std::hex << e.pixel(x, y) << ", got "
                  << a.pixel(x, y);
                return s.str();
            }
    return "";
}

}  // namespace scanref
