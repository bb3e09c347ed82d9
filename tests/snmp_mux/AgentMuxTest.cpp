// Table walks and host queries through the multiplexor against the real snmpd in a network namespace.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPHandlers.h"
#include "Cmn/SNMPSDK2/SSNMPOids.h"
#include "Cmn/SNMPSDK2/SSNMPValueText.h"
#include "snmp_agent/AgentNetwork.h"
#include "snmp_mux/MuxTestSupport.h"
#include "snmp_mux/NetExchange.h"
#include "snmp_session/SessionTestSupport.h"
#include "test_support/Unavailable.h"

using namespace MuxTest;
using SnmpTest::AgentCredentials;
using SnmpTest::AgentNetwork;
using SnmpTest::Endpoint;

namespace {

const char* const kIfDescr = "1.3.6.1.2.1.2.2.1.2";
const char* const kIfPhys = "1.3.6.1.2.1.2.2.1.6";
const char* const kAgentMac = "02:77:00:00:00:02";

// The addresses of the ends of the i-th veth pair inside the agent's namespace.
std::string PairMac(int i, int end) {
    char text[32];
    std::snprintf(text, sizeof text, "02:00:00:00:%02X:%02X", i, end);
    return text;
}

// "02:00:00:00:1A:01" as the MAC handler writes it.
std::string Spaced(std::string mac) {
    for (char& c : mac)
        if (c == ':') c = ' ';
    return mac;
}

class AgentMux : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = m_network.create(1);
        if (why.rfind("unshare", 0) == 0) VREX_UNAVAILABLE(why);
        ASSERT_EQ(why, "");
    }
    // snmpd over lo, the link's end with a known address and `pairs` veth pairs e1/f1, e2/f2, ...
    void start(int pairs) {
        ASSERT_EQ(m_network.runInAgent(0, std::string("ip link set va0 address ") + kAgentMac), 0);
        for (int i = 1; i <= pairs; ++i) {
            const std::string n = std::to_string(i);
            ASSERT_EQ(m_network.runInAgent(0, "ip link add e" + n + " address " + PairMac(i, 1) +
                                                  " type veth peer name f" + n + " address " + PairMac(i, 2)),
                      0);
        }
        ASSERT_EQ(m_network.startSnmpd(0, SnmpTest::StandardAgentConfig("agent0")), "");
    }
    void open(SSNMPSession& session, int version, const char* community) {
        const NetSDK::SEndpoint remote = Endpoint(m_network.link(0).agentIPv4.c_str(), 0);
        if (version == 1) {
            SSNMPv1SessionSettings settings;
            settings.community = community;
            settings.timeout = 500;
            settings.retries = 1;
            ASSERT_EQ(session.open(settings, remote, NetSDK::SEndpoint(), false), SSNMPRes::SUCCESS);
        } else {
            ASSERT_EQ(session.open(SnmpTest::V2c(community, 500, 1), remote, NetSDK::SEndpoint(), false),
                      SSNMPRes::SUCCESS);
        }
    }
    // The agent's own count of the GETNEXT PDUs it has taken.
    unsigned int getNexts(SSNMPSession& session) {
        SSNMPPDU response;
        if (session.sendSync(SnmpTest::Request(SSNMPPDU::TypeGet, {"1.3.6.1.2.1.11.16.0"}), response) !=
            SSNMPRes::SUCCESS)
            return 0;
        return response.getValue(O("1.3.6.1.2.1.11.16.0")).toUInt32();
    }

    AgentNetwork m_network;
};

struct WalkCase {
    const char* name;
    int version;
    const char* community;
    std::vector<std::string> columns;
    size_t rows;
    SSNMPPDU::ErrorStatus end;
};

class AgentWalk : public AgentMux {
protected:
    // Walks the case's columns over the multiplexor; for the interface table, `pairs` veth pairs
    // were made.
    void walk(const WalkCase& c, int pairs) {
        SCOPED_TRACE(c.name);
        SSNMPSession session;
        open(session, c.version, c.community);
        SSNMPRequestMultiplexor mux;
        TableRecorder table;
        mux.addTableRequest(Oids(c.columns), table, 0, SSNMPOid(), SSNMPOid());
        NetExchange exchange(session, mux);
        ASSERT_TRUE(exchange.run(20000));
        EXPECT_EQ(exchange.failures, 0);
        ASSERT_EQ(table.rows.size(), c.rows) << m_network.snmpdLog(0);
        EXPECT_EQ(exchange.sent, static_cast<int>(c.rows) + 1);
        ASSERT_EQ(table.finishes.size(), 1u);
        EXPECT_EQ(table.finishes[0].first, c.end);
        EXPECT_FALSE(mux.hasFailed());
        if (c.columns.size() != 2) return;
        // Every interface once, lo first, each with its address.
        std::map<std::string, std::string> found, expected = {{"lo", ""}, {"va0", Spaced(kAgentMac)}};
        for (int i = 1; i <= pairs; ++i) {
            expected["e" + std::to_string(i)] = Spaced(PairMac(i, 1));
            expected["f" + std::to_string(i)] = Spaced(PairMac(i, 2));
        }
        for (const auto& row : table.rows)
            found[row.second.at(O(kIfDescr)).toString().c_str()] =
                ToMACAddressString(row.second.at(O(kIfPhys))).c_str();
        EXPECT_EQ(found, expected);
        EXPECT_EQ(table.rows[0].first, "1");
        EXPECT_EQ(std::string(table.rows[0].second.at(O(kIfDescr)).toString().c_str()), "lo");
    }
};

TEST_F(AgentWalk, TablesAreWalkedRowByRowToTheirEnd) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    const std::vector<WalkCase> cases = {
        {"an empty table", 2, AgentCredentials::kCommunity, {"1.3.6.1.2.1.43.99"}, 0, SSNMPPDU::NoError},
        {"one row, then the end of the MIB view",
         2,
         AgentCredentials::kNarrowCommunity,
         {"1.3.6.1.2.1.1.5"},
         1,
         SSNMPPDU::NoError},
        {"the end of the MIB view in SNMPv1",
         1,
         AgentCredentials::kNarrowCommunity,
         {"1.3.6.1.2.1.1.5"},
         1,
         SSNMPPDU::NoSuchName},
        {"the interfaces of a namespace",
         2,
         AgentCredentials::kCommunity,
         {kIfDescr, kIfPhys},
         2,
         SSNMPPDU::NoError},
    };
    for (const WalkCase& c : cases) walk(c, 0);
}

TEST_F(AgentWalk, ALongInterfaceTable) {
    ASSERT_NO_FATAL_FAILURE(start(20));
    walk({"42 interfaces", 2, AgentCredentials::kCommunity, {kIfDescr, kIfPhys}, 42, SSNMPPDU::NoError}, 20);
}

// Every handler of a host query: one GETNEXT for all of them, one more for the MAC walk's second
// interface (lo has no address), as the agent itself counts.
TEST_F(AgentMux, TheHandlersOfAHostTravelInOnePduAndTheMacWalkAddsOne) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    SSNMPSession session;
    open(session, 2, AgentCredentials::kCommunity);
    SSNMPPrinterCheckHandler printer;
    SSNMPSimpleGetNextHandler deviceId(g_device_id_oids, 3), extDeviceId(g_device_ext_id_oid),
        serial(g_serial_number_oids, 3), sysDescr(g_sys_descr_oid), sysName(g_sys_name_oid),
        sysLocation(g_sys_location_oid), ifNumber(g_if_number_oid);
    SSNMPMACAddressHandler mac;
    SSNMPRequestMultiplexor mux;
    printer.addRequest(mux);
    for (SSNMPSimpleGetNextHandler* h :
         {&deviceId, &extDeviceId, &serial, &sysDescr, &sysName, &sysLocation, &ifNumber})
        h->addRequest(mux);
    mac.addRequest(mux);

    const unsigned int before = getNexts(session);
    NetExchange exchange(session, mux);
    ASSERT_TRUE(exchange.run(10000));
    EXPECT_EQ(getNexts(session) - before, 2u);
    EXPECT_EQ(exchange.sent, 2);
    EXPECT_FALSE(mux.hasFailed());

    EXPECT_TRUE(printer.m_is_printer);
    EXPECT_TRUE(deviceId.m_values.empty());  // snmpd has none of the device-ID objects
    ASSERT_EQ(serial.m_values.size(), 1u);
    EXPECT_EQ(std::string(ToRefinedString(serial.m_values[0]).c_str()), "SN-agent0");
    ASSERT_EQ(sysName.m_values.size(), 1u);
    EXPECT_EQ(std::string(ToRefinedString(sysName.m_values[0]).c_str()), "agent0");
    ASSERT_EQ(sysLocation.m_values.size(), 1u);
    EXPECT_EQ(std::string(sysLocation.m_values[0].toString().c_str()), "vrex test rack");
    ASSERT_EQ(ifNumber.m_values.size(), 1u);
    EXPECT_EQ(ifNumber.m_values[0].toUInt32(), 2u);
    EXPECT_FALSE(ToRefinedString(sysDescr.m_values.at(0)).isEmpty());
    EXPECT_EQ(std::string(mac.m_mac_address.c_str()), Spaced(kAgentMac));
}

// SNMPv1 answers GETNEXT past the end of the MIB with noSuchName naming that binding: its owner
// drops it and asks for the rest, the other handler is asked again, and nobody's answer is lost or
// taken twice.
TEST_F(AgentMux, AnErrorOnOneBindingGoesToItsOwnerOnly) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    SSNMPSession session;
    open(session, 1, AgentCredentials::kCommunity);
    SSNMPSimpleGetNextHandler first(g_sys_name_oid);
    SSNMPSimpleGetNextHandler second(Oids({"1.3.6.1.2.1.1.1", "2.0.5", "1.3.6.1.2.1.1.6"}));
    SSNMPRequestMultiplexor mux;
    first.addRequest(mux);
    second.addRequest(mux);
    NetExchange exchange(session, mux);
    ASSERT_TRUE(exchange.run(10000));
    EXPECT_EQ(exchange.sent, 2);
    EXPECT_FALSE(mux.hasFailed());
    ASSERT_EQ(first.m_values.size(), 1u);
    EXPECT_EQ(std::string(first.m_values[0].toString().c_str()), "agent0");
    EXPECT_EQ(Texts(second.m_oids), (std::vector<std::string>{"1.3.6.1.2.1.1.1", "1.3.6.1.2.1.1.6"}));
    ASSERT_EQ(second.m_values.size(), 2u);
    EXPECT_EQ(std::string(second.m_values[1].toString().c_str()), "vrex test rack");
}

}  // namespace
