// Discovery over an address range against scripted responders on loopback addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "logger/LogFileFixture.h"
#include "snmp_agent/ScriptedResponder.h"
#include "snmp_discovery/DiscoveryTestSupport.h"

using namespace SnmpTest;

namespace {

const char* const kCommunity = "sweep-community";

NetSDK::SIPAddressRange Range(const char* first, const char* last) {
    return NetSDK::SIPAddressRange(Address(first), Address(last));
}

// One reactor serves all the sweeps of a test. It is a member of the fixture, so it outlives the
// sweep and the functors that a test body declares as locals.
class RangeDiscovery : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }
    bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }

    SSNMPReactor m_reactor;
};

// Refuses its first `refusals` calls, then lets the poll go on; keeps what it was asked.
class CountingCancel : public Common::ISCallback {
public:
    explicit CountingCancel(int refusals) : m_refusals(refusals) {}
    // The entry is stored before the comparison, so the count includes the current call. With one
    // refusal the first call gives 1 > 1, false, and the poll is refused; the second gives 2 > 1,
    // true, and the poll goes on.
    bool execute(const Parameters& parameters) override {
        asked.push_back(parameters);
        return static_cast<int>(asked.size()) > m_refusals;
    }
    std::vector<Parameters> asked;

private:
    int m_refusals;
};

TEST_F(RangeDiscovery, ReportsTheAddressesThatAnswerEachOnce) {
    // The first responder takes whatever port it gets and the other two bind the same one, since a
    // sweep has a single remote port for all its addresses.
    ScriptedResponder first("127.0.0.2");
    ASSERT_TRUE(first.ok());
    ScriptedResponder second("127.0.0.5", "", first.port());
    ScriptedResponder third("127.0.0.9", "", first.port());
    ASSERT_TRUE(second.ok() && third.ok());
    third.setReply(Reply::GenErr);  // an error status is still an answer

    SSNMPDiscoveryByIPRange sweep;
    ASSERT_EQ(sweep.setRemotePort(static_cast<unsigned short>(first.port())), SSNMPRes::SUCCESS);
    RangeFunctor functor;
    // Twelve addresses with three responders leave nine without an answer. Zero retries keep the
    // count of received requests at one per address, and 150 ms bound the wait for a silent one.
    ASSERT_EQ(sweep.open(V2c(kCommunity, 150, 0), Range("127.0.0.1", "127.0.0.12"), Probe(), functor),
              SSNMPRes::SUCCESS);
    EXPECT_EQ(sweep.setRemotePort(1), SSNMPRes::MISUSE);
    EXPECT_LE(RunSweep(sweep, m_reactor, nullptr), SSNMPDiscoveryByIPRange::kMaxHostsInFlight);
    EXPECT_FALSE(sweep.hasUnprocessedHosts());
    const std::string port = ":" + std::to_string(first.port());
    // Answers arrive in no fixed order, hence the sorting. Comparing the whole list instead of
    // looking up entries also catches an address reported twice.
    EXPECT_EQ(Sorted(functor.remotes()),
              (std::vector<std::string>{"127.0.0.2" + port, "127.0.0.5" + port, "127.0.0.9" + port}));
    for (const RecordedHost& host : functor.hosts) {
        EXPECT_EQ(host.linkLocal, "0.0.0.0");
        EXPECT_EQ(host.local, "0.0.0.0");
    }
    EXPECT_EQ(first.received(), 1);
    EXPECT_EQ(first.lastCommunity(), kCommunity);
    EXPECT_TRUE(logged("SSNMPDiscoveryByIPRange::sendAsync: sending PDU to 127.0.0.12 on"));
}

// Every address of the range is asked once, never more than five at a time: a silent responder on the
// wildcard hears the whole range, in waves one time-out apart.
TEST_F(RangeDiscovery, AsksEveryAddressAtMostFiveAtATime) {
    struct Case {
        const char* first;
        const char* last;
        int addresses;
    };
    // The second range counts 250 to 255, six addresses, and 0 to 3 of the next byte, four more:
    // ten, so the ones ending in 255 and 0 are probed like the others.
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.12", 12},
        {"127.0.0.250", "127.0.1.3", 10},  // across a byte boundary
        {"127.0.0.7", "127.0.0.7", 1},
    };
    const long long timeoutMs = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " - " + c.last);
        ScriptedResponder silent("0.0.0.0");
        ASSERT_TRUE(silent.ok());
        silent.setReply(Reply::Silence);
        SSNMPDiscoveryByIPRange sweep;
        sweep.setRemotePort(static_cast<unsigned short>(silent.port()));
        RangeFunctor functor;
        ASSERT_EQ(sweep.open(V2c(kCommunity, static_cast<unsigned int>(timeoutMs), 0), Range(c.first, c.last),
                             Probe(), functor),
                  SSNMPRes::SUCCESS);
        RunSweep(sweep, m_reactor, nullptr);
        EXPECT_FALSE(sweep.hasUnprocessedHosts());
        EXPECT_TRUE(functor.hosts.empty());
        // With ten addresses, arrivals 5 to 9 are held against 0 to 4. Each must come at least 200
        // * 3 / 4 = 150 ms after its partner; the quarter left over absorbs scheduling jitter. A
        // range of one address skips the loop.
        const std::vector<long long> arrivals = silent.arrivalsMs();
        ASSERT_EQ(static_cast<int>(arrivals.size()), c.addresses);
        // A sixth request only once the first of five has timed out.
        for (size_t i = 5; i < arrivals.size(); ++i)
            EXPECT_GE(arrivals[i] - arrivals[i - 5], timeoutMs * 3 / 4) << i;
    }
}

TEST_F(RangeDiscovery, IPv6RangeOfOneAddress) {
    ScriptedResponder responder("::1");
    ASSERT_TRUE(responder.ok());
    SSNMPDiscoveryByIPRange sweep;
    sweep.setRemotePort(static_cast<unsigned short>(responder.port()));
    RangeFunctor functor;
    ASSERT_EQ(sweep.open(V2c(kCommunity, 300, 0), Range("::1", "::1"), Probe(), functor), SSNMPRes::SUCCESS);
    RunSweep(sweep, m_reactor, nullptr);
    EXPECT_EQ(functor.remotes(), (std::vector<std::string>{"[::1]:" + std::to_string(responder.port())}));
    EXPECT_EQ(functor.hosts[0].linkLocal, "[::]");
}

TEST_F(RangeDiscovery, InvalidRangesDoNotOpen) {
    // In order: the last address before the first, two address families, two different zones, and
    // a range that was never filled in.
    const NetSDK::SIPAddressRange ranges[] = {
        Range("10.0.0.5", "10.0.0.1"),
        Range("10.0.0.1", "::1"),
        Range("fe80::1%1", "fe80::9%2"),
        NetSDK::SIPAddressRange(),
    };
    for (const NetSDK::SIPAddressRange& range : ranges) {
        SSNMPDiscoveryByIPRange sweep;
        RangeFunctor functor;
        EXPECT_EQ(sweep.open(V2c(kCommunity), range, Probe(), functor), SSNMPRes::ADDRESS_ERROR);
        EXPECT_FALSE(sweep.isOpened());
        EXPECT_EQ(sweep.pollNextIPAddresses(m_reactor, nullptr), SSNMPRes::MISUSE);
        EXPECT_EQ(m_reactor.getNumSessions(), 0u);
    }
    EXPECT_TRUE(logged("[ERROR] SSNMPDiscoveryByIPRange::openInternal error: IP range is not valid"));
}

// A refused open changes nothing: the running sweep keeps its functor, range and request.
TEST_F(RangeDiscovery, OpenOnAnOpenSweepIsRefusedAndChangesNothing) {
    ScriptedResponder responder("127.0.0.2");
    ASSERT_TRUE(responder.ok());
    SSNMPDiscoveryByIPRange sweep;
    sweep.setRemotePort(static_cast<unsigned short>(responder.port()));
    RangeFunctor kept;
    ASSERT_EQ(sweep.open(V2c(kCommunity, 300, 0), Range("127.0.0.2", "127.0.0.2"), Probe(), kept),
              SSNMPRes::SUCCESS);
    {
        // This functor dies at the end of the block, before the sweep runs. Had the refused call
        // stored a reference to it, the answer would be reported into a destroyed object.
        RangeFunctor gone;
        EXPECT_EQ(sweep.open(V2c("other-community", 300, 0), Range("127.0.0.3", "127.0.0.9"),
                             Request(SSNMPPDU::TypeGet, {"1.3.6.1.2.1.1.5.0"}), gone),
                  SSNMPRes::MISUSE);
    }  // the caller frees the functor of the refused call
    RunSweep(sweep, m_reactor, nullptr);
    EXPECT_EQ(kept.hosts.size(), 1u);
    EXPECT_EQ(responder.received(), 1);
    EXPECT_EQ(responder.lastCommunity(), kCommunity);
}

// What a scripted responder sends that is no answer of the probed address finishes the host unreported.
TEST_F(RangeDiscovery, RepliesThatAreNoAnswerOfTheProbedAddressAreDropped) {
    const Reply replies[] = {Reply::FromOtherAddress, Reply::WrongRequestId, Reply::Malformed,
                             Reply::Truncated,        Reply::HugeLength,     Reply::NotAResponse};
    for (Reply reply : replies) {
        SCOPED_TRACE(static_cast<int>(reply));
        ScriptedResponder responder("127.0.0.2", "127.0.0.3");
        ASSERT_TRUE(responder.ok());
        responder.setReply(reply);
        SSNMPDiscoveryByIPRange sweep;
        sweep.setRemotePort(static_cast<unsigned short>(responder.port()));
        RangeFunctor functor;
        ASSERT_EQ(sweep.open(V2c(kCommunity, 200, 0), Range("127.0.0.2", "127.0.0.2"), Probe(), functor),
                  SSNMPRes::SUCCESS);
        RunSweep(sweep, m_reactor, nullptr);
        EXPECT_FALSE(sweep.hasUnprocessedHosts());
        EXPECT_TRUE(functor.hosts.empty());
        EXPECT_EQ(responder.received(), 1);
    }
}

TEST_F(RangeDiscovery, CancelRefusalStartsNothingAndTheSameAddressComesFirst) {
    ScriptedResponder responder("127.0.0.2");
    ASSERT_TRUE(responder.ok());
    SSNMPDiscoveryByIPRange sweep;
    sweep.setRemotePort(static_cast<unsigned short>(responder.port()));
    RangeFunctor functor(true);  // a stop from the functor does not end the sweep either
    ASSERT_EQ(sweep.open(V2c(kCommunity, 300, 0), Range("127.0.0.2", "127.0.0.3"), Probe(), functor),
              SSNMPRes::SUCCESS);
    CountingCancel cancel(1);
    // The poll is made by hand, because RunSweep would go straight on to the next one. A refusal
    // is no error: the poll returns SUCCESS and the address stays unprocessed.
    EXPECT_EQ(sweep.pollNextIPAddresses(m_reactor, &cancel), SSNMPRes::SUCCESS);
    EXPECT_EQ(m_reactor.getNumSessions(), 0u);
    ASSERT_EQ(cancel.asked.size(), 1u);
    EXPECT_EQ(cancel.asked[0].kind, 0u);
    EXPECT_LT(cancel.asked[0].elapsed, 100u);
    EXPECT_EQ(cancel.asked[0].timeout, 0u);
    RunSweep(sweep, m_reactor, &cancel);
    EXPECT_EQ(cancel.asked.size(), 3u);  // the refused call, then once per address
    EXPECT_EQ(functor.remotes(), (std::vector<std::string>{"127.0.0.2:" + std::to_string(responder.port())}));
    EXPECT_EQ(responder.received(), 1);
    EXPECT_TRUE(logged("SSNMPDiscoveryByIPRange::SDiscoveryCallback: stop discovery"));
}

}  // namespace
