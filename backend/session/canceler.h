// The cancel flag of one scan job. Raising it is a single atomic store, so a front end may cancel
// from another thread or from a signal handler that interrupted the very thread which reads.
#pragma once

#include <atomic>

namespace SANEBackendVREX {

class Canceler {
public:
    Canceler() : m_cancel(false) {}
    Canceler(const Canceler&) = delete;
    Canceler& operator=(const Canceler&) = delete;

    void cancel() { m_cancel.store(true); }
    bool isCancel() const { return m_cancel.load(); }
    void reset() { m_cancel.store(false); }
    // For waits below the scan protocol that look at the flag while they block.
    const std::atomic<bool>* flag() const { return &m_cancel; }

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "the cancel flag must be safe in a signal handler");
    std::atomic<bool> m_cancel;
};

}  // namespace SANEBackendVREX
