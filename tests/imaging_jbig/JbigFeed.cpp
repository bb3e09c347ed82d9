/*
 * Drives the decoder through its calling sequence, Init, then alternating Load and Decode, and
 * gathers the rows into one Raster. DecodeWhole is the same path with an empty chunk source. The
 * helpers compare, search and patch the encoded bytes without going through the decoder.
 */
#include "imaging_jbig/JbigFeed.h"

#include <algorithm>

namespace jbigtest {

void PrintTo(const Raster& r, std::ostream* os) {
    uint32_t hash = 2166136261u;
    // FNV-1a over the bytes, so rasters of equal size but different content print differently.
    for (unsigned char b : r.bits) hash = (hash ^ b) * 16777619u;
    *os << r.width << "x" << r.height << ", " << r.bits.size() << " bytes, hash " << std::hex << hash
        << std::dec;
}

Raster FromPage(const testpages::Bitmap& page) {
    return Raster{page.width, page.height, page.bits};
}

Raster DecodeOurs(ImgLib::CJBIG& dec, const Bytes& bie, const ChunkSizes& chunks, bool* accepted) {
    Raster r;
    bool allAccepted = true;
    dec.Init();
    // The first Load needs more than the 20 header bytes: chunks of 1 give 21. With an empty
    // source pos is the full size, so the loop below never calls chunks.
    size_t pos = chunks ? std::min(bie.size(), 20 + chunks()) : bie.size();
    allAccepted = dec.Load(bie.data(), unsigned(pos)) == 1;
    unsigned size = 0;
    const unsigned char* p = dec.Decode(size);
    r.bits.insert(r.bits.end(), p, p + size);
    while (allAccepted && pos < bie.size()) {
        size_t n = std::min(chunks(), bie.size() - pos);
        allAccepted = dec.Load(bie.data() + pos, unsigned(n)) == 1;
        pos += n;
        p = dec.Decode(size);
        r.bits.insert(r.bits.end(), p, p + size);
    }
    ImgLib::tagIMAGEINFO info{};
    if (dec.GetImageInfo(info)) {
        r.width = info.width;
        r.height = info.height;
    }
    if (accepted) *accepted = allAccepted;
    return r;
}

Raster DecodeWhole(ImgLib::CJBIG& dec, const Bytes& bie) {
    return DecodeOurs(dec, bie, nullptr);
}

std::vector<size_t> FindMarkers(const Bytes& bie, unsigned char code) {
    std::vector<size_t> at;
    for (size_t i = 20; i + 1 < bie.size(); ++i) {
        if (bie[i] != 0xFF) continue;
        if (bie[i + 1] == code) at.push_back(i);
        ++i;  // the byte after an ESC is never an ESC of its own
    }
    return at;
}

void PutBE32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

}  // namespace jbigtest
