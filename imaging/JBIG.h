// JBIG1 (ITU-T T.82) decoder for the sequential, single-layer, single-plane bi-level images that the
// scanner sends as line-art blocks. Data may arrive in pieces: each Load hands over the next chunk,
// each Decode decodes as far as the data reaches.
#pragma once

#include <cstdint>

#include "imaging/Inner/JBIGArithDecoder.h"

namespace ImgLib {

struct tagIMAGEINFO {
    uint32_t imageSize;  // bytes of the whole bitmap; 0xFFFFFFFF while the height is unknown
    uint32_t width;
    uint32_t height;
    uint8_t bitsPerPixel;
};

class CJBIG {
public:
    explicit CJBIG(unsigned int defaultHeight);
    ~CJBIG();
    CJBIG(const CJBIG&) = delete;
    CJBIG& operator=(const CJBIG&) = delete;

    // Starts a new image; the buffers are kept for reuse.
    void Init();
    // Next chunk of the image entity; the first one after Init starts with the 20-byte header.
    // Returns 1 when accepted, 0 when refused.
    int Load(const unsigned char* data, unsigned int length);
    // The whole image entity from a file; only while a header is expected.
    int Load(const char* path);
    int GetImageInfo(tagIMAGEINFO& info) const;
    // Decodes as far as the data reaches. Returns where the bytes written by this call begin in the
    // decoder's own bitmap, and their count through `size`.
    unsigned char* Decode(unsigned int& size);
    // Most rows an image may have, 0 for no bound; kept across Init. A header that announces more
    // rows is refused, and an image of unknown height stops growing there, so that a header cannot
    // make the decoder produce more than its caller can take.
    void SetRowLimit(uint32_t rows) { rowLimit_ = rows; }

    // Largest bitmap accepted, in bytes: the backend refuses image blocks of this size and more.
    static constexpr uint64_t kMaxBitmapBytes = 256ull * 1024 * 1024;

private:
    enum class Markers { Decode, Stop };
    enum RowPhase : uint8_t { kRowStart, kRowPixels, kRowDone };

    bool AcceptHeader(const unsigned char* bih);
    bool ReserveInput(uint64_t bytes, uint32_t keepFrom);
    bool ReserveBitmap(uint64_t rows);
    void ResetState();

    Markers ProcessMarkerSegments();
    // Returns true when the stripe (or the bitmap) is complete, false when it has to wait for data.
    bool DecodeStripe();
    template <bool TwoLine>
    bool DecodeRows();
    template <bool TwoLine>
    bool DecodePixels(Inner::JBIGArithDecoder& coder, unsigned char* row, const unsigned char* up,
                      const unsigned char* up2);
    bool CheckNEWLENMarker(uint32_t start);
    bool StripeUnderWay() const { return !decoderToInit_ || initDecCount_ != 0; }
    uint32_t RowLimit() const { return rows_ < yd_ ? rows_ : yd_; }

    // Header as received, with XD, YD and L0 in host order.
    unsigned char bih_[20] = {};
    uint32_t xd_ = 0, yd_ = 0, l0_ = 0;
    uint8_t mx_ = 0, options_ = 0;

    // Input: the bytes from the read position on are what has not been consumed yet.
    unsigned char* input_ = nullptr;
    uint32_t inputCount_ = 0, inputCapacity_ = 0;

    unsigned char* bitmap_ = nullptr;
    uint32_t writeOffset_ = 0, bitmapCapacity_ = 0, bytesPerRow_ = 0, rows_ = 0;

    bool headerExpected_ = true;
    // After ABORT, a refused NEWLEN or an unknown marker between stripes nothing more is decoded.
    bool failed_ = false;
    uint32_t defaultHeight_;
    uint32_t rowLimit_ = 0;

    uint32_t yAT_ = 0;
    int8_t txInForce_ = 0, txPending_ = 0;

    uint32_t x_ = 0, rowInStripe_ = 0, rowsDecoded_ = 0;
    RowPhase rowPhase_ = kRowStart;
    uint32_t history_ = 0, above_ = 0, above2_ = 0;

    uint8_t lntp_ = 1;
    bool decoderToInit_ = true;
    uint8_t initDecCount_ = 0;
    Inner::JBIGArithDecoder coder_;

    uint8_t states_[1024] = {};
    bool contextsToClear_ = true;
    bool stripeAfterReset_ = false;  // the current stripe began after SDRST
};

}  // namespace ImgLib
