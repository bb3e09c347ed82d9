// Synthetic bi-level pages for the codec tests and benchmarks: text-like strokes inside white margins,
// dithered grey, and periodic patterns. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testpages {

// One bit per pixel, rows of ceil(width / 8) bytes, leftmost pixel in the most significant bit.
struct Bitmap {
    unsigned width = 0, height = 0;
    size_t bytesPerRow = 0;
    std::vector<unsigned char> bits;

    Bitmap(unsigned w, unsigned h) : width(w), height(h), bytesPerRow((w + 7) / 8), bits(bytesPerRow * h) {}
    void Set(unsigned x, unsigned y) {
        if (x < width && y < height) bits[y * bytesPerRow + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    void Fill(unsigned x0, unsigned y0, unsigned w, unsigned h) {
        for (unsigned y = y0; y < y0 + h; ++y)
            for (unsigned x = x0; x < x0 + w; ++x) Set(x, y);
    }
};

class Random {
public:
    explicit Random(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    unsigned Below(unsigned n) { return n ? Next() % n : 0; }

private:
    uint32_t s_;
};

// Lines of "glyphs" made of bars, diagonals and rings, with word gaps, inside white margins of about
// a tenth of the page. `scale` is the glyph height in pixels (about 60 at 600 dpi).
inline Bitmap TextPage(unsigned w, unsigned h, uint32_t seed, unsigned scale = 60) {
    Bitmap b(w, h);
    Random r(seed);
    if (scale < 6) scale = 6;
    const unsigned stroke = scale / 10 + 1, glyphW = scale * 2 / 3, lineH = scale * 3 / 2;
    const unsigned mx = w / 10, my = h / 10;
    for (unsigned top = my; top + scale < h - my; top += lineH) {
        unsigned x = mx;
        while (x + glyphW < w - mx) {
            if (r.Below(6) == 0) {  // word gap
                x += glyphW;
                continue;
            }
            unsigned kind = r.Below(4);
            if (kind == 0 || kind == 3) b.Fill(x + r.Below(glyphW - stroke), top, stroke, scale);
            if (kind == 1 || kind == 3) b.Fill(x, top + r.Below(scale - stroke), glyphW, stroke);
            if (kind == 2) {
                unsigned rad = glyphW / 2;
                for (unsigned t = 0; t < 8 * rad; ++t) {
                    // A ring drawn by stepping round it: crude but cheap.
                    int dx = int(rad) - int((t * 3) % (2 * rad + 1)), dy2 = int(rad * rad) - dx * dx;
                    int dy = 0;
                    while ((dy + 1) * (dy + 1) <= dy2) ++dy;
                    unsigned cy = top + scale / 2;
                    b.Fill(unsigned(int(x + rad) + dx), unsigned(int(cy) - dy), stroke, stroke);
                    b.Fill(unsigned(int(x + rad) + dx), unsigned(int(cy) + dy), stroke, stroke);
                }
            }
            if (r.Below(3) == 0)
                for (unsigned i = 0; i < scale; ++i) b.Fill(x + i * glyphW / scale, top + i, stroke, 1);
            x += glyphW + stroke * 2;
        }
    }
    return b;
}

// A horizontal grey ramp, dithered at random: every density from white to black.
inline Bitmap DitheredPage(unsigned w, unsigned h, uint32_t seed) {
    Bitmap b(w, h);
    Random r(seed);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            if (r.Below(w) < x) b.Set(x, y);
    return b;
}

// Rows that each repeat their own random pattern every `period` pixels, inside a white border: the row
// above tells nothing, the pixel `period` to the left everything, so the adaptive template moves there.
inline Bitmap PeriodicPage(unsigned w, unsigned h, unsigned period, uint32_t seed) {
    Bitmap b(w, h);
    Random r(seed);
    std::vector<bool> pattern(period ? period : 1);
    for (unsigned y = 4; y + 4 < h; ++y) {
        for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = r.Below(2) == 0;
        for (unsigned x = 4; x + 4 < w; ++x)
            if (pattern[x % pattern.size()]) b.Set(x, y);
    }
    return b;
}

inline std::string ToPbm(const Bitmap& b) {
    std::string out = "P4\n" + std::to_string(b.width) + " " + std::to_string(b.height) + "\n";
    out.append(reinterpret_cast<const char*>(b.bits.data()), b.bits.size());
    return out;
}

}  // namespace testpages
