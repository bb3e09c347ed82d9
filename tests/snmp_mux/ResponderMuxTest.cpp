// The multiplexor and handlers over a real session against the scripted responder on loopback, for
// the replies a real agent cannot be made to send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPHandlers.h"
#include "Cmn/SNMPSDK2/SSNMPOids.h"
#include "snmp_agent/ScriptedResponder.h"
#include "snmp_mux/MuxTestSupport.h"
#include "snmp_mux/NetExchange.h"
#include "snmp_session/SessionTestSupport.h"

using namespace MuxTest;
using SnmpTest::Endpoint;
typedef SnmpTest::Reply Scripted;
using SnmpTest::ScriptedResponder;

namespace {

// The handlers of a host query with the printer check and every field asked.
struct HostQuery {
    HostQuery()
        : deviceId(g_device_id_oids, 3),
          extDeviceId(g_device_ext_id_oid),
          serial(g_serial_number_oids, 3),
          sysDescr(g_sys_descr_oid),
          sysName(g_sys_name_oid),
          sysLocation(g_sys_location_oid),
          ifNumber(g_if_number_oid) {}
    void add(SSNMPRequestMultiplexor& mux, bool withPrinterCheck, bool withMac) {
        if (withPrinterCheck) printer.addRequest(mux);
        for (SSNMPSimpleGetNextHandler* h :
             {&deviceId, &extDeviceId, &serial, &sysDescr, &sysName, &sysLocation})
            h->addRequest(mux);
        if (withMac) {
            ifNumber.addRequest(mux);
            mac.addRequest(mux);
        }
    }
    SSNMPPrinterCheckHandler printer;
    SSNMPSimpleGetNextHandler deviceId, extDeviceId, serial, sysDescr, sysName, sysLocation, ifNumber;
    SSNMPMACAddressHandler mac;
};

class ResponderMux : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_responder.ok());
        // The library's own defaults: a second per try, five retries.
        SSNMPv2cSessionSettings settings;
        settings.community = "public";
        ASSERT_EQ(
            m_session.open(settings, Endpoint("127.0.0.1", static_cast<unsigned short>(m_responder.port())),
                           SnmpTest::Address("127.0.0.1"), false),
            SSNMPRes::SUCCESS);
    }
    void TearDown() override { m_session.close(); }

    ScriptedResponder m_responder{"127.0.0.1"};
    SSNMPSession m_session;
};

// An agent that refuses every PDU as a whole: the query ends by itself, quickly, with every request
// sent at most three times, and the host is known to have failed.
TEST_F(ResponderMux, AnAgentRefusingEveryPduEndsTheQueryWithinThreeSendsOfEachRequest) {
    for (const Scripted reply : {Scripted::GenErrNoIndex, Scripted::GenErrBadIndex}) {
        SCOPED_TRACE(static_cast<int>(reply));
        m_responder.setReply(reply);
        const int before = m_responder.received();
        SSNMPRequestMultiplexor mux;
        HostQuery query;
        query.add(mux, true, true);
        NetExchange exchange(m_session, mux);
        ASSERT_TRUE(exchange.run(20000));
        EXPECT_LT(exchange.elapsedMs, 3000);
        EXPECT_EQ(exchange.failures, 0);
        // Three sends of the first PDU; then the three-OID handlers ask again for two OIDs, three
        // times, and for one, three times.
        EXPECT_EQ(m_responder.received() - before, 9);
        EXPECT_TRUE(mux.hasFailed());
        EXPECT_FALSE(query.printer.m_is_printer);
        EXPECT_TRUE(query.sysName.m_values.empty());
    }
}

// Nine bindings for the ten asked: the request left without its binding hears an error and the host
// is failed, never reported with a field silently missing.
TEST_F(ResponderMux, AReplyShortOfOneBindingFailsTheHost) {
    m_responder.setReply(Scripted::ShortByOne);
    SSNMPRequestMultiplexor mux;
    HostQuery query;
    query.add(mux, false, false);
    NetExchange exchange(m_session, mux);
    ASSERT_TRUE(exchange.run(10000));
    EXPECT_EQ(m_responder.received(), 1);
    EXPECT_TRUE(mux.hasFailed());
    EXPECT_EQ(query.deviceId.m_values.size(), 3u);
    EXPECT_EQ(query.sysName.m_values.size(), 1u);
    EXPECT_TRUE(query.sysLocation.m_values.empty());
}

// An agent whose PDUs are limited to three bindings: the PDU is halved until every piece fits, and
// every handler has its answers.
TEST_F(ResponderMux, TooBigRepliesAreSplitUntilThePiecesFit) {
    m_responder.setMaxBindings(3);
    SSNMPRequestMultiplexor mux;
    HostQuery query;
    query.add(mux, true, false);
    NetExchange exchange(m_session, mux);
    ASSERT_TRUE(exchange.run(10000));
    EXPECT_FALSE(mux.hasFailed());
    // 11 bindings: 11 → 5 + 6 → 2 + 3 + 3 + 3, all refused but the last four.
    EXPECT_EQ(m_responder.received(), 7);
    EXPECT_TRUE(query.printer.m_is_printer);  // the echo of the Printer MIB root lies under it
    EXPECT_EQ(query.deviceId.m_values.size(), 3u);
    EXPECT_EQ(query.serial.m_values.size(), 3u);
    EXPECT_EQ(query.sysLocation.m_values.size(), 1u);
    EXPECT_EQ(std::string(query.sysLocation.m_values[0].toString().c_str()), "scripted");
}

// The responder answers GETNEXT with the OID asked: the MAC walk stops at once with an error
// instead of asking the same row for ever.
TEST_F(ResponderMux, AWalkThatDoesNotMoveForwardStops) {
    SSNMPRequestMultiplexor mux;
    SSNMPMACAddressHandler mac;
    mac.addRequest(mux);
    NetExchange exchange(m_session, mux);
    ASSERT_TRUE(exchange.run(10000));
    EXPECT_EQ(m_responder.received(), 1);
    EXPECT_TRUE(mux.hasFailed());
    EXPECT_TRUE(mac.m_mac_address.isEmpty());
}

}  // namespace
