// Bit reader over entropy-coded JPEG data: most significant bit first, stuffed zero bytes dropped,
// zero bits at EOI and past the end of the data.
#pragma once

#include <cstdint>

namespace ImgLib::Inner {

class JFIFBitReader {
public:
    // data points at the first byte of entropy-coded data; length counts the bytes up to the end of
    // the stream.
    JFIFBitReader(const unsigned char* data, uint32_t length) : m_data(data), m_length(length) { Restart(0); }

    // Starts reading at byte pos, bit 7.
    void Restart(uint32_t pos) {
        m_start = pos;
        m_next = pos;
        m_acc = 0;
        m_bits = 0;
        m_fetched = 0;
        m_padFrom = UINT32_MAX;
    }

    // Makes at least 32 bits available to Peek, Skip and Take.
    void Ensure32() {
        if (m_bits < 32) Fill();
    }

    // The next n (1..32) bits without consuming them; needs Ensure32.
    uint32_t Peek(int n) const { return uint32_t(m_acc >> (64 - n)); }
    void Skip(int n) {
        m_acc <<= n;
        m_bits -= n;
    }
    // RECEIVE: n (0..16) bits as an unsigned value; needs Ensure32.
    uint32_t Take(int n) {
        if (n == 0) return 0;
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }

    int NextBit() {
        Ensure32();
        return int(Take(1));
    }

    // True once bits beyond the last byte of the data (not EOI) were consumed.
    bool ReadPastEnd() const {
        return m_padFrom != UINT32_MAX && ConsumedBits() > uint64_t(m_padFrom) * 8;
    }

    // Byte position after the current byte when some of its bits were used, else of the current
    // byte: where a restart marker or the next segment is looked for.
    uint32_t AlignedPosition() const {
        uint64_t used = (ConsumedBits() + 7) / 8;
        if (used == 0) return m_start;
        return m_nextPos[(used - 1) % kRing];
    }

private:
    static constexpr uint32_t kRing = 16;

    uint64_t ConsumedBits() const { return uint64_t(m_fetched) * 8 - uint32_t(m_bits); }

    void Fill() {
        while (m_bits <= 56) {
            uint32_t byte = 0;
            uint32_t p = m_next;
            if (p < m_length) {
                byte = m_data[p];
                if (byte != 0xFF) {
                    ++p;
                } else if (p + 1 >= m_length) {
                    ++p;
                } else if (m_data[p + 1] == 0x00) {
                    p += 2;
                } else if (m_data[p + 1] == 0xD9) {
                    byte = 0;  // EOI: zero bits, the position stays
                } else {
                    ++p;
                }
            } else if (m_padFrom == UINT32_MAX) {
                m_padFrom = m_fetched;
            }
            m_next = p;
            m_nextPos[m_fetched % kRing] = p;
            ++m_fetched;
            m_acc |= uint64_t(byte) << (56 - m_bits);
            m_bits += 8;
        }
    }

    const unsigned char* m_data;
    uint32_t m_length;
    uint32_t m_start;
    uint32_t m_next;
    uint64_t m_acc;
    int m_bits;
    uint32_t m_fetched;
    uint32_t m_padFrom;
    uint32_t m_nextPos[kRing];
};

}  // namespace ImgLib::Inner
