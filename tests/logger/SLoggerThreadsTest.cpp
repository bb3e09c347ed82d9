// Eight threads asking for and logging through the same loggers at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "LogFileFixture.h"

using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;

namespace {

// Eight threads ask for loggers by name and log through them at the same time. Their handles are
// then compared across threads, and the log file is checked line by line for lost, repeated or
// mixed-up events. All threads are joined before anything is compared or read.
const int kThreads = 8;
const int kMessages = 300;

class SLoggerThreadsTest : public LogFileFixture {};

TEST_F(SLoggerThreadsTest, EightThreadsShareOneLoggerPerName) {
    SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    std::vector<std::vector<SLogger>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &handles] {
            // Even and odd threads use two names, so four threads share each of them.
            const std::string own = "KF_THREAD_" + std::to_string(t % 2);
            for (int i = 0; i < kMessages; ++i) {
                // Fresh names each round, so the first use of a name races in several threads.
                const std::string fresh = "KF_FRESH_" + std::to_string(i);
                // The outer vector has its full size before the threads start and a thread appends
                // only to its own element, so no lock is needed.
                handles[t].push_back(SLogger::GetInstance(fresh.c_str()));
                SLogger logger = SLogger::GetInstance("KF_SHARED");
                handles[t].push_back(logger);
                if (logger.isEnabledFor(0))
                    logger.formattedLog(0, "t.cpp", "run", t, "thread %d message %d", t, i);
                SLogger::GetInstance(own.c_str()).formattedLog(1, "t.cpp", "run", t, "own %d", i);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // Element by element, all threads must have got equal handles for the same names in the same
    // order.
    for (int t = 1; t < kThreads; ++t) EXPECT_TRUE(handles[t] == handles[0]) << "thread " << t;

    std::set<std::string> seen;
    int own = 0;
    for (const std::string& line : logLines()) {
        int t = -1, site = -1, i = -1;
        char tail = 0;
        // A result of 3 means that no character follows the last number; trailing text from
        // another event would fill tail and give 4.
        if (std::sscanf(line.c_str(), "TRACE|KF_SHARED|t.cpp|%d|run|thread %d message %d%c", &site, &t, &i,
                        &tail) == 3) {
            EXPECT_EQ(site, t);
            EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
        } else if (line.rfind("DEBUG|KF_THREAD_", 0) == 0) {
            ++own;
        } else {
            ADD_FAILURE() << "malformed line: " << line;
        }
    }
    // Thread and message number make a line unique, so 8 * 300 = 2400 distinct lines mean that
    // none was lost.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kMessages));
    EXPECT_EQ(own, kThreads * kMessages);
}

}  // namespace
