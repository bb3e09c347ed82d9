// What a host on the network answers network discovery: the input is a run of BER-encoded SNMP PDUs, each
// framed by its own header and parsed by the SNMP library as it parses a received message's PDU. Every
// binding's value goes through the client's conversions, and the replies, taken in turn as the answers to the
// discovery's oldest open request, fill a device record as a search does.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "Cmn/Common/SNetDeviceInfo.h"
#include "Cmn/DiscoverySDK/Inner/SNetDeviceInfoFiller.h"
#include "Cmn/DiscoverySDK/SFillMask.h"
#include "Cmn/DiscoverySDK/SWhatDiscover.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPValueText.h"
#include "fuzz/harness/QuietLogging.h"

using namespace KestrinFramework;
using DiscoverySDK::Inner::SNetDeviceInfoFiller;
using SNMPSDK2::SSNMPPDU;
using SNMPSDK2::SSNMPValue;

namespace {

// More replies than any discovery of one host needs.
constexpr int kMaxReplies = 64;

void ConvertValues(const SSNMPPDU& pdu) {
    const SNMPSDK2::SSNMPVarBindList& list = pdu.getVarBindList();
    SSNMPPDU copy(SSNMPPDU::TypeSet);
    for (auto i = list.begin(); i != list.end(); ++i) {
        const SSNMPValue& value = i->second;
        i.toDisplayString();
        value.toString();
        value.toDisplayString();
        value.toUInt64();
        value.toInt64();
        if (value.getType() == SSNMPValue::TypeOid) value.toOid();
        if (value.getType() == SSNMPValue::TypeIPv4Address) value.toIPv4Address();
        SNMPSDK2::ToRefinedString(value);
        SNMPSDK2::ToMACAddressString(value);
        DiscoverySDK::Inner::DeviceIdText(value);
        // Back into a PDU of our own, as a walk's next request carries a received OID and value.
        const SSNMPValue kept(value);
        if (kept != value) __builtin_trap();
        copy.addOid(i->first, kept);
    }
    pdu.getVarBindMap();
}

// The length of the BER element at the start of the bytes, header included, as a message's receiver
// frames the PDU; 0 when the header does not fit or claims more than there is.
size_t ElementLength(const u_char* bytes, size_t size) {
    if (size < 2) return 0;
    size_t header = 2;
    size_t length = bytes[1];
    if (length & 0x80) {
        const size_t count = length & 0x7F;
        if (count == 0 || count > 4 || size < 2 + count) return 0;
        length = 0;
        for (size_t i = 0; i < count; ++i) length = (length << 8) | bytes[2 + i];
        header += count;
    }
    return length <= size - header ? header + length : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrexfuzz::LogEverythingNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned int fill = DiscoverySDK::FillDeviceId | DiscoverySDK::FillSysDescr |
                              DiscoverySDK::FillSerialNumber | DiscoverySDK::FillSysName |
                              DiscoverySDK::FillSysLocation | DiscoverySDK::FillIfNumber |
                              DiscoverySDK::FillMacAddress | DiscoverySDK::FillExtendedDeviceId;
    Common::Net::SNetDeviceInfo base;
    SNetDeviceInfoFiller filler(DiscoverySDK::DiscoverAnyDevice | DiscoverySDK::DiscoverScanner, fill, base,
                                true);
    std::vector<SSNMPPDU> pdus;
    filler.startRequests(pdus);
    std::deque<unsigned int> open;
    for (const SSNMPPDU& pdu : pdus) open.push_back(pdu.getRequestId());

    // The library parses in place: a copy it may write.
    std::vector<u_char> bytes(data, data + size);
    size_t at = 0;
    for (int replies = 0; replies < kMaxReplies && at < bytes.size(); ++replies) {
        const size_t length = ElementLength(bytes.data() + at, bytes.size() - at);
        if (length == 0) break;
        netsnmp_pdu* parsed = snmp_pdu_create(0);
        // A trap has the layout of its own version.
        parsed->version = bytes[at] == SNMP_MSG_TRAP ? SNMP_VERSION_1 : SNMP_VERSION_2c;
        size_t remaining = length;
        const int result = snmp_pdu_parse(parsed, bytes.data() + at, &remaining);
        at += length;
        if (result != SNMPERR_SUCCESS) {
            snmp_free_pdu(parsed);
            break;
        }
        SSNMPPDU reply;
        reply.attachPDU(parsed);
        ConvertValues(reply);
        if (open.empty() || filler.isFinished()) continue;
        parsed->reqid = static_cast<long>(open.front());
        open.pop_front();
        filler.processResponse(reply, pdus);
        for (const SSNMPPDU& pdu : pdus) open.push_back(pdu.getRequestId());
    }
    // What was never answered timed out.
    if (!filler.isFinished())
        for (unsigned int id : open) filler.cancelRequest(id);
    Common::Net::SNetDeviceInfo info;
    filler.getDeviceInfo(info);
    return 0;
}
