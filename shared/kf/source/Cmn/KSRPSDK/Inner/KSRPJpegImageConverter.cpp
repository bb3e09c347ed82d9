/*
 * Turns one JPEG block into raw pixels through a CJFIFDecoder, or just queries it when no output
 * is given, and reports failure as a count of 0.
 */
#include "Cmn/KSRPSDK/Inner/KSRPJpegImageConverter.h"

#include <climits>
#include <new>

#include "imaging/JFIFDecoder.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

class Impl : public ImgLib::CJFIFDecoder {
public:
    ~Impl() override {}
};

// A failed allocation leaves m_impl null, which the methods test before use.
KSRPJpegImageConverter::KSRPJpegImageConverter() : m_impl(new (std::nothrow) Impl) {}

KSRPJpegImageConverter::~KSRPJpegImageConverter() {
    delete m_impl;
}

void KSRPJpegImageConverter::setRowLimit(unsigned int rows) {
    if (m_impl != nullptr) m_impl->SetRowLimit(rows);
}

unsigned int KSRPJpegImageConverter::apply(const KSRPBufferDescConst* in, const KSRPBufferDesc* out,
                                           unsigned int* width, unsigned int* height) {
    if (in == nullptr || m_impl == nullptr) return 0;
    // The decoder takes a signed length, so a larger size is cut to INT_MAX instead of turning
    // negative.
    const int length = in->size > unsigned(INT_MAX) ? INT_MAX : static_cast<int>(in->size);
    int count = 0;
    if (out == nullptr) {
        count = m_impl->Decode(in->data, length, nullptr);
    } else {
        // The decoder writes the whole image without a bound of its own: the output must hold it.
        if (m_impl->GetRawSize() <= 0) m_impl->Decode(in->data, length, nullptr);
        // If this is still 0 or less, or more than out->size, count stays 0 and the output is not
        // written.
        const int need = m_impl->GetRawSize();
        if (need > 0 && out->data != nullptr && unsigned(need) <= out->size)
            count = m_impl->Decode(in->data, length, out->data);
    }
    // Set even when the output was refused; a null input returns earlier and leaves both
    // untouched.
    if (width != nullptr) *width = static_cast<unsigned int>(m_impl->GetWidth());
    if (height != nullptr) *height = static_cast<unsigned int>(m_impl->GetHeight());
    return count > 0 ? static_cast<unsigned int>(count) : 0;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
