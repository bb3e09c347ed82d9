/*
 * Counts milliseconds as the time since m_start plus m_carried, and moves m_start whenever a
 * reading falls below m_last.
 */
#include "Cmn/Base/SElapser.h"

#include <sys/time.h>

namespace KestrinFramework {

SElapser::SElapser() : m_start(0), m_last(0), m_carried(0) {
    reset();
}

void SElapser::reset() {
    resetAt(ClockNow());
}

uint32_t SElapser::elapsed() const {
    return elapsedAt(ClockNow());
}

void SElapser::resetAt(uint64_t now) {
    m_start = now;
    m_last = now;
    m_carried = 0;
}

uint32_t SElapser::elapsedAt(uint64_t now) const {
    // With m_start 1000 and m_last 5000, a reading of 3000 carries 4000 and returns 4000; a later
    // reading of 3500 then gives 500 + 4000 = 4500.
    if (now >= m_last) {
        m_last = now;
        return static_cast<uint32_t>(now - m_start) + static_cast<uint32_t>(m_carried);
    }
    // The clock was set back: keep the last reading and count on from the new time.
    m_carried =
        static_cast<int32_t>(static_cast<uint32_t>(m_last - m_start) + static_cast<uint32_t>(m_carried));
    m_start = now;
    m_last = now;
    return static_cast<uint32_t>(m_carried);
}

uint64_t SElapser::ClockNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<uint64_t>(tv.tv_sec) * 1000 + static_cast<uint64_t>(tv.tv_usec) / 1000;
}

}  // namespace KestrinFramework
