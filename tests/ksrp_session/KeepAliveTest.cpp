// The keep-alive between pages: only TIMEOUT PROTOCOL while it runs, stopped and joined before the
// next command. Short intervals; the fixed 30 s interval has a test of its own.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SessionFixture.h"

namespace sessiontest {
namespace {

typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

class KeepAlive : public SessionFixture {
protected:
    size_t Count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& c : Commands()) n += c == name;
        return n;
    }
    bool WaitForKeepAlives(size_t n) {
        return emulator->log().waitFor(
            [n](const std::vector<scanemu::LogEntry>& entries) {
                size_t seen = 0;
                for (const scanemu::LogEntry& e : entries) seen += e.name == "TIMEOUT PROTOCOL";
                return seen >= n;
            },
            std::chrono::milliseconds(3000));
    }
    static KSRPParameters FeederWithKeepAlive() {
        KSRPParameters p = Params(PC::LINEART, PS::ADF);
        p.timeoutProtocol = true;
        return p;
    }
};

TEST_F(KeepAlive, RunsBetweenPagesOnlyAndStopsBeforeTheNextCommand) {
    Start("feeder_sheets = 2");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(FeederWithKeepAlive()));
    const std::vector<scanemu::LogEntry> opened = emulator->log().entries();
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    ASSERT_TRUE(WaitForKeepAlives(3));
    EXPECT_TRUE(session->isTimeoutProtocolWorking());

    bool more = false;
    ASSERT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
    EXPECT_TRUE(more);
    EXPECT_FALSE(session->isTimeoutProtocolWorking());
    const size_t afterFirstPage = Count("TIMEOUT PROTOCOL");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(afterFirstPage, Count("TIMEOUT PROTOCOL"));

    // From the page's last READ IMAGE to the next OBJECT POSITION nothing but keep-alives.
    const std::vector<std::string> commands = CommandsFromReserve();
    size_t lastImage = 0, nextPosition = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i] == "READ IMAGE") lastImage = i;
        if (commands[i] == "OBJECT POSITION") nextPosition = i;
    }
    ASSERT_LT(lastImage + 3, nextPosition);
    for (size_t i = lastImage + 1; i < nextPosition; ++i) EXPECT_EQ("TIMEOUT PROTOCOL", commands[i]) << i;

    // The next page starts it again; close stops it.
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    ASSERT_TRUE(WaitForKeepAlives(afterFirstPage + 2));
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    const size_t afterClose = Count("TIMEOUT PROTOCOL");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(afterClose, Count("TIMEOUT PROTOCOL"));
    EXPECT_EQ("RELEASE", Commands().back());

    // The scanner was told the host would keep the job alive.
    for (const scanemu::LogEntry& e : opened) {
        if (e.name == "EXTENDED SET WINDOW") {
            EXPECT_EQ(1, e.bytes[4]);
        }
    }
}

TEST_F(KeepAlive, NotWithoutTheTimeoutProtocol) {
    const struct {
        const char* config;
        bool requested;
    } cases[] = {
        {"", false}, {"additionals = 0x11", true},  // the scanner does not offer it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        TearDown();
        Start(c.config);
        KSRPParameters p = Params(PC::GRAY);
        p.timeoutProtocol = c.requested;
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(session->isTimeoutProtocolWorking());
        EXPECT_EQ(0u, Count("TIMEOUT PROTOCOL"));
        EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    }
}

TEST_F(KeepAlive, AKeepAliveThatEndedOnItsOwnIsJoinedAndStartedAgain) {
    Start("feeder_sheets = 2");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(FeederWithKeepAlive()));
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    ASSERT_TRUE(WaitForKeepAlives(1));
    // A refused callback ends the keep-alive's next TIMEOUT PROTOCOL, and the thread with it.
    cancel.cancelled = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t sent = Count("TIMEOUT PROTOCOL");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sent, Count("TIMEOUT PROTOCOL"));
    cancel.cancelled = false;

    bool more = false;
    ASSERT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
    ASSERT_TRUE(more);
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    EXPECT_TRUE(WaitForKeepAlives(sent + 1));
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
}

}  // namespace
}  // namespace sessiontest
