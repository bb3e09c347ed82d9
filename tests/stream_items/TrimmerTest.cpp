// The Trimmer's window against netpbm's pamcut on random rasters, read in every size the front end
// and the source may choose.
#include <gtest/gtest.h>

#include <string>

#include "StreamTestSupport.h"
#include "backend/trimmer.h"

using SANEBackendVREX::ssData;
using SANEBackendVREX::ssEnd;
using SANEBackendVREX::ssError;
using SANEBackendVREX::Trimmer;
using streamtest::Bytes;
using streamtest::ScriptedSource;

namespace {

struct Window {
    unsigned long x, y, w, h;
};

// pamcut with -pad pads with black; between two inversions it pads with white, the Trimmer's filler.
bench::PnmRaster ExpectedCrop(const bench::PnmRaster& src, const Window& win) {
    const bench::PnmRaster inverted = streamtest::Netpbm({"pnminvert"}, src);
    const bench::PnmRaster cut =
        streamtest::Netpbm({"pamcut", "-pad", "-left", std::to_string(win.x), "-top", std::to_string(win.y),
                            "-width", std::to_string(win.w), "-height", std::to_string(win.h)},
                           inverted);
    return streamtest::Netpbm({"pnminvert"}, cut);
}

struct Geometry {
    unsigned bits;
    unsigned long width, height;
};

std::string Name(const Geometry& g, const Window& w) {
    return std::to_string(g.bits) + " bits " + std::to_string(g.width) + "x" + std::to_string(g.height) +
           ", window " + std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.w) + "x" +
           std::to_string(w.h);
}

void CheckCrop(const Geometry& g, const Window& win, const std::vector<size_t>& sourceReads,
               const std::vector<size_t>& callerReads, uint32_t seed) {
    const bench::PnmRaster page = streamtest::RandomRaster(g.width, g.height, g.bits, seed);
    const bench::PnmRaster expected = ExpectedCrop(page, win);
    ASSERT_EQ(expected.width, win.w);
    for (size_t caller : callerReads) {
        SCOPED_TRACE(Name(g, win) + ", reads of " + std::to_string(caller));
        ScriptedSource src(g.width, g.height, g.bits, {{page.data}});
        src.setReadSizes(sourceReads);
        Trimmer trimmer(win.x, win.y, win.w, win.h, &src);
        ASSERT_EQ(trimmer.startPage(), ssData);
        ASSERT_EQ(trimmer.bytesPerLine(), streamtest::RowBytes(win.w, g.bits));
        const streamtest::Drained d = streamtest::ReadAll(trimmer, caller);
        EXPECT_EQ(d.last, ssEnd);
        // Exactly the promised lines, and the device page consumed to its end.
        ASSERT_EQ(d.data.size(), trimmer.bytesPerLine() * win.h);
        EXPECT_EQ(src.position(), page.data.size());
        EXPECT_TRUE(streamtest::ClearPadding(d.data, win.w, g.bits) ==
                    streamtest::ClearPadding(expected.data, win.w, g.bits));
    }
}

TEST(Trimmer, LineArtWindowsAtEveryBitOffset) {
    const Geometry g{1, 45, 20};
    for (unsigned long x = 0; x <= 8; ++x)
        for (unsigned long w : {1ul, 7ul, 8ul, 12ul, 13ul, 45ul - x})
            CheckCrop(g, {x, 3, w, 11}, {}, {1, 4096}, static_cast<uint32_t>(x * 100 + w));
}

// Windows over the source's right and bottom edges (in-range option values produce them): filler
// where the source has no pixels, never a byte read past a line (ASan watches the buffers).
TEST(Trimmer, WindowsPastTheRightAndBottomEdges) {
    const Window windows[] = {
        {30, 0, 12, 3},  // 3 of 12 pixels inside a 33-pixel line
        {0, 0, 33, 12},  // a page of 3 lines for a window of 12
        {29, 2, 12, 5}, {33, 0, 5, 3}, {40, 1, 9, 2}, {0, 3, 33, 4}, {31, 5, 17, 6},
    };
    for (unsigned bits : {1u, 8u, 24u})
        for (const Window& w : windows) CheckCrop({bits, 33, 3}, w, {}, {1, 10, 1 << 20}, bits + w.x);
}

TEST(Trimmer, GreyAndColourWindows) {
    const Window windows[] = {{16, 10, 100, 50}, {3, 0, 10, 60}, {0, 59, 200, 1}, {199, 30, 1, 30}};
    for (unsigned bits : {8u, 24u})
        for (const Window& w : windows) CheckCrop({bits, 200, 60}, w, {}, {7, 65536}, bits * 7 + w.y);
}

// The source may answer any length, parts of lines included; the window stays in step with the lines.
TEST(Trimmer, SourceReadSizes) {
    // 1 byte, less than a line (of 75 bytes), more than a block (256 lines), exactly a block.
    const std::vector<size_t> scripts[] = {{1}, {74}, {75 * 300}, {75 * 256}, {1, 74, 76, 150, 3}};
    for (const auto& script : scripts)
        for (unsigned bits : {1u, 24u}) {
            const Geometry g{bits, bits == 1 ? 600ul : 25ul, 300};
            CheckCrop(g, {bits == 1 ? 13ul : 2ul, 7, bits == 1 ? 301ul : 20ul, 280}, script,
                      {1, 999, 1 << 20}, static_cast<uint32_t>(script[0]));
        }
}

TEST(Trimmer, SecondPageStartsAfreshWithTheSameWindow) {
    const bench::PnmRaster p1 = streamtest::RandomRaster(40, 30, 8, 1),
                           p2 = streamtest::RandomRaster(40, 30, 8, 2);
    ScriptedSource src(40, 30, 8, {{p1.data}, {p2.data}});
    Trimmer trimmer(5, 4, 10, 20, &src);
    for (const bench::PnmRaster* p : {&p1, &p2}) {
        ASSERT_EQ(trimmer.startPage(), ssData);
        const streamtest::Drained d = streamtest::ReadAll(trimmer, 35);
        EXPECT_TRUE(d.data == ExpectedCrop(*p, {5, 4, 10, 20}).data);
    }
    EXPECT_EQ(trimmer.startPage(), ssEnd);
}

TEST(Trimmer, SourceErrorPassesWithNoData) {
    const bench::PnmRaster page = streamtest::RandomRaster(40, 30, 8, 3);
    ScriptedSource src(40, 30, 8, {{page.data, 40 * 12 + 7}});
    Trimmer trimmer(0, 2, 40, 20, &src);
    ASSERT_EQ(trimmer.startPage(), ssData);
    const streamtest::Drained d = streamtest::ReadAll(trimmer, 400);
    EXPECT_EQ(d.last, ssError);
    EXPECT_EQ(d.data.size(), 40u * 10);
}

TEST(Trimmer, UnusableGeometry) {
    {
        // A window without bytes ends the page at once, after draining the source.
        ScriptedSource src(40, 30, 8, {{Bytes(1200, 1)}});
        Trimmer trimmer(3, 3, 0, 10, &src);
        ASSERT_EQ(trimmer.startPage(), ssData);
        unsigned char b[16];
        size_t len = 99;
        EXPECT_EQ(trimmer.read(b, sizeof b, len), ssEnd);
        EXPECT_EQ(len, 0u);
        EXPECT_EQ(src.position(), 1200u);
    }
    {
        // A depth the Trimmer cannot cut, and a line length whose block cannot be counted.
        ScriptedSource deep(40, 30, 16, {{Bytes(2400, 1)}});
        Trimmer t1(0, 0, 10, 10, &deep);
        EXPECT_EQ(t1.startPage(), ssError);
        struct Huge : ScriptedSource {
            Huge() : ScriptedSource(1, 256, 8, {{Bytes(8, 0)}}) {}
            unsigned long bytesPerLine() const override { return ~0ul / 16; }
        } huge;
        Trimmer t2(0, 0, 10, 10, &huge);
        EXPECT_EQ(t2.startPage(), ssError);
        unsigned char b[16];
        size_t len = 99;
        EXPECT_EQ(t2.read(b, sizeof b, len), ssError);
        EXPECT_EQ(len, 0u);
    }
    {
        // Without startPage there is no geometry yet.
        ScriptedSource src(40, 30, 8, {{Bytes(1200, 1)}});
        Trimmer trimmer(0, 0, 10, 10, &src);
        unsigned char b[16];
        size_t len = 99;
        EXPECT_EQ(trimmer.read(b, sizeof b, len), ssError);
        EXPECT_EQ(len, 0u);
    }
}

}  // namespace
