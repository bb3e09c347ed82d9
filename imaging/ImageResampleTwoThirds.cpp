// The fixed 3-to-2 reduction: every 3 x 3 source pixels become 2 x 2. Lines that do not fill a group
// of three are carried to the next band.
#include <cstring>

#include "imaging/ImageResample.h"
#include "imaging/Inner/RasterBits.h"

using namespace ImgLib::Raster;

namespace {

// The two integer weightings of 2/3 and 1/3.
inline unsigned WeightSeparately(unsigned x, unsigned y) {
    return 2 * x / 3 + y / 3;
}
inline unsigned WeightTogether(unsigned x, unsigned y) {
    return (2 * x + y) / 3;
}
using Weighting = unsigned (*)(unsigned, unsigned);

// Pixels a b c of each group of three give f(a, b) and f(c, b), channel by channel.
void ReduceRow(const unsigned char* row, uint64_t groups, unsigned channels, Weighting f,
               unsigned char* out) {
    for (uint64_t g = 0; g < groups; ++g, row += 3 * channels, out += 2 * channels)
        for (unsigned c = 0; c < channels; ++c) {
            const unsigned a = row[c], b = row[channels + c], d = row[2 * channels + c];
            out[c] = static_cast<unsigned char>(f(a, b));
            out[channels + c] = static_cast<unsigned char>(f(d, b));
        }
}

// Pixels 0 and 2 of every three, at 1 bit; output bits beyond the row stay as they are.
void DropMiddleBits(const unsigned char* bits, uint64_t bit, uint64_t groups, unsigned char* out) {
    for (uint64_t g = 0; g < groups; ++g) {
        PutBit(out, 2 * g, GetBit(bits, bit + 3 * g));
        PutBit(out, 2 * g + 1, GetBit(bits, bit + 3 * g + 2));
    }
}

}  // namespace

long CImageResample::ApplyTwoThirdsImpl(Depth depth, unsigned long width, unsigned long height,
                                        const unsigned char* src, FilterStage stage, unsigned char* dst,
                                        IMAGEtagSIZE* size) {
    if (static_cast<uint32_t>(stage) > fsLast) return -1;
    if (stage == fsLast) {
        if (dst) carryLines = 0;
        return 0;
    }
    if (height == 0) return 0;
    const uint64_t carried = stage == fsMiddle ? carryLines : 0;
    if (stage == fsMiddle && (height < 3 - carried || width != carryWidth)) return 0;

    const bool bw = depth == Depth::Bw;
    const unsigned channels = depth == Depth::Rgb ? 3 : 1;
    const uint64_t columnGroups = width / 3;
    const uint64_t outWidth = columnGroups * 2;
    // Band line where the groups after the first start; the first group may begin with carried lines.
    const uint64_t firstFromBand = 3 - carried;
    const uint64_t groups = stage == fsFirst ? height / 3 : 1 + (height - firstFromBand) / 3;
    const uint64_t rest = stage == fsFirst ? height % 3 : (height - firstFromBand) % 3;
    const uint64_t outRow = bw ? PackedRowBytes(outWidth) : outWidth * channels;
    uint64_t total = 0;
    if (!CheckedMul(groups * 2, outRow, total)) return -1;
    if (!dst) {
        if (total && size) *size = IMAGEtagSIZE{outWidth, groups * 2};
        return static_cast<long>(total);
    }

    // Lines of the source: bit offsets of rows of `width` bits at 1 bit, bytes otherwise.
    const uint64_t srcRow = bw ? width : width * channels;
    uint64_t carryBytes = 0;
    if (!CheckedMul(3, srcRow, carryBytes)) return -1;
    if (bw) carryBytes = (carryBytes + 7) / 8;
    if (!carry.resize(carryBytes)) return -1;
    ImgLib::Raster::ByteArray work;
    if (!bw && !work.resize(3 * outWidth * channels)) return -1;

    auto lineOf = [&](uint64_t group, unsigned r, uint64_t& offset) -> const unsigned char* {
        if (stage == fsMiddle && group == 0 && r < carried) {
            offset = r * srcRow;
            return carry.data();
        }
        const uint64_t line = stage == fsFirst ? 3 * group + r
                              : group == 0     ? r - carried
                                               : firstFromBand + 3 * (group - 1) + r;
        offset = line * srcRow;
        return src;
    };

    for (uint64_t g = 0; g < groups; ++g) {
        unsigned char* out0 = dst + 2 * g * outRow;
        unsigned char* out1 = out0 + outRow;
        uint64_t offset = 0;
        if (bw) {
            const unsigned char* line0 = lineOf(g, 0, offset);
            DropMiddleBits(line0, offset, columnGroups, out0);
            const unsigned char* line2 = lineOf(g, 2, offset);
            DropMiddleBits(line2, offset, columnGroups, out1);
            continue;
        }
        const bool firstOfMiddle = stage == fsMiddle && g == 0;
        Weighting across = WeightTogether, down = WeightTogether;
        if (channels == 1 && stage == fsFirst) across = down = WeightSeparately;
        if (channels == 1 && stage == fsMiddle && !firstOfMiddle) across = WeightSeparately;
        unsigned char* reduced[3];
        for (unsigned r = 0; r < 3; ++r) {
            reduced[r] = work.data() + r * outWidth * channels;
            const unsigned char* line = lineOf(g, r, offset);
            ReduceRow(line + offset, columnGroups, channels, across, reduced[r]);
        }
        for (uint64_t i = 0; i < outRow; ++i) {
            out0[i] = static_cast<unsigned char>(down(reduced[0][i], reduced[1][i]));
            out1[i] = static_cast<unsigned char>(down(reduced[2][i], reduced[1][i]));
        }
    }

    // The lines left over wait in the carry buffer for the next band.
    const uint64_t restFrom = height - rest;
    for (uint64_t r = 0; r < rest; ++r) {
        if (bw)
            CopyBits(carry.data(), r * srcRow, src, (restFrom + r) * srcRow, srcRow);
        else
            std::memcpy(carry.data() + r * srcRow, src + (restFrom + r) * srcRow, srcRow);
    }
    carryLines = rest;
    carryWidth = width;
    if (total && size) *size = IMAGEtagSIZE{outWidth, groups * 2};
    return static_cast<long>(total);
}
