// Bit reader over entropy-coded JPEG data: most significant bit first, stuffed zero bytes dropped,
// zero bits at EOI and past the end of the data.
#pragma once

#include <cstdint>

namespace ImgLib::Inner {

// The bits at hand, kept in registers by the decoding loops: the next bit is the top bit of acc.
struct JFIFBits {
    uint64_t acc;
    int32_t count;

    uint32_t Peek(int n) const { return uint32_t(acc >> (64 - n)); }
    void Skip(int n) {
        acc <<= n;
        count -= n;
    }
    // RECEIVE: n (1..16) bits as an unsigned value.
    uint32_t Take(int n) {
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
};

class JFIFBitReader {
public:
    // data points at the first byte of entropy-coded data; length counts the bytes up to the end of
    // the stream.
    JFIFBitReader(const unsigned char* data, uint32_t length) : m_data(data), m_length(length) { Restart(0); }

    // Starts reading at byte pos, bit 7; the result is the (empty) bits at hand.
    JFIFBits Restart(uint32_t pos) {
        m_start = pos;
        m_next = pos;
        m_fetched = 0;
        m_padded = 0;
        m_pastEnd = false;
        return JFIFBits{0, 0};
    }

    // Makes at least 32 bits available in b.
    void Ensure32(JFIFBits& b) {
        if (b.count < 32) b = Fill(b);
    }

    int NextBit(JFIFBits& b) {
        Ensure32(b);
        return int(b.Take(1));
    }

    // True once bits beyond the last byte of the data (not EOI) were consumed.
    bool ReadPastEnd(const JFIFBits& b) const {
        return m_pastEnd && ConsumedBits(b) > uint64_t(m_fetched - m_padded) * 8;
    }

    // Byte position after the current byte when some of its bits were used, else of the current
    // byte: where a restart marker or the next segment is looked for.
    uint32_t AlignedPosition(const JFIFBits& b) const {
        const uint64_t used = (ConsumedBits(b) + 7) / 8;
        const uint32_t real = m_fetched - m_padded;
        // Zero bytes of EOI or the end come last and do not move; go back over the real bytes
        // fetched but not used. Every 0xFF in the data starts a byte, so a 0x00 after one is stuffing.
        uint32_t p = m_next;
        for (uint64_t n = used; n < real; ++n) {
            if (p - m_start >= 2 && m_data[p - 1] == 0x00 && m_data[p - 2] == 0xFF)
                p -= 2;
            else
                p -= 1;
        }
        return p;
    }

private:
    uint64_t ConsumedBits(const JFIFBits& b) const { return uint64_t(m_fetched) * 8 - uint32_t(b.count); }

    JFIFBits Fill(JFIFBits b) {
        // Whole bytes while the next eight hold no 0xFF; the rest one by one.
        if (m_length - m_next >= 8 && m_padded == 0) {
            const unsigned char* p = m_data + m_next;
            uint64_t w = 0;
            for (int i = 0; i < 8; ++i) w = (w << 8) | p[i];
            const uint64_t inverted = ~w;
            if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
                const int bytes = (64 - b.count) >> 3;
                const int spare = (64 - b.count) & 7;
                b.acc |= (w >> b.count) & ~((uint64_t(1) << spare) - 1);
                m_next += uint32_t(bytes);
                m_fetched += uint32_t(bytes);
                b.count += bytes * 8;
                return b;
            }
        }
        return FillBytes(b);
    }

    JFIFBits FillBytes(JFIFBits b) {
        while (b.count <= 56) {
            uint32_t byte = 0;
            const uint32_t p = m_next;
            if (m_padded == 0 && p < m_length) {
                byte = m_data[p];
                if (byte != 0xFF || p + 1 >= m_length) {
                    m_next = p + 1;
                } else if (m_data[p + 1] == 0x00) {
                    m_next = p + 2;
                } else if (m_data[p + 1] == 0xD9) {
                    byte = 0;  // EOI: zero bits from here on, the position stays
                    ++m_padded;
                } else {
                    m_next = p + 1;
                }
            } else {
                if (m_padded == 0) m_pastEnd = p >= m_length;
                ++m_padded;
            }
            ++m_fetched;
            b.acc |= uint64_t(byte) << (56 - b.count);
            b.count += 8;
        }
        return b;
    }

    const unsigned char* m_data;
    uint32_t m_length;
    uint32_t m_start;
    uint32_t m_next;
    uint32_t m_fetched;
    uint32_t m_padded;  // zero bytes fetched at EOI or past the end; they come last
    bool m_pastEnd;
};

}  // namespace ImgLib::Inner
