#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace NetSDK {
namespace Inner {

// Waits up to timeoutMs for `events` on one descriptor with poll, which has no limit on descriptor
// numbers. A signal does not end the wait early: it goes on for the time that is left. Returns what
// select would: 1 when ready (errors and hang-ups count as ready), 0 on time-out, -1 with errno set.
int PollWait(int descriptor, short events, uint32_t timeoutMs);

}  // namespace Inner
}  // namespace NetSDK
}  // namespace KestrinFramework
