#pragma once

#include <atomic>
#include <cstdint>

#include "Cmn/Base/SNoncopyable.h"

namespace KestrinFramework {

// The control block of a shared object. `use` counts the owners; `weak` counts the weak holders plus
// one held by all owners together. The object is disposed when `use` reaches 0, the block deleted
// when `weak` does.
class SSPCountedBase : public SNoncopyable {
public:
    SSPCountedBase() : m_use(1), m_weak(1) {}
    virtual ~SSPCountedBase() {}
    // Destroys the owned object, not the block.
    virtual void dispose() = 0;

    void addRef() { m_use.fetch_add(1, std::memory_order_seq_cst); }
    // Becomes an owner only while the object still lives.
    bool addRefLock() {
        uint32_t use = m_use.load(std::memory_order_seq_cst);
        while (use != 0) {
            if (m_use.compare_exchange_weak(use, use + 1, std::memory_order_seq_cst)) return true;
        }
        return false;
    }
    void weakAddRef() { m_weak.fetch_add(1, std::memory_order_seq_cst); }
    void release() {
        if (m_use.fetch_sub(1, std::memory_order_seq_cst) == 1) {
            dispose();
            weakRelease();
        }
    }
    void weakRelease() {
        if (m_weak.fetch_sub(1, std::memory_order_seq_cst) == 1) delete this;
    }
    // A snapshot; another thread may change it at once.
    uint32_t getUseCount() const { return m_use.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_use;
    std::atomic<uint32_t> m_weak;
};

template <typename T>
class SSPCountedImpl : public SSPCountedBase {
public:
    explicit SSPCountedImpl(T* p) : m_p(p) {}
    void dispose() override { delete m_p; }

private:
    T* m_p;
};

}  // namespace KestrinFramework
