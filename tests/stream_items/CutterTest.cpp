// The Cutter fed the way the session feeds it: blocks of device lines, bands of at most 256 lines,
// output taken in chosen sizes and the page flushed at its end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "StreamTestSupport.h"
#include "backend/converter.h"
#include "backend/cutter.h"
#include "imaging/ImageResample.h"

using SANEBackendVREX::Converter;
using SANEBackendVREX::Cutter;
using streamtest::Bytes;

namespace {

struct Block {
    unsigned long bpl;
    unsigned long lines;
    Bytes data;
};

// What the session does with one page: every block's lines through apply, the output taken out
// `readSize` bytes at a time, and finish once the last block is used up.
Bytes RunPage(Cutter& cutter, const std::vector<Block>& blocks, size_t readSize) {
    Bytes out, buf(readSize);
    auto drain = [&] {
        while (cutter.hasData()) {
            const unsigned long k = cutter.getData(buf.data(), readSize);
            EXPECT_GT(k, 0u);
            if (k == 0) return;
            out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(k));
        }
    };
    for (const Block& b : blocks) {
        cutter.setRealBytesPerLine(b.bpl);
        for (unsigned long used = 0; used < b.lines;) {
            const unsigned long took = cutter.apply(b.data.data() + used * b.bpl, b.lines - used);
            EXPECT_EQ(took, std::min(b.lines - used, Cutter::kBandLines));
            if (took == 0) break;
            used += took;
            drain();
        }
    }
    while (cutter.finish()) drain();
    EXPECT_FALSE(cutter.finish()) << "finish delivers once";
    return out;
}

// One line fitted to `need` bytes: its first bytes, filler after it, BGR turned into RGB.
void FitLine(const unsigned char* line, size_t bytes, size_t need, unsigned char filler, bool swap,
             Bytes& out) {
    const size_t keep = std::min(bytes, need), start = out.size();
    out.insert(out.end(), line, line + keep);
    out.insert(out.end(), need - keep, filler);
    if (swap)
        for (size_t i = start; i + 3 <= start + keep; i += 3) std::swap(out[i], out[i + 2]);
}

struct ScaleCase {
    int sx, sy;
    // The resampler request the Converter is meant to make for this scale.
    int method;
    int exponent;
};

const ScaleCase kScales[] = {
    {1, 1, -1, 0}, {2, 1, rmExponentH, 1}, {1, 2, rmExponentV, 1}, {2, 2, rmCustom, 0}, {4, 4, rmCustom, 0},
};

// The reference: the resampler driven directly over the same bands, each produced line fitted.
Bytes Reference(const std::vector<Block>& blocks, unsigned bits, const ScaleCase& s, size_t need,
                unsigned char filler, bool swap) {
    Bytes out;
    if (s.method < 0) {
        for (const Block& b : blocks)
            for (unsigned long y = 0; y < b.lines; ++y)
                FitLine(&b.data[y * b.bpl], b.bpl, need, filler, swap, out);
        return out;
    }
    const unsigned long width = blocks[0].bpl * 8 / bits;
    tagRESAMPLEINFO info{};
    info.method = s.method;
    info.srcWidth = width;
    info.srcHeight = 256;
    info.dstWidth = s.method == rmCustom ? static_cast<uint64_t>(s.sx) * width : s.exponent;
    info.dstHeight = s.method == rmCustom ? static_cast<uint64_t>(s.sy) * 256 : 0;
    CImageResample r;
    r.Create(&info);
    FilterStage stage = fsFirst;
    const size_t lineBytes = blocks[0].bpl * s.sx;
    auto band = [&](const unsigned char* src, unsigned long lines, FilterStage st) {
        IMAGEtagSIZE size{};
        const long bytes = r.Apply(width, lines, bits, src, st, nullptr, &size);
        unsigned char none = 0;
        // A band that gives nothing yet may still be carried: only the writing call carries it.
        if (bytes == 0 && lines != 0) {
            ASSERT_EQ(r.Apply(width, lines, bits, src, st, &none, &size), 0);
        }
        if (bytes <= 0) return;
        Bytes dst(static_cast<size_t>(bytes));
        ASSERT_EQ(r.Apply(width, lines, bits, src, st, dst.data(), &size), bytes);
        for (size_t y = 0; y < size.height; ++y)
            FitLine(&dst[y * lineBytes], lineBytes, need, filler, swap, out);
    };
    for (const Block& b : blocks)
        for (unsigned long y = 0; y < b.lines; y += 256) {
            band(&b.data[y * b.bpl], std::min(256ul, b.lines - y), stage);
            stage = fsMiddle;
        }
    band(nullptr, 0, fsLast);
    return out;
}

struct FitCase {
    const char* name;
    int delta;  // needed bytes per line minus the scaled device line
};

const FitCase kFits[] = {{"same", 0}, {"filler", 12}, {"cut", -3}};

std::vector<Block> PageOf(unsigned long bpl, std::initializer_list<unsigned long> heights, uint32_t seed) {
    std::vector<Block> blocks;
    for (unsigned long h : heights) {
        const bench::PnmRaster r = streamtest::RandomRaster(bpl, h, 8, seed++);
        blocks.push_back({bpl, h, r.data});
    }
    return blocks;
}

TEST(Cutter, FitsScalesAndSwapsEveryDepthAndScale) {
    const unsigned long kLines = 361;  // bands of 256, 44 and 61 lines
    for (unsigned bits : {1u, 8u, 24u}) {
        // Device lines: 40 pixels at 1 bit, 13 pixels at 8 and 24 bits.
        const unsigned long bpl = bits == 1 ? 5 : bits == 8 ? 13 : 39;
        const std::vector<Block> blocks = PageOf(bpl, {300, 61}, bits);
        const unsigned char filler = bits == 1 ? 0x00 : 0xFF;
        const bool swap = bits == 24;
        for (const ScaleCase& s : kScales)
            for (const FitCase& f : kFits)
                for (size_t readSize : {size_t{1}, size_t{100}, size_t{1} << 20}) {
                    const size_t need = bpl * s.sx + f.delta;
                    SCOPED_TRACE(std::to_string(bits) + " bits, scale " + std::to_string(s.sx) + "x" +
                                 std::to_string(s.sy) + ", " + f.name + ", reads of " +
                                 std::to_string(readSize));
                    Cutter cutter(need, bpl * 8 / bits, static_cast<int>(bits), s.sx, s.sy, filler, swap);
                    const Bytes got = RunPage(cutter, blocks, readSize);
                    // Exactly the page the parameters promise: every line, every scale.
                    ASSERT_EQ(got.size(), kLines * s.sy * need);
                    ASSERT_TRUE(got == Reference(blocks, bits, s, need, filler, swap));
                    EXPECT_FALSE(cutter.failed());
                }
    }
}

// Whole-factor enlargement of line art is pixel repetition: netpbm's pamenlarge is the reference.
TEST(Cutter, LineArtEnlargementMatchesPamenlarge) {
    const bench::PnmRaster page = streamtest::RandomRaster(48, 301, 1, 7);
    for (const ScaleCase& s : {kScales[1], kScales[2], kScales[3]}) {
        SCOPED_TRACE("scale " + std::to_string(s.sx) + "x" + std::to_string(s.sy));
        const unsigned long bpl = 6;
        Cutter cutter(bpl * s.sx, 48, 1, s.sx, s.sy, 0x00, false);
        const Bytes got = RunPage(cutter, {{bpl, 301, page.data}}, 4096);
        const bench::PnmRaster expected = streamtest::Netpbm(
            {"pamenlarge", "-xscale=" + std::to_string(s.sx), "-yscale=" + std::to_string(s.sy)}, page);
        ASSERT_EQ(expected.width, 48u * s.sx);
        EXPECT_TRUE(got == expected.data);
    }
}

// Vertical doubling interpolates between lines; the last line can only come once the page has ended.
TEST(Cutter, VerticalScalingDeliversThePageLastLine) {
    const Bytes lines = {10, 20, 30, 50, 90, 130};  // three grey lines of two pixels
    Cutter cutter(2, 2, 8, 1, 2, 0xFF, false);
    const Bytes got = RunPage(cutter, {{2, 3, lines}}, 1000);
    const Bytes expected = {10, 20, 20, 35, 30, 50, 60, 90, 90, 130, 90, 130};
    EXPECT_EQ(got, expected);
}

TEST(Cutter, TakesAtMostOneBandAndDropsOutputOnNewBlock) {
    const unsigned long bpl = 4;
    const Bytes lines(1000 * bpl, 0x11);
    Cutter cutter(bpl, 4, 8, 1, 1, 0xFF, false);
    cutter.setRealBytesPerLine(bpl);
    EXPECT_EQ(cutter.apply(lines.data(), 1000), 256u);
    EXPECT_TRUE(cutter.hasData());
    unsigned char b[8];
    EXPECT_EQ(cutter.getData(b, 0), 0u);
    EXPECT_EQ(cutter.getData(b, 3), 3u);
    // An unchanged block width still starts the next block with nothing buffered.
    cutter.setRealBytesPerLine(bpl);
    EXPECT_FALSE(cutter.hasData());
    EXPECT_EQ(cutter.getData(b, 8), 0u);
    EXPECT_EQ(cutter.getBufSize(), 256 * bpl);
}

// Lines that need no fitting are read where they lie; what is left of them must outlive their block
// once keepPending was called, and a fitted or swapped band is the Cutter's own from the start.
TEST(Cutter, PendingLinesOutliveTheirBlock) {
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "as they came");
        Bytes block(4 * 6);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
        Bytes expected;
        for (size_t y = 0; y < 4; ++y) FitLine(&block[y * 6], 6, 6, 0xFF, swap, expected);
        Cutter cutter(6, 2, 24, 1, 1, 0xFF, swap);
        cutter.setRealBytesPerLine(6);
        ASSERT_EQ(cutter.apply(block.data(), 4), 4u);
        Bytes got(expected.size());
        ASSERT_EQ(cutter.getData(got.data(), 5), 5u);
        cutter.keepPending();
        std::fill(block.begin(), block.end(), 0xEE);
        ASSERT_EQ(cutter.getData(got.data() + 5, 100), expected.size() - 5);
        EXPECT_FALSE(cutter.hasData());
        EXPECT_EQ(got, expected);
        // Nothing pending: nothing kept, nothing made up.
        cutter.keepPending();
        EXPECT_FALSE(cutter.hasData());
    }
}

// Blocks of one page may differ in width; each is fitted to the same line length.
TEST(Cutter, BlocksOfDifferentWidthsAreFittedAlike) {
    const std::vector<Block> blocks = {{9, 3, Bytes(27, 1)}, {6, 2, Bytes(12, 2)}, {12, 1, Bytes(12, 3)}};
    Cutter cutter(9, 3, 24, 1, 1, 0xFF, true);
    const Bytes got = RunPage(cutter, blocks, 5);
    Bytes expected;
    for (const Block& b : blocks)
        for (unsigned long y = 0; y < b.lines; ++y)
            FitLine(&b.data[y * b.bpl], b.bpl, 9, 0xFF, true, expected);
    EXPECT_EQ(got, expected);
}

// Sizes no memory can hold are refused before anything is allocated (ASan would abort otherwise);
// the lines are taken, so the session ends the page instead of asking again and again.
TEST(Cutter, RefusesGeometryThatOverflows) {
    const unsigned long huge = ~0ul / 16;
    const Bytes line(64, 0);
    {
        Cutter cutter(huge, 8, 8, 1, 1, 0xFF, false);
        EXPECT_TRUE(cutter.failed());
        cutter.setRealBytesPerLine(64);
        EXPECT_EQ(cutter.apply(line.data(), 1), 1u);
        EXPECT_FALSE(cutter.hasData());
    }
    {
        Cutter cutter(64, 8, 8, 4, 4, 0xFF, false);
        EXPECT_FALSE(cutter.failed());
        cutter.setRealBytesPerLine(huge);
        EXPECT_TRUE(cutter.failed());
        EXPECT_EQ(cutter.apply(line.data(), 1), 1u);
        EXPECT_FALSE(cutter.hasData());
        EXPECT_FALSE(cutter.finish());
        // A usable block width makes the Cutter work again.
        cutter.setRealBytesPerLine(16);
        EXPECT_FALSE(cutter.failed());
        EXPECT_EQ(cutter.apply(line.data(), 4), 4u);
        EXPECT_TRUE(cutter.hasData());
    }
    for (int scale : {0, -2}) {
        Cutter cutter(64, 8, 8, scale, 1, 0xFF, false);
        EXPECT_TRUE(cutter.failed());
    }
}

TEST(Converter, ScaleToPower) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1},  {3, 1},  {4, 2},
                                         {6, 2}, {8, 3}, {64, 6}, {127, 6}};
    for (const auto& c : cases) EXPECT_EQ(Converter::scale_to_power(c.first), c.second) << c.first;
}

// A factor that is not a power of two enlarges by the power below it; the Cutter fits those lines with
// filler instead of reading past them.
TEST(Cutter, HorizontalFactorThreeIsFittedFromWhatTheResamplerWrote) {
    const std::vector<Block> blocks = PageOf(10, {20}, 3);
    Cutter cutter(30, 10, 8, 3, 1, 0xFF, false);
    const Bytes got = RunPage(cutter, blocks, 64);
    ASSERT_EQ(got.size(), 20u * 30);
    for (size_t y = 0; y < 20; ++y)
        for (size_t x = 20; x < 30; ++x) ASSERT_EQ(got[y * 30 + x], 0xFF) << y << "," << x;
}

TEST(StreamImageProcItem, BaseWithoutSource) {
    SANEBackendVREX::StreamImageProcItem item;
    EXPECT_EQ(item.width() + item.height() + item.bytesPerLine() + item.bitsPerPixel() + item.pageNumber(),
              0u);
    size_t len = 7;
    unsigned char b[4];
    EXPECT_EQ(item.startPage(), SANEBackendVREX::ssError);
    EXPECT_EQ(item.read(b, sizeof b, len), SANEBackendVREX::ssError);
    EXPECT_EQ(len, 0u);
    EXPECT_STREQ(item.dump(nullptr),
                 "dump:\n\twidth: 0\n\theight: 0\n\tbitsPerPixel: 0\n\tbytesPerLine: 0\n\tpageNumber: 0");
}

TEST(StreamImageProcItem, ForwardsToItsSource) {
    streamtest::ScriptedSource src(10, 3, 24, {{Bytes(90, 5)}});
    SANEBackendVREX::StreamImageProcItem item(&src);
    EXPECT_EQ(item.startPage(), SANEBackendVREX::ssData);
    EXPECT_STREQ(item.dump("top"),
                 "top:\n\twidth: 10\n\theight: 3\n\tbitsPerPixel: 24\n\tbytesPerLine: 30\n\tpageNumber: 1");
    const streamtest::Drained d = streamtest::ReadAll(item, 64);
    EXPECT_EQ(d.data, Bytes(90, 5));
    EXPECT_EQ(d.last, SANEBackendVREX::ssEnd);
}

TEST(PixAndByteOperations, DepthAndLineBytes) {
    using P = SANEBackendVREX::PixAndByteOperations;
    EXPECT_EQ(P::getBitPerPix(3), 24u);
    EXPECT_EQ(P::getBitPerPix(2), 8u);
    EXPECT_EQ(P::getBitPerPix(1), 1u);
    EXPECT_EQ(P::getBitPerPix(0), 1u);
    EXPECT_EQ(P::pxu2Byte(0, 9), 2u);
    EXPECT_EQ(P::pxu2Byte(1, 16), 2u);
    EXPECT_EQ(P::pxu2Byte(2, 9), 9u);
    EXPECT_EQ(P::pxu2Byte(3, 9), 27u);
    // A device width near the top of 32 bits is counted, not wrapped.
    EXPECT_EQ(P::pxu2Byte(3, 0xFFFFFFFFu), 3ul * 0xFFFFFFFFu);
    EXPECT_EQ(TRDCommon::multipleOf8(0), 0u);
    EXPECT_EQ(TRDCommon::multipleOf8(9), 16u);
    EXPECT_EQ(TRDCommon::multipleOf8(16), 16u);
}

}  // namespace

namespace {

const ScaleCase kPartScales[] = {{2, 2, rmCustom, 0},    {3, 3, rmCustom, 0},    {2, 4, rmCustom, 0},
                                 {4, 4, rmCustom, 0},    {2, 1, rmExponentH, 1}, {4, 1, rmExponentH, 2},
                                 {1, 2, rmExponentV, 1}, {1, 4, rmExponentV, 2}};

}  // namespace

// An up-scaled band is handed out in parts: runs of output rows when it scales both ways, runs of
// source lines when it scales one way. What comes out is still what the resampler makes of the whole
// band, for blocks the size the scanner sends (64 lines), heights that are no multiple of a part or a
// band, parts of one line, of a few and of the default size, read in any sizes.
TEST(Cutter, ScaledBandsInPartsMatchWholeBands) {
    const std::initializer_list<unsigned long> pages[] = {{64, 64, 37}, {1, 5, 256, 3}, {300, 61}};
    for (unsigned bits : {1u, 8u, 24u}) {
        const unsigned long bpl = bits == 1 ? 3 : bits == 8 ? 11 : 33;
        const unsigned char filler = bits == 1 ? 0x00 : 0xFF;
        for (const auto& heights : pages) {
            const std::vector<Block> blocks = PageOf(bpl, heights, bits + 40);
            unsigned long lines = 0;
            for (const Block& b : blocks) lines += b.lines;
            for (const ScaleCase& s : kPartScales)
                for (uint64_t partBytes : {uint64_t{1}, uint64_t{5 * 33}, uint64_t{0}})
                    for (size_t readSize : {size_t{1}, size_t{77}, size_t{1} << 20}) {
                        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(lines) +
                                     " lines, scale " + std::to_string(s.sx) + "x" + std::to_string(s.sy) +
                                     ", parts of " + std::to_string(partBytes) + " bytes, reads of " +
                                     std::to_string(readSize));
                        const size_t need = bpl * s.sx + (readSize == 77 ? 5 : 0);
                        Cutter cutter(need, bpl * 8 / bits, static_cast<int>(bits), s.sx, s.sy, filler,
                                      bits == 24);
                        cutter.setPartBytes(partBytes);
                        const Bytes got = RunPage(cutter, blocks, readSize);
                        ASSERT_EQ(got.size(), lines * s.sy * need);
                        ASSERT_TRUE(got == Reference(blocks, bits, s, need, filler, bits == 24));
                        EXPECT_FALSE(cutter.failed());
                    }
        }
    }
}

// The parts still to come are made from the block's lines: once keepPending was called the block may
// be read over, and the rest of the band must come out as if it had not been.
TEST(Cutter, PartsStillToComeOutliveTheirBlock) {
    const unsigned long bpl = 12;
    const std::vector<Block> blocks = PageOf(bpl, {64, 37}, 5);
    for (const ScaleCase& s : {kPartScales[0], kPartScales[4], kPartScales[6]}) {
        SCOPED_TRACE("scale " + std::to_string(s.sx) + "x" + std::to_string(s.sy));
        const Bytes expected = Reference(blocks, 8, s, bpl * s.sx, 0xFF, false);
        Cutter cutter(bpl * s.sx, bpl, 8, s.sx, s.sy, 0xFF, false);
        cutter.setPartBytes(100);
        Bytes got, buf(100);
        for (const Block& b : blocks) {
            Bytes block = b.data;
            cutter.setRealBytesPerLine(bpl);
            ASSERT_EQ(cutter.apply(block.data(), b.lines), b.lines);
            ASSERT_TRUE(cutter.hasData());
            const unsigned long k = cutter.getData(buf.data(), buf.size());
            got.insert(got.end(), buf.begin(), buf.begin() + static_cast<long>(k));
            cutter.keepPending();
            std::fill(block.begin(), block.end(), 0x5A);
            // A second keepPending, as a drained page may call it, keeps the copy it made.
            cutter.keepPending();
            while (cutter.hasData()) {
                const unsigned long n = cutter.getData(buf.data(), buf.size());
                ASSERT_GT(n, 0u);
                got.insert(got.end(), buf.begin(), buf.begin() + static_cast<long>(n));
            }
        }
        while (cutter.finish())
            while (cutter.hasData()) {
                const unsigned long n = cutter.getData(buf.data(), buf.size());
                ASSERT_GT(n, 0u);
                got.insert(got.end(), buf.begin(), buf.begin() + static_cast<long>(n));
            }
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}
