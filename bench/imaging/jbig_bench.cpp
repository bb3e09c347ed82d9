// imaging_bench jbig: our JBIG1 decoder against libjbig's jbg_dec_in on the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <jbig.h>
}

#include "BenchCommand.h"
#include "imaging/JBIG.h"

namespace {

// Decodes one JBIG1 file with CJBIG, checks that the bitmap is complete and can write it as a PBM.
// With a repeat count it also decodes the file with libjbig, insists on the same size and the same
// bytes, and only then times both decoders and prints the medians. Raster carries a finished image
// from either decoder to the comparison or to the PBM writer. Both sides start from the same file
// bytes, but libjbig works on a copy with a patched header.
struct Raster {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> bits;
};

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// Feeds the whole entity (chunk 0) or pieces of `chunk` bytes; the first piece also carries the
// 20-byte header. Returns false when the decoder refuses the data.
bool DecodeOurs(ImgLib::CJBIG& dec, const std::vector<unsigned char>& bie, size_t chunk, Raster* out) {
    // The timed runs pass the same decoder object again and again, so each decode has to start
    // with Init.
    dec.Init();
    // With 250 bytes and a chunk of 100 the first piece is 120 bytes and the loop adds 100 and 30.
    // The minimum keeps a file shorter than header plus chunk inside its buffer.
    size_t first = chunk ? std::min(bie.size(), 20 + chunk) : bie.size();
    if (!dec.Load(bie.data(), unsigned(first))) return false;
    unsigned size = 0;
    unsigned char* p = dec.Decode(size);
    size_t total = size;
    for (size_t pos = first; pos < bie.size(); pos += chunk) {
        size_t n = std::min(chunk, bie.size() - pos);
        if (!dec.Load(bie.data() + pos, unsigned(n))) return false;
        p = dec.Decode(size);
        total += size;
    }
    // Timed runs pass null, which leaves the copying of the bitmap out of their time.
    if (out) {
        ImgLib::tagIMAGEINFO info{};
        dec.GetImageInfo(info);
        out->width = info.width;
        out->height = info.height;
        // Every call's bytes follow one another in the decoder's bitmap.
        unsigned char* begin = p + size - total;
        out->bits.assign(begin, begin + total);
    }
    return true;
}

// libjbig wants the final height of an image with NEWLEN patched into its header beforehand.
std::vector<unsigned char> PrepareReference(std::vector<unsigned char> bie) {
    // The parameter is a copy, so the patch never reaches the bytes our own decoder gets.
    jbg_newlen(bie.data(), bie.size());
    return bie;
}

bool DecodeReference(std::vector<unsigned char>& bie, size_t chunk, Raster* out) {
    jbg_dec_state s;
    jbg_dec_init(&s);
    // Starting from JBG_EAGAIN lets the loop begin, and any other result ends it. Input that runs
    // out while libjbig still wants more, empty input included, leaves this value and counts as a
    // failure.
    int rc = JBG_EAGAIN;
    size_t step = chunk ? chunk : bie.size();
    for (size_t pos = 0; pos < bie.size() && rc == JBG_EAGAIN; pos += step) {
        size_t used = 0;
        rc = jbg_dec_in(&s, bie.data() + pos, std::min(step, bie.size() - pos), &used);
    }
    bool ok = rc == JBG_EOK;
    if (ok && out) {
        out->width = unsigned(jbg_dec_getwidth(&s));
        out->height = unsigned(jbg_dec_getheight(&s));
        unsigned char* img = jbg_dec_getimage(&s, 0);
        out->bits.assign(img, img + jbg_dec_getsize(&s));
    }
    // The image belongs to the decoder state, so it is copied out before this call; a failed
    // decode passes through here as well.
    jbg_dec_free(&s);
    return ok;
}

// Sorts its own copy. An even count averages the two middle values: 1, 2, 3, 10 gives 2.5. The
// list must not be empty.
double Median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
}

template <class F>
double TimeMs(F run) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool WritePbm(const std::string& path, const Raster& r) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P4\n%u %u\n", r.width, r.height);
    bool ok = r.bits.empty() || std::fwrite(r.bits.data(), 1, r.bits.size(), f) == r.bits.size();
    // fclose stands first so that the file is closed even after a short write; it can also report
    // buffered bytes that failed to reach the disk.
    return std::fclose(f) == 0 && ok;
}

int RunJbig(const std::vector<std::string>& args) {
    std::string in, outPath;
    unsigned long repeat = 0, chunk = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option at the very end without its value matches no option branch, and its leading
        // dashes keep it from being taken as the input, so it ends as an unexpected argument.
        bool hasValue = i + 1 < args.size();
        if (args[i] == "--out" && hasValue) {
            outPath = args[++i];
        } else if (args[i] == "--repeat" && hasValue) {
            repeat = std::stoul(args[++i]);
        } else if (args[i] == "--chunk" && hasValue) {
            chunk = std::stoul(args[++i]);
        } else if (in.empty() && args[i].rfind("--", 0) != 0) {
            in = args[i];
        } else {
            std::fprintf(stderr, "jbig: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (in.empty()) {
        std::fprintf(stderr, "jbig: no input file\n");
        return 2;
    }
    std::vector<unsigned char> bie;
    if (!ReadFile(in, bie)) {
        std::fprintf(stderr, "jbig: cannot read %s\n", in.c_str());
        return 1;
    }
    ImgLib::CJBIG dec(3600);
    Raster ours;
    if (!DecodeOurs(dec, bie, chunk, &ours)) {
        std::fprintf(stderr, "jbig: the decoder refused %s\n", in.c_str());
        return 1;
    }
    // A stream that ends before its last row gives fewer rows than the header promises: no PBM of it.
    const uint64_t expected = (uint64_t(ours.width) + 7) / 8 * ours.height;
    // The product is formed in 64 bits so that large sizes do not wrap; 1728 by 2200 pixels needs
    // 216 * 2200 = 475200 bytes.
    if (ours.height == 0xFFFFFFFFu || ours.bits.size() != expected) {
        std::fprintf(stderr, "jbig: %s is incomplete: %zu of %llu bytes of the image decoded\n", in.c_str(),
                     ours.bits.size(), static_cast<unsigned long long>(expected));
        return 1;
    }
    if (!outPath.empty() && !WritePbm(outPath, ours)) {
        std::fprintf(stderr, "jbig: cannot write %s\n", outPath.c_str());
        return 1;
    }
    if (repeat == 0) return 0;

    std::vector<unsigned char> refBie = PrepareReference(bie);
    Raster ref;
    if (!DecodeReference(refBie, chunk, &ref)) {
        std::fprintf(stderr, "jbig: libjbig cannot decode %s\n", in.c_str());
        return 1;
    }
    // The times mean something only if both decoders do the same work, so one differing byte stops
    // the command before any run is timed.
    if (ref.width != ours.width || ref.height != ours.height || ref.bits != ours.bits) {
        std::fprintf(stderr, "jbig: the decoded image differs from libjbig's\n");
        return 1;
    }
    // Taken in turns, so that a change of the machine's load hits both alike.
    std::vector<double> oursRuns, refRuns;
    for (unsigned long i = 0; i < repeat; ++i) {
        oursRuns.push_back(TimeMs([&] { DecodeOurs(dec, bie, chunk, nullptr); }));
        refRuns.push_back(TimeMs([&] { DecodeReference(refBie, chunk, nullptr); }));
    }
    double oursMs = Median(oursRuns), refMs = Median(refRuns);
    // The ratio is reference over ours: 10 ms against 5 ms prints 2.000, so above 1 our decoder is
    // the faster one.
    std::printf("ours_ms=%.3f ref_ms=%.3f ratio=%.3f\n", oursMs, refMs, refMs / oursMs);
    return 0;
}

bench::BenchCommandRegistrar registrar("jbig", "jbig IN.jbg [--out OUT.pbm] [--repeat N] [--chunk BYTES]",
                                       RunJbig);

}  // namespace
