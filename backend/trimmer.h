// Cuts the requested window out of the lines the device delivers: lines above and below it are dropped,
// each line in it is shortened to the window's width; exact to the pixel at 1, 8 and 24 bits.
#pragma once

#include <cstdint>

#include "backend/streamimageprocitem.h"

namespace SANEBackendVREX {

class Trimmer : public StreamImageProcItem {
public:
    // The window in pixels and lines of the source.
    Trimmer(unsigned long offset_x, unsigned long offset_y, unsigned long width, unsigned long height,
            StreamImageProcItem* source);
    ~Trimmer() override;

    unsigned long width() const override { return m_width; }
    unsigned long height() const override { return m_height; }
    unsigned long bytesPerLine() const override { return m_bytesPerLineToCopy + (m_bitsToCopy ? 1 : 0); }
    StreamStatus startPage() override;
    // Hands out the window's lines; a buffer smaller than a line gets part of one and the rest follows.
    // Where the window reaches past the source's lines or its page, the filler stands for the pixels.
    StreamStatus read(unsigned char* buf, size_t max, size_t& len) override;

    // The window part of one source line at 1 bit per pixel.
    void cutBitLine(unsigned char* out, const unsigned char* in);
    // The window parts of the whole source lines in `in` (len bytes) into `out`; len becomes the bytes
    // written.
    void trim(const unsigned char* in, unsigned char* out, size_t& len);

private:
    bool setUp();
    void copyLine(unsigned char* out, const unsigned char* in);
    // Whole filler lines into out, at most `lines`; returns how many.
    uint64_t pad(unsigned char* out, uint64_t lines);
    StreamStatus drain();

    uint32_t offset_x;
    uint32_t offset_y;
    uint32_t m_height;
    uint64_t m_xOffsetBytes = 0;
    uint8_t m_xOffsetBits = 0;
    uint32_t m_width;
    uint64_t m_bytesPerLineToCopy = 0;
    uint8_t m_bitsToCopy = 0;
    uint32_t m_linesSeen = 0;
    uint32_t m_linesWritten = 0;
    unsigned char* m_input = nullptr;
    uint64_t m_inputSize = 0;

    uint64_t m_inputBpl = 0;
    unsigned m_bits = 0;
    // Pixels of the window that a source line really holds (its width, bounded by its bytes); the
    // rest of the window is filler.
    uint64_t m_heldPixels = 0;
    unsigned char m_filler = 0;
    bool m_setUpFailed = false;
    // Bytes of a source line that has not come whole yet, at the start of the input buffer.
    uint64_t m_inputFill = 0;
    // The source has ended its page.
    bool m_sourceEnded = false;
    PendingLine m_pending;
};

}  // namespace SANEBackendVREX
