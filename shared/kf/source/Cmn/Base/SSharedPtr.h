#pragma once

#include <cstdint>
#include <utility>

#include "Cmn/Base/SSPCountedBase.h"

namespace KestrinFramework {

// Shared ownership of a heap object through a separate, atomically counted block.
template <typename T>
class SSharedPtr {
public:
    SSharedPtr() noexcept : m_ptr(nullptr), m_count(nullptr) {}
    explicit SSharedPtr(T* p) : m_ptr(p), m_count(MakeBlock(p)) {}
    SSharedPtr(const SSharedPtr& other) noexcept : m_ptr(other.m_ptr), m_count(other.m_count) { AddRef(); }
    SSharedPtr(SSharedPtr&& other) noexcept : m_ptr(other.m_ptr), m_count(other.m_count) {
        other.m_ptr = nullptr;
        other.m_count = nullptr;
    }
    // From a pointer to a derived type: shares its block.
    template <typename U>
    SSharedPtr(const SSharedPtr<U>& other) noexcept : m_ptr(other.m_ptr), m_count(other.m_count) {
        AddRef();
    }
    ~SSharedPtr() {
        if (m_count != nullptr) m_count->release();
    }

    // The new reference is taken before the old one goes, so assigning from an object that the old
    // reference keeps alive is safe.
    SSharedPtr& operator=(const SSharedPtr& other) noexcept {
        SSharedPtr(other).swap(*this);
        return *this;
    }
    SSharedPtr& operator=(SSharedPtr&& other) noexcept {
        SSharedPtr(std::move(other)).swap(*this);
        return *this;
    }

    // Adopts `p` (null: becomes empty), then releases the old block.
    void reset(T* p = nullptr) { SSharedPtr(p).swap(*this); }
    void swap(SSharedPtr& other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        std::swap(m_count, other.m_count);
    }

    T* get() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    // A snapshot; 0 for an empty pointer.
    uint32_t getUseCount() const noexcept { return m_count != nullptr ? m_count->getUseCount() : 0; }

    template <typename U>
    bool operator==(const SSharedPtr<U>& other) const noexcept {
        return m_ptr == other.get();
    }
    template <typename U>
    bool operator!=(const SSharedPtr<U>& other) const noexcept {
        return m_ptr != other.get();
    }

private:
    template <typename U>
    friend class SSharedPtr;

    static SSPCountedBase* MakeBlock(T* p) {
        if (p == nullptr) return nullptr;
        try {
            return new SSPCountedImpl<T>(p);
        } catch (...) {
            delete p;  // adopted, so not leaked when the block cannot be made
            throw;
        }
    }
    void AddRef() noexcept {
        if (m_count != nullptr) m_count->addRef();
    }

    T* m_ptr;
    SSPCountedBase* m_count;
};

}  // namespace KestrinFramework
