/*
 * Checks that the library lock shuts out a second thread, and that an unlock object inside the
 * locked scope lets that thread through.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"
#include "Cmn/SNMPSDK2/SSNMP.h"

using namespace KestrinFramework::SNMPSDK2;

namespace {

// Returns as soon as the flag is set, so a long limit costs time only on failure.
bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!flag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Another thread waits while the lock is held, and gets through while user code runs in a callback.
TEST(NetSnmpLock, HeldLockExcludesOthersUntilACallbackLetsGo) {
    std::atomic<bool> otherInside{false};
    std::atomic<bool> otherDone{false};
    std::thread other;
    {
        Inner::SNetSNMPLock lock;
        other = std::thread([&] {
            Inner::SNetSNMPLock otherLock;
            otherInside = true;
            otherDone = true;
        });
        EXPECT_FALSE(WaitFor(otherInside, std::chrono::milliseconds(100)));
        {
            Inner::SNetSNMPUnlock callback;
            EXPECT_TRUE(WaitFor(otherDone, std::chrono::seconds(10)));
        }
    }
    // Joined after the lock is released: if the unlock failed, joining inside the scope would wait
    // forever.
    other.join();
    // The lock started the library without raising the counter, so it is stopped directly.
    SSNMP::DoDeinitialize();
    EXPECT_FALSE(Inner::g_netsnmp_initialized);
}

}  // namespace
