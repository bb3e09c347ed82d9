// Fits decoded device lines to the line length the front end receives: up-scales them by whole factors
// through the Converter, cuts or pads each line with the filler byte and, when asked, turns BGR into RGB.
#pragma once

#include <cstdint>

#include "backend/streamimageprocitem.h"
#include "imaging/ImageResample.h"

namespace SANEBackendVREX {

class Converter;

class Cutter {
public:
    // Lines per band: apply takes at most this many at a time.
    static constexpr unsigned long kBandLines = kStreamBandLines;
    // An up-scaled band larger than this is made and handed out in parts of about this size (at least
    // one line each), so that the scaled band is never held whole.
    static constexpr uint64_t kPartBytes = 32768;

    Cutter(unsigned long needBytesPerLine, unsigned long pixelsPerLine, int bitsPerPixel, int scaleX,
           int scaleY, unsigned fillerByte, bool needSwap);
    ~Cutter();
    Cutter(const Cutter&) = delete;
    Cutter& operator=(const Cutter&) = delete;

    // Drops the buffered output and starts a new page; the Converter stays.
    void free();
    // Bytes per line of the image block that follows; drops the buffered output.
    void setRealBytesPerLine(unsigned long bytes);
    // Takes up to kBandLines device lines of the current block length; returns how many it took.
    unsigned long apply(const unsigned char* lines, unsigned long count);
    // At the page's end, after its last lines were applied and handed out: the up-scaling carries the
    // page's last source line until it knows no line follows, and this delivers what comes of it.
    // True when new output is buffered; false when there is nothing more (every later call too).
    bool finish();
    bool hasData() const { return m_offset < m_applyed_bytes || m_part_next < m_part_end; }
    unsigned long getData(unsigned char* dst, unsigned long max);
    // Lines that need no fitting are handed out from the applied block itself; before that block is
    // freed or read over, this copies what is left of them into the Cutter's own buffer.
    void keepPending();

    unsigned long getRealBytePerLine() const { return m_real_bpl; }
    unsigned char getFiller() const { return m_filler; }
    unsigned long getBufSize() const { return kBandLines * m_need_bpl; }
    // Another part size than kPartBytes, for the bands that follow (0 stands for kPartBytes).
    void setPartBytes(uint64_t bytes) { m_part_bytes = bytes ? bytes : kPartBytes; }
    // The requested geometry or the current block's cannot be processed (sizes beyond what memory can
    // address, an unknown depth, no memory): lines are taken and dropped, so the page ends with filler.
    bool failed() const { return m_bad_geometry || m_bad_block; }

private:
    // Output lines from `count` lines of `lineBytes` bytes at `src`, into the line buffer.
    bool cut(const unsigned char* src, unsigned long count, unsigned long lineBytes);
    // Converts one band (or flushes with fsLast) into the work buffer and cuts what came of it.
    bool convertAndCut(const unsigned char* lines, unsigned long count, FilterStage stage,
                       uint64_t firstRow = 0, uint64_t rows = UINT64_MAX);
    // Makes and cuts the next part of a band that is handed out in parts.
    void nextPart();
    void dropParts();
    static bool reserve(TRDCommon::auto_ptr_array<unsigned char>& buffer, uint64_t& capacity, uint64_t size);

    uint64_t m_applyed_bytes;  // output bytes held in the line buffer
    uint64_t m_offset;         // of those, already handed out
    uint64_t m_real_bpl;
    uint64_t m_need_bpl;
    int32_t m_scale_x;
    int32_t m_scale_y;
    int32_t m_bit_per_pixel;
    uint64_t m_src_width;
    FilterStage m_stage;
    unsigned char m_filler;
    bool m_need_replacer;
    Converter* m_converter;
    TRDCommon::auto_ptr_array<unsigned char> m_buffer;
    // The applied lines themselves when they are handed out as they came; null when m_buffer holds them.
    const unsigned char* m_view = nullptr;

    uint64_t m_buffer_capacity = 0;
    // The Converter's output before it is fitted, when fitting needs a second buffer.
    TRDCommon::auto_ptr_array<unsigned char> m_work;
    uint64_t m_work_capacity = 0;
    // A scaled band larger than a part is made and handed out a part at a time. Scaled both ways, each
    // part is a run of output rows made from the whole band (m_part_src, the caller's lines until
    // keepPending copies them; m_part_next and m_part_end count output rows). Scaled one way, a band's
    // lines give the same output when they are resampled a few at a time in order, so each part is
    // the next m_part_rows source lines (m_part_src the first of them; the counts are source lines).
    bool m_part_by_lines = false;
    const unsigned char* m_part_src = nullptr;
    unsigned long m_part_lines = 0;
    FilterStage m_part_stage = fsFirst;
    uint64_t m_part_next = 0;
    uint64_t m_part_end = 0;
    uint64_t m_part_rows = 0;
    uint64_t m_part_bytes = kPartBytes;
    bool m_part_copied = false;
    TRDCommon::auto_ptr_array<unsigned char> m_part_copy;
    uint64_t m_part_copy_capacity = 0;
    bool m_finished = false;
    bool m_bad_geometry = false;
    bool m_bad_block = false;
};

}  // namespace SANEBackendVREX
