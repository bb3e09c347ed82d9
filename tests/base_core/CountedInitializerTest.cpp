/*
 * Checks that SCountedInitializer starts a facility on the first successful call and stops it on
 * the balancing last one. It reaches the facility through static functions and a counter that the
 * facility owns. That state is shared by the tests, so each begins with Facility::Reset.
 */
#include <gtest/gtest.h>

#include "Cmn/Base/SCountedInitializer.h"

using KestrinFramework::SCountedInitializer;

namespace {

// A facility that records its starts and stops, and whose start can be made to fail.
struct Facility {
    static uint32_t counter;
    static int starts;
    static int stops;
    static bool startWorks;
    static uint32_t counterSeenByStop;

    static bool DoInitialize() {
        ++starts;
        return startWorks;
    }
    static void DoDeinitialize() {
        ++stops;
        // Keeps the count as it stood during the stop: 1 in the balanced case, so the stop runs
        // before the counter drops to 0.
        counterSeenByStop = counter;
    }
    static uint32_t& DoGetCounter() { return counter; }

    static void Reset(bool works) {
        counter = 0;
        starts = stops = 0;
        startWorks = works;
        counterSeenByStop = 0;
    }
};
uint32_t Facility::counter = 0;
int Facility::starts = 0;
int Facility::stops = 0;
bool Facility::startWorks = true;
uint32_t Facility::counterSeenByStop = 0;

typedef SCountedInitializer<Facility> Init;

TEST(CountedInitializer, StartsOnceAndStopsOnTheBalancingCall) {
    Facility::Reset(true);
    EXPECT_TRUE(Init::Initialize());
    EXPECT_TRUE(Init::Initialize());
    EXPECT_EQ(Facility::starts, 1);
    EXPECT_EQ(Facility::counter, 2u);

    Init::Deinitialize();
    EXPECT_EQ(Facility::stops, 0);
    Init::Deinitialize();
    EXPECT_EQ(Facility::stops, 1);
    EXPECT_EQ(Facility::counterSeenByStop, 1u);
    EXPECT_EQ(Facility::counter, 0u);
    // One call too many must change nothing; an unsigned counter taken below 0 would wrap to
    // 4294967295.
    Init::Deinitialize();
    EXPECT_EQ(Facility::stops, 1);
    EXPECT_EQ(Facility::counter, 0u);

    // Down again: the next start is a real one.
    EXPECT_TRUE(Init::Initialize());
    EXPECT_EQ(Facility::starts, 2);
}

TEST(CountedInitializer, FailedStartIsTriedAgain) {
    Facility::Reset(false);
    EXPECT_FALSE(Init::Initialize());
    EXPECT_EQ(Facility::counter, 0u);
    EXPECT_FALSE(Init::Initialize());
    EXPECT_EQ(Facility::starts, 2);
    // A failed start leaves the count at 0, so there is nothing to stop.
    Init::Deinitialize();
    EXPECT_EQ(Facility::stops, 0);

    Facility::startWorks = true;
    EXPECT_TRUE(Init::Initialize());
    // Two failed starts and this one make three.
    EXPECT_EQ(Facility::starts, 3);
    EXPECT_EQ(Facility::counter, 1u);
}

}  // namespace
