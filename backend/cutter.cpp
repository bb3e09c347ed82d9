/*
 * Turns bands of device lines into output lines of exactly the wanted length, by scaling,
 * exchanging the outer bytes of pixels, and cropping or padding. setRealBytesPerLine has to come
 * first; then apply takes a band and getData is called until it is drained. keepPending must come
 * before the memory of the source lines is reused, and finish at the page end fetches what the
 * resampler still carries. Ready bytes lie between m_offset and m_applyed_bytes, either in the
 * caller's lines through m_view or in m_buffer. Large bands are made in parts, and the m_part
 * fields remember what is still to be made.
 */
#include "backend/cutter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "backend/converter.h"
#include "backend/streamlog.h"

namespace SANEBackendVREX {

namespace {

STREAM_LOGGER("cutter")

bool Mul(uint64_t a, uint64_t b, uint64_t& out) {
    // True when the product fits. On overflow it returns false and out holds a wrapped value, so
    // callers must test the result before using it.
    return !__builtin_mul_overflow(a, b, &out);
}

// Copies `bytes` bytes with the first and third byte of every whole 3-byte group exchanged; a trailing
// part of a group is copied as it is. dst may be src.
void CopySwapped(unsigned char* dst, const unsigned char* src, uint64_t bytes) {
    // The part of the length made of full groups: 7 bytes give 6, and the last byte is handled at
    // the end.
    const uint64_t whole = bytes - bytes % 3;
    uint64_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight pixels at a time in three words. Byte g of the 24 keeps its place when g mod 3 is 1, takes
    // byte g + 2 when it is 0 and byte g - 2 when it is 2; a word's masks pick those bytes.
    const uint64_t A = 0x00FF0000FF0000FFull, B = 0xFF0000FF0000FF00ull, C = 0x0000FF0000FF0000ull;
    // All three words are loaded before the first is stored, which keeps the in-place case
    // correct. memcpy is used because src and dst need not be aligned to 8 bytes.
    for (; i + 24 <= whole; i += 24) {
        uint64_t w0, w1, w2;
        std::memcpy(&w0, src + i, 8);
        std::memcpy(&w1, src + i + 8, 8);
        std::memcpy(&w2, src + i + 16, 8);
        // Byte 0 comes from byte 2 through the right shift by 16, and byte 2 from byte 0 through
        // the left shift. Byte 6 needs byte 8, which is the lowest byte of w1, so w1 is shifted up
        // by 48 to supply it.
        const uint64_t o0 = (w0 & B) | (((w0 >> 16) | (w1 << 48)) & A) | ((w0 << 16) & C);
        const uint64_t o1 = (w1 & C) | (((w1 >> 16) | (w2 << 48)) & B) | (((w1 << 16) | (w0 >> 48)) & A);
        const uint64_t o2 = (w2 & A) | ((w2 >> 16) & C) | (((w2 << 16) | (w1 >> 48)) & B);
        std::memcpy(dst + i, &o0, 8);
        std::memcpy(dst + i + 8, &o1, 8);
        std::memcpy(dst + i + 16, &o2, 8);
    }
#endif
    // Handles the pixels left over after the word loop, or all of them where that loop is not
    // compiled in. The three bytes are read before any is written, again for dst equal to src.
    for (; i < whole; i += 3) {
        const unsigned char b = src[i], g = src[i + 1], r = src[i + 2];
        dst[i] = r;
        dst[i + 1] = g;
        dst[i + 2] = b;
    }
    if (dst != src)
        for (; i < bytes; ++i) dst[i] = src[i];
}

}  // namespace

Cutter::Cutter(unsigned long needBytesPerLine, unsigned long pixelsPerLine, int bitsPerPixel, int scaleX,
               int scaleY, unsigned fillerByte, bool needSwap)
    : m_applyed_bytes(0),
      m_offset(0),
      m_real_bpl(0),
      m_need_bpl(needBytesPerLine),
      m_scale_x(scaleX),
      m_scale_y(scaleY),
      m_bit_per_pixel(bitsPerPixel),
      m_src_width(pixelsPerLine),
      m_stage(fsFirst),
      m_filler(static_cast<unsigned char>(fillerByte)),
      m_need_replacer(needSwap),
      m_converter(nullptr) {
    STREAM_LOG(Log(), 1,
               "m_need_bpl = %d, m_need_bpl = %d, m_bit_per_pixel = %d, m_scale_x = %d, m_scale_y = %d, "
               "m_filler = 0x%02x, m_need_replacer = %d ",
               static_cast<int>(needBytesPerLine), static_cast<int>(needBytesPerLine), bitsPerPixel, scaleX,
               scaleY, static_cast<unsigned>(m_filler), needSwap ? 1 : 0);
    // A band of output must be addressable before any block arrives.
    uint64_t band = 0;
    // The products are built step by step and each step is checked, so a wrapped value is not
    // carried on. With 15000 bytes per line, 256 lines and scaleY 2 the band is 7,680,000 bytes.
    // free does not clear this flag: it holds for the life of the object.
    m_bad_geometry = scaleX < 1 || scaleY < 1 ||
                     (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) ||
                     !Mul(m_need_bpl, kBandLines, band) || !Mul(band, static_cast<uint64_t>(scaleY), band) ||
                     band > static_cast<uint64_t>(PTRDIFF_MAX);
    if (m_bad_geometry)
        STREAM_LOG(Log(), 4, "[ERROR] unusable geometry: %lu bytes per line, scale %d x %d, %d bits",
                   static_cast<unsigned long>(needBytesPerLine), scaleX, scaleY, bitsPerPixel);
    free();
}

Cutter::~Cutter() {
    delete m_converter;
}

// Resets the page state but leaves the converter in place. Because m_real_bpl becomes 0, the next
// setRealBytesPerLine with a real length sees a change and builds a new converter, so no carried
// line passes into the next page.
void Cutter::free() {
    STREAM_LOG(Log(), 0, "free offset and applyed_bytes");
    m_applyed_bytes = 0;
    m_offset = 0;
    m_real_bpl = 0;
    m_stage = fsFirst;
    m_finished = false;
    m_bad_block = false;
    m_view = nullptr;
    m_buffer.reset();
    m_buffer_capacity = 0;
    m_work.reset();
    m_work_capacity = 0;
    dropParts();
    m_part_copy.reset();
    m_part_copy_capacity = 0;
}

// Setting both positions to 0 makes the test m_part_next < m_part_end false, which is how getData
// and keepPending see that no band is unfinished. The copy buffer is kept for reuse.
void Cutter::dropParts() {
    m_part_by_lines = false;
    m_part_copied = false;
    m_part_src = nullptr;
    m_part_lines = 0;
    m_part_next = 0;
    m_part_end = 0;
}

// An unchanged length keeps the converter and its stage, so scaling continues across the call. In
// either case output not yet fetched is dropped, so drain it with getData first.
void Cutter::setRealBytesPerLine(unsigned long bytes) {
    if (bytes == m_real_bpl) {
        STREAM_LOG(Log(), 0, "set the same m_real_bpl = %lu", bytes);
    } else {
        m_real_bpl = bytes;
        STREAM_LOG(Log(), 0, "set new m_real_bpl = %lu", bytes);
        m_bad_block = false;
        if (m_scale_x >= 2 || m_scale_y >= 2) {
            delete m_converter;
            m_converter = nullptr;
            // The resampled band must be addressable: scale X x scale Y x bytes x 256.
            uint64_t bits = 0, work = 0;
            m_bad_block = m_bad_geometry || !Mul(bytes, 8, bits) || !Mul(bytes, kBandLines, work) ||
                          !Mul(work, static_cast<uint64_t>(m_scale_x), work) ||
                          !Mul(work, static_cast<uint64_t>(m_scale_y), work) ||
                          work > static_cast<uint64_t>(PTRDIFF_MAX);
            if (m_bad_block) {
                STREAM_LOG(Log(), 4, "[ERROR] device lines of %lu bytes cannot be scaled", bytes);
            } else {
                // The source width follows from the device's line length and not from the width
                // given to the constructor: 300 bytes at 24 bits are 2400 bits, or 100 pixels.
                m_src_width = bits / static_cast<uint64_t>(m_bit_per_pixel);
                // A failed allocation of the converter gives null here instead of an exception and
                // is recorded as a bad block.
                m_converter = new (std::nothrow) Converter(m_scale_x, m_scale_y, m_src_width, kBandLines,
                                                           static_cast<unsigned>(m_bit_per_pixel));
                m_bad_block = m_converter == nullptr;
                // A new resampler starts with its first band.
                m_stage = fsFirst;
            }
        }
    }
    m_offset = 0;
    m_applyed_bytes = 0;
    dropParts();
}

// Takes at most one band and returns the number of lines consumed, so the caller must offer the
// rest again: 600 lines go as 256, 256 and 88. Undelivered output of the previous band is
// discarded. After a failure the lines still count as consumed, which lets the caller move on.
unsigned long Cutter::apply(const unsigned char* lines, unsigned long count) {
    const unsigned long n = std::min(count, kBandLines);
    m_applyed_bytes = 0;
    m_offset = 0;
    dropParts();
    if (n == 0 || failed()) return n;
    if (m_converter) {
        STREAM_LOG(Log(), 1, "size = %lu, lines = %lu, real_size = %lu",
                   static_cast<unsigned long>(m_scale_y * m_need_bpl * n), n,
                   static_cast<unsigned long>(m_scale_y * m_scale_x * m_real_bpl * n));
        IMAGEtagSIZE size{0, 0};
        const bool parts = m_converter->makesParts() || m_converter->splitsBands();
        // A null target only asks for the size. A converter that cannot split its bands leaves
        // bytes at 0 and so takes the branch that converts everything at once.
        const long bytes = parts ? m_converter->conv(n, lines, m_stage, nullptr, &size) : 0;
        if (bytes > 0 && static_cast<uint64_t>(bytes) > m_part_bytes && size.height > 1) {
            m_part_by_lines = !m_converter->makesParts();
            m_part_src = lines;
            m_part_lines = n;
            m_part_stage = m_stage;
            m_part_copied = false;
            m_part_next = 0;
            // The unit of the part counters depends on the mode: source lines here, output rows in
            // the other branch. The bytes per line are rounded up so that a part tends to stay
            // within m_part_bytes, but it always has at least one line.
            if (m_part_by_lines) {
                // Source lines whose output is about one part.
                const uint64_t perLine = (static_cast<uint64_t>(bytes) + n - 1) / n;
                m_part_end = n;
                m_part_rows = std::max<uint64_t>(1, m_part_bytes / perLine);
            } else {
                // For 512 output rows of 30000 bytes and parts of 3,000,000 bytes, a part would be
                // 100 rows: five full parts and a last one of 12.
                const uint64_t lineBytes = static_cast<uint64_t>(bytes) / size.height;
                m_part_end = size.height;
                m_part_rows = std::max<uint64_t>(1, m_part_bytes / lineBytes);
            }
            nextPart();
        } else {
            convertAndCut(lines, n, m_stage);
        }
        // Later bands continue the page. Parts of this band still to be made are not affected,
        // because their stage was saved in m_part_stage.
        m_stage = fsMiddle;
    } else {
        STREAM_LOG(Log(), 1, "size = %lu, lines = %lu, real_size = %lu",
                   static_cast<unsigned long>(m_need_bpl * n), n, static_cast<unsigned long>(m_real_bpl * n));
        if (!cut(lines, n, m_real_bpl)) m_bad_block = true;
    }
    return n;
}

// To be called when the page has no more lines, and again until it returns false. Ready data is
// reported first; after that the resampler is asked once, with no lines and the last stage, for
// what it holds back. Without a converter or without any band there is nothing to fetch.
bool Cutter::finish() {
    if (hasData()) return true;
    if (m_finished || !m_converter || m_stage == fsFirst || failed()) return false;
    m_finished = true;
    m_applyed_bytes = 0;
    m_offset = 0;
    convertAndCut(nullptr, 0, fsLast);
    return hasData();
}

void Cutter::nextPart() {
    m_applyed_bytes = 0;
    m_offset = 0;
    if (m_part_by_lines) {
        // A few lines may give nothing yet (a page's first line is only carried): on to the next ones.
        while (m_part_next < m_part_end && m_offset >= m_applyed_bytes) {
            const unsigned long count =
                static_cast<unsigned long>(std::min(m_part_rows, m_part_end - m_part_next));
            const FilterStage stage = m_part_stage;
            const unsigned char* src = m_part_src;
            // Only the first part may carry the band's own stage; the following ones continue from
            // the line carried before them. The position is advanced before converting, so the
            // loop moves on even when these lines give no output.
            m_part_stage = fsMiddle;
            m_part_next += count;
            m_part_src += count * m_real_bpl;
            if (!convertAndCut(src, count, stage)) {
                m_bad_block = true;
                dropParts();
                return;
            }
        }
    } else {
        // In this mode every part reads the whole source band again with the same stage and asks
        // only for its own range of rows, so m_part_src does not move.
        const uint64_t first = m_part_next;
        const uint64_t rows = std::min(m_part_rows, m_part_end - first);
        m_part_next = first + rows;
        if (!convertAndCut(m_part_src, m_part_lines, m_part_stage, first, rows) || !hasData()) {
            // Nothing more comes of this band: the page ends with filler rather than asking forever.
            m_bad_block = true;
            dropParts();
        }
    }
    // The last part has been made, so the band is forgotten; its ready bytes stay available to
    // getData.
    if (m_part_next >= m_part_end) dropParts();
}

// Returns at most what is left of the current part, so a short result does not mean the end: with
// 1000 bytes ready and max 600, the calls give 600 and then 400. The next part is made only once
// the current one is used up.
unsigned long Cutter::getData(unsigned char* dst, unsigned long max) {
    STREAM_LOG(Log(), 0, "size = %lu", max);
    if (m_offset >= m_applyed_bytes && m_part_next < m_part_end) nextPart();
    const uint64_t n = std::min<uint64_t>(max, m_applyed_bytes - m_offset);
    if (n) std::memcpy(dst, (m_view ? m_view : m_buffer.get()) + m_offset, n);
    m_offset += n;
    return static_cast<unsigned long>(n);
}

void Cutter::keepPending() {
    if (m_part_next < m_part_end && !m_part_copied) {
        // The rest of the band is made from lines that are about to be read over: the whole band when
        // each part reads it, the lines still to convert otherwise.
        const uint64_t lines = m_part_by_lines ? m_part_end - m_part_next : m_part_lines;
        // Converting by lines, with 100 of 256 lines done, 156 lines are copied; converting by
        // rows, all 256 are needed.
        const uint64_t size = lines * m_real_bpl;
        if (!reserve(m_part_copy, m_part_copy_capacity, size)) {
            m_bad_block = true;
            dropParts();
        } else {
            std::memcpy(m_part_copy.get(), m_part_src, size);
            // Later parts read from the copy. The m_part_copied flag stops a second call from
            // copying the buffer onto itself.
            m_part_src = m_part_copy.get();
            m_part_copied = true;
        }
    }
    // With no view the ready bytes are already in m_buffer and do not depend on the caller's
    // memory.
    if (!m_view) return;
    const unsigned char* rest = m_view + m_offset;
    const uint64_t size = m_applyed_bytes - m_offset;
    // The view is given up before the allocation, so a failure leaves no pointer to memory that is
    // about to change.
    m_view = nullptr;
    m_applyed_bytes = 0;
    m_offset = 0;
    if (size == 0) return;
    if (!reserve(m_buffer, m_buffer_capacity, size)) {
        m_bad_block = true;
        return;
    }
    std::memcpy(m_buffer.get(), rest, size);
    m_applyed_bytes = size;
}

// Old contents are not preserved: a buffer that is too small is freed before the larger one is
// allocated. After a failure the buffer is empty with capacity 0. Size 0 still allocates one byte,
// so success means a non-null pointer.
bool Cutter::reserve(TRDCommon::auto_ptr_array<unsigned char>& buffer, uint64_t& capacity, uint64_t size) {
    if (size <= capacity && buffer.get()) return true;
    buffer.reset();
    capacity = 0;
    unsigned char* p = new (std::nothrow) unsigned char[size ? size : 1];
    if (!p) return false;
    buffer.reset(p);
    capacity = size;
    return true;
}

// A rows value of UINT64_MAX stands for the whole band. The conversion runs twice: first for the
// size alone, then into a buffer reserved for exactly that size, after which cut brings the lines
// to their final length.
bool Cutter::convertAndCut(const unsigned char* lines, unsigned long count, FilterStage stage,
                           uint64_t firstRow, uint64_t rows) {
    const bool whole = rows == UINT64_MAX;
    auto conv = [&](unsigned char* dst, IMAGEtagSIZE* produced) {
        return whole ? m_converter->conv(count, lines, stage, dst, produced)
                     : m_converter->convRows(count, lines, stage, dst, produced, firstRow, rows);
    };
    // The resampler says how much it will write; only what it wrote is handed out.
    IMAGEtagSIZE size{0, 0};
    const long bytes = conv(nullptr, &size);
    if (bytes == 0 && count != 0) {
        // Lines that give no output yet may still be carried into the next band (a page's first line
        // scaled vertically): only a writing call carries them.
        unsigned char none = 0;
        // The one-byte target is there only to be non-null, which makes this a writing call. It is
        // expected to write nothing, and any other result marks the block as bad.
        const long wrote = conv(&none, &size);
        if (wrote != 0) m_bad_block = true;
        return wrote == 0;
    }
    // Zero bytes with no input lines means that nothing was carried, which is a success without
    // data; a negative count is a refusal.
    if (bytes <= 0) {
        if (bytes < 0) m_bad_block = true;
        return bytes == 0;
    }
    // One-bit lines are rounded up to whole bytes: 801 pixels take 101 bytes. At 24 bits, 100
    // pixels take 300. The total must then match the reported bytes, as cut steps through the
    // lines with this length.
    const uint64_t lineBytes =
        m_bit_per_pixel == 1 ? (size.width + 7) / 8 : size.width * static_cast<uint64_t>(m_bit_per_pixel / 8);
    uint64_t expected = 0;
    if (!Mul(lineBytes, size.height, expected) || expected != static_cast<uint64_t>(bytes)) {
        m_bad_block = true;
        return false;
    }
    // Lines of the wanted length are converted straight into the line buffer.
    const bool direct = lineBytes == m_need_bpl;
    // Lines of another length go to m_work, because cut then reads from one buffer while writing
    // to the other.
    TRDCommon::auto_ptr_array<unsigned char>& target = direct ? m_buffer : m_work;
    uint64_t& capacity = direct ? m_buffer_capacity : m_work_capacity;
    if (!reserve(target, capacity, static_cast<uint64_t>(bytes))) {
        m_bad_block = true;
        return false;
    }
    IMAGEtagSIZE written{0, 0};
    // The writing call must repeat the announced size; otherwise part of the buffer might hold no
    // output.
    if (conv(target.get(), &written) != bytes || written.height != size.height) {
        m_bad_block = true;
        return false;
    }
    if (!cut(target.get(), size.height, lineBytes)) {
        m_bad_block = true;
        return false;
    }
    return true;
}

bool Cutter::cut(const unsigned char* src, unsigned long count, unsigned long lineBytes) {
    uint64_t total = 0;
    m_view = nullptr;
    if (!Mul(count, m_need_bpl, total)) return false;
    // A view refers to the caller's lines only. Output already in m_buffer is read with a null
    // view, so keepPending does not try to move the buffer into itself.
    if (lineBytes == m_need_bpl && !m_need_replacer && src != m_buffer.get()) {
        // Lines as they must go out: no copy, getData reads them where they are.
        m_view = src;
        m_applyed_bytes = total;
        m_offset = 0;
        return true;
    }
    // When src is m_buffer itself, total equals the size just reserved for it, so this returns at
    // once and does not free the source.
    if (!reserve(m_buffer, m_buffer_capacity, total)) return false;
    unsigned char* out = m_buffer.get();
    // A swap may run across line ends only if the length is a multiple of 3. With 301-byte lines
    // the groups would drift, so each line is swapped on its own.
    if (lineBytes == m_need_bpl) {
        // Whole lines in one run: a copy, a swap, or both in one pass.
        if (m_need_replacer && lineBytes % 3 == 0)
            CopySwapped(out, src, total);
        else if (m_need_replacer)
            for (unsigned long i = 0; i < count; ++i)
                CopySwapped(out + i * lineBytes, src + i * lineBytes, lineBytes);
        else if (out != src)
            std::memcpy(out, src, total);
    } else {
        // For a wanted length of 300, a 400-byte line is cropped to its first 300 bytes, and a
        // 250-byte line is kept whole and followed by 50 filler bytes.
        const uint64_t keep = std::min<uint64_t>(lineBytes, m_need_bpl);
        for (unsigned long i = 0; i < count; ++i) {
            unsigned char* line = out + i * m_need_bpl;
            const unsigned char* from = src + i * lineBytes;
            if (m_need_replacer)
                CopySwapped(line, from, keep);
            else
                std::memcpy(line, from, keep);
            std::memset(line + keep, m_filler, m_need_bpl - keep);
        }
    }
    m_applyed_bytes = total;
    m_offset = 0;
    return true;
}

}  // namespace SANEBackendVREX
