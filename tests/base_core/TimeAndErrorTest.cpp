/*
 * Checks elapsed-time counting in SElapser and the error texts and last error code of SSysError.
 * The clock-step test feeds chosen times through resetAt and elapsedAt, so it needs no waiting,
 * while the second test uses the real clock with a short sleep.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Base/SSysError.h"
#include "Cmn/Base/SThread.h"

using KestrinFramework::SElapser;
using KestrinFramework::SSysError;
using KestrinFramework::SThread;

namespace {

TEST(Elapser, NeverGoesBackWhenTheClockStepsBack) {
    const uint64_t hour = 3600 * 1000;
    const uint64_t t0 = 1700000000000ull;
    SElapser watch;
    watch.resetAt(t0);
    // Read every second; the clock is set back an hour after 10 s, and again 5 s later.
    struct Reading {
        uint64_t clock;
        uint32_t expected;
    };
    // A step back keeps the time reached so far and counts on from the new clock value. After
    // 10000 the clock drops an hour: that reading stays at 10000, and the next, a second later,
    // gives 11000.
    const Reading readings[] = {
        {t0 + 1000, 1000},
        {t0 + 10000, 10000},
        {t0 + 11000 - hour, 10000},
        {t0 + 12000 - hour, 11000},
        {t0 + 16000 - hour, 15000},
        {t0 + 17000 - 2 * hour, 15000},
        {t0 + 18000 - 2 * hour, 16000},
        // A step forward counts in full.
        {t0 + 28000 - 2 * hour, 26000},
    };
    for (const Reading& r : readings) EXPECT_EQ(watch.elapsedAt(r.clock), r.expected) << r.clock - t0;

    // A restart drops what was carried.
    watch.resetAt(t0);
    EXPECT_EQ(watch.elapsedAt(t0 + 5), 5u);
}

TEST(Elapser, CountsTheWallClock) {
    SElapser watch;
    // The limit itself counts as passed, so an interval of 0 is over at once.
    EXPECT_TRUE(watch.isIntervalPassed(0));
    EXPECT_FALSE(watch.isIntervalPassed(500));
    SThread::Sleep(30);
    EXPECT_GE(watch.elapsed(), 30u);
    EXPECT_TRUE(watch.isIntervalPassed(30));
    watch.reset();
    EXPECT_LT(watch.elapsed(), 30u);
}

TEST(SysError, MessagesOfTheSystemLibrary) {
    for (int code : {ENOENT, EACCES, ETIMEDOUT, EPIPE, 0, 123456, -5}) {
        // Copied at once, because strerror may reuse its buffer on a later call. The list includes
        // 0, a large number and a negative one, whose texts must match too.
        const std::string expected = std::strerror(code);
        EXPECT_STREQ(SSysError::ToString(code).c_str(), expected.c_str()) << code;
    }
    EXPECT_FALSE(SSysError::ToString(ENOENT).isEmpty());

    errno = EBADF;
    EXPECT_EQ(SSysError::GetLastErrorCode(), EBADF);
}

}  // namespace
