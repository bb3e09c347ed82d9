// Helpers of the session tests: settings, requests and a callback that records what it is told.
#pragma once

#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPDefaults.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"

namespace SnmpTest {

using namespace KestrinFramework;
using namespace KestrinFramework::SNMPSDK2;

inline NetSDK::SEndpoint Endpoint(const char* address, unsigned short port) {
    NetSDK::SIPAddress ip;
    NetSDK::SIPAddress::FromString(TKFString<char>(address), ip);
    return NetSDK::SEndpoint(ip, port);
}

inline NetSDK::SIPAddress Address(const char* text) {
    NetSDK::SIPAddress ip;
    NetSDK::SIPAddress::FromString(TKFString<char>(text), ip);
    return ip;
}

// The defaults suit a peer that answers at once or not at all. A test that needs a longer wait, or
// no second try, passes its own numbers.
inline SSNMPv2cSessionSettings V2c(const char* community, unsigned int timeoutMs = 200,
                                   unsigned int retries = 1) {
    SSNMPv2cSessionSettings settings;
    settings.community = community;
    settings.timeout = timeoutMs;
    settings.retries = retries;
    return settings;
}

inline SSNMPOid Oid(const char* text) {
    SSNMPOid id;
    SSNMPOid::FromString(TKFString<char>(text), id);
    return id;
}

// Bindings are added in the order of `oids`, without a value, so a test can match answers by
// position. An empty list gives a PDU with no bindings.
inline SSNMPPDU Request(SSNMPPDU::Type type, const std::vector<const char*>& oids) {
    SSNMPPDU pdu(type);
    for (const char* text : oids) pdu.addOid(Oid(text));
    return pdu;
}

// Records each call; answers `keepOpen` false (ends the request) unless told otherwise.
class RecordingCallback : public SSNMPCallback {
public:
    // A snapshot of one call. The bindings are copied out of the PDU, so a test can still read
    // them after the callback has returned.
    struct Call {
        SSNMPRes::E result;
        unsigned int requestId;
        bool hadPdu;
        std::vector<std::pair<SSNMPOid, SSNMPValue>> bindings;
        NetSDK::SEndpoint sender;  // 0.0.0.0 port 0 when unknown
    };
    // With `keepOpen` false this returns true and the request ends; with it true it returns false,
    // so the same request can be reported again.
    bool operator()(SSNMPRes::E result, SSNMPSession&, unsigned int requestId, const SSNMPPDU& pdu) override {
        Call call{result, requestId, pdu.valid(), pdu.getVarBindList().toVector(), NetSDK::SEndpoint()};
        pdu.getRemoteEndpoint(call.sender);
        calls.push_back(call);
        return !keepOpen;
    }
    // Filled without a lock, so read it only when no callback can be running.
    std::vector<Call> calls;
    bool keepOpen = false;
};

}  // namespace SnmpTest
