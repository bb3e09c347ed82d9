// make_scan_page WIDTH HEIGHT grey|colour > page.pnm
// A scanned office page: paper with sensor noise, lines of text-like glyphs with soft edges, a
// headline in colour and a photograph. Deterministic, so benchmark inputs can be rebuilt:
//   make_scan_page 4960 7016 grey | cjpeg -baseline -grayscale -quality 85 > a4-grey.jpg
//   make_scan_page 4960 7016 colour | cjpeg -baseline -sample 2x2 -quality 85 > a4-420.jpg
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Mixes a counter or position into well-spread bits with unsigned arithmetic alone, which wraps by
// definition, so equal input gives equal pixels on each run. Zero stays zero.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

// ink is row-major, width * height floats, and must have that size before Stroke writes to it.
struct Page {
    int width, height;
    std::vector<float> ink;  // 0 paper .. 1 full ink
    std::vector<uint8_t> photo;

    // Takes each pixel's distance to the nearest point of the segment and turns it into ink. Parts
    // outside the page are clipped.
    void Stroke(float x0, float y0, float x1, float y1, float halfWidth) {
        // The 2 extra pixels leave room for the soft edge, which reaches 1 pixel past halfWidth,
        // and for the truncation to int.
        const int minX = int(std::fmin(x0, x1) - halfWidth - 2),
                  maxX = int(std::fmax(x0, x1) + halfWidth + 2);
        const int minY = int(std::fmin(y0, y1) - halfWidth - 2),
                  maxY = int(std::fmax(y0, y1) + halfWidth + 2);
        // The small term keeps the division below defined when both end points coincide.
        const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy + 1e-6f;
        for (int y = std::max(minY, 0); y <= maxY && y < height; ++y)
            for (int x = std::max(minX, 0); x <= maxX && x < width; ++x) {
                float t = ((x - x0) * dx + (y - y0) * dy) / len2;
                // Clamping to the segment's ends gives the stroke round caps instead of an endless
                // line.
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
                const float d = std::sqrt(ex * ex + ey * ey) - halfWidth;
                // d is the distance from the stroke's edge, negative inside: -1 gives full ink, 0
                // gives 0.5, 1 gives none.
                const float a = d <= -1 ? 1 : (d >= 1 ? 0 : (1 - d) / 2);  // soft edge as a scanner sees it
                float& v = ink[size_t(y) * width + x];
                // Keeping the larger value stops crossing strokes from adding up past 1.
                if (a > v) v = a;
            }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[3], "grey") && std::strcmp(argv[3], "colour"))) {
        std::fprintf(stderr, "usage: make_scan_page WIDTH HEIGHT grey|colour\n");
        return 2;
    }
    Page page{std::atoi(argv[1]), std::atoi(argv[2]), {}, {}};
    const bool colour = std::strcmp(argv[3], "colour") == 0;
    // A width of at least 64 keeps unit at 1 or more; with 0 the line loop below would not
    // advance. Text that atoi reads as 0 ends here too.
    if (page.width < 64 || page.height < 64) return 2;
    page.ink.assign(size_t(page.width) * page.height, 0);
    const int unit = page.width / 50;  // glyph cell width; about 100 px at 600 dpi A4
    const int margin = unit * 3;
    // Photograph: the upper middle third.
    const int px0 = margin, px1 = page.width - margin, py0 = page.height / 6,
              py1 = page.height / 6 + page.height / 4;
    uint32_t seed = 1;
    for (int line = 0, y = margin; y + unit * 2 < page.height - margin; ++line, y += unit * 2) {
        // Leaves out lines that would touch the photograph. At 4960 x 7016 unit is 99 and the
        // photograph spans rows 1169 to 2922, so the lines starting at 1089 to 2871 are dropped.
        if (y + unit * 2 > py0 && y < py1) continue;
        const bool headline = line == 0;
        const int cell = headline ? unit * 2 : unit;
        for (int x = margin; x + cell < page.width - margin; x += cell) {
            // The seed advances for word gaps too, so a change to the order or number of cells
            // changes the glyphs that follow.
            const uint32_t h = Hash(seed++);
            if (h % 9 == 0) continue;  // word gap
            const float w = cell * (headline ? 0.09f : 0.06f);
            const int strokes = 2 + int(h >> 8) % 3;
            for (int s = 0; s < strokes; ++s) {
                // One hash per stroke supplies four coordinates through different shifts. The
                // fractions run from 0 to 0.99, so end points lie 0.15 to 0.84 of a cell across
                // and 0.2 to 1.29 cells down.
                const uint32_t g = Hash(h + uint32_t(s) * 977);
                const float ax = x + cell * (0.15f + 0.7f * float(g % 100) / 100);
                const float ay = y + cell * (0.2f + 1.1f * float((g >> 8) % 100) / 100);
                const float bx = x + cell * (0.15f + 0.7f * float((g >> 16) % 100) / 100);
                const float by = y + cell * (0.2f + 1.1f * float((g >> 24) % 100) / 100);
                page.Stroke(ax, ay, bx, by, w);
            }
        }
    }
    // Binary PNM: P6 carries three bytes per pixel and P5 one, and the raw rows must follow the
    // header directly.
    std::printf("P%d\n%d %d\n255\n", colour ? 6 : 5, page.width, page.height);
    std::vector<uint8_t> row(size_t(page.width) * (colour ? 3 : 1));
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            // Noise comes from the pixel's position, not from seed, so it does not depend on the
            // text layout.
            const uint32_t n = Hash(uint32_t(y) * 65537u + uint32_t(x));
            float rgb[3];
            if (x >= px0 && x < px1 && y >= py0 && y < py1) {
                const float u = float(x - px0) / float(px1 - px0), v = float(y - py0) / float(py1 - py0);
                // base stays within 0.2 to 0.8 and texture adds at most 0.08 either way. The
                // colour tint adds up to 0.25 more, which can pass 1 and relies on the clamp
                // below.
                const float base = 0.5f + 0.3f * std::sin(u * 9 + std::sin(v * 7) * 2) * std::cos(v * 5);
                const float texture = 0.08f * std::sin(float(x) * 0.21f) * std::sin(float(y) * 0.17f);
                for (int c = 0; c < 3; ++c) {
                    const float tint = colour ? 0.25f * std::sin(u * (3 + c) + v * (2 + c) + c) : 0;
                    rgb[c] = 255 * (base + texture + tint) + float(int(n % 13) - 6);
                }
            } else {
                const float paper = 236 + float(int(n % 7) - 3);
                const float a = page.ink[size_t(y) * page.width + x];
                const bool red = colour && y < margin + unit * 2 + unit / 2;  // the headline is red
                for (int c = 0; c < 3; ++c) {
                    const float inkValue = red ? (c == 0 ? 200.0f : 30.0f) : 25.0f;
                    // Linear blend: paper 236 with black ink 25 at a = 0.5 gives 130.5.
                    rgb[c] = paper * (1 - a) + inkValue * a;
                }
            }
            for (int c = 0; c < (colour ? 3 : 1); ++c) {
                const float g = colour ? rgb[c] : (rgb[0] + rgb[1] + rgb[2]) / 3;
                // Clamped before the cast, because converting a float outside the range of uint8_t
                // is undefined.
                row[size_t(x) * (colour ? 3 : 1) + c] = uint8_t(g < 0 ? 0 : (g > 255 ? 255 : g));
            }
        }
        std::fwrite(row.data(), 1, row.size(), stdout);
    }
    return 0;
}
