/*
 * Wraps ImgLib::CJBIG so that a caller can read the geometry, size a buffer and then decode one
 * entity. Init comes first, since DecodeData gives 0 without a decoder, and GetSize relies on what
 * ReadHeader stored. DeInit drops the raw image, so the bitmap must be copied out before it.
 */
#include "Cmn/KSRPSDK/Inner/KSRPJBIGDecoder.h"

#include <new>

#include "imaging/JBIG.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

// Only for images of unknown length, which the converter refuses before decoding.
const unsigned int kDefaultHeight = 3600;

int32_t BigEndian32(const unsigned char* p) {
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                                uint32_t(p[3]));
}

}  // namespace

KSRPJBIGDecoder::KSRPJBIGDecoder() : m_jbig(nullptr), m_rawImage(nullptr), m_width(-1), m_height(-1) {}

KSRPJBIGDecoder::~KSRPJBIGDecoder() {
    DeInit();
}

void KSRPJBIGDecoder::Init() {
    if (m_jbig == nullptr) m_jbig = new (std::nothrow) ImgLib::CJBIG(kDefaultHeight);
    m_rawImage = nullptr;
    m_width = -1;
    m_height = -1;
}

void KSRPJBIGDecoder::ReadHeader(const unsigned char* bih) {
    if (bih == nullptr) return;
    m_width = BigEndian32(bih + 4);
    m_height = BigEndian32(bih + 8);
}

unsigned int KSRPJBIGDecoder::DecodeData(const unsigned char* data, unsigned int size) {
    m_rawImage = nullptr;
    if (m_jbig == nullptr || data == nullptr) return 0;
    m_jbig->Init();
    // The limit is kept in this class, so it also reaches a CJBIG that a later Init makes.
    m_jbig->SetRowLimit(m_rowLimit);
    if (m_jbig->Load(data, size) != 1) return 0;
    unsigned int count = 0;
    m_rawImage = m_jbig->Decode(count);
    return m_rawImage == nullptr ? 0 : count;
}

unsigned int KSRPJBIGDecoder::GetSize() const {
    // Rows fill whole bytes: a width of 1001 takes 126. In 64 bits neither the rounding nor the
    // product can overflow.
    const uint64_t rowBytes = (uint64_t(uint32_t(m_width)) + 7) / 8;
    const uint64_t size = rowBytes * uint32_t(m_height);
    return size >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
}

void KSRPJBIGDecoder::DeInit() {
    delete m_jbig;
    m_jbig = nullptr;
    m_rawImage = nullptr;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
