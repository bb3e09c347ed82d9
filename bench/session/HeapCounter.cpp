/*
 * Replaces the global new and delete so that g_live follows the bytes held and g_peak their
 * highest value since the last reset. The array, nothrow and sized forms end in the plain pair,
 * which does the counting.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

}  // namespace

int64_t LiveHeapBytes() {
    return g_live.load();
}

void ResetHeapPeak() {
    g_peak = g_live.load();
}

int64_t PeakHeapBytes() {
    return g_peak.load();
}

void* operator new(size_t size) {
    // malloc(0) may return null, which would pass for a failure here.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // Counts the usable size, not the requested one, because delete can ask for the same figure
    // again.
    const int64_t live = g_live += int64_t(malloc_usable_size(p));
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // value.
    for (int64_t peak = g_peak.load(); live > peak && !g_peak.compare_exchange_weak(peak, live);) {
    }
    return p;
}

void* operator new[](size_t size) {
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept {
    if (!p) return;
    g_live -= int64_t(malloc_usable_size(p));
    std::free(p);
}

void operator delete[](void* p) noexcept {
    operator delete(p);
}

void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}
