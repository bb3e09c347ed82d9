// The public session: forwarding, its defaults, and a job it leaves open when destroyed.
#include <string>
#include <vector>

#include "Cmn/KSRPSDK/KSRPSession.h"
#include "SessionFixture.h"

namespace sessiontest {
namespace {

class SessionFront : public SessionFixture {};

// The inner scope ends while the job is still open, so the ABORT and RELEASE checked at the end
// can only come from the destructor of the front session.
TEST_F(SessionFront, RunsAJobAndClosesItWhenDestroyed) {
    Start("compressions = 0x01");
    KSRPContinueWaitHostStart host;
    std::vector<uint8_t> rows;
    {
        // Built directly on the fixture's device and not through MakeSession, so the getters show
        // the defaults and not the short test waits.
        KSRPSession front(device, cancel, host, KSRPSessionConfig(false, true));
        EXPECT_EQ(5000u, front.getCmdTimeout());
        EXPECT_EQ(30000u, front.getCmdWaitTimeout());
        EXPECT_EQ(100u, front.getCmdRetryDelay());
        EXPECT_EQ(60000u, front.getReadCmdWaitTimeout());
        EXPECT_EQ(100u, front.getReadCmdRetryDelay());
        front.setReadCmdWaitTimeout(1500);
        EXPECT_EQ(1500u, front.getReadCmdWaitTimeout());

        KSRPCapabilities caps;
        ASSERT_EQ(KSRPRes::SUCCESS, front.getCapabilities(caps));
        EXPECT_TRUE(caps.filled);
        EXPECT_EQ(KSRPRes::NOT_SUPPORTED,
                  front.authenticateUser("user", "secret", KSRPAccountingMode::E(1), KSRPPermission::E(0)));

        ASSERT_EQ(KSRPRes::SUCCESS, front.open(Params(KSRPParamImageComposition::RGB)));
        EXPECT_TRUE(front.isOpened());
        // A failing read leaves the test through the ASSERT, so the loop cannot spin on an error.
        for (bool last = false; !last;) {
            KSRPImageBlock block;
            ASSERT_EQ(KSRPRes::SUCCESS, front.getImageBlock(block));
            // No output type is passed to getImageBlock here, and colour then arrives as BGR.
            EXPECT_EQ(KSRPImageBlockDataType::BGR_TRIPLETS, block.getDataType());
            rows.insert(rows.end(), block.getData(), block.getData() + block.getDataSize());
            last = block.isLastBlock();
        }
    }
    std::vector<uint8_t> expected = SentRows(0);
    // The emulator's rows are R G B, so the outer bytes of each triplet change places: 10 20 30
    // becomes 30 20 10.
    for (size_t i = 0; i + 2 < expected.size(); i += 3) std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(expected, rows);
    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ("ABORT", commands[commands.size() - 2]);
    EXPECT_EQ("RELEASE", commands.back());
}

}  // namespace
}  // namespace sessiontest
