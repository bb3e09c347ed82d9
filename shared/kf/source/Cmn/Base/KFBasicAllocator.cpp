/*
 * Pairs the array forms of the global new and delete, so buffers from AllocBuffer go back through
 * DeallocBuffer.
 */
#include "Cmn/Base/KFBasicAllocator.h"

namespace KestrinFramework {

void* KFBasicAllocator::AllocBuffer(size_t bytes) {
    return ::operator new[](bytes);
}

void KFBasicAllocator::DeallocBuffer(void* buffer) {
    if (buffer != nullptr) ::operator delete[](buffer);
}

}  // namespace KestrinFramework
