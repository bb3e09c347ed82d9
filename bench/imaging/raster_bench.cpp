// imaging_bench rotate180 / resample: the backend's duplex turn and band-wise up-scaling on a whole page,
// timed against a memcpy of the same bytes (the floor of any pass over them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCommand.h"
#include "PnmRaster.h"
#include "imaging/ImageResample.h"
#include "imaging/ImageTransform.h"

namespace {

// Times two raster operations on a page read from a PNM file: a turn by 180 degrees and a
// resampling in bands of 256 lines. Both commands load options and page through LoadPage, do one
// untimed pass that also fixes the output size, then take the median of the repeated runs and
// compare it with a memcpy of as many bytes. The output raster left by the last run can be written
// to a file. Problems travel as error texts, where an empty text means success, and end in Fail.
struct Options {
    std::string in, out;
    int repeat = 5;
    // Zero stands for not given; ParseOptions refuses smaller factors than 1, so it cannot come
    // from the command line.
    long scaleX = 0, scaleY = 0;
    // A value of -1 leaves the choice of method to MakeRequest.
    int method = -1;
};

bool ParseNumber(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // The whole text has to be a number: "12x" stops at the x and fails. Empty text needs its own
    // test because strtol would also stop at its terminator. The range is left to the caller.
    return !text.empty() && *end == '\0';
}

// Fills `o` from the arguments; `withScale` accepts --scale and --method. Returns an error text.
std::string ParseOptions(const std::vector<std::string>& args, bool withScale, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        long v = 0;
        // Reads the argument after the current one and steps over it only if it is a number, so
        // calling it twice takes the two factors of --scale in order.
        auto next = [&](long& target) {
            if (i + 1 >= args.size() || !ParseNumber(args[i + 1], target)) return false;
            ++i;
            return true;
        };
        if (a == "--out" && i + 1 < args.size()) {
            o.out = args[++i];
        } else if (a == "--repeat") {
            if (!next(v) || v < 1) return "--repeat needs a count of at least 1";
            o.repeat = static_cast<int>(v);
        } else if (withScale && a == "--scale") {
            if (!next(o.scaleX) || !next(o.scaleY) || o.scaleX < 1 || o.scaleY < 1)
                return "--scale needs two whole factors of at least 1";
        } else if (withScale && a == "--method") {
            if (!next(v) || v < 0 || v > 4) return "--method needs a number from 0 to 4";
            o.method = static_cast<int>(v);
        } else if (o.in.empty() && a.rfind("--", 0) != 0) {
            o.in = a;
        } else {
            return "unexpected argument " + a;
        }
    }
    if (o.in.empty()) return "no input file";
    // The turn has no scale, so only the resampler insists on one.
    if (withScale && o.scaleX == 0) return "--scale SX SY is required";
    return "";
}

template <typename Run>
double MedianMs(int repeat, Run run) {
    // Takes the upper middle value without averaging: five runs give the third smallest, and four
    // runs give the third as well. The repeat count must be at least 1, which ParseOptions sees
    // to.
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Report(double ours, double ref) {
    // The reference is a plain copy, so a ratio of 0.250 means the operation took four times as
    // long as moving the bytes.
    std::printf("ours_ms=%.3f ref_ms=%.3f ratio=%.3f\n", ours, ref, ref / ours);
}

int Fail(const std::string& text) {
    // Returns the exit code, so callers can print and leave in one statement. Wrong arguments end
    // with 1 here too.
    std::fprintf(stderr, "imaging_bench: %s\n", text.c_str());
    return 1;
}

// Keeps the compiler from dropping a copy whose result is never read.
void Touch(const std::vector<unsigned char>& v) {
    // Storing into a volatile is an effect the compiler has to keep, and the stored byte comes
    // from the copied buffer. An empty buffer has no middle element, hence the test.
    volatile unsigned char sink = v.empty() ? 0 : v[v.size() / 2];
    (void)sink;
}

// The options and the input page; an error text when either is missing or wrong.
std::string LoadPage(const std::vector<std::string>& args, bool withScale, Options& o, bench::PnmRaster& in) {
    std::string error = ParseOptions(args, withScale, o);
    // The result can be ignored because ReadPnm sets the error text whenever it fails.
    if (error.empty()) bench::ReadPnm(o.in, in, error);
    return error;
}

int RunRotate180(const std::vector<std::string>& args) {
    Options o;
    bench::PnmRaster in;
    const std::string error = LoadPage(args, false, o, in);
    if (!error.empty()) return Fail(error);

    // A half turn keeps width, height and row size, so a copy of the input already has the right
    // shape; its pixels are overwritten below.
    bench::PnmRaster out = in;
    std::vector<unsigned char> copy(in.data.size());
    const long bytes =
        CImageTransform::Rotate180(in.width, in.height, in.bitsPerPixel, in.data.data(), nullptr);
    // The call without a destination returned only the size. Checking it here comes before
    // anything is written into the output buffer, which is as large as the input.
    if (bytes != static_cast<long>(in.data.size())) return Fail("unexpected size of the turned page");
    // The first runs fault the pages in, so that both sides are timed on resident memory.
    CImageTransform::Rotate180(in.width, in.height, in.bitsPerPixel, in.data.data(), out.data.data());
    std::memcpy(copy.data(), in.data.data(), copy.size());
    const double ours = MedianMs(o.repeat, [&] {
        CImageTransform::Rotate180(in.width, in.height, in.bitsPerPixel, in.data.data(), out.data.data());
    });
    const double ref = MedianMs(o.repeat, [&] { std::memcpy(copy.data(), in.data.data(), copy.size()); });
    Touch(copy);
    Report(ours, ref);
    // The buffer still holds the turned page from the last timed run, so writing it needs no
    // further pass.
    if (!o.out.empty() && !bench::WritePnm(o.out, out)) return Fail("cannot write " + o.out);
    return 0;
}

int Exponent(long scale) {
    // Finds the smallest k with 2^k not below the scale, then accepts it only on an exact match: 8
    // gives 3, 1 gives 0, and 6 stops at 8 and gives -1.
    int k = 0;
    while ((1L << k) < scale) ++k;
    return (1L << k) == scale ? k : -1;
}

// The request for a page scaled by whole factors, chosen as the backend chooses it unless a method is given.
std::string MakeRequest(const Options& o, uint64_t width, tagRESAMPLEINFO& info) {
    int method = o.method;
    // A factor of 1 on one axis selects the method for the other axis. A scale of 1 by 3 therefore
    // picks rmExponentV and is refused below, because 3 is not a power of two.
    if (method < 0) method = o.scaleX == 1 ? rmExponentV : o.scaleY == 1 ? rmExponentH : rmCustom;
    info = tagRESAMPLEINFO{method, width, 256, 0, 0};
    switch (method) {
        case rmCustom:
            // The target describes one band, not the page: a width of 1000 scaled by 2 and 3 asks
            // for 2000 by 768.
            info.dstWidth = width * o.scaleX;
            info.dstHeight = 256 * o.scaleY;
            return "";
        case rmExponentV:
            if (o.scaleX != 1 || Exponent(o.scaleY) < 0) return "method 4 needs --scale 1 2^k";
            // For the exponent methods this field carries the power of two instead of a width, so
            // a vertical factor of 4 is stored as 2.
            info.dstWidth = Exponent(o.scaleY);
            return "";
        case rmExponentH:
            if (o.scaleY != 1 || Exponent(o.scaleX) < 0) return "method 3 needs --scale 2^k 1";
            info.dstWidth = Exponent(o.scaleX);
            return "";
        case rmExponent:
            if (o.scaleX != o.scaleY || Exponent(o.scaleX) < 0) return "method 1 needs --scale 2^k 2^k";
            info.dstWidth = Exponent(o.scaleX);
            return "";
    }
    return "";  // TwoThirds: the scale is fixed
}

int RunResample(const std::vector<std::string>& args) {
    Options o;
    bench::PnmRaster in;
    const std::string error = LoadPage(args, true, o, in);
    if (!error.empty()) return Fail(error);
    if (in.bitsPerPixel == 1 && in.width % 8) return Fail("1-bit pages need a width that is a multiple of 8");
    tagRESAMPLEINFO info{};
    const std::string requestError = MakeRequest(o, in.width, info);
    if (!requestError.empty()) return Fail(requestError);
    const bool flushes = info.method == rmExponent || info.method == rmExponentV;

    const uint64_t stride = in.rowBytes();
    // Bands of 256 lines as the backend feeds them; the page room holds every band's share plus the flush.
    std::vector<unsigned char> page((in.height + 1) * o.scaleY * o.scaleX * stride + 8);
    bench::PnmRaster out;
    out.bitsPerPixel = in.bitsPerPixel;
    auto resamplePage = [&] {
        // Each pass builds its own resampler, so no state from an earlier pass carries over and
        // the set-up is part of the measured time.
        CImageResample r;
        r.Create(&info);
        uint64_t used = 0, lines = 0;
        for (uint64_t y = 0; y <= in.height; y += 256) {
            const bool last = y >= in.height;
            if (last && !flushes) break;
            const uint64_t n = last ? 0 : std::min<uint64_t>(256, in.height - y);
            IMAGEtagSIZE size{};
            const long got =
                r.Apply(in.width, n, in.bitsPerPixel, last ? nullptr : in.data.data() + y * stride,
                        last     ? fsLast
                        : y == 0 ? fsFirst
                                 : fsMiddle,
                        page.data() + used, &size);
            // A call may yield no bytes. Only positive results move the write position, which
            // keeps the bands' output contiguous, and the line count comes from the size the
            // resampler reports.
            if (got > 0) {
                used += static_cast<uint64_t>(got);
                lines += size.height;
                out.width = size.width;
            }
        }
        out.height = lines;
        return used;
    };
    // This untimed pass tells how many bytes the page produces and touches the output memory
    // before the timed passes reuse it.
    const uint64_t produced = resamplePage();
    if (produced == 0) return Fail("the resampler produced nothing");
    std::vector<unsigned char> from(produced, 0x5A), to(produced);
    std::memcpy(to.data(), from.data(), produced);
    const double ours = MedianMs(o.repeat, resamplePage);
    // The copy is as long as the resampled output, not the input, since the output is what the
    // resampler has to write.
    const double ref = MedianMs(o.repeat, [&] { std::memcpy(to.data(), from.data(), produced); });
    Touch(to);
    Report(ours, ref);
    if (!o.out.empty()) {
        // The page buffer is allocated with room to spare, so only the bytes really produced go
        // into the file.
        out.data.assign(page.begin(), page.begin() + static_cast<long>(produced));
        // The width was taken from the last band that gave output. Rows of 200 bytes and 768 lines
        // must add up to 153600 bytes; another total means the bands do not form one raster.
        if (out.data.size() != out.rowBytes() * out.height) return Fail("bands of unequal width");
        if (!bench::WritePnm(o.out, out)) return Fail("cannot write " + o.out);
    }
    return 0;
}

// The map is keyed by the command name, so the two registrations need different names; a repeated
// name would replace the earlier entry.
const bench::BenchCommandRegistrar kRotate180("rotate180", "rotate180 IN.pnm [--out OUT.pnm] [--repeat N]",
                                              RunRotate180);
const bench::BenchCommandRegistrar kResample(
    "resample", "resample IN.pnm --scale SX SY [--method M] [--out OUT.pnm] [--repeat N]", RunResample);

}  // namespace
