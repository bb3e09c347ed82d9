// imaging_bench jpeg: our JPEG decoder against libjpeg-turbo (integer IDCT, no fancy upsampling).
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "BenchCommand.h"
#include "imaging/JFIFDecoder.h"

namespace {

// Decodes one JPEG file with CJFIFDecoder, prints its size and can write it as a PGM or PPM. With
// a repeat count it decodes the file with libjpeg too, reports the largest difference between two
// samples, and then times both decoders in turn and prints the medians. A libjpeg error travels
// from the error handler back into RefDecode by a long jump and comes out as a plain false.
struct RefError {
    // Has to stay the first member: libjpeg hands back a pointer to this part only, and
    // RefErrorExit casts it to the whole RefError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void RefErrorExit(j_common_ptr cinfo) {
    // libjpeg does not expect this handler to return, and its default one ends the process; the
    // jump lets the command report the file instead.
    std::longjmp(reinterpret_cast<RefError*>(cinfo->err)->jump, 1);
}

// The reference decode into out (sized by the caller); false when libjpeg refuses the stream.
bool RefDecode(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    jpeg_decompress_struct cinfo;
    RefError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = RefErrorExit;
    // setjmp gives 0 when it is first passed and 1 when RefErrorExit jumps back, so this block is
    // the error path for the libjpeg calls below.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, in.data(), in.size());
    jpeg_read_header(&cinfo, TRUE);
    // Both settings belong between reading the header, which fills in the defaults, and starting
    // the decompression, which acts on them.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    const size_t row = size_t(cinfo.output_width) * cinfo.output_components;
    // The output size is known only after the start call. Later runs with the same vector find it
    // already large enough and do not allocate again.
    out.resize(row * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        // libjpeg may deliver fewer rows than asked for, so each round works out its row pointers
        // and count afresh from output_scanline.
        JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = out.data() + row * (cinfo.output_scanline + i);
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

int OurDecode(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
              ImgLib::CJFIFDecoder& dec) {
    // The call without a buffer asks for the output size, and zero or less means the stream was
    // refused. The second call then fills a buffer of that size.
    int size = dec.Decode(in.data(), int(in.size()), nullptr);
    if (size <= 0) return 0;
    out.resize(size_t(size));
    return dec.Decode(in.data(), int(in.size()), out.data());
}

// Needs at least one value; an even count gives the mean of the two middle ones, so 4 and 6 yield
// 5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename F>
double TimeMs(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int Run(const std::vector<std::string>& args) {
    std::string in, out;
    long repeat = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--repeat" && i + 1 < args.size()) {
            repeat = std::strtol(args[++i].c_str(), nullptr, 10);
            // The comma expression prints the message and then returns 2, the code for wrong
            // usage; failures with the files return 1. Text without digits parses as 0 and is
            // caught here, so a repeat of 0 further down can only mean that the option was absent.
            if (repeat < 1) return std::fprintf(stderr, "jpeg: --repeat needs a count of at least 1\n"), 2;
        } else if (in.empty() && args[i].rfind("--", 0) != 0) {
            in = args[i];
        } else {
            return std::fprintf(stderr, "jpeg: unexpected argument %s\n", args[i].c_str()), 2;
        }
    }
    if (in.empty()) return std::fprintf(stderr, "jpeg: no input file\n"), 2;
    std::ifstream file(in, std::ios::binary);
    if (!file) return std::fprintf(stderr, "jpeg: cannot read %s\n", in.c_str()), 1;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    std::vector<unsigned char> ours, ref;
    ImgLib::CJFIFDecoder decoder;
    if (OurDecode(data, ours, decoder) == 0)
        return std::fprintf(stderr, "jpeg: %s does not decode\n", in.c_str()), 1;
    // Size and depth are read from the decoder after the decode, since they come from the stream.
    const int width = decoder.GetWidth(), height = decoder.GetHeight();
    const bool colour = decoder.GetBitCount() == 24;
    std::printf("%s: %dx%d %s, %zu bytes in, %zu bytes out\n", in.c_str(), width, height,
                colour ? "colour" : "grey", data.size(), ours.size());
    if (!out.empty()) {
        FILE* f = std::fopen(out.c_str(), "wb");
        if (!f) return std::fprintf(stderr, "jpeg: cannot write %s\n", out.c_str()), 1;
        std::fprintf(f, "P%d\n%d %d\n255\n", colour ? 6 : 5, width, height);
        bool ok = std::fwrite(ours.data(), 1, ours.size(), f) == ours.size();
        ok = std::fclose(f) == 0 && ok;
        if (!ok) return std::fprintf(stderr, "jpeg: cannot write %s\n", out.c_str()), 1;
    }
    if (repeat == 0) return 0;

    // Equal sizes are required before the loop below, which indexes both buffers with one counter.
    if (!RefDecode(data, ref) || ref.size() != ours.size())
        return std::fprintf(stderr, "jpeg: libjpeg does not decode %s to the same size\n", in.c_str()), 1;
    // The difference is reported, not judged: samples of 120 and 123 give 3, and the timing goes
    // ahead whatever the value.
    int maxDiff = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        maxDiff = std::max(maxDiff, std::abs(int(ours[i]) - int(ref[i])));
    std::printf("max_diff=%d\n", maxDiff);

    std::vector<double> oursMs, refMs;
    // Alternating runs share the machine's ups and downs.
    for (long i = 0; i < repeat; ++i) {
        oursMs.push_back(TimeMs([&] {
            // A new decoder for each run puts its set-up into the time, just as RefDecode creates
            // and destroys its libjpeg state every time.
            ImgLib::CJFIFDecoder d;
            OurDecode(data, ours, d);
        }));
        refMs.push_back(TimeMs([&] { RefDecode(data, ref); }));
    }
    const double o = Median(oursMs), r = Median(refMs);
    std::printf("ours_ms=%.3f ref_ms=%.3f ratio=%.3f\n", o, r, r / o);
    return 0;
}

// The constructor enters the command into the shared map during static initialisation, so main
// finds it by name without knowing this source file.
bench::BenchCommandRegistrar registrar("jpeg", "jpeg IN.jpg [--out OUT.pnm] [--repeat N]", Run);

}  // namespace
