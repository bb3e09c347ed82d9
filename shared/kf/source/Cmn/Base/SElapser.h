#pragma once

#include <cstdint>

namespace KestrinFramework {

// A millisecond stopwatch on the wall clock. A backward step of the clock never makes the reading go
// back: the time counted before the step is carried, the time while the clock was set back is not.
// One owner at a time: it takes no lock.
class SElapser {
public:
    SElapser();
    void reset();
    // Milliseconds since the last reset; wraps after 2^32 ms.
    uint32_t elapsed() const;
    bool isIntervalPassed(unsigned int ms) const { return elapsed() >= ms; }

    // The same on a given clock reading in milliseconds.
    void resetAt(uint64_t now);
    uint32_t elapsedAt(uint64_t now) const;
    // gettimeofday in milliseconds.
    static uint64_t ClockNow();

private:
    mutable uint64_t m_start;
    mutable uint64_t m_last;
    mutable int32_t m_carried;
};

}  // namespace KestrinFramework
