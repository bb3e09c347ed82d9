#include "Cmn/KSRPSDK/Inner/KSRPJBIGImageConverter.h"

#include <cstring>

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

unsigned int KSRPJBIGImageConverter::apply(const KSRPBufferDescConst* in, const KSRPBufferDesc* out,
                                           unsigned int* width, unsigned int* height) {
    m_decoder.Init();
    // A block too short for its header has no geometry to read.
    const bool header = in != nullptr && in->data != nullptr && in->size >= KSRPJBIGDecoder::kHeaderSize;
    m_decoder.ReadHeader(header ? in->data : nullptr);
    if (height != nullptr) *height = static_cast<unsigned int>(m_decoder.GetHeight());
    if (width != nullptr) *width = static_cast<unsigned int>(m_decoder.GetWidth());
    if (!header || m_decoder.GetHeight() == -1) {
        m_decoder.DeInit();
        return kFailed;
    }
    const unsigned int size = m_decoder.GetSize();
    if (out == nullptr) {
        m_decoder.DeInit();
        return size;
    }
    const unsigned int decoded = m_decoder.DecodeData(in->data, in->size);
    // Rows the data did not reach would be left undefined in the output: a short image fails.
    if (decoded == 0 || decoded < size || out->data == nullptr || out->size < size) {
        m_decoder.DeInit();
        return kFailed;
    }
    std::memcpy(out->data, m_decoder.GetRawImage(), size);
    m_decoder.DeInit();
    return size;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
