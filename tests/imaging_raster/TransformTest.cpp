// Rotations and mirror images checked against netpbm's pamflip on random rasters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>

#include "bench/imaging/PnmRaster.h"
#include "imaging/ImageTransform.h"
#include "test_support/PnmScratch.h"

namespace {

using Operation = long (*)(unsigned long, unsigned long, unsigned int, const unsigned char*, unsigned char*);

// Pairs one transform with the pamflip option that must give the same picture. The operations
// share one signature, so a single test body can run them all.
struct TransformCase {
    const char* name;
    Operation run;
    const char* pamflipOption;
    // Set when the result's width is the source's height.
    bool quarterTurn;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in messages
// instead of the raw bytes of the struct.
void PrintTo(const TransformCase& c, std::ostream* os) {
    *os << c.name;
}

// The flips are named after the mirror axis: VerticalFlip swaps left and right, which pamflip
// calls -lr, and HorizontalFlip swaps top and bottom. The quarter turns follow pamflip's
// direction, where -r90 turns counterclockwise.
const TransformCase kTransforms[] = {
    {"Rotate90", &CImageTransform::Rotate90, "-r90", true},
    {"Rotate180", &CImageTransform::Rotate180, "-r180", false},
    {"Rotate270", &CImageTransform::Rotate270, "-r270", true},
    {"VerticalFlip", &CImageTransform::VerticalFlip, "-lr", false},
    {"HorizontalFlip", &CImageTransform::HorizontalFlip, "-tb", false},
};

class TempDir : public vrex_test::PnmScratchDir {
public:
    TempDir() : PnmScratchDir("imaging_raster") {}
};

bench::PnmRaster RandomRaster(uint64_t width, uint64_t height, unsigned bits, std::mt19937& rng) {
    return vrex_test::RandomPnmRaster(width, height, bits, rng);
}

// Runs pamflip without a shell, so that the run also works from a test under a user-mode emulator.
bool RunPamflip(const char* option, const std::string& inPath, const std::string& outPath) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // pamflip writes its picture to standard output, so the file has to take that descriptor
        // before the program starts. The child leaves through _exit so that it neither flushes
        // stdio buffers copied from the parent nor runs the test program's exit handlers.
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
        execlp("pamflip", "pamflip", option, inPath.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails, for instance because pamflip is not on the PATH. The
        // nonzero status makes the parent report a failed run.
        _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Failures are recorded without leaving the test, since a function that returns a value cannot use
// the ASSERT macros. The caller must stop on an empty raster. Both file names are reused from one
// size to the next.
bench::PnmRaster Pamflip(const bench::PnmRaster& in, const char* option, const TempDir& dir) {
    const std::string inPath = dir.path() + "/in.pnm", outPath = dir.path() + "/out.pnm";
    bench::PnmRaster out;
    if (!bench::WritePnm(inPath, in)) {
        ADD_FAILURE() << "cannot write " << inPath;
        return out;
    }
    if (!RunPamflip(option, inPath, outPath)) {
        ADD_FAILURE() << "pamflip " << option << " failed";
        return out;
    }
    std::string error;
    if (!bench::ReadPnm(outPath, out, error)) ADD_FAILURE() << error;
    return out;
}

// Pixel bits of a 1-bit raster whose rows are padded to whole bytes; padding bits are compared apart.
bool SamePixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, uint64_t width,
                uint64_t height) {
    // For a width of 13 a row takes 2 bytes, and the low three bits of the second are never looked
    // at. Both buffers must hold stride * height bytes.
    const uint64_t stride = (width + 7) / 8;
    for (uint64_t y = 0; y < height; ++y)
        for (uint64_t x = 0; x < width; ++x) {
            const uint64_t i = y * stride + x / 8;
            const unsigned shift = 7 - x % 8;
            if (((a[i] >> shift) & 1) != ((b[i] >> shift) & 1)) return false;
        }
    return true;
}

class TransformAgainstPamflip : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformAgainstPamflip, MatchesOnRandomRasters) {
    const TransformCase& op = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::mt19937 rng(12345);
    struct Size {
        unsigned bits;
        uint64_t width, height;
    };
    std::vector<Size> sizes;
    // Widths 1 to 17 cover each remainder modulo 8 and rows of one, two and three bytes. Quarter
    // turns make these rasters 3 pixels wide, so the two larger 1-bit sizes add result widths of
    // 11 and 16.
    for (uint64_t w = 1; w <= 17; ++w) sizes.push_back({1, w, 3});
    sizes.push_back({1, 13, 11});
    sizes.push_back({1, 40, 16});
    for (unsigned bits : {8u, 24u}) {
        sizes.push_back({bits, 1, 1});
        sizes.push_back({bits, 7, 5});
        sizes.push_back({bits, 33, 17});
    }
    const unsigned char kFill = 0xA5;
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.bits) + " bits, " + std::to_string(s.width) + " x " +
                     std::to_string(s.height));
        const bench::PnmRaster src = RandomRaster(s.width, s.height, s.bits, rng);
        const bench::PnmRaster expected = Pamflip(src, op.pamflipOption, dir);
        ASSERT_FALSE(expected.data.empty());
        ASSERT_EQ(expected.width, op.quarterTurn ? s.height : s.width);

        // A null destination asks for the size, and the writing call below must return the same
        // count.
        const long query = op.run(s.width, s.height, s.bits, src.data.data(), nullptr);
        ASSERT_EQ(query, static_cast<long>(expected.data.size()));
        // A guard byte after the result shows that nothing beyond the reported size is written.
        std::vector<unsigned char> dst(expected.data.size() + 1, kFill);
        EXPECT_EQ(op.run(s.width, s.height, s.bits, src.data.data(), dst.data()), query);
        EXPECT_EQ(dst.back(), kFill);
        dst.pop_back();
        if (s.bits != 1) {
            EXPECT_EQ(dst, expected.data);
            continue;
        }
        EXPECT_TRUE(SamePixels(dst, expected.data, expected.width, expected.height));
        // The padding bits of every result row keep what the destination held.
        const unsigned pad = static_cast<unsigned>((8 - expected.width % 8) % 8);
        const uint64_t stride = expected.rowBytes();
        for (uint64_t y = 0; pad && y < expected.height; ++y)
            EXPECT_EQ(dst[y * stride + stride - 1] & ((1u << pad) - 1), kFill & ((1u << pad) - 1))
                << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Netpbm, TransformAgainstPamflip, ::testing::ValuesIn(kTransforms),
                         [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

TEST(ImageTransform, RefusesOtherDepthsAndEmptyRastersWithoutWriting) {
    const unsigned char src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const TransformCase& op : kTransforms) {
        SCOPED_TRACE(op.name);
        // The destination is shared by the calls of one operation and compared once at the end, so
        // a write by any of them shows up.
        unsigned char dst[12] = {};
        for (unsigned bits : {0u, 2u, 16u, 32u}) EXPECT_EQ(op.run(2, 2, bits, src, dst), -1);
        for (unsigned bits : {1u, 8u, 24u}) {
            EXPECT_EQ(op.run(0, 4, bits, src, dst), 0);
            EXPECT_EQ(op.run(4, 0, bits, src, dst), 0);
        }
        EXPECT_EQ(std::vector<unsigned char>(dst, dst + 12), std::vector<unsigned char>(12, 0));
    }
}

TEST(ImageTransform, RefusesSizesBeyondTheByteCount) {
    for (const TransformCase& op : kTransforms) {
        SCOPED_TRACE(op.name);
        // The null pointers show that the size is refused before a pixel is read, and that a size
        // query is refused like a writing call. The product here is far beyond 64 bits.
        EXPECT_EQ(op.run(1ul << 40, 1ul << 40, 24, nullptr, nullptr), -1);
        // Twice the largest value wraps to a value that reads as -2 when taken as a signed long,
        // so the expected -1 cannot come from the wrapped product.
        EXPECT_EQ(op.run(~0ul, 2, 8, nullptr, nullptr), -1);
    }
}

}  // namespace
