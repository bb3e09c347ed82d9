#include "imaging/JBIG.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace ImgLib {

namespace {

constexpr unsigned char kSDNORM = 0x02;
constexpr unsigned char kSDRST = 0x03;
constexpr unsigned char kABORT = 0x04;
constexpr unsigned char kNEWLEN = 0x05;
constexpr unsigned char kATMOVE = 0x06;
constexpr unsigned char kCOMMENT = 0x07;

constexpr uint8_t kLRLTWO = 0x40;
constexpr uint8_t kVLENGTH = 0x20;
constexpr uint8_t kTPBON = 0x08;

constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;

uint32_t ReadBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void WriteBE32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The pixels of the current row that a byte's adaptive pixels come from (offsets up to 32 only).
uint32_t AdaptivePixelsMask(uint32_t tx) {
    if (tx > 32) return 0;
    return tx == 32 ? ~0u : (1u << tx) - 1;
}

struct FileCloser {
    FILE* f;
    ~FileCloser() { std::fclose(f); }
};

}  // namespace

CJBIG::CJBIG(unsigned int defaultHeight) : defaultHeight_(defaultHeight) {
    ResetState();
}

CJBIG::~CJBIG() {
    delete[] input_;
    delete[] bitmap_;
}

void CJBIG::Init() {
    ResetState();
}

void CJBIG::ResetState() {
    std::memset(bih_, 0, sizeof bih_);
    xd_ = yd_ = l0_ = 0;
    mx_ = options_ = 0;
    inputCount_ = 0;
    writeOffset_ = bytesPerRow_ = rows_ = 0;
    headerExpected_ = true;
    failed_ = false;
    yAT_ = 0;
    txInForce_ = txPending_ = 0;
    x_ = rowInStripe_ = rowsDecoded_ = 0;
    rowPhase_ = kRowStart;
    history_ = above_ = above2_ = 0;
    lntp_ = 1;
    decoderToInit_ = true;
    initDecCount_ = 0;
    coder_ = Inner::JBIGArithDecoder();
    coder_.data = input_;
    contextsToClear_ = true;
    stripeAfterReset_ = false;
}

// Makes the input buffer hold at least `bytes`, with the unread bytes from `keepFrom` moved to its start.
bool CJBIG::ReserveInput(uint64_t bytes, uint32_t keepFrom) {
    uint32_t kept = inputCount_ - keepFrom;
    if (bytes > UINT32_MAX) return false;
    if (bytes > inputCapacity_) {
        unsigned char* grown = new (std::nothrow) unsigned char[bytes];
        if (!grown) return false;
        if (kept) std::memcpy(grown, input_ + keepFrom, kept);
        delete[] input_;
        input_ = grown;
        inputCapacity_ = uint32_t(bytes);
    } else if (kept && keepFrom) {
        std::memmove(input_, input_ + keepFrom, kept);
    }
    inputCount_ = kept;
    coder_.data = input_;
    coder_.count = kept;
    coder_.pos = 0;
    return true;
}

// Sizes are worked out in 64 bits: the header comes from the device.
bool CJBIG::ReserveBitmap(uint64_t rows) {
    uint64_t bytes = uint64_t(bytesPerRow_) * rows;
    if (bytes >= kMaxBitmapBytes) return false;
    if (bytes > bitmapCapacity_) {
        unsigned char* grown = new (std::nothrow) unsigned char[bytes];
        if (!grown) return false;
        if (writeOffset_) std::memcpy(grown, bitmap_, writeOffset_);
        delete[] bitmap_;
        bitmap_ = grown;
        bitmapCapacity_ = uint32_t(bytes);
    }
    rows_ = uint32_t(rows);
    return true;
}

bool CJBIG::AcceptHeader(const unsigned char* bih) {
    if (bih[0] != 0 || bih[1] != 0 || bih[2] != 1) return false;
    uint32_t xd = ReadBE32(bih + 4), yd = ReadBE32(bih + 8), l0 = ReadBE32(bih + 12);
    if (xd == 0 || yd == 0 || l0 == 0) return false;
    uint8_t options = bih[19];
    if (yd == kUnknownHeight && !(options & kVLENGTH)) return false;
    if (rowLimit_ != 0 && yd != kUnknownHeight && yd > rowLimit_) return false;

    std::memcpy(bih_, bih, sizeof bih_);
    xd_ = xd;
    yd_ = yd;
    l0_ = l0;
    mx_ = bih[16];
    options_ = options;
    bytesPerRow_ = (xd >> 3) + ((xd & 7) != 0);
    writeOffset_ = 0;
    uint64_t rows = yd;
    if (yd == kUnknownHeight) rows = bitmap_ ? bitmapCapacity_ / bytesPerRow_ : defaultHeight_;
    if (rowLimit_ != 0 && rows > rowLimit_) rows = rowLimit_;
    // Even an image of unknown height must have room for one row.
    if (uint64_t(bytesPerRow_) * (rows ? rows : 1) >= kMaxBitmapBytes) return false;
    return ReserveBitmap(rows);
}

int CJBIG::Load(const unsigned char* data, unsigned int length) {
    if (!data || length == 0) return 0;
    if (headerExpected_) {
        if (length < 21) return 0;
        inputCount_ = 0;
        if (!ReserveInput(uint64_t(length) + 8, 0)) return 0;
        if (!AcceptHeader(data)) return 0;
        std::memcpy(input_, data + 20, length - 20);
        inputCount_ = coder_.count = length - 20;
        headerExpected_ = false;
        return 1;
    }
    // Nothing is decoded any more: the rest of the input need not be kept.
    uint32_t keepFrom = (failed_ || rowsDecoded_ >= yd_) ? inputCount_ : coder_.pos;
    uint64_t total = uint64_t(inputCount_ - keepFrom) + length;
    if (!ReserveInput(total, keepFrom)) return 0;
    std::memcpy(input_ + inputCount_, data, length);
    inputCount_ = coder_.count = uint32_t(total);
    return 1;
}

int CJBIG::Load(const char* path) {
    if (!headerExpected_ || !path) return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    FileCloser closer{f};
    if (fseeko(f, 0, SEEK_END) != 0) return 0;
    off_t size = ftello(f);
    if (size < 21 || uint64_t(size) - 20 > UINT32_MAX || fseeko(f, 0, SEEK_SET) != 0) return 0;
    unsigned char bih[20];
    if (std::fread(bih, 1, sizeof bih, f) != sizeof bih) return 0;
    uint32_t rest = uint32_t(size - 20);
    inputCount_ = 0;
    if (!AcceptHeader(bih) || !ReserveInput(rest, 0)) return 0;
    if (std::fread(input_, 1, rest, f) != rest) return 0;
    inputCount_ = coder_.count = rest;
    headerExpected_ = false;
    return 1;
}

int CJBIG::GetImageInfo(tagIMAGEINFO& info) const {
    if (headerExpected_) return 0;
    info.width = xd_;
    info.height = yd_;
    info.bitsPerPixel = 1;
    info.imageSize = yd_ == kUnknownHeight ? kUnknownHeight : bytesPerRow_ * yd_;
    return 1;
}

unsigned char* CJBIG::Decode(unsigned int& size) {
    size = 0;
    if (headerExpected_) return bitmap_;
    const uint32_t start = writeOffset_;
    while (!failed_ && rowsDecoded_ < yd_) {
        if (ProcessMarkerSegments() == Markers::Stop) break;
        if (!DecodeStripe()) break;
        if (rowsDecoded_ >= rows_ && rowsDecoded_ < yd_) {
            uint64_t rows = yd_ != kUnknownHeight ? uint64_t(yd_)
                                                  : uint64_t(rows_) + (defaultHeight_ ? defaultHeight_ : 1);
            if (rowLimit_ != 0 && rows > rowLimit_) rows = rowLimit_;
            if (rows <= rows_ || !ReserveBitmap(rows)) break;
        }
    }
    if (rowsDecoded_ > yd_) {
        // A NEWLEN lowered the height after these rows were decoded.
        uint64_t surplus = uint64_t(rowsDecoded_ - yd_) * bytesPerRow_;
        writeOffset_ = surplus >= writeOffset_ - start ? start : writeOffset_ - uint32_t(surplus);
    }
    size = writeOffset_ - start;
    return bitmap_ + start;
}

CJBIG::Markers CJBIG::ProcessMarkerSegments() {
    unsigned char* const d = input_;
    const uint32_t n = inputCount_;
    uint32_t& p = coder_.pos;
    for (;;) {
        if (p >= n) return Markers::Stop;
        const bool complete = rowInStripe_ >= l0_;
        if (d[p] != Inner::kJBIGEsc) {
            if (!complete) return Markers::Decode;
            ++p;  // stray stripe data after the stripe's last row
            continue;
        }
        if (p + 1 >= n) return Markers::Stop;
        const unsigned char code = d[p + 1];
        if (code == Inner::kJBIGStuff) {
            if (!complete) return Markers::Decode;
            p += 2;
            continue;
        }
        if (!complete) {
            // Inside a stripe every marker reads as zeros until the stripe has its rows; only at a
            // stripe's start do the segments between stripes take effect.
            bool betweenStripes = code == kABORT || code == kNEWLEN || code == kATMOVE || code == kCOMMENT;
            if (!betweenStripes || StripeUnderWay()) return Markers::Decode;
        }
        switch (code) {
            case kSDNORM:
            case kSDRST:
                p += 2;
                yAT_ = 0;
                decoderToInit_ = true;
                initDecCount_ = 0;
                rowInStripe_ = 0;
                stripeAfterReset_ = code == kSDRST;
                if (code == kSDRST) {
                    contextsToClear_ = true;
                    txInForce_ = txPending_ = 0;
                    lntp_ = 1;
                }
                continue;
            case kABORT:
                p += 2;
                failed_ = true;
                return Markers::Stop;
            case kNEWLEN: {
                if (n - p < 6) return Markers::Stop;
                uint32_t yd = ReadBE32(d + p + 2);
                p += 6;
                if (yd > yd_) {
                    failed_ = true;
                    return Markers::Stop;
                }
                yd_ = yd;
                if (rows_ > yd_) rows_ = yd_;
                continue;
            }
            case kATMOVE: {
                if (n - p < 8) return Markers::Stop;
                yAT_ = ReadBE32(d + p + 2);
                int tx = int8_t(d[p + 6]);
                p += 8;
                int lowest = (options_ & kLRLTWO) ? 5 : 3;
                if (tx < lowest || tx > mx_) tx = 0;
                txPending_ = int8_t(tx);
                continue;
            }
            case kCOMMENT: {
                if (n - p < 6) return Markers::Stop;
                uint32_t lc = ReadBE32(d + p + 2);
                p += 6;
                if (lc <= n - p) {
                    p += lc;
                    continue;
                }
                // The comment goes on in the next chunk: keep a head that skips what is missing. Its
                // six bytes fit at the end, over the head and comment bytes already read.
                uint32_t missing = lc - (n - p);
                p = n - 6;
                d[p] = Inner::kJBIGEsc;
                d[p + 1] = kCOMMENT;
                WriteBE32(d + p + 2, missing);
                return Markers::Stop;
            }
            default:
                failed_ = true;  // an unknown marker where a stripe should end
                return Markers::Stop;
        }
    }
}

bool CJBIG::DecodeStripe() {
    if (decoderToInit_) {
        if (contextsToClear_) {
            std::memset(states_, 0, sizeof states_);
            contextsToClear_ = false;
        }
        if (!coder_.InitDec(initDecCount_)) return false;
        decoderToInit_ = false;
    }
    return (options_ & kLRLTWO) ? DecodeRows<true>() : DecodeRows<false>();
}

// After a row of an image whose height may change: a NEWLEN right behind the stripe's end marker ends
// the image here instead of after rows decoded from the zeros that follow a marker.
bool CJBIG::CheckNEWLENMarker(uint32_t p) {
    const unsigned char* const d = input_;
    const uint32_t n = inputCount_;
    for (;;) {
        if (p >= n) return false;
        if (d[p] != Inner::kJBIGEsc) return true;
        if (p + 1 >= n) return false;
        const unsigned char code = d[p + 1];
        if (code == kSDNORM || code == kSDRST) {
            p += 2;
            continue;
        }
        if (code != kNEWLEN) return true;
        if (n - p < 6) return false;
        uint32_t yd = ReadBE32(d + p + 2);
        if (yd <= rows_) {
            yd_ = rows_ = yd;
            return true;
        }
        p += 2;
    }
}

// The pixels of a row from x on, until the row ends (true) or the data runs out (false). The template
// pixels come from the history of the row and from windows on the rows above that slide along with x.
template <bool TwoLine>
bool CJBIG::DecodePixels(Inner::JBIGArithDecoder& coder, unsigned char* row, const unsigned char* up,
                         const unsigned char* up2) {
    // A copy that no store into the bitmap or the context states can alias: it stays in registers.
    Inner::JBIGArithDecoder dec = coder;
    const uint32_t xd = xd_;
    const unsigned lastShift = 8 * bytesPerRow_ - xd;
    constexpr unsigned kAtShift = TwoLine ? 4 : 2;
    uint8_t* const states = states_;
    unsigned char* const bitmap = bitmap_;
    uint32_t x = x_, hist = history_, w1 = above_, w2 = above2_;
    uint32_t out = writeOffset_;
    const uint32_t tx = uint32_t(txInForce_);
    bool rowEnded = false;
    // A byte whose pixels all have the all-white context (no black pixel in the template
    // around it) and decode as that context's MPS 0 without renormalisation is written in one step.
    const uint32_t histMask = (TwoLine ? 0x0Fu : 0x03u) | AdaptivePixelsMask(tx);
    constexpr uint32_t kAboveMask = TwoLine ? 0x7FFC0 : 0x3FFC0, kAbove2Mask = TwoLine ? 0 : 0x1FF80;
    for (;;) {
        while ((x & 7) == 0 && tx <= 32 && xd - x >= 8 && (hist & histMask) == 0 && (w1 & kAboveMask) == 0 &&
               (w2 & kAbove2Mask) == 0 && states[0] < 0x80 && dec.TakeMpsRun(states[0], 8)) {
            hist <<= 8;
            w1 <<= 8;
            w2 <<= 8;
            x += 8;
            bitmap[out++] = 0;
            if (xd - x >= 9) {
                if (up) w1 |= up[(x >> 3) + 1];
                if (up2) w2 |= up2[(x >> 3) + 1];
            }
        }
        if (x == xd) {
            rowEnded = true;
            break;
        }
        unsigned cx = TwoLine ? (hist & 0x0F) | ((w1 >> 9) & 0x3F0)
                              : (hist & 0x03) | ((w1 >> 11) & 0x7C) | ((w2 >> 7) & 0x380);
        if (tx) {
            unsigned at;
            if (tx <= 32)
                at = (hist >> (tx - 1)) & 1;
            else
                at = x >= tx ? (row[(x - tx) >> 3] >> (7 - ((x - tx) & 7))) & 1 : 0;
            cx = (cx & ~(1u << kAtShift)) | (at << kAtShift);
        }
        int pix = dec.ArithDecode(states[cx]);
        if (pix == 2) break;
        hist = (hist << 1) | uint32_t(pix);
        w1 <<= 1;
        w2 <<= 1;
        ++x;
        if ((x & 7) == 0 || x == xd) {
            if (x == xd) {
                // The row's pixels stand from the most significant bit; spare bits are 0.
                bitmap[out++] = uint8_t(hist << lastShift);
                rowEnded = true;
                break;
            }
            bitmap[out++] = uint8_t(hist);
            if (xd - x >= 9) {
                if (up) w1 |= up[(x >> 3) + 1];
                if (up2) w2 |= up2[(x >> 3) + 1];
            }
        }
    }
    x_ = x;
    history_ = hist;
    above_ = w1;
    above2_ = w2;
    writeOffset_ = out;
    coder = dec;
    return rowEnded;
}

template <bool TwoLine>
bool CJBIG::DecodeRows() {
    const uint32_t bpr = bytesPerRow_;
    const bool tpbon = (options_ & kTPBON) != 0;
    constexpr unsigned kSlntpContext = TwoLine ? 0x195 : 0x0E5;
    uint8_t* const states = states_;
    Inner::JBIGArithDecoder dec = coder_;
    bool finished = true;

    while (rowInStripe_ < l0_ && rowsDecoded_ < RowLimit()) {
        unsigned char* const row = bitmap_ + size_t(rowsDecoded_) * bpr;
        // A stripe after SDRST is coded on its own: the rows above it read as 0, as above the image.
        const uint32_t rowsAbove = stripeAfterReset_ ? rowInStripe_ : rowsDecoded_;
        const unsigned char* const up = rowsAbove >= 1 ? row - bpr : nullptr;
        const unsigned char* const up2 = (!TwoLine && rowsAbove >= 2) ? row - 2 * size_t(bpr) : nullptr;

        if (rowPhase_ == kRowStart) {
            if (rowInStripe_ == yAT_) txInForce_ = txPending_;
            if (tpbon) {
                int slntp = dec.ArithDecode(states[kSlntpContext]);
                if (slntp == 2) {
                    finished = false;
                    break;
                }
                lntp_ = slntp == lntp_;
                if (!lntp_) {
                    // A typical row repeats the row above (zeros where there is none).
                    if (up)
                        std::memcpy(row, up, bpr);
                    else
                        std::memset(row, 0, bpr);
                    writeOffset_ += bpr;
                    rowPhase_ = kRowDone;
                }
            }
            if (rowPhase_ == kRowStart) {
                above_ = up ? uint32_t(up[0]) << 8 | (bpr > 1 ? up[1] : 0) : 0;
                above2_ = up2 ? uint32_t(up2[0]) << 8 | (bpr > 1 ? up2[1] : 0) : 0;
                history_ = 0;
                x_ = 0;
                rowPhase_ = kRowPixels;
            }
        }

        if (rowPhase_ == kRowPixels) {
            if (!DecodePixels<TwoLine>(dec, row, up, up2)) {
                finished = false;
                break;
            }
            rowPhase_ = kRowDone;
        }

        // Also under a known height: rows past a lower NEWLEN may already have been returned by an
        // earlier Decode when the NEWLEN comes in a later chunk.
        if ((options_ & kVLENGTH) && rowsDecoded_ + 1 < yd_ && !CheckNEWLENMarker(dec.pos)) {
            finished = false;
            break;
        }
        x_ = 0;
        ++rowInStripe_;
        ++rowsDecoded_;
        rowPhase_ = kRowStart;
    }
    coder_ = dec;
    return finished;
}

}  // namespace ImgLib
