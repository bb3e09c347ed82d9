// Decompresses one image block. Without an output apply only reports the decompressed size (and
// the geometry through the non-null pointers); with one it decodes into it. 0 or kFailed on failure.
#pragma once

#include "Cmn/KSRPSDK/Inner/KSRPBufferDesc.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

class IKSRPImageConverter {
public:
    static constexpr unsigned int kFailed = 0xFFFFFFFFu;

    virtual ~IKSRPImageConverter() {}
    virtual unsigned int apply(const KSRPBufferDescConst* in, const KSRPBufferDesc* out, unsigned int* width,
                               unsigned int* height) = 0;
    // Most lines the decoder may produce (0: no limit); an image announcing more is refused.
    virtual void setRowLimit(unsigned int rows) = 0;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
