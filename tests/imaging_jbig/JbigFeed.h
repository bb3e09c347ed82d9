// Feeding our JBIG1 decoder whole or in chunks, and the rasters the tests compare.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "imaging/JBIG.h"
#include "tools/testpages/TestPages.h"

namespace jbigtest {

using Bytes = std::vector<unsigned char>;

struct Raster {
    unsigned width = 0, height = 0;
    Bytes bits;
    bool operator==(const Raster& o) const {
        return width == o.width && height == o.height && bits == o.bits;
    }
    bool operator!=(const Raster& o) const { return !(*this == o); }
};

// Size and a hash, so that a failure shows where two rasters part without dumping them.
void PrintTo(const Raster& r, std::ostream* os);

Raster FromPage(const testpages::Bitmap& page);

// Chunk sizes after the first Load (which carries the header and the first chunk).
using ChunkSizes = std::function<size_t()>;

// Feeds our decoder and concatenates what every Decode returned. Width and height come from
// GetImageInfo after the last Decode; `accepted` tells whether every Load was accepted.
Raster DecodeOurs(ImgLib::CJBIG& dec, const Bytes& bie, const ChunkSizes& chunks, bool* accepted = nullptr);
Raster DecodeWhole(ImgLib::CJBIG& dec, const Bytes& bie);

// Offsets of ESC <code> pairs in the stripe data after the 20-byte header (stuffed 0xFF never match).
std::vector<size_t> FindMarkers(const Bytes& bie, unsigned char code);

void PutBE32(Bytes& b, size_t at, uint32_t v);

}  // namespace jbigtest
