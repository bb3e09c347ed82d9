/*
 * Runs real threads through SThread and SMutex to check starting, joining, detaching, exclusion
 * and sleeping. Each test passes a structure to a thread function, steers or observes the thread
 * through atomic flags in it, and reads its plain fields only once the thread has finished. That
 * structure lives on the test's stack, so the test has to join the thread or wait for its last
 * write before returning.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Cmn/Base/SMutex.h"
#include "Cmn/Base/SThread.h"

using KestrinFramework::SMutex;
using KestrinFramework::SThread;

namespace {

// A steady clock, so setting the system time cannot distort the measured spans.
typedef std::chrono::steady_clock Clock;

long long MillisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Job {
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    std::atomic<int> runs{0};
    pthread_t seenId{};
};

// Waits until the test lets it finish.
void WaitForRelease(void* arg) {
    Job* job = static_cast<Job*>(arg);
    job->seenId = SThread::CurrentThreadId();
    ++job->runs;
    while (!job->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This is the thread's last access to the job, so a test that detached the thread may destroy
    // the job once it sees the flag.
    job->done = true;
}

// Gives up after 5000 polls of at least 1 ms each, so a thread that never finishes fails the test
// instead of hanging it.
bool WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 5000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST(Thread, JoinAndDetachWithoutAThreadDoNothing) {
    SThread thread(true);
    EXPECT_FALSE(thread.running());
    thread.join();
    thread.detach();
    EXPECT_FALSE(thread.running());
    EXPECT_TRUE(thread.isAutoJoin());
    thread.setAutoJoin(false);
    EXPECT_FALSE(thread.isAutoJoin());
}

TEST(Thread, RunsUntilJoinedAndJoinsOnce) {
    Job job;
    SThread thread(true);
    thread.start(&WaitForRelease, &job);
    ASSERT_TRUE(thread.running());
    // Taken before the join, which resets the stored id to pthread_t{}.
    const pthread_t id = thread.threadId();
    job.release = true;
    ASSERT_TRUE(WaitFor(job.done));
    // Still counted as running after the function returned, until joined.
    EXPECT_TRUE(thread.running());
    thread.join();
    EXPECT_TRUE(pthread_equal(job.seenId, id));
    EXPECT_FALSE(thread.running());
    EXPECT_EQ(thread.threadId(), pthread_t{});
    // Joining the same pthread twice is undefined, so the second call must notice that no thread
    // is left.
    thread.join();
    EXPECT_EQ(job.runs, 1);

    // Startable again once joined.
    Job second;
    // Released before the start, so the function runs straight through.
    second.release = true;
    thread.start(&WaitForRelease, &second);
    EXPECT_TRUE(thread.running());
    thread.join();
    EXPECT_TRUE(second.done);
}

void SleepThenFinish(void* arg) {
    // Long enough that a destructor which did not join would return while the flag is still false.
    SThread::Sleep(100);
    static_cast<Job*>(arg)->done = true;
}

TEST(Thread, DestructionJoinsOrDetaches) {
    Job joined;
    {
        SThread thread(true);
        thread.start(&SleepThenFinish, &joined);
    }
    EXPECT_TRUE(joined.done);

    Job detached;
    const Clock::time_point start = Clock::now();
    {
        SThread thread(false);
        thread.start(&WaitForRelease, &detached);
    }
    // The destructor did not wait for the thread, which is still blocked.
    EXPECT_FALSE(detached.done);
    EXPECT_LT(MillisSince(start), 5000);
    // Only now may the thread finish. The wait that follows also keeps the job alive until the
    // thread has stopped using it.
    detached.release = true;
    EXPECT_TRUE(WaitFor(detached.done));
}

struct Counter {
    SMutex mutex;
    long value = 0;
};

void CountUnderLock(void* arg) {
    Counter* counter = static_cast<Counter*>(arg);
    for (int i = 0; i < 20000; ++i) {
        std::lock_guard<SMutex> guard(counter->mutex);
        ++counter->value;
    }
}

TEST(Thread, MutexExcludes) {
    Counter counter;
    SThread threads[4];
    for (SThread& t : threads) t.start(&CountUnderLock, &counter);
    for (SThread& t : threads) t.join();
    // Four threads add 20000 each, 80000 in all; increments that overlapped would be lost and
    // leave less.
    EXPECT_EQ(counter.value, 4 * 20000);
}

TEST(Thread, SleepLastsAtLeastTheTime) {
    const Clock::time_point start = Clock::now();
    SThread::Sleep(60);
    EXPECT_GE(MillisSince(start), 60);
    SThread::Sleep(0);
}

// An empty handler is needed: by default SIGUSR1 ends the process, and an ignored signal would not
// interrupt the sleep.
void IgnoreSignal(int) {}

struct LongSleep {
    std::atomic<bool> done{false};
    long long sleptMs = 0;
};

// 4294968 ms are 4294968000 microseconds, 704 more than 32 bits can hold. A wrapped sleep would
// thus end after 704 microseconds, long before the first signal, and miss the 150 ms minimum.
void SleepLong(void* arg) {
    LongSleep* sleep = static_cast<LongSleep*>(arg);
    const Clock::time_point start = Clock::now();
    // 4294968 ms: its microseconds do not fit in 32 bits (wrapped, it would be under a millisecond).
    SThread::Sleep(4294968u);
    sleep->sleptMs = MillisSince(start);
    sleep->done = true;
}

// A signal cuts a sleep short and the sleep is not resumed.
TEST(Thread, LongSleepIsCutShortBySignal) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = &IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    LongSleep sleep;
    SThread thread(true);
    thread.start(&SleepLong, &sleep);
    ASSERT_TRUE(thread.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The signal is repeated because one that arrives before the sleep begins has no effect on it.
    // The loop ends after about two seconds at the latest if the flag stays false.
    for (int i = 0; i < 100 && !sleep.done; ++i) {
        // The id stays valid even if the function has just returned, because the thread is joined
        // only after this loop.
        pthread_kill(thread.threadId(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    thread.join();
    // Restored after the join, when no further signal is sent.
    sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(sleep.done);
    // The first signal comes 200 ms after the start; the thread may have begun its sleep a little later.
    EXPECT_GE(sleep.sleptMs, 150);
}

}  // namespace
