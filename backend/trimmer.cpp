/*
 * Turns a stream of source lines into a stream of window lines. startPage measures the source once
 * and resets the page's counters; read then pulls source bytes into m_input, has trim cut the
 * whole lines among them, and keeps a broken line for the next pull. m_linesSeen and
 * m_linesWritten carry the position in the page from call to call. When the window is full the
 * rest of the source's page is read and dropped; when the source ends first, filler lines complete
 * the window.
 */
#include "backend/trimmer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "backend/streamlog.h"

namespace SANEBackendVREX {

namespace {

STREAM_LOGGER("trimmer")

}  // namespace

Trimmer::Trimmer(unsigned long offsetX, unsigned long offsetY, unsigned long width, unsigned long height,
                 StreamImageProcItem* source)
    : StreamImageProcItem(source),
      offset_x(static_cast<uint32_t>(offsetX)),
      offset_y(static_cast<uint32_t>(offsetY)),
      m_height(static_cast<uint32_t>(height)),
      m_width(static_cast<uint32_t>(width)) {
    STREAM_LOG(Log(), 0, "start --------------------------");
    STREAM_LOG(Log(), 1, "offset_x=%u offset_y=%u width=%u height=%u", offset_x, offset_y, m_width, m_height);
}

Trimmer::~Trimmer() {
    STREAM_LOG(Log(), 0, "start --------------------------");
    STREAM_LOG(Log(), 1, "Trimmer 0x%x has been destroyed!",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    delete[] m_input;
}

// Splits the window's left edge and width into whole bytes and spare bits. At 1 bit, offset 13 and
// width 20 give 1 byte and 5 bits of offset, 2 whole bytes and 4 bits of width, so an output line
// takes 3 bytes. At 8 and 24 bits pixels start on byte boundaries and both bit counts stay 0.
bool Trimmer::setUp() {
    // The qualified name asks the source; plain bytesPerLine() is the window's own line length.
    m_inputBpl = StreamImageProcItem::bytesPerLine();
    STREAM_LOG(Log(), 1, "inputBPL=%d", static_cast<int>(m_inputBpl));
    m_bits = static_cast<unsigned>(StreamImageProcItem::bitsPerPixel());
    const uint64_t bits = m_bits;
    m_xOffsetBytes = offset_x * bits / 8;
    m_bytesPerLineToCopy = m_width * bits / 8;
    m_xOffsetBits = static_cast<uint8_t>(m_bits == 1 ? offset_x % 8 : 0);
    m_bitsToCopy = static_cast<uint8_t>(m_bits == 1 ? m_width % 8 : 0);
    m_filler = m_bits == 1 ? 0x00 : 0xFF;

    // Lines whose size cannot be counted are refused before anything is allocated.
    const uint64_t lines =
        std::max<uint64_t>(1, std::min<uint64_t>(StreamImageProcItem::height(), kStreamBandLines));
    uint64_t size = 0, sourceBits = 0;
    // The zero test also protects the divisions by m_inputBpl in read and trim, and the second
    // product keeps the pixel count below from wrapping.
    if ((m_bits != 1 && m_bits != 8 && m_bits != 24) || m_inputBpl == 0 ||
        __builtin_mul_overflow(m_inputBpl, lines, &size) ||
        __builtin_mul_overflow(m_inputBpl, 8, &sourceBits) || size > static_cast<uint64_t>(PTRDIFF_MAX)) {
        STREAM_LOG(Log(), 4, "[ERROR] source lines of %lu bytes at %u bits cannot be trimmed",
                   static_cast<unsigned long>(m_inputBpl), m_bits);
        return false;
    }
    const uint64_t sourcePixels = std::min<uint64_t>(StreamImageProcItem::width(), sourceBits / m_bits);
    // A source line of 100 pixels with a window of 20 at offset 90 holds 10 of them. A window that
    // starts at or past the line's end holds none, and the test keeps the subtraction from
    // wrapping.
    m_heldPixels = sourcePixels > offset_x ? std::min<uint64_t>(m_width, sourcePixels - offset_x) : 0;
    m_inputSize = size;
    STREAM_LOG(Log(), 1, "input bufer size = %d", static_cast<int>(m_inputSize));
    m_input = new (std::nothrow) unsigned char[m_inputSize];
    if (!m_input || !m_pending.allocate(bytesPerLine() + 1)) return false;
    STREAM_LOG(
        Log(), 1,
        "Trimmer constructed: m_xOffsetBytes=%d m_xOffsetBits=%d m_bytesPerLineToCopy=%d m_bitsToCopy=%d, "
        "offset_y=%d, height=%d, bitPerPixel=%d",
        static_cast<int>(m_xOffsetBytes), m_xOffsetBits, static_cast<int>(m_bytesPerLineToCopy), m_bitsToCopy,
        static_cast<int>(offset_y), static_cast<int>(m_height), static_cast<int>(m_bits));
    return true;
}

StreamStatus Trimmer::startPage() {
    STREAM_LOG(Log(), 1, "SANEBackendVREX::Trimmer::startPage");
    STREAM_LOG(Log(), 0, "start --------------------------");
    const StreamStatus status = StreamImageProcItem::startPage();
    // Runs after the source's startPage, and once for the whole job: success leaves m_input set,
    // failure leaves the flag set, and neither is tried again. Later pages must therefore keep the
    // source's line length and depth.
    if (!m_input && !m_setUpFailed) m_setUpFailed = !setUp();
    m_linesSeen = 0;
    m_linesWritten = 0;
    m_inputFill = 0;
    m_sourceEnded = false;
    m_pending.clear();
    const unsigned long h = StreamImageProcItem::height(), sb = StreamImageProcItem::bytesPerLine();
    STREAM_LOG(Log(), 1, "source: %ux%ux%u %u %u trimmer: %ux%ux%u %u %u",
               static_cast<unsigned>(StreamImageProcItem::width()), static_cast<unsigned>(h),
               static_cast<unsigned>(bitsPerPixel()), static_cast<unsigned>(sb),
               static_cast<unsigned>(sb * h), m_width, m_height, static_cast<unsigned>(bitsPerPixel()),
               static_cast<unsigned>(bytesPerLine()), static_cast<unsigned>(bytesPerLine() * m_height));
    return m_setUpFailed ? ssError : status;
}

// Reads the rest of the source's page into m_input, which holds nothing of use by now.
// m_sourceEnded makes a repeated call return at once.
StreamStatus Trimmer::drain() {
    STREAM_LOG(Log(), 1, "Data read-out");
    while (!m_sourceEnded) {
        size_t n = 0;
        if (StreamImageProcItem::read(m_input, m_inputSize, n) != ssData || n == 0) m_sourceEnded = true;
    }
    return ssEnd;
}

uint64_t Trimmer::pad(unsigned char* out, uint64_t lines) {
    // m_linesWritten never passes m_height, so the difference cannot wrap, and the page gets
    // exactly the height promised.
    const uint64_t k = std::min<uint64_t>(lines, m_height - m_linesWritten);
    std::memset(out, m_filler, k * bytesPerLine());
    m_linesWritten += static_cast<uint32_t>(k);
    return k;
}

StreamStatus Trimmer::read(unsigned char* buf, size_t max, size_t& len) {
    STREAM_LOG(Log(), 0, "start --------------------------");
    len = 0;
    if (m_setUpFailed || !m_input) return ssError;
    const uint64_t out = bytesPerLine();
    if (m_pending.pending()) {
        len = m_pending.serve(buf, max);
        return ssData;
    }
    // A window without bytes has nothing to give; its page ends at once.
    if (out == 0 || m_linesWritten >= m_height) return drain();
    if (max == 0) return ssData;

    // A buffer smaller than a line gets the first part of one line; the rest waits in m_pending.
    const bool small = max < out;
    unsigned char* target = small ? m_pending.data() : buf;
    // Work is counted in whole output lines: with 300-byte lines, a buffer of 1000 takes 3 and
    // leaves 100 bytes unused.
    const uint64_t room = small ? 1 : max / out;
    STREAM_LOG(Log(), 1, "size = %d", static_cast<int>(room * out));
    uint64_t produced = 0;
    // Repeats while the lines read all lie above the window, so that the caller does not get an
    // empty answer for each dropped band.
    while (produced == 0 && !m_sourceEnded) {
        // No more source lines are asked for than output lines fit, because trim does not check
        // the room in its target. Comparing line counts first keeps the product within
        // m_inputSize. Less than one line is ever carried over in m_inputFill, so ask is at least
        // 1.
        const uint64_t inputLen = room >= m_inputSize / m_inputBpl ? m_inputSize : room * m_inputBpl;
        const uint64_t ask = inputLen - m_inputFill;
        STREAM_LOG(Log(), 1, "numInputLines = %d, size = %d, inputLen = %d",
                   static_cast<int>(inputLen / m_inputBpl), static_cast<int>(room * out),
                   static_cast<int>(inputLen));
        size_t n = 0;
        const StreamStatus status = StreamImageProcItem::read(m_input + m_inputFill, ask, n);
        STREAM_LOG(Log(), 1, "bytesRead=%d", static_cast<int>(n));
        if (status == ssEnd) {
            // A page shorter than the window is completed with filler: the parameters promised it.
            m_sourceEnded = true;
            break;
        }
        if (status != ssData) {
            STREAM_LOG(Log(), 1, "bytesRead=0, status: %d", static_cast<int>(status));
            return status;
        }
        // A source that has nothing at the moment ends the loop; the caller gets ssData with len 0
        // and may call again.
        if (n == 0) break;
        m_inputFill += std::min<uint64_t>(n, ask);
        const uint64_t whole = m_inputFill / m_inputBpl * m_inputBpl;
        size_t bytes = static_cast<size_t>(whole);
        trim(m_input, target, bytes);
        produced = bytes;
        // A line that has not come whole waits at the buffer's start for the rest of it.
        m_inputFill -= whole;
        if (m_inputFill) std::memmove(m_input, m_input + whole, m_inputFill);
        if (m_linesWritten >= m_height) break;
    }
    if (produced == 0 && m_sourceEnded) {
        // An incomplete last line is dropped, and a filler line takes its place.
        m_inputFill = 0;
        produced = pad(target, room) * out;
        if (produced == 0) return ssEnd;
    }
    len = small ? m_pending.hold(static_cast<size_t>(produced), buf, max) : static_cast<size_t>(produced);
    return ssData;
}

void Trimmer::trim(const unsigned char* in, unsigned char* out, size_t& len) {
    STREAM_LOG(Log(), 1, "Trimming...");
    STREAM_LOG(Log(), 1, "m_xOffsetBytes = %d", static_cast<int>(m_xOffsetBytes));
    STREAM_LOG(Log(), 1, "bytesPerLine = %d, m_xOffsetBytes = %d, m_bytesPerLineToCopy = %d",
               static_cast<int>(m_inputBpl), static_cast<int>(m_xOffsetBytes),
               static_cast<int>(m_bytesPerLineToCopy));
    const uint64_t lines = len / m_inputBpl, outBpl = bytesPerLine();
    uint64_t written = 0;
    for (uint64_t i = 0; i < lines; ++i, ++m_linesSeen) {
        if (m_linesSeen < offset_y) continue;
        if (m_linesWritten >= m_height) break;
        copyLine(out + written, in + i * m_inputBpl);
        written += outBpl;
        ++m_linesWritten;
    }
    len = static_cast<size_t>(written);
    STREAM_LOG(Log(), 1, "Lines Processed: %d\n Written: %d", static_cast<int>(m_linesSeen),
               static_cast<int>(m_linesWritten));
}

void Trimmer::copyLine(unsigned char* out, const unsigned char* in) {
    if (m_bits == 1) {
        cutBitLine(out, in);
        return;
    }
    // Pixels of the window that the source line holds; the rest is filler.
    const uint64_t bpp = m_bits / 8;
    const uint64_t n = m_heldPixels;
    // With no pixels held, the offset may lie beyond the source line, so no pointer into it is
    // formed.
    if (n) std::memcpy(out, in + m_xOffsetBytes, n * bpp);
    std::memset(out + n * bpp, m_filler, m_bytesPerLineToCopy - n * bpp);
}

// Shifts the line left by the spare offset bits. With offset 13, b is 1 and s is 5: output byte 0
// gets the low 3 bits of in[1] on top and the high 5 bits of in[2] below them.
void Trimmer::cutBitLine(unsigned char* out, const unsigned char* in) {
    const uint64_t outBytes = bytesPerLine(), b = m_xOffsetBytes;
    const unsigned s = m_xOffsetBits;
    // Output byte j takes source bytes b + j and b + j + 1; only bytes inside the line are read.
    const uint64_t inBytes = m_inputBpl;
    // Number of output bytes whose two source bytes both lie inside the line; these need no bounds
    // test in the loop.
    const uint64_t safe = inBytes > b + 1 ? std::min(outBytes, inBytes - b - 1) : 0;
    uint64_t j = 0;
    if (s == 0) {
        const uint64_t whole = inBytes > b ? std::min(outBytes, inBytes - b) : 0;
        std::memcpy(out, in + b, whole);
        j = whole;
    } else {
        for (; j < safe; ++j)
            out[j] = static_cast<unsigned char>((in[b + j] << s) | (in[b + j + 1] >> (8 - s)));
    }
    // The bytes near or past the end of the source line, where a missing source byte counts as 0.
    for (; j < outBytes; ++j) {
        const unsigned hi = b + j < inBytes ? in[b + j] : 0;
        const unsigned lo = s && b + j + 1 < inBytes ? in[b + j + 1] : 0;
        out[j] = static_cast<unsigned char>(s ? (hi << s) | (lo >> (8 - s)) : hi);
    }
    // Pixels past the source line's last one are filler.
    const uint64_t n = m_heldPixels;
    if (n >= outBytes * 8) return;
    uint64_t first = n / 8;
    if (n % 8) {
        // Keeps the held pixels of a shared byte and fills the others. With 20 pixels held, n % 8
        // is 4 and keep is 0xF0, so the low half of byte 2 becomes filler. This also clears source
        // pixels that lie right of the window but were shifted into the line's last byte.
        const unsigned keep = (0xFFu << (8 - n % 8)) & 0xFFu;
        out[first] = static_cast<unsigned char>((out[first] & keep) | (m_filler & ~keep));
        ++first;
    }
    std::memset(out + first, m_filler, outBytes - first);
}

}  // namespace SANEBackendVREX
