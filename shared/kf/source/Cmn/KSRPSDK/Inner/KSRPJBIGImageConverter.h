#pragma once

#include "Cmn/KSRPSDK/Inner/IKSRPImageConverter.h"
#include "Cmn/KSRPSDK/Inner/KSRPJBIGDecoder.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// JBIG1 blocks into 1-bit rows. A decoder is made and dropped within each apply.
class KSRPJBIGImageConverter : public IKSRPImageConverter {
public:
    unsigned int apply(const KSRPBufferDescConst* in, const KSRPBufferDesc* out, unsigned int* width,
                       unsigned int* height) override;
    void setRowLimit(unsigned int rows) override { m_decoder.SetRowLimit(rows); }

private:
    KSRPJBIGDecoder m_decoder;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
