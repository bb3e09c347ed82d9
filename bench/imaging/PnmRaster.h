// Packed rasters in and out of binary PBM (P4), PGM (P5) and PPM (P6) files with a maximum value of
// 255: the exchange format with netpbm for the raster benchmarks and tests.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct PnmRaster {
    uint64_t width = 0;
    uint64_t height = 0;
    unsigned bitsPerPixel = 8;  // 1, 8 or 24
    std::vector<unsigned char> data;

    uint64_t rowBytes() const { return bitsPerPixel == 1 ? (width + 7) / 8 : width * (bitsPerPixel / 8); }
};

namespace pnm_detail {

// Next header number; comments run from '#' to the end of the line.
inline bool ReadHeaderNumber(std::FILE* f, uint64_t& value) {
    int c = std::fgetc(f);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF) c = std::fgetc(f);
        c = std::fgetc(f);
    }
    if (!std::isdigit(c)) return false;
    value = 0;
    while (std::isdigit(c)) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > (uint64_t{1} << 32)) return false;
        c = std::fgetc(f);
    }
    return std::isspace(c);  // exactly one white-space character before the raster
}

}  // namespace pnm_detail

inline bool ReadPnm(const std::string& path, PnmRaster& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    char magic[2] = {};
    uint64_t maxval = 1;
    bool ok = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'P' && magic[1] >= '4' && magic[1] <= '6';
    if (ok) {
        out.bitsPerPixel = magic[1] == '4' ? 1 : magic[1] == '5' ? 8 : 24;
        ok = pnm_detail::ReadHeaderNumber(f, out.width) && pnm_detail::ReadHeaderNumber(f, out.height) &&
             (out.bitsPerPixel == 1 || (pnm_detail::ReadHeaderNumber(f, maxval) && maxval == 255));
    }
    if (ok) {
        out.data.resize(out.rowBytes() * out.height);
        ok = std::fread(out.data.data(), 1, out.data.size(), f) == out.data.size();
    }
    std::fclose(f);
    if (!ok) error = path + ": not a binary PBM, or a PGM or PPM with maximum value 255";
    return ok;
}

inline bool WritePnm(const std::string& path, const PnmRaster& raster) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const char kind = raster.bitsPerPixel == 1 ? '4' : raster.bitsPerPixel == 8 ? '5' : '6';
    std::fprintf(f, "P%c\n%llu %llu\n", kind, static_cast<unsigned long long>(raster.width),
                 static_cast<unsigned long long>(raster.height));
    if (raster.bitsPerPixel != 1) std::fprintf(f, "255\n");
    const bool ok = std::fwrite(raster.data.data(), 1, raster.data.size(), f) == raster.data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace bench
