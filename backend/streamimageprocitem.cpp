/*
 * Supplies what the pipeline stages share: the forwarding base, the store for a partly delivered
 * line and the line size arithmetic. A stage that overrides a getter still reaches its source
 * through the qualified base call, such as StreamImageProcItem::width(). Requests travel down the
 * chain of sources this way, and data comes back through the same calls.
 */
#include "backend/streamimageprocitem.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "Cmn/Base/KFStringRoutines.h"

namespace SANEBackendVREX {

namespace {

int FormatInto(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = KestrinFramework::KFStringRoutines::VSnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

}  // namespace

unsigned long StreamImageProcItem::width() const {
    return m_source ? m_source->width() : 0;
}

unsigned long StreamImageProcItem::height() const {
    return m_source ? m_source->height() : 0;
}

unsigned long StreamImageProcItem::bytesPerLine() const {
    return m_source ? m_source->bytesPerLine() : 0;
}

unsigned long StreamImageProcItem::bitsPerPixel() const {
    return m_source ? m_source->bitsPerPixel() : 0;
}

unsigned long StreamImageProcItem::pageNumber() const {
    return m_source ? m_source->pageNumber() : 0;
}

StreamStatus StreamImageProcItem::startPage() {
    return m_source ? m_source->startPage() : ssError;
}

StreamStatus StreamImageProcItem::read(unsigned char* buf, size_t max, size_t& len) {
    if (!m_source) {
        len = 0;
        return ssError;
    }
    return m_source->read(buf, max, len);
}

// The getters are called virtually, so a stage that overrides them prints its own geometry, not
// its source's.
const char* StreamImageProcItem::dump(const char* name) const {
    static char text[256];
    // The framework's formatter reads %u as 32 bits; the values are passed as such.
    const int n =
        FormatInto(text, sizeof text,
                   "%s:\n\twidth: %u\n\theight: %u\n\tbitsPerPixel: %u\n\tbytesPerLine: %u\n\tpageNumber: %u",
                   name ? name : "dump", static_cast<unsigned>(width()), static_cast<unsigned>(height()),
                   static_cast<unsigned>(bitsPerPixel()), static_cast<unsigned>(bytesPerLine()),
                   static_cast<unsigned>(pageNumber()));
    if (n < 0) text[0] = '\0';
    return text;
}

StreamImageProcItem::~StreamImageProcItem() = default;

bool PendingLine::allocate(size_t bytes) {
    delete[] m_data;
    // At least one byte is asked for, and the nothrow form answers null, so a null m_data means no
    // memory and nothing else.
    m_data = new (std::nothrow) unsigned char[bytes ? bytes : 1]();
    clear();
    return m_data != nullptr;
}

// Gives no more than is left: of a 10-byte line, a caller with room for 4 gets 4, 4 and 2 bytes,
// and then pending() turns false.
size_t PendingLine::serve(unsigned char* buf, size_t max) {
    const size_t n = std::min(max, m_len - m_pos);
    std::memcpy(buf, m_data + m_pos, n);
    m_pos += n;
    return n;
}

// The length is not checked here: bytes must not exceed what allocate was given.
size_t PendingLine::hold(size_t bytes, unsigned char* buf, size_t max) {
    m_len = bytes;
    m_pos = 0;
    return serve(buf, max);
}

unsigned PixAndByteOperations::getBitPerPix(int composition) {
    return composition == 3 ? 24 : composition == 2 ? 8 : 1;
}

unsigned long PixAndByteOperations::pxu2Byte(int composition, unsigned pixels) {
    // Counted in 64 bits, so that no device width wraps the line length.
    if (composition == 3) return 3ul * pixels;
    if (composition == 2) return pixels;
    // A started byte counts whole: 2550 pixels need 319 bytes, the last holding 6 of them.
    return (static_cast<unsigned long>(pixels) + 7) / 8;
}

}  // namespace SANEBackendVREX
