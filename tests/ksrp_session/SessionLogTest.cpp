// The session's own log lines for a failed open, a page with its keep-alive, and a wrong output type.
#include <chrono>
#include <thread>

#include "LogLinesFixture.h"
#include "SessionFixture.h"

namespace sessiontest {
namespace {

// The log fixture is a member and not a second base, because both are googletest fixtures and each
// brings its own Test part. SetUp and TearDown pass the calls on by hand.
class SessionLog : public SessionFixture {
protected:
    void SetUp() override { logs.SetUpLog(); }
    struct Logs : LogLinesFixture {
        void SetUpLog() { SetUp(); }
        void TearDownLog() { TearDown(); }
        // TestBody is pure virtual in googletest's Test, so the struct needs this empty one before
        // it can be a member.
        void TestBody() override {}
        using LogLinesFixture::Logged;
    } logs;
    void TearDown() override {
        // The session ends before the log does, so that what it logs on its way out still finds
        // the log in place.
        SessionFixture::TearDown();
        logs.TearDownLog();
    }
};

TEST_F(SessionLog, FailuresAndTheKeepAliveAreLogged) {
    // The fault hits the first SET WINDOW only, so the second open in this test goes through.
    Start("fault SET_WINDOW #1 state=INVALID_AREA");
    EXPECT_EQ(KSRPRes::INVALID_AREA, session->open(Params(KSRPParamImageComposition::GRAY)));
    EXPECT_TRUE(
        logs.Logged("WARN|KSRPSDK|open|KSRPSession: Session is not opened due to error 'INVALID_AREA'"));

    KSRPParameters p = Params(KSRPParamImageComposition::GRAY);
    p.timeoutProtocol = true;
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
    KSRPImageBlock block;
    // The value 3 has no name, hence the empty brackets in the expected line. The refusal does not
    // end the job: ReadPage still succeeds afterwards.
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, session->getImageBlock(KSRPOutputConversionType::E(3), block));
    EXPECT_TRUE(
        logs.Logged("ERROR|KF_KSRPSDK|getImageBlock|[ERROR]: KSRPSession::getImageBlock: READ: wrong "
                    "output type ()"));
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    // Leaves the keep-alive thread time to run between the page and the close, with the quick
    // timing from MakeSession.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    // Read after close, when the thread has been told to stop. The texts must match letter for
    // letter, DECOMRESSION included.
    for (const char* line : {
             "INFO|KF_KSRP_SDK|getImageBlock|KSRP: GET IMAGE BLOCK: DECOMRESSION - start",
             "INFO|KF_KSRP_SDK|getImageBlock|KSRP: GET IMAGE BLOCK: end",
             "TRACE|KF_KSRP_SDK|getImageBlock|Timeout Routine start: TRUE",
             "TRACE|KF_KSRP_SDK|timeoutProtocolThreadProc|setTimeoutProtocol succeeded, continue while loop",
             "TRACE|KF_KSRP_SDK|waitTimeoutProtocolThread|waitTimeoutProtocolThread: wait for timeout "
             "protocol thread",
             "TRACE|KF_KSRP_SDK|timeoutProtocolThreadProc|KSRPSessionImpl::timeoutProtocolThreadProc: "
             "isTimeoutProtocolWorking() - false, exit",
         })
        EXPECT_TRUE(logs.Logged(line)) << line;
    // A keep-alive that was told to stop ends without the line of its natural end.
    EXPECT_FALSE(logs.Logged(
        "TRACE|KF_KSRP_SDK|timeoutProtocolThreadProc|KSRPSessionImpl::timeoutProtocolThreadProc: end"));
}

}  // namespace
}  // namespace sessiontest
