#pragma once

#include "Cmn/KSRPSDK/Inner/IKSRPImageConverter.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

class Impl;

// Baseline JPEG blocks into grey bytes or RGB triplets. The size query and the decoding of one
// block run on the same decoder, which keeps the frame the query accepted.
class KSRPJpegImageConverter : public IKSRPImageConverter {
public:
    KSRPJpegImageConverter();
    ~KSRPJpegImageConverter() override;
    KSRPJpegImageConverter(const KSRPJpegImageConverter&) = delete;
    KSRPJpegImageConverter& operator=(const KSRPJpegImageConverter&) = delete;

    unsigned int apply(const KSRPBufferDescConst* in, const KSRPBufferDesc* out, unsigned int* width,
                       unsigned int* height) override;
    void setRowLimit(unsigned int rows) override;

private:
    Impl* m_impl;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
