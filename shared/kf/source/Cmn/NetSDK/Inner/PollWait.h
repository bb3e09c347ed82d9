#pragma once

#include <atomic>
#include <cstdint>

namespace KestrinFramework {
namespace NetSDK {
namespace Inner {

// Waits up to timeoutMs for `events` on one descriptor with poll, which has no limit on descriptor
// numbers. A signal does not end the wait early: it goes on for the time that is left. Returns what
// select would: 1 when ready (errors and hang-ups count as ready), 0 on time-out, -1 with errno set.
int PollWait(int descriptor, short events, uint32_t timeoutMs);
// The same, but a wait that has lasted kInterruptGraceMs ends as a time-out once *interrupt is set: at
// once when a signal interrupts it, else within kInterruptSliceMs. A shorter wait goes on, so that a
// reply already on its way (that of a closing command sent after the flag was raised) still arrives.
// A null interrupt waits as above.
const uint32_t kInterruptSliceMs = 50;
const uint32_t kInterruptGraceMs = 200;
int PollWait(int descriptor, short events, uint32_t timeoutMs, const std::atomic<bool>* interrupt);

}  // namespace Inner
}  // namespace NetSDK
}  // namespace KestrinFramework
