#pragma once

#include <utility>

namespace KestrinFramework {

// Traits of a library handle that the library counts itself: AddRef and Release take and drop one of
// the library's references.
template <typename Handle>
struct SSharedHandleHelperTraits;

// Holds one library reference on a handle while it is set; copies take their own.
template <typename Handle, typename Traits = SSharedHandleHelperTraits<Handle>>
class SSharedHandle {
public:
    SSharedHandle() : m_handle(nullptr) {}
    explicit SSharedHandle(Handle handle) : m_handle(handle) { AddRef(); }
    SSharedHandle(const SSharedHandle& other) : m_handle(other.m_handle) { AddRef(); }
    ~SSharedHandle() { Release(); }

    SSharedHandle& operator=(const SSharedHandle& other) {
        SSharedHandle copy(other);
        std::swap(m_handle, copy.m_handle);
        return *this;
    }
    void reset() {
        Release();
        m_handle = nullptr;
    }
    Handle get() const { return m_handle; }
    bool isEmpty() const { return m_handle == nullptr; }

private:
    void AddRef() {
        if (m_handle != nullptr) Traits::AddRef(m_handle);
    }
    void Release() {
        if (m_handle != nullptr) Traits::Release(m_handle);
    }

    Handle m_handle;
};

}  // namespace KestrinFramework
