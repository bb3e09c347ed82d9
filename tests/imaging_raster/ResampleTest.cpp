// The band resampler: worked cases, traces, size queries and page results that do not depend on how
// the page is cut into bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "imaging/ImageResample.h"
#include "tests/imaging_raster/RecordedTraceLog.h"

namespace {

using Bytes = std::vector<unsigned char>;

tagRESAMPLEINFO Request(int32_t method, uint64_t srcWidth, uint64_t srcHeight, uint64_t dstWidth,
                        uint64_t dstHeight) {
    // The fields are filled by position, so the order is method, source width, source height,
    // destination width, destination height. What the two destination values mean depends on the
    // method: Custom takes them as extents, the power-of-two methods take an exponent in the first
    // of them.
    return tagRESAMPLEINFO{method, srcWidth, srcHeight, dstWidth, dstHeight};
}

// A resampler for a power-of-two method with the factor 2^k.
struct PowerOfTwo {
    CImageResample r;
    PowerOfTwo(int32_t method, unsigned k) {
        // The exponent travels in the dstWidth field: k = 2 asks for the factor 4, not for a page
        // two pixels wide. The other extents stay 0 because the factor alone describes the
        // request.
        tagRESAMPLEINFO info = Request(method, 0, 0, k, 0);
        r.Create(&info);
    }
};

// A 1-bit row is rounded up to a whole byte, so 13 pixels take 2 bytes. Rows of 8 and 24 bits are
// packed without alignment, so 3 colour pixels take 9 bytes.
uint64_t RowBytes(uint64_t width, unsigned bits) {
    return bits == 1 ? (width + 7) / 8 : width * bits / 8;
}

// The generator is passed by reference so that successive calls continue one sequence. With the
// fixed seeds used below, a failing raster comes back in the next run.
Bytes RandomBytes(size_t n, std::mt19937& rng) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<unsigned char>(rng());
    return b;
}

// One Apply into a destination sized exactly as the backend sizes it, so that ASan catches an overrun.
struct Band {
    // What Apply returned: the number of bytes produced, 0 when the band yields nothing yet, or -1
    // for a refusal.
    long result;
    IMAGEtagSIZE size;
    Bytes out;
};

// The capacity is the room the caller grants, which may exceed what Apply produces. The 0xEE fill
// makes bytes that were counted but not written stand out in a comparison.
Band ApplyBand(CImageResample& r, uint64_t width, uint64_t lines, unsigned bits, const unsigned char* src,
               FilterStage stage, uint64_t capacity) {
    Band b{0, {}, Bytes(capacity, 0xEE)};
    b.result = r.Apply(width, lines, bits, src, stage, b.out.data(), &b.size);
    // Cutting the buffer to the returned count lets one comparison of the bytes check the count
    // too. A refusal must become 0 first, since -1 converted to size_t would ask for a gigantic
    // buffer.
    b.out.resize(b.result > 0 ? static_cast<size_t>(b.result) : 0);
    return b;
}

TEST(Resample, ExponentHInterpolatesAndTracesItsCall) {
    PowerOfTwo p(rmExponentH, 1);
    // The log is a single static vector shared by the whole process, so lines left by earlier
    // calls have to go before the call whose trace is compared.
    RecordedTraceLines().clear();
    const unsigned char line[] = {0, 100, 200};
    unsigned char out[6];
    IMAGEtagSIZE size{};
    EXPECT_EQ(p.r.Apply(3, 1, 8, line, fsFirst, out, &size), 6);
    // The factor 2 puts the mean of each pair between its pixels: 0 and 100 give 50. The last
    // pixel has no right neighbour, so 200 is repeated.
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0, 50, 100, 150, 200, 200}));
    EXPECT_EQ(size.width, 6u);
    EXPECT_EQ(size.height, 1u);
    EXPECT_EQ(RecordedTraceLines(),
              (std::vector<std::string>{
                  "-------------------- _CImageResample::ApplyExponentH -----------------",
                  " sourceWidth:3\n",
                  " sourceHeight:1\n",
                  " sourceBitsPixel:8\n",
                  " stage:fsFirst\n",
                  " Result: 6 * 1 (6 bytes)\n",
              }));
}

// Channels are interpolated separately: with the factor 4, green falling from 200 to 0 gives 200,
// 150, 100, 50 while blue or red, whichever comes last, falls 8, 6, 4, 2. Bits are repeated
// instead of interpolated: 0xB0 is 10110000 and doubles to 11001111 00000000, which is 0xCF 0x00.
TEST(Resample, ExponentHEnlargesEachLine) {
    const struct {
        unsigned k, bits;
        uint64_t width;
        Bytes in, out;
    } cases[] = {
        {2, 8, 2, {0, 100}, {0, 25, 50, 75, 100, 100, 100, 100}},
        {2, 24, 2, {0, 200, 8, 100, 0, 0}, {0,   200, 8, 25,  150, 6, 50,  100, 4, 75,  50, 2,
                                            100, 0,   0, 100, 0,   0, 100, 0,   0, 100, 0,  0}},
        {1, 1, 8, {0xB0}, {0xCF, 0x00}},
        {2, 1, 8, {0x81}, {0xF0, 0x00, 0x00, 0x0F}},
        {3, 1, 8, {0x41}, {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("k " + std::to_string(c.k) + ", " + std::to_string(c.bits) + " bits");
        PowerOfTwo p(rmExponentH, c.k);
        // The capacity is exactly the expected size, so a result that is too long overruns the
        // heap buffer instead of disappearing in spare room.
        Band b = ApplyBand(p.r, c.width, 1, c.bits, c.in.data(), fsFirst, c.out.size());
        EXPECT_EQ(b.out, c.out);
        EXPECT_EQ(b.size.width, c.width << c.k);
    }
}

TEST(Resample, PowerOfTwoMethodsTraceTheirCalls) {
    const unsigned char lines[] = {1, 2, 3, 4, 5, 6};
    PowerOfTwo v(rmExponentV, 1), both(rmExponent, 1);
    // Cleared after both resamplers have been created, so that the list below holds the traces of
    // the three Apply calls alone.
    RecordedTraceLines().clear();
    // A size query is traced like the writing call it stands for.
    EXPECT_EQ(v.r.Apply(2, 3, 8, lines, fsFirst, nullptr, nullptr), 8);
    unsigned char out[32];
    // A single first line has no successor to interpolate towards, so the call returns 0 and its
    // trace ends after the stage, without a result line. The line itself is kept for the next
    // call.
    EXPECT_EQ(both.r.Apply(2, 1, 8, lines, fsFirst, out, nullptr), 0);
    // The closing call brings no lines and no source. Its 8 bytes come from the carried line,
    // widened from 2 to 4 pixels and written twice.
    EXPECT_EQ(both.r.Apply(2, 0, 8, nullptr, fsLast, out, nullptr), 8);
    EXPECT_EQ(RecordedTraceLines(),
              (std::vector<std::string>{
                  "-------------------- _CImageResample::ApplyExponentV -----------------",
                  " sourceWidth:2\n",
                  " sourceHeight:3\n",
                  " sourceBitsPixel:8\n",
                  " stage:fsFirst\n",
                  " Result: 2 * 4 (8 bytes)\n",
                  "-------------------- _CImageResample::ApplyExponent -----------------",
                  " sourceWidth:2\n",
                  " sourceHeight:1\n",
                  " sourceBitsPixel:8\n",
                  " stage:fsFirst\n",
                  "-------------------- _CImageResample::ApplyExponent -----------------",
                  " sourceWidth:2\n",
                  " sourceHeight:0\n",
                  " sourceBitsPixel:8\n",
                  " stage:fsLast\n",
                  " Result: 4 * 2 (8 bytes)\n",
              }));
}

// With the factor 4, n lines and no carried line fill n - 1 gaps. The first band gives 2 * 4 = 8
// lines, the second, joined to the carried 80, gives 3 * 4 = 12, and fsLast adds 4. Together that
// is 24 lines for 6 source lines.
TEST(Resample, ExponentVCarriesTheLastLineAcrossBands) {
    // N = 4, one pixel a line.
    PowerOfTwo p(rmExponentV, 2);
    const unsigned char first[] = {0, 40, 80}, middle[] = {120, 160, 200};
    // Size queries before each writing call must not change what it produces.
    IMAGEtagSIZE size{};
    EXPECT_EQ(p.r.Apply(1, 3, 8, first, fsFirst, nullptr, &size), 8);
    EXPECT_EQ(size.height, 8u);
    Band a = ApplyBand(p.r, 1, 3, 8, first, fsFirst, 12);
    EXPECT_EQ(a.out, (Bytes{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(p.r.Apply(1, 3, 8, middle, fsMiddle, nullptr, &size), 12);
    EXPECT_EQ(size.height, 12u);
    Band b = ApplyBand(p.r, 1, 3, 8, middle, fsMiddle, 12);
    EXPECT_EQ(b.out, (Bytes{80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190}));
    EXPECT_EQ(p.r.Apply(1, 0, 8, nullptr, fsLast, nullptr, &size), 4);
    // Nothing follows the last line of the page, so it is repeated four times instead of fading
    // towards another value. Without this call the page would end four lines short.
    Band c = ApplyBand(p.r, 1, 0, 8, nullptr, fsLast, 4);
    EXPECT_EQ(c.out, (Bytes{200, 200, 200, 200}));
    EXPECT_EQ(c.size.height, 4u);
    // The carried line is gone after fsLast.
    EXPECT_EQ(p.r.Apply(1, 0, 8, nullptr, fsLast, nullptr, nullptr), 0);
}

TEST(Resample, ExponentVContinuesFromWhateverLineItCarries) {
    PowerOfTwo p(rmExponentV, 1);
    RecordedTraceLines().clear();
    const unsigned char first[] = {10}, next[] = {30, 50};
    unsigned char out[8];
    // A page's first line alone produces nothing yet but is carried into the next band.
    EXPECT_EQ(p.r.Apply(1, 1, 8, first, fsFirst, out, nullptr), 0);
    // The five lines are the heading, the width, the height, the depth and the stage.
    EXPECT_EQ(RecordedTraceLines().size(), 5u) << "no result line for a call that produces nothing";
    // The carried 10 leads the band: 10 to 30 gives 10, 20 and 30 to 50 gives 30, 40. The 50 is
    // now carried in turn.
    EXPECT_EQ(p.r.Apply(1, 2, 8, next, fsMiddle, out, nullptr), 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{10, 20, 30, 40}));

    // Without a carried line of the band's width (a fresh resampler, or a band of another width) the
    // band starts the page afresh instead of reading a line that is not there.
    const unsigned char wide[] = {0, 100, 20, 120};
    PowerOfTwo fresh(rmExponentV, 1);
    // The stage says fsMiddle although nothing came before. Two lines then fill one gap, giving 2
    // lines of 2 pixels, the same as fsFirst would with a fresh start.
    Band b = ApplyBand(fresh.r, 2, 2, 8, wide, fsMiddle, 8);
    EXPECT_EQ(b.out, (Bytes{0, 100, 10, 110}));
    Band c = ApplyBand(p.r, 2, 2, 8, wide, fsMiddle, 8);
    EXPECT_EQ(c.out, (Bytes{0, 100, 10, 110}));
    // The restart also renews the carried line: the last line of the wide band, 20 and 120, is
    // what the closing call repeats.
    Band d = ApplyBand(p.r, 2, 0, 8, nullptr, fsLast, 4);
    EXPECT_EQ(d.out, (Bytes{20, 120, 20, 120}));
}

TEST(Resample, ExponentOrderOfPassesDependsOnTheDepth) {
    // Grey runs the vertical pass first, colour the horizontal one; truncation makes them differ.
    const unsigned char grey[] = {1, 1, 0, 2};
    const unsigned char colour[] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 2, 2, 2};
    PowerOfTwo g(rmExponent, 1), c(rmExponent, 1);
    // The rows are 1 1 and 0 2. Vertical first, the line between them truncates to 0 1, which
    // widens to 0 0 1 1. Horizontal first, the lower row becomes 0 1 2 2, and its mean with 1 1 1
    // 1 truncates to 0 1 1 1. The second pixel shows which order ran.
    Band gb = ApplyBand(g.r, 2, 2, 8, grey, fsFirst, 16);
    EXPECT_EQ(gb.out, (Bytes{1, 1, 1, 1, 0, 0, 1, 1}));
    Band cb = ApplyBand(c.r, 2, 2, 24, colour, fsFirst, 48);
    ASSERT_EQ(cb.out.size(), 24u);
    // The first 12 bytes are the upper output line, 4 pixels of 3 channels, where both orders
    // agree. The interpolated line after it is the one that tells them apart.
    EXPECT_EQ(Bytes(cb.out.begin() + 12, cb.out.end()), (Bytes{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // The carried line comes out enlarged.
    Band gl = ApplyBand(g.r, 2, 0, 8, nullptr, fsLast, 8);
    EXPECT_EQ(gl.out, (Bytes{0, 1, 2, 2, 0, 1, 2, 2}));
}

// Power-of-two method, depth and factor of one page run.
struct PageCase {
    int32_t method;
    unsigned bits;
    unsigned k;
};

// The page resampled band by band (bands of `band` lines), closed with fsLast when the method carries.
Bytes ResamplePage(const PageCase& c, uint64_t width, uint64_t height, const Bytes& page, uint64_t band) {
    PowerOfTwo p(c.method, c.k);
    const uint64_t n = 1u << c.k;
    // ExponentV leaves the width alone and ExponentH the height, so the factor along that axis is
    // 1. Exponent enlarges both.
    const uint64_t sx = c.method == rmExponentV ? 1 : n, sy = c.method == rmExponentH ? 1 : n;
    const uint64_t stride = RowBytes(width, c.bits);
    Bytes all;
    for (uint64_t y = 0; y < height; y += band) {
        const uint64_t lines = std::min(band, height - y);
        // The capacity is that of a band whose lines all yield their full share. A middle band
        // reaches it exactly, because the carried line makes up for the one held back; the first
        // band of a carrying method stays one source line below it.
        Band b = ApplyBand(p.r, width, lines, c.bits, page.data() + y * stride, y == 0 ? fsFirst : fsMiddle,
                           sx * sy * stride * lines);
        // Zero is a valid answer here: with bands of one line, the first band of a carrying method
        // produces nothing.
        EXPECT_GE(b.result, 0);
        all.insert(all.end(), b.out.begin(), b.out.end());
    }
    // ExponentH treats each line on its own and holds none back. The other two still owe the
    // output of the last source line, so the page is complete only after this call: (height - 1) *
    // n lines before it and n from it.
    if (c.method != rmExponentH) {
        Band last = ApplyBand(p.r, width, 0, c.bits, nullptr, fsLast, sx * stride * sy);
        all.insert(all.end(), last.out.begin(), last.out.end());
    }
    return all;
}

TEST(Resample, PowerOfTwoPagesDoNotDependOnTheBandSplit) {
    const PageCase cases[] = {
        {rmExponentV, 8, 1}, {rmExponentV, 24, 2}, {rmExponentV, 1, 1}, {rmExponent, 8, 1},
        {rmExponent, 24, 1}, {rmExponent, 1, 2},   {rmExponent, 1, 1},  {rmExponentH, 24, 1},
        {rmExponentH, 1, 1}, {rmExponent, 8, 2},
    };
    std::mt19937 rng(7);
    // A width of 16 makes 1-bit rows end on a byte boundary, before and after enlarging, which the
    // bit positions computed below rely on. The height 13 is prime, so bands of 2 to 12 lines
    // always leave a shorter last band.
    const uint64_t width = 16, height = 13;
    for (const PageCase& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", " + std::to_string(c.bits) + " bits, k " +
                     std::to_string(c.k));
        const Bytes page = RandomBytes(RowBytes(width, c.bits) * height, rng);
        // The reference is the same page passed as one band, so the loop over the band sizes
        // compares the resampler with itself. The comparison with the source samples further down
        // is what ties the result to the input.
        const Bytes whole = ResamplePage(c, width, height, page, height);
        const uint64_t n = 1u << c.k;
        const uint64_t outWidth = c.method == rmExponentV ? width : width * n;
        const uint64_t outLines = c.method == rmExponentH ? height : height * n;
        // This has to stop the test when it fails, because the checks below index into the result
        // by these extents.
        ASSERT_EQ(whole.size(), RowBytes(outWidth, c.bits) * outLines);
        for (uint64_t band = 1; band < height; ++band)
            EXPECT_EQ(ResamplePage(c, width, height, page, band), whole) << "bands of " << band;

        // Every source sample lands unchanged at (i * N, x * N) (1 bit: every pixel is repeated).
        const uint64_t sy = outLines / height, sx = outWidth / width;
        const unsigned channels = c.bits == 24 ? 3 : 1;
        for (uint64_t y = 0; y < height; ++y)
            for (uint64_t x = 0; x < width * channels; ++x) {
                // Colour samples keep their channel while their pixel moves. For sx = 2, sample 4
                // is channel 1 of pixel 1 and lands at 1 * 2 * 3 + 1 = 7.
                const uint64_t ox = c.bits == 1 ? x * sx : (x / channels) * sx * channels + x % channels;
                if (c.bits == 1) {
                    // Each source row takes 2 bytes, and the leftmost pixel is the highest bit of
                    // its byte.
                    const unsigned want = (page[y * 2 + x / 8] >> (7 - x % 8)) & 1;
                    // The copies are checked along the row, in the output line that starts each
                    // source line's group; the repeated lines below it are covered by the band
                    // comparison alone.
                    for (uint64_t r = 0; r < sx; ++r) {
                        const uint64_t bit = y * sy * outWidth + ox + r;
                        ASSERT_EQ((whole[bit / 8] >> (7 - bit % 8)) & 1, want) << y << "," << x;
                    }
                } else {
                    ASSERT_EQ(whole[y * sy * outWidth * channels + ox], page[y * width * channels + x])
                        << y << "," << x;
                }
            }
    }
}

// Custom's bilinear formulas computed literally in double precision, for comparison.
Bytes CustomReference(const Bytes& src, uint64_t width, uint64_t height, unsigned channels, uint64_t dstWidth,
                      uint64_t lines, double xScale, double rowStep) {
    Bytes out(dstWidth * channels * lines);
    // Splits a source position into the sample before it, its successor and the weight of the
    // successor. Position 3.5 of 4 samples gives 3, 3 and 0.5: the last sample is paired with
    // itself, so the weight no longer matters. The position must lie below m, because the first
    // index is not clamped.
    auto tap = [](double f, uint64_t m, uint64_t& f0, uint64_t& f1) {
        f0 = static_cast<uint64_t>(f);
        f1 = f0 + 1 >= m ? f0 : f0 + 1;
        return f - static_cast<double>(f0);
    };
    for (uint64_t j = 0; j < lines; ++j) {
        uint64_t y0, y1;
        const double wy = tap(j / rowStep, height, y0, y1);
        for (uint64_t x = 0; x < dstWidth; ++x) {
            uint64_t x0, x1;
            const double wx = tap(x / xScale, width, x0, x1);
            for (unsigned c = 0; c < channels; ++c) {
                auto s = [&](uint64_t y, uint64_t xx) -> double {
                    return src[(y * width + xx) * channels + c];
                };
                // Both horizontal results are truncated before the vertical step, and the order
                // shows. With the rows 1 2 and 2 3 and weights of one half, 1.5 and 2.5 become 1
                // and 2, whose mean truncates to 1. Without the intermediate truncation the result
                // would be 2.
                const int top = static_cast<int>(s(y0, x1) * wx + s(y0, x0) * (1 - wx));
                const int bottom = static_cast<int>(s(y1, x1) * wx + s(y1, x0) * (1 - wx));
                out[(j * dstWidth + x) * channels + c] =
                    static_cast<unsigned char>(top * (1 - wy) + bottom * wy);
            }
        }
    }
    return out;
}

TEST(Resample, CustomMatchesTheBilinearFormulasInEveryBand) {
    struct Scale {
        uint64_t srcWidth, dstWidth, band, dstBand;
        uint64_t bandWidth;  // the width of the bands given to Apply; 0: srcWidth
    };
    // Whole factors (2, 4), ones that are not multiples of a power of two (1.5, 3, 2.5 x 1.75), and the
    // exact weights without a whole period: halving, and bands wider than the page by one pixel at the
    // factors 2 and 4 (weights of 1/2 and of 1/4 and 3/4).
    const Scale scales[] = {{20, 40, 8, 16, 0}, {20, 80, 8, 32, 0}, {20, 30, 8, 12, 0},  {20, 60, 8, 24, 0},
                            {20, 50, 8, 14, 0}, {20, 10, 8, 4, 0},  {10, 20, 8, 16, 11}, {10, 40, 8, 16, 11}};
    std::mt19937 rng(99);
    for (unsigned channels : {1u, 3u})
        for (const Scale& s : scales) {
            // The scale comes from the request even when the bands are wider. At the factor 2,
            // output column 19 reads position 9.5; an 11-pixel band has a pixel 10 to blend with,
            // whereas a 10-pixel band pairs pixel 9 with itself.
            const uint64_t width = s.bandWidth ? s.bandWidth : s.srcWidth;
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(s.dstWidth) + "/" +
                         std::to_string(s.srcWidth) + " x " + std::to_string(s.dstBand) + "/" +
                         std::to_string(s.band) + ", bands " + std::to_string(width) + " wide");
            CImageResample r;
            tagRESAMPLEINFO info = Request(rmCustom, s.srcWidth, s.band, s.dstWidth, s.dstBand);
            r.Create(&info);
            const double xScale = double(s.dstWidth) / double(s.srcWidth),
                         yScale = double(s.dstBand) / double(s.band);
            // Running totals of the source lines read and the output lines made so far. They
            // mirror the page position that the resampler has to keep between bands.
            double in = 0, out = 0;
            for (uint64_t lines : {s.band, s.band - 1, s.band, uint64_t{3}}) {
                const bool first = in == 0;
                const Bytes src = RandomBytes(width * channels * lines, rng);
                in += lines;
                // A band yields what the page is due so far, less what has already been made. At
                // the scale 1.5, bands of 8, 7, 8 and 3 lines give 12, 10, 12 and 5, together 39 =
                // 26 * 1.5. Rounding each band down by itself would give 38.
                const uint64_t n = static_cast<uint64_t>(std::floor(in * yScale - out));
                out += n;
                // Later bands spread their line count over their own height, so 10 lines from 7
                // step by 7/10 of a source line and not by 1/1.5. The first band uses the
                // requested scale as it is.
                const double rowStep = first ? yScale : double(n) / double(lines);
                Band b = ApplyBand(r, width, lines, channels * 8, src.data(), first ? fsFirst : fsMiddle,
                                   s.dstWidth * channels * n);
                EXPECT_EQ(b.size.height, n);
                EXPECT_EQ(b.out,
                          CustomReference(src, width, lines, channels, s.dstWidth, n, xScale, rowStep));
            }
        }
}

TEST(Resample, CustomBwTakesTheNearestPixelInEveryBand) {
    // Each row holds source width, destination width, source lines and destination lines. The
    // source width 24 fills whole bytes, so the source can be addressed as one run of bits.
    const uint64_t scales[][4] = {{24, 48, 8, 16}, {24, 36, 8, 12}, {24, 72, 8, 24}, {24, 20, 8, 5}};
    std::mt19937 rng(5);
    for (const auto& s : scales) {
        SCOPED_TRACE(std::to_string(s[1]) + "/" + std::to_string(s[0]) + " x " + std::to_string(s[3]) + "/" +
                     std::to_string(s[2]));
        CImageResample r;
        tagRESAMPLEINFO info = Request(rmCustom, s[0], s[2], s[1], s[3]);
        r.Create(&info);
        const double xScale = double(s[1]) / double(s[0]), yScale = double(s[3]) / double(s[2]);
        // Widths of 36 and 20 leave 4 padding bits at the end of a row, so these cases also cover
        // rows that do not end on a byte boundary.
        const uint64_t outRow = (s[1] + 7) / 8;
        double in = 0, out = 0;
        for (uint64_t lines : {s[2], s[2] - 1, uint64_t{3}}) {
            const bool first = in == 0;
            const Bytes src = RandomBytes(s[0] / 8 * lines, rng);
            in += lines;
            const uint64_t n = static_cast<uint64_t>(std::floor(in * yScale - out));
            out += n;
            const double rowStep = first ? yScale : double(n) / double(lines);
            // Ties go to the first pixel; the last line and column pair with themselves.
            auto nearest = [](double f, uint64_t m) {
                const uint64_t f0 = static_cast<uint64_t>(f);
                const uint64_t f1 = f0 + 1 >= m ? f0 : f0 + 1;
                return 1 - (f - static_cast<double>(f0)) >= 0.5 ? f0 : f1;
            };
            // The expected bytes start with the same 0xEE that ApplyBand puts into the
            // destination. One pixel bit at a time is then set or cleared, so the padding bits
            // still hold the fill and the buffers can be compared whole.
            Bytes expected(n * outRow, 0xEE);
            for (uint64_t j = 0; j < n; ++j)
                for (uint64_t x = 0; x < s[1]; ++x) {
                    const uint64_t bit = nearest(j / rowStep, lines) * s[0] + nearest(x / xScale, s[0]);
                    const unsigned char mask = static_cast<unsigned char>(0x80 >> (x % 8));
                    unsigned char& byte = expected[j * outRow + x / 8];
                    byte = static_cast<unsigned char>((src[bit / 8] >> (7 - bit % 8)) & 1 ? byte | mask
                                                                                          : byte & ~mask);
                }
            Band b = ApplyBand(r, s[0], lines, 1, src.data(), first ? fsFirst : fsMiddle, n * outRow);
            EXPECT_EQ(b.out, expected);
        }
    }
}

TEST(Resample, CustomLineCountsFollowThePageWithoutDrift) {
    CImageResample r;
    tagRESAMPLEINFO info = Request(rmCustom, 4, 256, 6, 384);  // yScale 1.5
    r.Create(&info);
    const Bytes src(4 * 256, 0x55);
    IMAGEtagSIZE size{};
    // A size query is answered without counting the band.
    EXPECT_EQ(r.Apply(4, 256, 8, src.data(), fsFirst, nullptr, &size), 384 * 6);
    Band a = ApplyBand(r, 4, 256, 8, src.data(), fsFirst, 6 * 384);
    EXPECT_EQ(a.size.height, 384u);
    // After 511 source lines the page is due floor(766.5) = 766 lines, of which 384 have been
    // made, leaving 382. The half line is not lost: it stays in the running total for the next
    // band.
    EXPECT_EQ(r.Apply(4, 255, 8, src.data(), fsMiddle, nullptr, &size), 382 * 6);
    EXPECT_EQ(size.height, 382u);
    Band b = ApplyBand(r, 4, 255, 8, src.data(), fsMiddle, 6 * 384);
    EXPECT_EQ(b.size.height, 382u);
    EXPECT_EQ(b.size.width, 6u);
    // Custom holds no line back between bands, so closing the page has nothing to produce.
    EXPECT_EQ(r.Apply(4, 0, 8, nullptr, fsLast, nullptr, nullptr), 0);
}

TEST(Resample, CustomBwTakesTheNearestPixelWithTiesToTheLeftAndTop) {
    CImageResample r;
    tagRESAMPLEINFO info = Request(rmCustom, 8, 2, 16, 4);
    r.Create(&info);
    const unsigned char src[] = {0x55, 0xF0};  // rows 01010101 and 11110000
    // The row 01010101 doubles to 00110011 00110011, or 0x33 0x33, and 11110000 doubles to 0xFF
    // 0x00. Each is written for two lines of two bytes.
    Band b = ApplyBand(r, 8, 2, 1, src, fsFirst, 2 * 4);
    // Column x reads 0.5 * x: the half-way columns take their left neighbour; likewise the rows.
    EXPECT_EQ(b.out, (Bytes{0x33, 0x33, 0x33, 0x33, 0xFF, 0x00, 0xFF, 0x00}));

    // Output rows are padded to whole bytes and the padding bits are left as they were.
    CImageResample narrow;
    tagRESAMPLEINFO n = Request(rmCustom, 8, 1, 3, 1);
    narrow.Create(&n);
    // Three output pixels use the top three bits, which start cleared. The five set bits below
    // them are padding and must survive the call.
    unsigned char out[1] = {0x1F};
    EXPECT_EQ(narrow.Apply(8, 1, 1, src, fsFirst, out, nullptr), 1);
    // Columns 0, 8/3 and 16/3 round to source columns 0, 3 and 5 of 01010101.
    EXPECT_EQ(out[0], 0x60 | 0x1F);
}

TEST(Resample, TwoThirdsReducesGroupsOfThreeLines) {
    CImageResample r;
    // The reduction is fixed at three to two, so the request carries the source width and leaves
    // the other extents at 0.
    tagRESAMPLEINFO info = Request(rmTwoThirds, 3, 0, 0, 0);
    r.Create(&info);
    // One grey line: a b c = 30 60 90; in fsFirst f(x, y) = 2x/3 + y/3 (each truncated).
    Bytes seven(3 * 7);
    for (size_t i = 0; i < seven.size(); i += 3) seven[i] = 30, seven[i + 1] = 60, seven[i + 2] = 90;
    // Across a line the outer pixels weigh twice the middle one: f(30, 60) = 20 + 20 = 40 and
    // f(90, 60) = 60 + 20 = 80. Seven lines make two groups of three with two output lines each,
    // and the seventh line is carried.
    Band a = ApplyBand(r, 3, 7, 8, seven.data(), fsFirst, 2 * 7);
    ASSERT_EQ(a.size.height, 4u);
    // Vertically f(40, 40) = 26 + 13 and f(80, 80) = 53 + 26.
    EXPECT_EQ(a.out, (Bytes{39, 79, 39, 79, 39, 79, 39, 79}));
    // One carried line and one more cannot fill a group.
    EXPECT_EQ(r.Apply(3, 1, 8, seven.data(), fsMiddle, a.out.data(), nullptr), 0);
    // The call that produced nothing did not add its line to the carried one. One carried line and
    // these two make exactly one group, which leaves nothing over.
    Band b = ApplyBand(r, 3, 2, 8, seven.data(), fsMiddle, 2 * 2);
    EXPECT_EQ(b.size.height, 2u);
    // The first group of fsMiddle uses (2x + y) / 3: (60 + 60) / 3 = 40, (180 + 60) / 3 = 80.
    EXPECT_EQ(b.out, (Bytes{40, 80, 40, 80}));
    // Nothing is carried now, so two lines are too few.
    EXPECT_EQ(r.Apply(3, 2, 8, seven.data(), fsMiddle, b.out.data(), nullptr), 0);
    // A band of another width changes nothing.
    EXPECT_EQ(r.Apply(6, 3, 8, seven.data(), fsMiddle, b.out.data(), nullptr), 0);
}

TEST(Resample, TwoThirdsBwKeepsTheOuterPixelsAndLines) {
    CImageResample r;
    tagRESAMPLEINFO info = Request(rmTwoThirds, 8, 0, 0, 0);
    r.Create(&info);
    const unsigned char src[] = {0xA4, 0xFF, 0x5B};  // 10100100, 11111111, 01011011
    unsigned char out[2] = {0x0F, 0x0F};
    EXPECT_EQ(r.Apply(8, 3, 1, src, fsFirst, out, nullptr), 2);
    // Columns 0, 2, 3, 5 of lines 0 and 2; the low four bits were there before.
    EXPECT_EQ(out[0], 0xDF);
    // Columns 0, 2, 3 and 5 of 01011011 are 0, 0, 1 and 0, which gives 0x20 above the four kept
    // bits.
    EXPECT_EQ(out[1], 0x2F);
}

// Every method, depth and stage: a size query answers what the writing call returns, changes nothing,
// and the writing call writes nothing beyond its count.
TEST(Resample, SizeQueriesAnswerWhatTheWritingCallProduces) {
    struct MethodCase {
        int32_t method;
        uint64_t dstWidth, dstHeight;
    };
    // The destination values are read per method: Custom goes from 24 x 10 to 48 x 30, factors 2
    // and 3, while the 1 and 2 of the power-of-two methods are exponents, giving the factors 2 and
    // 4.
    const MethodCase methods[] = {{rmTwoThirds, 0, 0},
                                  {rmExponent, 1, 0},
                                  {rmCustom, 48, 30},
                                  {rmExponentH, 2, 0},
                                  {rmExponentV, 1, 0}};
    std::mt19937 rng(3);
    const uint64_t width = 24;
    for (const MethodCase& m : methods)
        for (unsigned bits : {1u, 8u, 24u}) {
            SCOPED_TRACE("method " + std::to_string(m.method) + ", " + std::to_string(bits) + " bits");
            tagRESAMPLEINFO info = Request(m.method, width, 10, m.dstWidth, m.dstHeight);
            // One resampler is asked before each writing call and the other never is. If a query
            // moved a carried line or a line total, their results would part at that call or a
            // later one.
            CImageResample queried, plain;
            queried.Create(&info);
            plain.Create(&info);
            // The stages run in page order on the same two objects, so each call starts from what
            // the ones before it left. The band of a single line covers input that may be too
            // short to produce anything by itself.
            const struct {
                FilterStage stage;
                uint64_t lines;
            } calls[] = {{fsFirst, 10}, {fsMiddle, 7}, {fsMiddle, 1}, {fsMiddle, 10}, {fsLast, 0}};
            for (const auto& call : calls) {
                // The extra byte keeps data() from being null for the closing call, whose band has
                // no lines.
                const Bytes src = RandomBytes(RowBytes(width, bits) * call.lines + 1, rng);
                // The largest enlargement in the table is Custom's 2 * 3 = 6 times the source
                // bytes. Counting 11 lines instead of 10 leaves room for a carried line.
                const uint64_t capacity = RowBytes(width, bits) * 6 * 11 + 64;
                IMAGEtagSIZE asked{};
                const long query =
                    queried.Apply(width, call.lines, bits, src.data(), call.stage, nullptr, &asked);
                Band q = ApplyBand(queried, width, call.lines, bits, src.data(), call.stage, capacity);
                Band p = ApplyBand(plain, width, call.lines, bits, src.data(), call.stage, capacity);
                EXPECT_EQ(query, q.result) << "stage " << call.stage;
                EXPECT_EQ(q.result, p.result);
                EXPECT_EQ(q.out, p.out);
                EXPECT_EQ(asked.height, q.size.height);
                EXPECT_EQ(asked.width, q.size.width);
            }
            // Bytes past the count are left alone.
            CImageResample fresh;
            fresh.Create(&info);
            const Bytes src = RandomBytes(RowBytes(width, bits) * 10, rng);
            Bytes dst(RowBytes(width, bits) * 6 * 10 + 64, 0xEE);
            const long n = fresh.Apply(width, 10, bits, src.data(), fsFirst, dst.data(), nullptr);
            // A refusal must end the test here, because the count becomes an unsigned start index
            // in the loop below.
            ASSERT_GE(n, 0);
            for (size_t i = static_cast<size_t>(n); i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE) << i;
        }
}

TEST(Resample, RefusesUnknownDepthsStagesAndMethods) {
    const unsigned char src[64] = {};
    unsigned char dst[256];
    CImageResample none;
    EXPECT_EQ(none.Apply(8, 2, 8, src, fsFirst, dst, nullptr), -1) << "before Create";
    for (int32_t method : {rmTwoThirds, rmExponent, rmCustom, rmExponentH, rmExponentV}) {
        SCOPED_TRACE("method " + std::to_string(method));
        CImageResample r;
        // Custom needs a real destination width, so it gets 16. For the power-of-two methods the
        // same field is an exponent, and 1 keeps the output within the buffer.
        tagRESAMPLEINFO info = Request(method, 8, 2, method == rmCustom ? 16 : 1, 4);
        r.Create(&info);
        EXPECT_EQ(r.Apply(8, 2, 16, src, fsFirst, dst, nullptr), -1);
        RecordedTraceLines().clear();
        // The value 3 names none of the stages. The power-of-two methods write their arguments
        // before they refuse it, so the trace shows BadCast and has no result line; the other two
        // methods refuse without a trace.
        EXPECT_EQ(r.Apply(8, 2, 8, src, static_cast<FilterStage>(3), dst, nullptr), -1);
        const bool traces = method == rmExponent || method == rmExponentH || method == rmExponentV;
        if (traces) {
            ASSERT_EQ(RecordedTraceLines().size(), 5u);
            EXPECT_EQ(RecordedTraceLines()[4], " stage:BadCast\n");
        } else {
            EXPECT_TRUE(RecordedTraceLines().empty());
        }
    }
    for (int32_t method : {5, -1}) {
        CImageResample r;
        tagRESAMPLEINFO info = Request(method, 8, 2, 1, 4);
        // Create accepts a method number it does not know and still returns 1. The refusal comes
        // from Apply, so a caller cannot rely on Create to detect it.
        EXPECT_EQ(r.Create(&info), 1);
        EXPECT_EQ(r.Apply(8, 2, 8, src, fsFirst, dst, nullptr), -1);
    }
}

TEST(Resample, GreyRampsTruncateAsDocumented) {
    PowerOfTwo p(rmExponentV, 2);  // N = 4
    unsigned char ramp[4];
    // The ramp falls from 10 towards 0 in quarters, 10, 30/4, 20/4 and 10/4, each truncated.
    EXPECT_EQ(p.r.CopyPixels8bpp(ramp, 10, 0), 4);
    EXPECT_EQ(Bytes(ramp, ramp + 4), (Bytes{10, 7, 5, 2}));
    // Rows 1 to 3 get next * k / 4 + base * (4 - k) / 4, each quotient truncated on its own.
    unsigned char block[16] = {10, 20, 30, 40};
    unsigned char next[4] = {50, 60, 70, 80};
    // Row 0 is the base line and stays as it is. The first sample of row 1 is 50/4 + 30/4 = 12 + 7
    // = 19, where a single division would give 80/4 = 20. The return value is the factor, not the
    // width, as the call with k = 0 shows.
    EXPECT_EQ(p.r.CreatePixels8bpp(block, next, 4), 4);
    EXPECT_EQ(Bytes(block + 4, block + 16), (Bytes{19, 30, 39, 50, 30, 40, 50, 60, 39, 50, 59, 70}));
    // A null next line counts as zeros, so the base line fades out: 10, 20, 30 and 40 become 7,
    // 15, 22 and 30 in row 1.
    EXPECT_EQ(p.r.CreatePixels8bpp(block, nullptr, 4), 4);
    EXPECT_EQ(Bytes(block + 4, block + 8), (Bytes{7, 15, 22, 30}));
    PowerOfTwo one(rmExponentV, 0);
    EXPECT_EQ(one.r.CreatePixels8bpp(block, next, 4), 1);
}

}  // namespace

// A band made in parts of any size, each call passing the band whole, is the band made at once, and
// the page goes on as if it had been: the band counts into the page only with its last part.
TEST(Resample, CustomRowsInPartsMakeTheWholeBand) {
    std::mt19937 rng(11);
    struct Scale {
        uint64_t srcWidth, dstWidth, band, dstBand;
    };
    // Whole factors as the backend asks for them, and 1.5 (lines that carry rounding across bands).
    const Scale scales[] = {{16, 32, 256, 512}, {16, 48, 256, 768}, {16, 64, 256, 1024}, {16, 24, 256, 384}};
    // At the scale 1.5 these bands give 55, 96, 2 and 91 lines, since the totals 55.5, 151.5, 153
    // and 244.5 are rounded down. The line counts depend on the exact page position, so a band
    // counted too early or twice can shift the ones after it.
    const unsigned long bands[] = {37, 64, 1, 61};
    for (unsigned bits : {1u, 8u, 24u})
        for (const Scale& s : scales)
            for (uint64_t part : {uint64_t{1}, uint64_t{3}, uint64_t{32}, uint64_t{1000}}) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(s.srcWidth) + " -> " +
                             std::to_string(s.dstWidth) + ", parts of " + std::to_string(part));
                tagRESAMPLEINFO info = Request(rmCustom, s.srcWidth, s.band, s.dstWidth, s.dstBand);
                CImageResample whole, parts;
                whole.Create(&info);
                parts.Create(&info);
                // The destination widths 24, 32, 48 and 64 fill whole bytes even at 1 bit. No
                // padding bits exist, so the different fills of the two buffers cannot disturb the
                // comparison.
                const uint64_t rowBytes = RowBytes(s.dstWidth, bits);
                FilterStage stage = fsFirst;
                for (unsigned long lines : bands) {
                    const Bytes src = RandomBytes(RowBytes(s.srcWidth, bits) * lines, rng);
                    IMAGEtagSIZE size{};
                    const long bytes =
                        whole.Apply(s.srcWidth, lines, bits, src.data(), stage, nullptr, &size);
                    ASSERT_GT(bytes, 0);
                    Bytes expected(static_cast<size_t>(bytes)), got;
                    ASSERT_EQ(whole.Apply(s.srcWidth, lines, bits, src.data(), stage, expected.data(), &size),
                              bytes);
                    // The loop runs over output lines, not source lines, and takes the band's
                    // total from the resampler that made it whole. Parts of 1000 lines exceed the
                    // tallest band, 64 * 4 = 256, so they make each band in one call.
                    for (uint64_t first = 0; first < size.height; first += part) {
                        const uint64_t n = std::min(part, size.height - first);
                        Bytes out(n * rowBytes, 0xA5);
                        IMAGEtagSIZE partSize{};
                        // The query comes before the writing call for the last part as well. It
                        // must not count the band into the page, or the writing call would work
                        // from totals that already include it.
                        ASSERT_EQ(parts.ApplyCustomRows(s.srcWidth, lines, bits, src.data(), stage, nullptr,
                                                        &partSize, first, n),
                                  static_cast<long>(out.size()));
                        ASSERT_EQ(parts.ApplyCustomRows(s.srcWidth, lines, bits, src.data(), stage,
                                                        out.data(), &partSize, first, n),
                                  static_cast<long>(out.size()));
                        EXPECT_EQ(partSize.height, n);
                        got.insert(got.end(), out.begin(), out.end());
                    }
                    ASSERT_TRUE(got == expected) << lines << " lines";
                    // The stage changes after the whole band, not after its first part: the parts
                    // of one band are calls for the same stage.
                    stage = fsMiddle;
                }
            }
    // Only Custom makes parts.
    PowerOfTwo v(rmExponentV, 1);
    const Bytes line(8, 1);
    Bytes out(64);
    EXPECT_EQ(v.r.ApplyCustomRows(8, 1, 8, line.data(), fsFirst, out.data(), nullptr, 0, 1), -1);
}

// Custom keeps its column taps between bands; a new request with another scale must not reuse them,
// even when the band's widths are the same.
TEST(Resample, CustomRecreatedWithAnotherScaleDropsItsTaps) {
    std::mt19937 rng(3);
    const Bytes src = RandomBytes(16 * 4, rng);
    auto run = [&](CImageResample& r, uint64_t requestWidth) {
        // The band stays 16 pixels wide and the output 32, while the request width sets the scale:
        // 16 gives the factor 2 and 8 gives 4. The widths alone therefore cannot reveal that the
        // taps are out of date.
        tagRESAMPLEINFO info = Request(rmCustom, requestWidth, 4, 32, 8);
        r.Create(&info);
        Bytes out(32 * 8);
        EXPECT_EQ(r.Apply(16, 4, 8, src.data(), fsFirst, out.data(), nullptr), static_cast<long>(out.size()));
        return out;
    };
    CImageResample reused, fresh;
    run(reused, 16);
    // At the factor 4 the last column reads position 31/4 = 7.75. Taps left from the factor 2
    // would read 15.5 there, so the reused resampler would differ from the fresh one.
    EXPECT_TRUE(run(reused, 8) == run(fresh, 8));
}
