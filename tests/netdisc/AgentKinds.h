// Agents of the four kinds the discovery tests tell apart (a scanner, a printer without scanner, an
// agent without printer objects, a printer without device ID), and helpers shared by those tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/SNetDeviceInfo.h"
#include "Cmn/DiscoverySDK/ISNetSearchFunctor.h"
#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"
#include "snmp_agent/AgentNetwork.h"

namespace NetDiscTest {

using namespace KestrinFramework;

const unsigned int kBackendMask = 0x13b;
const unsigned int kAllFields = 0x1fb;
const char* const kScannerId = "MFG:Kestrin;MDL:KX 4200;CMD:PCL;MODE:PRN,SCN;";
const char* const kPrinterId = "MFG:Kestrin;MDL:LP 10;CMD:PCL;MODE:PRN;";

// A request time-out long enough that a busy machine sends no retry, for tests that count PDUs.
const unsigned int kPatientTimeoutMs = 3000;

enum Agent { Scanner = 0, Printer = 1, NoPrinterMib = 2, NoDeviceId = 3 };

inline std::string S(const TKFString<char>& text) {
    return text.c_str();
}

inline bool Logged(const std::string& log, const std::string& text) {
    return log.find(text) != std::string::npos;
}

// The agent's configuration: the maker's device-ID, extended-ID and serial objects for the scanner
// and the printer; no printer objects at all for NoPrinterMib.
inline std::string Config(int agent) {
    const std::string name = "agent" + std::to_string(agent);
    std::string config = SnmpTest::StandardAgentConfig(name) + "sysDescr vrex test printer " + name + "\n";
    if (agent == Scanner || agent == Printer) {
        config += std::string("override .1.3.6.1.4.1.32473.1.1.1.0 octet_str \"") +
                  (agent == Scanner ? kScannerId : kPrinterId) + "\"\n";
        config += "override .1.3.6.1.4.1.32473.1.1.2.0 octet_str \"EXT-" + name + "\"\n";
        config += "override .1.3.6.1.4.1.32473.1.1.3.0 octet_str \"SN-MAKER-" + name + "\"\n";
    }
    if (agent == NoPrinterMib) {
        for (const std::string prefix : {"override .1.3.6.1.2.1.43.", "override .1.3.6.1.2.1.25.3.5."}) {
            for (size_t at = config.find(prefix); at != std::string::npos; at = config.find(prefix))
                config.erase(at, config.find('\n', at) + 1 - at);
        }
    }
    return config;
}

// Gives the agent's interface a known MAC address ("02:11:22:33:44:5N") and starts its snmpd.
inline std::string StartAgent(SnmpTest::AgentNetwork& network, int agent) {
    const std::string n = std::to_string(agent);
    if (network.runInAgent(agent, "ip link set dev va" + n + " address 02:11:22:33:44:5" + n) != 0)
        return "the MAC address could not be set";
    return network.startSnmpd(agent, Config(agent));
}

// GETNEXT PDUs the agent has taken so far (snmpInGetNexts), asked with a GET that it does not count.
inline unsigned int GetNextsTaken(const std::string& agentAddress) {
    using namespace KestrinFramework::SNMPSDK2;
    SSNMPSession session;
    SSNMPv2cSessionSettings settings;
    settings.community = SnmpTest::AgentCredentials::kCommunity;
    settings.timeout = 300;
    settings.retries = 2;
    NetSDK::SIPAddress address;
    if (!NetSDK::SIPAddress::FromString(TKFString<char>(agentAddress.c_str()), address)) return ~0u;
    if (session.open(settings, NetSDK::SEndpoint(address, 0), NetSDK::SEndpoint(), false) !=
        SSNMPRes::SUCCESS)
        return ~0u;
    const unsigned int oid[] = {1, 3, 6, 1, 2, 1, 11, 16, 0};
    SSNMPPDU request(SSNMPPDU::TypeGet), response;
    request.addOid(SSNMPOid(oid, 9));
    if (session.sendSync(request, response) != SSNMPRes::SUCCESS) return ~0u;
    return response.getValue(SSNMPOid(oid, 9)).toUInt32();
}

// Every field of the scanner agent's record, as its configuration gives them.
inline void ExpectScannerRecord(const Common::Net::SNetDeviceInfo& device, const std::string& address) {
    EXPECT_EQ(S(device.ipAddress), address);
    EXPECT_EQ(S(device.deviceId), kScannerId);
    EXPECT_EQ(S(device.modelName), "KX 4200");
    EXPECT_EQ(S(device.vendorName), "Kestrin");
    EXPECT_EQ(S(device.extendedDeviceId), "EXT-agent0");
    EXPECT_EQ(S(device.serialNumber), "SN-MAKER-agent0");
    EXPECT_EQ(S(device.systemDescription), "vrex test printer agent0");
    EXPECT_EQ(S(device.systemName), "agent0");
    EXPECT_EQ(S(device.location), "vrex test rack");
    EXPECT_EQ(device.interfaceCount, 2u);
    EXPECT_EQ(S(device.macAddress), "02 11 22 33 44 50");
}

// Answers `answer`, counting its calls.
class CountingCancel : public Common::ISCallback {
public:
    explicit CountingCancel(bool answer) : m_answer(answer) {}
    bool execute(const Parameters&) override {
        ++calls;
        return m_answer;
    }
    int calls = 0;

private:
    bool m_answer;
};

// Refuses once `ms` have passed since it was made.
class ElapsedCancel : public Common::ISCallback {
public:
    explicit ElapsedCancel(long ms) : m_ms(ms), m_start(std::chrono::steady_clock::now()) {}
    bool execute(const Parameters&) override {
        return std::chrono::steady_clock::now() - m_start < std::chrono::milliseconds(m_ms);
    }

private:
    long m_ms;
    std::chrono::steady_clock::time_point m_start;
};

class StopAtFirst : public DiscoverySDK::ISNetSearchFunctor {
public:
    bool operator()(const Common::Net::SNetDeviceInfo&) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

}  // namespace NetDiscTest
