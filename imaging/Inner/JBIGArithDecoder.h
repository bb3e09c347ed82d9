// The adaptive arithmetic decoder of T.82 and its probability estimation table. Everything is inline:
// the row decoder keeps a copy of this state in registers for the whole row.
#pragma once

#include <cstdint>

namespace ImgLib {
namespace Inner {

constexpr unsigned char kJBIGEsc = 0xFF;
constexpr unsigned char kJBIGStuff = 0x00;

// Probability estimation: LSZ, NMPS * 2 + SWTCH and NLPS for the 113 states.
struct JBIGProbabilityTable {
    static const uint16_t lsz[113];
    static const uint8_t nmpsSwtch[113];
    static const uint8_t nlps[113];
};

// A context state byte: bit 7 is the more probable symbol, bits 0-6 the state index.
struct JBIGArithDecoder {
    const unsigned char* data = nullptr;
    uint32_t count = 0;  // bytes in data
    uint32_t pos = 0;    // read position
    uint32_t C = 0;      // upper 16 bits are Chigh, compared with A
    uint32_t A = 0x10000;
    uint32_t CT = 0;

    // BYTEIN. Fails at the end of the input and on an ESC that is the input's last byte (the ESC
    // stays unread so that the next chunk completes it). A marker feeds zeros without moving on.
    __attribute__((always_inline)) bool ByteIn() {
        if (pos >= count) return false;
        unsigned char b = data[pos];
        if (b != kJBIGEsc) {
            C += uint32_t(b) << 8;
            ++pos;
        } else {
            if (pos + 1 >= count) return false;
            if (data[pos + 1] == kJBIGStuff) {
                C += 0xFF00;
                pos += 2;
            }
        }
        CT = 8;
        return true;
    }

    // Resumable: a failed byte read leaves the registers as they stand and the next call goes on.
    __attribute__((always_inline)) bool RENORMD() {
        while (A < 0x8000) {
            if (CT == 0 && !ByteIn()) return false;
            A <<= 1;
            C <<= 1;
            --CT;
        }
        if (CT == 0 && !ByteIn()) return false;
        return true;
    }

    // INITDEC; `taken` counts the bytes already read so that it resumes where the data ran out.
    bool InitDec(uint8_t& taken) {
        if (taken == 0) C = 0;
        while (taken < 3) {
            if (!ByteIn()) return false;
            if (taken < 2) C <<= 8;
            ++taken;
        }
        A = 0x10000;
        taken = 0;
        return true;
    }

    static int LPS_EXCHANGE(uint32_t& A, uint32_t& C, uint8_t& st, uint32_t lsz) {
        unsigned idx = st & 0x7F;
        unsigned mps = st >> 7;
        C -= A << 16;
        if (A < lsz) {
            A = lsz;
            st = uint8_t((mps << 7) | (JBIGProbabilityTable::nmpsSwtch[idx] >> 1));
            return int(mps);
        }
        A = lsz;
        st = uint8_t(((mps ^ (JBIGProbabilityTable::nmpsSwtch[idx] & 1)) << 7) |
                     JBIGProbabilityTable::nlps[idx]);
        return int(mps ^ 1);
    }

    static int MPS_EXCHANGE(uint32_t A, uint8_t& st, uint32_t lsz) {
        unsigned idx = st & 0x7F;
        unsigned mps = st >> 7;
        if (A < lsz) {
            st = uint8_t(((mps ^ (JBIGProbabilityTable::nmpsSwtch[idx] & 1)) << 7) |
                         JBIGProbabilityTable::nlps[idx]);
            return int(mps ^ 1);
        }
        st = uint8_t((mps << 7) | (JBIGProbabilityTable::nmpsSwtch[idx] >> 1));
        return int(mps);
    }

    // The same as `n` calls of ArithDecode with this state when each of them would give the MPS without
    // a renormalisation; false (and nothing changed) when they would not.
    bool TakeMpsRun(uint8_t st, uint32_t n) {
        uint32_t lszRun = JBIGProbabilityTable::lsz[st & 0x7F] * n;
        if (CT == 0 || A < lszRun + 0x8000 || A - lszRun <= (C >> 16)) return false;
        A -= lszRun;
        return true;
    }

    // DECODE: the pixel (0 or 1), or 2 when the data ran out before anything was decided. The
    // renormalisation after a decision may stay unfinished; the next call completes it.
    __attribute__((always_inline)) int ArithDecode(uint8_t& st) {
        if ((A < 0x8000 || CT == 0) && !RENORMD()) return 2;
        uint32_t lsz = JBIGProbabilityTable::lsz[st & 0x7F];
        A -= lsz;
        int pix;
        if ((C >> 16) < A) {
            if (A >= 0x8000) return st >> 7;
            pix = MPS_EXCHANGE(A, st, lsz);
        } else {
            pix = LPS_EXCHANGE(A, C, st, lsz);
        }
        RENORMD();
        return pix;
    }
};

}  // namespace Inner
}  // namespace ImgLib
