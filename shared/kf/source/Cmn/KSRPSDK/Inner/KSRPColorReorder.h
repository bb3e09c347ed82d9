// Puts a colour block into one triplet order, a piece at a time: each piece as soon as its bytes are
// in the buffer, while the rest of the block is still arriving, where it is also still in the cache.
#pragma once

#include <cstddef>
#include <vector>

#include "Cmn/Common/ISDeviceReadProgress.h"
#include "Cmn/KSRPSDK/KSRPImageBlock.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

class KSRPColorReorder : public Common::ISDeviceReadProgress {
public:
    // `block` is an initialised colour block; `target` RGB_TRIPLETS or BGR_TRIPLETS.
    KSRPColorReorder(KSRPImageBlock& block, KSRPImageBlockDataType::E target);

    // Sets up the work: INVALID_PARAMETER when per-row planes do not fit the buffer, UNKNOWN_ERROR when
    // the row buffer cannot be had. Nothing is converted before it succeeded.
    KSRPRes::E prepare();
    // Converts every pixel (triplet blocks) or row (per-row planes) lying wholly in the first
    // `received` bytes and not yet converted.
    void arrived(uint32_t received) override;
    // Converts what is left and gives the block its new type; again, it changes nothing.
    void finish();

private:
    KSRPImageBlock& m_block;
    KSRPImageBlockDataType::E m_target;
    bool m_prepared;
    size_t m_unitBytes;  // a pixel, or a row of planes
    size_t m_units;      // how many the block holds
    size_t m_done;       // how many are converted
    std::vector<unsigned char> m_row;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
