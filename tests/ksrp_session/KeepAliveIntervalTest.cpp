// The keep-alive at its fixed interval: two TIMEOUT PROTOCOL commands, 30 s apart, in 65 s.
#include <chrono>
#include <thread>
#include <vector>

#include "SessionFixture.h"

namespace sessiontest {
namespace {

class KeepAliveInterval : public SessionFixture {};

TEST_F(KeepAliveInterval, ThirtySecondsApart) {
    Start();
    session->setKeepAliveTiming(30000, 250);
    KSRPParameters p = Params(KSRPParamImageComposition::GRAY);
    p.timeoutProtocol = true;
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    const auto lastBlock = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(65));
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());

    std::vector<double> at;  // seconds after the last block
    for (const scanemu::LogEntry& e : emulator->log().entries())
        if (e.name == "TIMEOUT PROTOCOL")
            at.push_back(std::chrono::duration<double>(e.time - lastBlock).count());
    ASSERT_EQ(2u, at.size());
    EXPECT_NEAR(30.0, at[0], 1.0);
    EXPECT_NEAR(60.0, at[1], 1.5);
}

}  // namespace
}  // namespace sessiontest
