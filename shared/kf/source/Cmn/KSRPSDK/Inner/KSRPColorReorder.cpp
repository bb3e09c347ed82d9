#include "Cmn/KSRPSDK/Inner/KSRPColorReorder.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "Cmn/KSRPSDK/Inner/KSRPTripletSwap.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

typedef KSRPImageBlockDataType DT;

// One row of planes (all red, all green, all blue) into triplets in the target order.
void PlanesToTriplets(unsigned char* line, size_t width, bool rgb, unsigned char* scratch) {
    const size_t first = rgb ? 0 : 2 * width;
    const size_t last = 2 * width - first;
    for (size_t x = 0; x < width; ++x) {
        scratch[3 * x] = line[first + x];
        scratch[3 * x + 1] = line[width + x];
        scratch[3 * x + 2] = line[last + x];
    }
    std::copy(scratch, scratch + 3 * width, line);
}

}  // namespace

KSRPColorReorder::KSRPColorReorder(KSRPImageBlock& block, DT::E target)
    : m_block(block), m_target(target), m_prepared(false), m_unitBytes(0), m_units(0), m_done(0) {}

KSRPRes::E KSRPColorReorder::prepare() {
    const DT::E type = m_block.getDataType();
    if (type == m_target) {
        m_units = 0;
    } else if (type != DT::RGB_LINES) {
        // Between the two triplet orders the first and third byte of each pixel change places.
        m_unitBytes = 3;
        m_units = m_block.getDataSize() / 3;
    } else {
        m_unitBytes = size_t(m_block.getWidth()) * 3;
        m_units = m_block.getHeight();
        // The type may have been changed after init, to one the buffer is too small for.
        if (uint64_t(m_unitBytes) * m_units > m_block.m_buffer.size()) return KSRPRes::INVALID_PARAMETER;
        try {
            m_row.resize(m_unitBytes);
        } catch (const std::bad_alloc&) {
            return KSRPRes::UNKNOWN_ERROR;
        }
    }
    m_prepared = true;
    return KSRPRes::SUCCESS;
}

void KSRPColorReorder::arrived(uint32_t received) {
    if (!m_prepared || m_units == 0) return;
    const size_t ready = std::min(m_units, size_t(received) / m_unitBytes);
    if (ready <= m_done) return;
    unsigned char* data = m_block.getData();
    if (m_block.getDataType() != DT::RGB_LINES) {
        SwapTripletEnds(data + m_done * 3, unsigned(ready - m_done));
    } else {
        const bool rgb = m_target == DT::RGB_TRIPLETS;
        for (size_t y = m_done; y < ready; ++y)
            PlanesToTriplets(data + y * m_unitBytes, m_block.getWidth(), rgb, m_row.data());
    }
    m_done = ready;
}

void KSRPColorReorder::finish() {
    if (!m_prepared) return;
    arrived(uint32_t(std::min<size_t>(m_units * m_unitBytes, UINT32_MAX)));
    m_block.m_dataType = m_target;
    m_block.m_uncompressedType = m_target;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
