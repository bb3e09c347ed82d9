// The single-host query against real snmpd agents in network namespaces (a scanner, a printer without
// scanner, an agent without the Printer MIB, a printer without device ID) and, for what an agent cannot
// be made to send, against the scripted responder on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Cmn/Base/SLogger.h"
#include "Cmn/DiscoverySDK/SNetDiscovery.h"
#include "Cmn/SNMPSDK2/SSNMPConfigStorage.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"
#include "logger/LogFileFixture.h"
#include "netdisc/AgentKinds.h"
#include "snmp_agent/AgentNetwork.h"
#include "snmp_agent/ScriptedResponder.h"

using namespace KestrinFramework;
using namespace KestrinFramework::DiscoverySDK;
using Common::Net::SNetDeviceInfo;
using SnmpTest::AgentCredentials;
using namespace NetDiscTest;

namespace {

// The address text as inet_ntop writes it, the zone kept.
std::string Canonical(const std::string& host) {
    // inet_pton takes no zone suffix, so the text from '%' on is cut off before parsing and put
    // back after formatting. Without a zone, find gives npos and substr(0, npos) is the whole
    // text. For example, "fe80:0::1%eth0" comes back as "fe80::1%eth0".
    const size_t zone = host.find('%');
    const std::string bare = host.substr(0, zone);
    // Sixteen bytes hold an IPv6 address; an IPv4 address fills the first four. INET6_ADDRSTRLEN
    // is long enough for the text of either family.
    unsigned char raw[16];
    char text[INET6_ADDRSTRLEN];
    // A colon occurs in IPv6 text and not in dotted IPv4 text, so it is enough to choose the
    // family.
    const int family = bare.find(':') != std::string::npos ? AF_INET6 : AF_INET;
    // Text that does not parse is returned unchanged, zone included, so a caller still has
    // something to compare with.
    if (inet_pton(family, bare.c_str(), raw) != 1 || inet_ntop(family, raw, text, sizeof text) == nullptr)
        return host;
    return std::string(text) + (zone != std::string::npos ? host.substr(zone) : "");
}

// Starts four agents afresh for each test. An agent's index is also its kind: the tests compare it
// directly with Scanner, Printer and NoPrinterMib, so the order in which StartAgent assigns kinds
// must match those values.
class HostQueryAgents : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        // TRACE has to be on before the first query: the tests search the log for secrets, and a
        // higher level would hide the lines most likely to hold them.
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
        const std::string why = m_network.create(4);
        // create returns an empty text on success. A reason that begins with "unshare" (rfind from
        // position 0 tests the prefix) means namespaces cannot be had here and skips the test;
        // another reason fails it. Both leave SetUp before an agent is started.
        if (why.rfind("unshare", 0) == 0) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        for (int agent = 0; agent < 4; ++agent) ASSERT_EQ(StartAgent(m_network, agent), "");
    }
    const SnmpTest::AgentLink& link(int agent) const { return m_network.link(agent); }

    SnmpTest::AgentNetwork m_network;
};

TEST_F(HostQueryAgents, OnlyTheConformingScannerIsReportedWithEveryField) {
    for (int agent = 0; agent < 4; ++agent) {
        SCOPED_TRACE(agent);
        SNetDiscovery discovery(DiscoverScanner, AgentCredentials::kCommunity);
        // A resend would count as one more GETNEXT at the agent and upset the exact PDU counts
        // below, hence the long time-out.
        discovery.setAsyncRequestTimeout(kPatientTimeoutMs);
        SNetDeviceInfo device;
        device.port = 9400;  // kept: the query does not fill it
        // The agents keep running through both loops, so just the difference between two readings
        // belongs to this query.
        const unsigned int before = GetNextsTaken(link(agent).agentIPv4);
        const bool found = discovery.findDeviceByIP(link(agent).agentIPv4.c_str(), device, kAllFields);
        const unsigned int pdus = GetNextsTaken(link(agent).agentIPv4) - before;
        EXPECT_EQ(found, agent == Scanner);
        EXPECT_EQ(S(device.ipAddress), link(agent).agentIPv4);  // written whatever the outcome
        EXPECT_EQ(device.port, 9400);
        if (agent == NoPrinterMib) {
            EXPECT_EQ(pdus, 1u);  // the check's reply ends the query: no MAC walk goes on
            EXPECT_TRUE(device.systemName.isEmpty());
            continue;
        }
        // One GETNEXT for every object and the first interface (lo, no address), one for the next row.
        EXPECT_EQ(pdus, 2u);
        // The printer and the agent without device ID are answered in full, two PDUs each, yet not
        // reported; the record's contents are checked for the scanner alone.
        if (agent != Scanner) continue;
        ExpectScannerRecord(device, link(agent).agentIPv4);
        EXPECT_TRUE(device.secondIpAddress.isEmpty());
    }
    // The backend's mask: the printer without scanner counts for "any device", the ones without
    // device ID or Printer MIB never do.
    for (int agent = 0; agent < 4; ++agent) {
        SCOPED_TRACE(agent);
        SNetDiscovery discovery(DiscoverAnyDevice | DiscoverScanner, AgentCredentials::kCommunity);
        discovery.setAsyncRequestTimeout(kPatientTimeoutMs);
        SNetDeviceInfo device;
        const unsigned int before = GetNextsTaken(link(agent).agentIPv4);
        // With two kinds in the discovery's mask, conforming to one is enough: agent1 has no
        // scanner but passes as "any device".
        EXPECT_EQ(discovery.findDeviceByIP(link(agent).agentIPv4.c_str(), device, kBackendMask),
                  agent == Scanner || agent == Printer);
        EXPECT_EQ(GetNextsTaken(link(agent).agentIPv4) - before, 1u);  // eleven bindings, one PDU
        if (agent == Printer) {
            EXPECT_EQ(S(device.deviceId), kPrinterId);
            EXPECT_EQ(S(device.serialNumber), "SN-MAKER-agent1");
        }
    }
    for (const std::string& line : logLines())
        if (line.find(AgentCredentials::kCommunity) != std::string::npos) {
            // The community may be written at TRACE level only: a line that holds it must begin
            // with that word.
            EXPECT_EQ(line.rfind("TRACE", 0), 0u) << line;
        }
}

TEST_F(HostQueryAgents, EveryAddressFormAndVersion) {
    const SnmpTest::AgentLink& l = link(Scanner);
    const std::string linkLocal = l.agentLinkLocalWithZone();
    // Three address forms times four versions make twelve queries, all to the same agent, so the
    // expected name and MAC address stay fixed while the way of asking changes.
    for (const std::string& host : {l.agentIPv4, l.agentIPv6, linkLocal}) {
        for (int version = 0; version < 4; ++version) {
            SCOPED_TRACE(host + " version " + std::to_string(version));
            SSNMPv3Credentials credentials;
            // Versions 2 and 3: SNMPv3 with an MD5 user and with a user without authentication.
            credentials.userName = version == 2 ? AgentCredentials::kAuthUser : AgentCredentials::kNoAuthUser;
            credentials.securityLevel =
                version == 2 ? SSNMPv3Credentials::AuthNoPriv : SSNMPv3Credentials::NoAuthNoPriv;
            credentials.authPassphrase = AgentCredentials::kAuthPassphrase;
            // The object is built with SNMPv3 credentials in all four cases. For versions 0 and 1
            // the two setters below then switch it to a community version, so these cases also
            // show that the later setting wins.
            SNetDiscovery discovery(DiscoverScanner, credentials);
            if (version < 2) {
                discovery.setSNMPVersion(version == 0 ? SNetDiscovery::SNMPv1 : SNetDiscovery::SNMPv2c);
                discovery.setCommunity(AgentCredentials::kCommunity);
            }
            SNetDeviceInfo device;
            // A failure ends the test here, as the field checks below would say nothing about a
            // record that was not filled.
            ASSERT_TRUE(discovery.findDeviceByIP(host.c_str(), device, kBackendMask | FillMacAddress));
            EXPECT_EQ(S(device.systemName), "agent0");
            EXPECT_EQ(S(device.macAddress), "02 11 22 33 44 50");
            const std::string text = Canonical(host);
            EXPECT_EQ(S(device.ipAddress), text);
            // The second address is filled only when the query went to the link-local address, and
            // then it equals the first, zone included.
            EXPECT_EQ(S(device.secondIpAddress), host == linkLocal ? text : "");
        }
    }
    // A wrong passphrase is no device.
    SSNMPv3Credentials wrong;
    // User and level are those of the version 2 case above, which succeeds. Only the passphrase
    // differs, so the failure can be put down to it.
    wrong.userName = AgentCredentials::kAuthUser;
    wrong.securityLevel = SSNMPv3Credentials::AuthNoPriv;
    wrong.authPassphrase = "not the passphrase";
    SNetDiscovery discovery(DiscoverScanner, wrong);
    SNetDeviceInfo device;
    EXPECT_FALSE(discovery.findDeviceByIP(l.agentIPv4.c_str(), device, kBackendMask));
    // Stricter than the rule for the community: the passphrase may not appear at any level, TRACE
    // included.
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find(AgentCredentials::kAuthPassphrase), std::string::npos) << line;
}

// Loopback only: the responder, in a namespace of the test's own with no route anywhere.
class HostQueryResponder : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
        // Zero agents: just the namespace is wanted, with its loopback for the responder.
        const std::string why = m_network.create(0);
        if (why.rfind("unshare", 0) == 0) GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        m_responder.reset(new SnmpTest::ScriptedResponder("127.0.0.1", "127.0.0.2"));
        // Checked before port() is read below, so a responder that failed to open does not pass
        // its port on to the discovery.
        ASSERT_TRUE(m_responder->ok());
        m_discovery.setCommunity("site-community");
        m_discovery.setRemotePort(static_cast<unsigned short>(m_responder->port()));
    }
    bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }
    // The query's result and its length in ms.
    std::pair<bool, long> query(const char* host, SNetDeviceInfo& device, unsigned int mask) {
        // The steady clock does not jump when the system time is set. The cast below cuts off
        // fractions, so 449.9 ms counts as 449 against a lower limit.
        const auto start = std::chrono::steady_clock::now();
        const bool found = m_discovery.findDeviceByIP(host, device, mask);
        return {found, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count())};
    }

    // Members are destroyed in reverse order, so the discovery and the responder are gone before
    // the network they were used in.
    SnmpTest::AgentNetwork m_network;
    std::unique_ptr<SnmpTest::ScriptedResponder> m_responder;
    SNetDiscovery m_discovery;
};

TEST_F(HostQueryResponder, TheConfiguredPortAndCommunityAreUsed) {
    SNetDeviceInfo device;
    // The responder binds every OID asked to "scripted": a printer whose ID names nothing.
    EXPECT_TRUE(query("127.0.0.1", device, FillSysName).first);
    EXPECT_EQ(S(device.systemName), "scripted");
    EXPECT_EQ(m_responder->received(), 1);
    EXPECT_EQ(m_responder->lastCommunity(), "site-community");
    // Asking for the device ID makes it part of the check. The responder answers "scripted" for it
    // too, which describes no device, so the printer accepted a moment ago is now refused.
    EXPECT_FALSE(query("127.0.0.1", device, FillDeviceId).first);
    for (const std::string& line : logLines())
        if (line.find("site-community") != std::string::npos) {
            EXPECT_EQ(line.rfind("TRACE", 0), 0u) << line;
        }
}

TEST_F(HostQueryResponder, HostileRepliesEndBoundedAndUnreported) {
    using SnmpTest::Reply;
    const Reply replies[] = {Reply::Silence,    Reply::Malformed,      Reply::Truncated,
                             Reply::HugeLength, Reply::WrongRequestId, Reply::NotAResponse,
                             Reply::GenErr,     Reply::TooBig,         Reply::FromOtherAddress,
                             Reply::ShortByOne, Reply::GenErrBadIndex};
    for (Reply reply : replies) {
        SCOPED_TRACE(static_cast<int>(reply));
        m_responder->setReply(reply);
        // A new record for each reply, so that nothing left from an earlier round can pass for
        // this one's result.
        SNetDeviceInfo device;
        const auto result = query("127.0.0.1", device, kBackendMask | FillMacAddress);
        EXPECT_FALSE(result.first);
        // Three tries of 166 ms, with room for a loaded machine; a few repair rounds at most.
        EXPECT_LT(result.second, 3000);
        // The address is written even though the query fails, because the failure comes after the
        // session was opened; the device ID must not be taken from a bad reply.
        EXPECT_EQ(S(device.ipAddress), "127.0.0.1");
        EXPECT_TRUE(device.deviceId.isEmpty());
    }
}

TEST_F(HostQueryResponder, TimeLimitsAndCancel) {
    m_responder->setReply(SnmpTest::Reply::Silence);
    SNetDeviceInfo device;
    auto result = query("127.0.0.1", device, kBackendMask);
    EXPECT_FALSE(result.first);
    // Three tries of 166 ms make 498 ms, so 450 leaves some slack for timer rounding.
    EXPECT_GE(result.second, 450);  // the request's three tries
    EXPECT_LT(result.second, 1500);

    // A request time-out under 3 ms still gives three spaced tries, not a burst.
    m_discovery.setAsyncRequestTimeout(2);
    // The responder's count runs on from the query above, so the tries of this one are taken as a
    // difference.
    const int before = m_responder->received();
    result = query("127.0.0.1", device, kBackendMask);
    EXPECT_FALSE(result.first);
    EXPECT_EQ(m_responder->received() - before, 3);
    // Far above the limits set next, so a query that ends within a second was ended by the overall
    // limit or the cancel callback and not by its own time-out.
    m_discovery.setAsyncRequestTimeout(5000);

    m_discovery.setWholeDiscoveryTimeout(300);
    result = query("127.0.0.1", device, kBackendMask);
    EXPECT_FALSE(result.first);
    EXPECT_GE(result.second, 290);
    EXPECT_LT(result.second, 1000);
    // Zero takes the overall limit off again; left at 300 ms, it could end the next query in place
    // of the callback.
    m_discovery.setWholeDiscoveryTimeout(0);

    CountingCancel refuse(false);
    m_discovery.setCancelCallback(&refuse, 50);
    result = query("127.0.0.1", device, kBackendMask);
    EXPECT_FALSE(result.first);
    // One call means that the first refusal ended the query and the callback was not asked again.
    EXPECT_EQ(refuse.calls, 1);
    EXPECT_LT(result.second, 1000);

    Common::SEmptyCallback empty;
    m_discovery.setCancelCallback(&empty, 50);
    // Short enough to wait out in full. Were the empty callback taken for a refusal, the query
    // would end near the 50 ms interval, well under the 250 checked below.
    m_discovery.setAsyncRequestTimeout(300);
    result = query("127.0.0.1", device, kBackendMask);
    EXPECT_FALSE(result.first);
    EXPECT_GE(result.second, 250);  // never asked, so the request runs its course
}

TEST_F(HostQueryResponder, RefusedQueriesLeaveTheRecordAlone) {
    SNetDeviceInfo device;
    // A mark set in advance. The same record goes through all the refusals and is checked once at
    // the end, so one that clears or fills it shows up there.
    device.systemName = "mine";

    // The top-level name "invalid" is reserved and never resolves, so the conversion fails on any
    // machine.
    EXPECT_FALSE(query("no-such-host.invalid", device, kBackendMask).first);
    EXPECT_FALSE(query(nullptr, device, kBackendMask).first);
    EXPECT_TRUE(logged("SNetDiscovery::findDeviceByIP: can't convert 'no-such-host.invalid' to IP address"));
    EXPECT_TRUE(logged("|KF_SNMP_SDK|"));

    SSNMPv3Credentials badLevel;
    badLevel.securityLevel = 5;
    SNetDiscovery v3(badLevel);
    EXPECT_FALSE(v3.findDeviceByIP("127.0.0.1", device, kBackendMask));
    EXPECT_TRUE(logged("SNetDiscovery::findDevicesInternal: cannot fill settings"));

    SNetDiscovery unknownVersion;
    // The cast forces in a number that is no named version; it must end as a failed query.
    unknownVersion.setSNMPVersion(static_cast<SNetDiscovery::SNMPVersion>(7));
    EXPECT_FALSE(unknownVersion.findDeviceByIP("127.0.0.1", device, kBackendMask));

    m_discovery.setCommunity("");
    EXPECT_FALSE(query("127.0.0.1", device, kBackendMask).first);
    EXPECT_TRUE(logged("SNetDiscovery::findDeviceByIP: cannot open session to 127.0.0.1"));

    EXPECT_EQ(S(device.systemName), "mine");
    // Unlike a query that fails on its replies, one refused before its session is open does not
    // write the address.
    EXPECT_TRUE(device.ipAddress.isEmpty());
    EXPECT_EQ(m_responder->received(), 0);
}

// A site's store: SNMPv1 with its community, or a version number that makes broadcasts impossible.
class FakeStore : public SNMPSDK2::SSNMPConfigStorage {
public:
    // The version is what getVersion reports and nothing more: the load methods below give the
    // same results whatever it is.
    explicit FakeStore(int version) : m_version(version) {}
    int getVersion() override { return m_version; }
    SNMPSDK2::SSNMPRes::E loadSettings(SNMPSDK2::SSNMPv1SessionSettings& settings) override {
        // No other overload supplies a community, so seeing this text at the responder proves that
        // the SNMPv1 settings were loaded.
        settings.community = "stored-community";
        return SNMPSDK2::SSNMPRes::SUCCESS;
    }
    SNMPSDK2::SSNMPRes::E loadSettings(SNMPSDK2::SSNMPv2cSessionSettings&) override {
        return SNMPSDK2::SSNMPRes::UNKNOWN;
    }
    SNMPSDK2::SSNMPRes::E loadSettings(SNMPSDK2::SSNMPv3USMSessionSettings&) override {
        return SNMPSDK2::SSNMPRes::UNKNOWN;
    }
    SNMPSDK2::SSNMPRes::E saveSettings(const SNMPSDK2::SSNMPv1SessionSettings&) override {
        return SNMPSDK2::SSNMPRes::SUCCESS;
    }

private:
    int m_version;
};

TEST_F(HostQueryResponder, AStoreDecidesTheSessions) {
    SNetDiscovery stored(DiscoverAll, SSharedPtr<SNMPSDK2::SSNMPConfigStorage>(new FakeStore(1)));
    // The store gives the community but not the port, which is still set on the discovery itself.
    stored.setRemotePort(static_cast<unsigned short>(m_responder->port()));
    SNetDeviceInfo device;
    EXPECT_TRUE(stored.findDeviceByIP("127.0.0.1", device, FillSysName));
    EXPECT_EQ(m_responder->lastCommunity(), "stored-community");

    // A store that keeps SNMPv3 refuses broadcasts before anything is sent.
    SNetDiscovery v3Store(DiscoverAll, SSharedPtr<SNMPSDK2::SSNMPConfigStorage>(new FakeStore(3)));
    std::vector<SNetDeviceInfo> devices;
    // getDevices returns no result, so the refusal shows only in the empty vector and the log
    // line; findDevice also returns false.
    v3Store.getDevices(devices, true, FillSysName);
    EXPECT_FALSE(v3Store.findDevice(device, FillSysName));
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(logged("[ERROR] SNetDiscovery::getDevices: SNMPv3 does not support broadcast discovery"));
    EXPECT_TRUE(logged("[ERROR] SNetDiscovery::findDevice: SNMPv3 does not support broadcast discovery"));
}

}  // namespace
