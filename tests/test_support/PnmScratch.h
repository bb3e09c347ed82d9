// What the raster tests that compare with netpbm share: a scratch directory for the files they hand
// to netpbm, and random rasters that are valid netpbm images.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <string>

#include "bench/imaging/PnmRaster.h"

namespace vrex_test {

// A directory under /tmp for "in.pnm" and "out.pnm", removed with them at the end.
class PnmScratchDir {
public:
    explicit PnmScratchDir(const char* prefix) {
        std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
        path_ = mkdtemp(&pattern[0]) ? pattern : "";
    }
    ~PnmScratchDir() {
        if (path_.empty()) return;
        for (const char* name : {"/in.pnm", "/out.pnm"}) unlink((path_ + name).c_str());
        rmdir(path_.c_str());
    }
    PnmScratchDir(const PnmScratchDir&) = delete;
    PnmScratchDir& operator=(const PnmScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Random pixels; at 1 bit the padding bits of each row are zero, as netpbm writes them, so the
// raster stays a valid PBM.
inline bench::PnmRaster RandomPnmRaster(uint64_t width, uint64_t height, unsigned bits, std::mt19937& rng) {
    bench::PnmRaster r;
    r.width = width;
    r.height = height;
    r.bitsPerPixel = bits;
    r.data.resize(r.rowBytes() * height);
    for (auto& b : r.data) b = static_cast<unsigned char>(rng());
    if (bits == 1 && width % 8) {
        const unsigned char keep = static_cast<unsigned char>(0xFF << (8 - width % 8));
        for (uint64_t y = 0; y < height; ++y) r.data[y * r.rowBytes() + r.rowBytes() - 1] &= keep;
    }
    return r;
}

}  // namespace vrex_test
