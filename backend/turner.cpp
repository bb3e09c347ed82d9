/*
 * Passes odd pages straight through and turns even pages by 180 degrees. The first read of an even
 * page spools all of it into a temporary file, since its last line has to go out first. Later
 * reads take blocks from the file's end towards its start and rotate each one; m_pageFile.pos
 * marks how much is still to be served. m_spool serves both the writing and the reading, and
 * endPage fixes the answer for further reads until startPage resets it.
 */
#include "backend/turner.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Cmn/Base/SSysError.h"
#include "backend/streamlog.h"
#include "imaging/ImageTransform.h"

namespace SANEBackendVREX {

namespace {

STREAM_LOGGER("turner")

KestrinFramework::TKFString<char> ErrorText(int error) {
    return KestrinFramework::SSysError::ToString(error);
}

// write may take only part of the data or be interrupted by a signal, so it is repeated until all
// is out. A write of 0 bytes sets no error, so errno is given one for the caller's log line.
bool WriteAll(int fd, const unsigned char* data, uint64_t bytes) {
    while (bytes) {
        const ssize_t n = ::write(fd, data, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        bytes -= static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

void Turner::PageFile::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    size = pos = 0;
}

Turner::Turner(StreamImageProcItem* source) : StreamImageProcItem(source) {
    STREAM_LOG(Log(), 1, "Turner has been constructed");
}

Turner::~Turner() {
    removePageFile();
    STREAM_LOG(Log(), 1, "Turner has been destroyed!");
    delete[] m_spool;
}

StreamStatus Turner::startPage() {
    STREAM_LOG(Log(), 1, "SANEBackendVREX::Turner::startPage");
    STREAM_LOG(Log(), 1, "%s", dump("Turner"));
    // A page the front end abandoned is not served further.
    removePageFile();
    m_pageDone = false;
    m_pageResult = ssEnd;
    m_pending.clear();
    return StreamImageProcItem::startPage();
}

void Turner::removePageFile() {
    if (m_pageFileName.empty() && !m_pageFile.is_open()) return;
    // The name was removed when the file was opened; closing the descriptor frees the page.
    m_pageFile.close();
    m_pageFileName.clear();
}

// The result is remembered because the file is closed here: without m_pageDone the next read would
// find no open file and start to spool again.
StreamStatus Turner::endPage(StreamStatus result) {
    removePageFile();
    m_pageDone = true;
    m_pageResult = result;
    return result;
}

bool Turner::lineGeometry(uint64_t& bytesPerLine, uint64_t& pixels, unsigned& bits) const {
    bytesPerLine = StreamImageProcItem::bytesPerLine();
    bits = static_cast<unsigned>(StreamImageProcItem::bitsPerPixel());
    if (bytesPerLine == 0) return false;
    // Lines are turned by the length they really have, whatever width the source states.
    if (bits == 8 || bits == 24) {
        pixels = bytesPerLine / (bits / 8);
        return bytesPerLine % (bits / 8) == 0;
    }
    if (bits == 1) {
        const uint64_t stated = StreamImageProcItem::width();
        // The stated width counts if it fits the line: 2550 pixels in 319 bytes stay 2550, so the
        // 2 spare bits are not taken for pixels. With 320 bytes the line is turned as 2560.
        pixels = (stated + 7) / 8 == bytesPerLine ? stated : bytesPerLine * 8;
        // Refuses lines whose bit count would have wrapped in the product above.
        return bytesPerLine <= UINT64_MAX / 8;
    }
    return false;
}

bool Turner::createPageFile() {
    removePageFile();
    uint64_t bpl = 0, pixels = 0;
    unsigned bits = 0;
    uint64_t blockSize = 0;
    if (!lineGeometry(bpl, pixels, bits) || __builtin_mul_overflow(bpl, kStreamBandLines, &blockSize) ||
        blockSize > static_cast<uint64_t>(PTRDIFF_MAX)) {
        STREAM_LOG(Log(), 4, "[ERROR] lines of %lu bytes at %u bits cannot be turned",
                   static_cast<unsigned long>(bpl), bits);
        return false;
    }

    char name[] = "/tmp/streamimage_turner_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        STREAM_LOG(Log(), 4, "can't create tmp file: %s", ErrorText(errno).c_str());
        return false;
    }
    STREAM_LOG(Log(), 1, "Turner::tmp_file_name: %s", name);
    m_pageFileName = name;
    m_pageFile.fd = fd;
    // Unlinked while open, the file has no name left to clean up, even if the process dies.
    // m_pageFileName is kept for the log.
    if (::unlink(name) != 0) STREAM_LOG(Log(), 4, "remove(%s) failed: %s", name, ErrorText(errno).c_str());

    // The block size is the line length times a constant, so an equal block size means equal
    // lines, and m_pending still fits too. On failure the size goes back to 0 and the next page
    // tries afresh.
    if (blockSize != m_blockSize || !m_spool) {
        delete[] m_spool;
        m_blockSize = blockSize;
        m_spool = new (std::nothrow) unsigned char[m_blockSize];
        if (!m_spool || !m_pending.allocate(static_cast<size_t>(bpl))) {
            STREAM_LOG(Log(), 4, "[ERROR] no memory for a block of %lu bytes",
                       static_cast<unsigned long>(blockSize));
            delete[] m_spool;
            m_spool = nullptr;
            m_blockSize = 0;
            removePageFile();
            return false;
        }
    }

    StreamStatus status = ssError;
    uint64_t spooled = 0;
    for (;;) {
        size_t n = 0;
        status = StreamImageProcItem::read(m_spool, m_blockSize, n);
        if (status != ssData) break;
        STREAM_LOG(Log(), 1, "\tsize=%u", static_cast<unsigned>(n));
        n = std::min<size_t>(n, m_blockSize);
        if (n && !WriteAll(m_pageFile.fd, m_spool, n)) {
            // A full disk is an error of the page, never a short page.
            STREAM_LOG(Log(), 4, "can't write outputfile %s: %s", name, ErrorText(errno).c_str());
            status = ssError;
            break;
        }
        spooled += n;
    }
    STREAM_LOG(Log(), 1, "read page: after: status=%d", static_cast<int>(status));
    // Only a page that the source ended properly is served; after a failure nothing of it goes
    // out.
    if (status != ssEnd) {
        removePageFile();
        return false;
    }
    // A trailing part of a line cannot be turned; the page is served as its whole lines.
    m_pageFile.size = m_pageFile.pos = spooled - spooled % bpl;
    STREAM_LOG(Log(), 1, "m_pageFile.is_open=%d", m_pageFile.is_open() ? 1 : 0);
    return true;
}

// pread takes its own offset, so the position left by the writes does not matter. The range lies
// within what was spooled, which makes an early end of file an error.
bool Turner::readBlock(uint64_t offset, uint64_t bytes) {
    unsigned char* p = m_spool;
    while (bytes) {
        const ssize_t n = ::pread(m_pageFile.fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            STREAM_LOG(Log(), 4, "can't read %s: %s", m_pageFileName.c_str(),
                       n == 0 ? "unexpected end of file" : ErrorText(errno).c_str());
            return false;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        bytes -= static_cast<uint64_t>(n);
    }
    return true;
}

StreamStatus Turner::read(unsigned char* buf, size_t max, size_t& len) {
    STREAM_LOG(Log(), 1, "SANEBackendVREX::Turner::read");
    STREAM_LOG(Log(), 1, "size=%u", static_cast<unsigned>(max));
    STREAM_LOG(Log(), 1, "pageNumber()=%u", static_cast<unsigned>(pageNumber()));
    if (pageNumber() % 2 == 1) {
        STREAM_LOG(Log(), 1, "reading from source...");
        return StreamImageProcItem::read(buf, max, len);
    }
    len = 0;
    if (m_pending.pending()) {
        len = m_pending.serve(buf, max);
        return ssData;
    }
    if (m_pageDone) return m_pageResult;

    STREAM_LOG(Log(), 1, "m_pageFile.is_open=%d", m_pageFile.is_open() ? 1 : 0);
    if (!m_pageFile.is_open() && !createPageFile()) return endPage(ssError);
    STREAM_LOG(Log(), 1, "curPos=%u", static_cast<unsigned>(m_pageFile.pos));
    // Reached when the first line has gone out, and at once for a page without a whole line.
    if (m_pageFile.pos == 0) return endPage(ssEnd);
    if (max == 0) return ssData;

    uint64_t bpl = 0, pixels = 0;
    unsigned bits = 0;
    // The result needs no test, as createPageFile has accepted this geometry; the source must keep
    // it until the page is served.
    lineGeometry(bpl, pixels, bits);
    // Whole lines, as many as the caller's buffer and the block hold; a buffer smaller than a line
    // gets one line through m_pending.
    const bool small = max < bpl;
    // With 1000-byte lines, 10000 bytes left and a buffer of 4500, the block is 4000 bytes from
    // offset 6000; the next two start at 2000 and 0. Since pos stays a multiple of the line
    // length, the rounding never leaves an empty block.
    uint64_t block = small ? bpl : std::min<uint64_t>(max, m_blockSize);
    block = std::min(block, m_pageFile.pos);
    block -= block % bpl;
    STREAM_LOG(Log(), 1, "Adjust bufsize: bufSize=%u", static_cast<unsigned>(block));
    const uint64_t from = m_pageFile.pos - block;
    if (!readBlock(from, block)) return endPage(ssError);
    m_pageFile.pos = from;
    STREAM_LOG(Log(), 1, "curPos=%u", static_cast<unsigned>(m_pageFile.pos));
    const uint64_t bandHeight = block / bpl;
    STREAM_LOG(Log(), 1, "about to rotate: %s\n\tbandHeight: %u", dump("Turner"),
               static_cast<unsigned>(bandHeight));
    unsigned char* target = small ? m_pending.data() : buf;
    // Rotating reverses the lines within the block, and taking blocks from the end reverses their
    // order, so together they turn the whole page.
    if (CImageTransform::Rotate180(pixels, bandHeight, bits, m_spool, target) < 0) return endPage(ssError);
    len = small ? m_pending.hold(static_cast<size_t>(bpl), buf, max) : static_cast<size_t>(block);
    return ssData;
}

}  // namespace SANEBackendVREX
