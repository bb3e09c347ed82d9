/*
 * Waits for one descriptor with poll, cutting the wait into slices when an interrupt flag is
 * given, so that the flag is looked at between them. Both overloads run the same loop, which works
 * out the time left from a steady-clock deadline after each poll, so neither signals nor slices
 * stretch the whole wait.
 */
#include "Cmn/NetSDK/Inner/PollWait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace KestrinFramework {
namespace NetSDK {
namespace Inner {

int PollWait(int descriptor, short events, uint32_t timeoutMs) {
    return PollWait(descriptor, events, timeoutMs, nullptr);
}

int PollWait(int descriptor, short events, uint32_t timeoutMs, const std::atomic<bool>* interrupt) {
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const Clock::time_point graceEnd = Clock::now() + std::chrono::milliseconds(kInterruptGraceMs);
    const auto interrupted = [&] {
        return interrupt != nullptr && interrupt->load() && Clock::now() >= graceEnd;
    };
    uint64_t left = timeoutMs;
    for (;;) {
        pollfd entry = {descriptor, events, 0};
        if (interrupted()) return 0;
        const uint64_t limit = interrupt != nullptr ? std::min<uint64_t>(left, kInterruptSliceMs) : left;
        // poll takes an int and reads a negative one as "no limit", so a longer wait is capped:
        // 3000000000 ms first polls for 2147483647 ms, and the loop then waits for the rest.
        const int slice = limit > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(limit);
        const int ready = poll(&entry, 1, slice);
        if (ready > 0) {
            // poll reports a descriptor that is not open as an event, not as a failure; it is
            // turned into the -1 with EBADF that select would give.
            if ((entry.revents & POLLNVAL) != 0) {
                errno = EBADF;
                return -1;
            }
            return 1;
        }
        if (ready < 0 && errno != EINTR) return -1;
        if (interrupted()) return 0;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return 0;
        left = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        // Less than a millisecond is left: one last poll without waiting.
        if (left == 0 && ready == 0) return 0;
    }
}

}  // namespace Inner
}  // namespace NetSDK
}  // namespace KestrinFramework
