// The per-host queries of network discovery against an in-memory agent: which objects go into which
// PDU, how the answers become record fields, and when a host is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/DiscoverySDK/Inner/SNetDeviceInfoFiller.h"
#include "Cmn/DiscoverySDK/SFillMask.h"
#include "Cmn/SNMPSDK2/SSNMPOids.h"
#include "Cmn/SNMPSDK2/SSNMPValueText.h"
#include "snmp_mux/MuxTestSupport.h"

using namespace MuxTest;
using KestrinFramework::Common::Net::SNetDeviceInfo;
using KestrinFramework::DiscoverySDK::Inner::DeviceIdText;
using KestrinFramework::DiscoverySDK::Inner::SNetDeviceInfoFiller;
namespace D = KestrinFramework::DiscoverySDK;

namespace {

// Runs SNetDeviceInfoFiller without a network: Exchange carries its PDUs to a MiniMib, or to a
// function that never answers, and feeds the replies back until nothing is pending. The tests then
// look at two things, the PDUs that were sent and the record that getDeviceInfo gives. The filler
// must be started before it gets replies, and its record is read once the exchange has ended. The
// mask chooses the objects asked for, and the wanted device kinds decide whether the host
// conforms.
const unsigned int kBackendMask = 0x13b;
const char* const kScannerId = "MFG:Kestrin;MDL:KX 4200;CMD:PCL;MODE:PRN,SCN;";

std::string Oid(const SSNMPOid& oid) {
    return T(oid);
}

// Passes the byte count explicitly, so values that contain zero bytes, such as a length prefix or
// a MAC address, are not cut short.
SSNMPValue Bytes(const std::string& bytes) {
    return SSNMPValue::FromOctetString(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// A device ID behind its two-byte big-endian length; `counted` is the length the prefix states.
std::string Prefixed(const std::string& text, size_t counted) {
    std::string out;
    // The high byte goes first: a count of 47 becomes 00 2F, a count of 348 becomes 01 5C.
    out.push_back(static_cast<char>((counted >> 8) & 0xFF));
    out.push_back(static_cast<char>(counted & 0xFF));
    return out + text;
}

// Runs a filler against the agent; a reply without a PDU stands for a time-out. Returns the PDUs sent.
std::vector<SSNMPPDU> Exchange(SNetDeviceInfoFiller& filler,
                               const std::function<SSNMPPDU(const SSNMPPDU&)>& agent) {
    std::vector<SSNMPPDU> sent, pending, next;
    filler.startRequests(pending);
    // The limit of 100 PDUs ends the loop if a filler keeps asking, so such a fault shows up as a
    // failed check instead of a hanging test.
    while (!pending.empty() && sent.size() < 100) {
        // A copy, since the element is erased from the queue before the request is used.
        const SSNMPPDU request = pending.front();
        pending.erase(pending.begin());
        sent.push_back(request);
        const SSNMPPDU response = agent(request);
        if (!response.valid()) {
            // The filler learns of the time-out by request ID. Without this call it would go on
            // waiting for the answer and not count as finished.
            filler.cancelRequest(request.getRequestId());
            continue;
        }
        // The vector is reused, and clearing it keeps follow-ups of an earlier reply from being
        // queued again.
        next.clear();
        filler.processResponse(response, next);
        pending.insert(pending.end(), next.begin(), next.end());
    }
    return sent;
}

// The objects of a networked scanner, under the maker's device-ID and serial objects.
MiniMib ScannerMib() {
    MiniMib mib;
    mib.set("1.3.6.1.2.1.1.1.0", Str("Kestrin KX 4200 network printer"));
    mib.set("1.3.6.1.2.1.1.5.0", Str("  office-kx  "));
    mib.set("1.3.6.1.2.1.1.6.0", Str("  \"floor 2\" "));
    mib.set("1.3.6.1.2.1.2.1.0", SSNMPValue::FromInt32(2));
    // The first interface has an empty MAC address, so the filler has to walk on to the second row
    // to find a usable one.
    mib.set("1.3.6.1.2.1.2.2.1.6.1", Str(""));
    // The length 6 is needed because the address starts with a zero byte, at which a plain C
    // string would end.
    mib.set("1.3.6.1.2.1.2.2.1.6.2", Bytes(std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6)));
    mib.set("1.3.6.1.2.1.43.5.1.1.17.1", Str("SN-PRT"));
    mib.set(Oid(g_device_id_oids[0]) + ".0", Str(kScannerId));
    mib.set(Oid(g_device_ext_id_oid) + ".0", Str("EXT-1"));
    mib.set(Oid(g_serial_number_oids[0]) + ".0", Str("SN-MAKER"));
    return mib;
}

TEST(NetDeviceInfoFiller, FirstExchangeIsOneGetNextInTheFixedOrder) {
    const std::vector<std::string> backend = {Oid(g_device_id_oids[0]),     Oid(g_device_id_oids[1]),
                                              Oid(g_device_id_oids[2]),     Oid(g_device_ext_id_oid),
                                              Oid(g_serial_number_oids[0]), Oid(g_serial_number_oids[1]),
                                              Oid(g_serial_number_oids[2]), Oid(g_sys_descr_oid),
                                              Oid(g_sys_name_oid),          Oid(g_sys_location_oid)};
    std::vector<std::string> checked = backend;
    // The printer check puts its object in front of the others, in the same PDU, so it costs no
    // extra exchange.
    checked.insert(checked.begin(), Oid(g_printer_oid));
    std::vector<std::string> everything = backend;
    everything.insert(everything.end(), {Oid(g_if_number_oid), Oid(g_mac_address_oid)});

    // The check is independent of the mask: with mask 0 it still asks for the printer object, and
    // without it there is nothing to send and the filler is finished at once. 0x1ff adds the bits
    // 0x4, 0x40 and 0x80 to 0x13b; 0x4 asks nothing, so the other two bring in the interface count
    // and the MAC address.
    struct Case {
        unsigned int mask;
        bool printerCheck;
        std::vector<std::string> oids;  // empty: no PDU at all
    } cases[] = {
        {kBackendMask, false, backend},  {kBackendMask, true, checked},
        {0, true, {Oid(g_printer_oid)}}, {0, false, {}},
        {0x4 | 0x200, false, {}},  // bits without meaning ask nothing
        {0x1ff, false, everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        SNetDeviceInfoFiller filler(D::DiscoverAll, c.mask, SNetDeviceInfo(), c.printerCheck);
        std::vector<SSNMPPDU> pdus;
        filler.startRequests(pdus);
        if (c.oids.empty()) {
            EXPECT_TRUE(pdus.empty());
            EXPECT_TRUE(filler.isFinished());
            continue;
        }
        ASSERT_EQ(pdus.size(), 1u);
        EXPECT_EQ(pdus[0].getType(), SSNMPPDU::TypeGetNext);
        EXPECT_EQ(PduOids(pdus[0]), c.oids);
        // Having a PDU on its way keeps the filler unfinished until a reply or a cancellation
        // arrives.
        EXPECT_FALSE(filler.isFinished());
    }
}

TEST(NetDeviceInfoFiller, AnAgentThatAnswersEverythingCostsOneExchangePlusTheMacWalk) {
    const MiniMib mib = ScannerMib();
    // Address and port are not asked from the agent. They come from this base record and must
    // reappear unchanged in the result.
    SNetDeviceInfo base;
    base.ipAddress = "10.0.0.9";
    base.port = 9400;
    SNetDeviceInfoFiller filler(D::DiscoverScanner, kBackendMask | D::FillIfNumber | D::FillMacAddress, base,
                                true);
    const std::vector<SSNMPPDU> sent = Exchange(filler, [&](const SSNMPPDU& r) { return mib.reply(r); });
    // The first GETNEXT also reads the first interface row; the second row ends the walk.
    EXPECT_EQ(sent.size(), 2u);
    ASSERT_TRUE(filler.isFinished());

    SNetDeviceInfo info;
    ASSERT_TRUE(filler.getDeviceInfo(info));
    EXPECT_EQ(std::string(info.ipAddress.c_str()), "10.0.0.9");
    EXPECT_EQ(info.port, 9400);
    EXPECT_EQ(std::string(info.deviceId.c_str()), kScannerId);
    EXPECT_EQ(std::string(info.modelName.c_str()), "KX 4200");
    EXPECT_FALSE(info.vendorName.isEmpty());
    EXPECT_EQ(std::string(info.extendedDeviceId.c_str()), "EXT-1");
    EXPECT_EQ(std::string(info.serialNumber.c_str()), "SN-MAKER");
    EXPECT_EQ(std::string(info.systemDescription.c_str()), "Kestrin KX 4200 network printer");
    EXPECT_EQ(std::string(info.systemName.c_str()), "office-kx");     // refined
    EXPECT_EQ(std::string(info.location.c_str()), "  \"floor 2\" ");  // as the agent has it
    EXPECT_EQ(info.interfaceCount, 2u);
    EXPECT_EQ(std::string(info.macAddress.c_str()), "00 1A 2B 3C 4D 5E");
}

// The prefix may count the text alone or the text and its own two bytes, and both forms must give
// the same text. Leading bytes that match neither count are kept: the digits 12 read as a length
// would be 0x3132 = 12594, far from the 14 bytes present.
TEST(NetDeviceInfoFiller, DeviceIdTextWithAndWithoutTheLengthPrefix) {
    const std::string id = kScannerId;
    // The extra text makes the ID 346 bytes long, so both bytes of the prefix matter: counting
    // itself, it states 348, which is 01 5C.
    const std::string longId = id + std::string(300, 'x') + ";";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain text", id, id},
        {"prefix counting itself", Prefixed(id, id.size() + 2), id},
        {"prefix counting the text", Prefixed(id, id.size()), id},
        {"long ID, prefix counting itself", Prefixed(longId, longId.size() + 2), longId},
        {"long ID, prefix counting the text", Prefixed(longId, longId.size()), longId},
        {"blanks around plain text", "  " + id + " ", id},
        // Two bytes that merely look like a length stay text.
        {"no prefix, text starting with digits", "12MFG:A;MDL:B;", "12MFG:A;MDL:B;"},
        {"prefix alone", Prefixed("", 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(DeviceIdText(Bytes(c.bytes)).c_str()), c.text);
    }
}

TEST(NetDeviceInfoFiller, PrefixedDeviceIdsKeepTheirVendor) {
    // The lengths are 45 and 345, so the prefixes are 00 2F and 01 5B. The first starts with a
    // zero byte, which would hide the whole ID if the value were handled as a C string.
    for (size_t extra : {0u, 300u}) {
        SCOPED_TRACE(extra);
        const std::string id = std::string(kScannerId) + std::string(extra, 'x');
        MiniMib mib;
        // Only the third device-ID object exists, so the ID has to be found although the first two
        // yield none.
        mib.set(Oid(g_device_id_oids[2]) + ".1", Bytes(Prefixed(id, id.size() + 2)));
        SNetDeviceInfoFiller filler(D::DiscoverScanner, D::FillDeviceId, SNetDeviceInfo(), false);
        Exchange(filler, [&](const SSNMPPDU& r) { return mib.reply(r); });
        SNetDeviceInfo info;
        ASSERT_TRUE(filler.getDeviceInfo(info));
        EXPECT_EQ(std::string(info.deviceId.c_str()), id);
        EXPECT_EQ(std::string(info.modelName.c_str()), "KX 4200");
        EXPECT_FALSE(info.vendorName.isEmpty());
    }
}

TEST(NetDeviceInfoFiller, FieldRules) {
    // The first device-ID answer refines to nothing, the second names neither model nor vendor, the
    // third both; serial numbers: all-0xFF first, text second; ifNumber as a string.
    MiniMib mib;
    mib.set(Oid(g_device_id_oids[0]) + ".0", Bytes(std::string(6, '\xFF')));
    mib.set(Oid(g_device_id_oids[1]) + ".0", Str("CMD:PCL;"));
    mib.set(Oid(g_device_id_oids[2]) + ".1", Str(kScannerId));
    mib.set(Oid(g_serial_number_oids[0]) + ".0", Bytes(std::string(4, '\xFF')));
    mib.set(Oid(g_serial_number_oids[1]) + ".1", Str("SN-2"));
    mib.set("1.3.6.1.2.1.1.1.0", Str("printer"));
    mib.set("1.3.6.1.2.1.2.1.0", Str("3"));
    const auto agent = [&](const SSNMPPDU& r) { return mib.reply(r); };
    const unsigned int mask = D::FillDeviceId | D::FillSerialNumber | D::FillSysDescr | D::FillIfNumber;

    SNetDeviceInfo info;
    SNetDeviceInfoFiller filler(D::DiscoverScanner, mask, SNetDeviceInfo(), false);
    Exchange(filler, agent);
    ASSERT_TRUE(filler.getDeviceInfo(info));
    EXPECT_EQ(std::string(info.deviceId.c_str()), kScannerId);
    EXPECT_EQ(std::string(info.modelName.c_str()), "KX 4200");
    EXPECT_EQ(std::string(info.serialNumber.c_str()), "SN-2");
    // The agent sent the text 3 where an integer belongs; it is not converted, and the count stays
    // 0.
    EXPECT_EQ(info.interfaceCount, 0u);

    // What a caller already knew of the device ID and serial number stays.
    SNetDeviceInfo known;
    known.deviceId = "MFG:Other;MDL:Known;MODE:SCN;";
    known.modelName = "Known";
    known.vendorName = "Other";
    known.serialNumber = "SN-KNOWN";
    // The same agent and mask as before, but with a filled base record. Its device ID, model and
    // serial number win over the answers, while the system description, empty in the base, is
    // still taken from the agent.
    SNetDeviceInfoFiller keeping(D::DiscoverScanner, mask, known, false);
    Exchange(keeping, agent);
    ASSERT_TRUE(keeping.getDeviceInfo(info));
    EXPECT_EQ(std::string(info.deviceId.c_str()), "MFG:Other;MDL:Known;MODE:SCN;");
    EXPECT_EQ(std::string(info.modelName.c_str()), "Known");
    EXPECT_EQ(std::string(info.serialNumber.c_str()), "SN-KNOWN");
    EXPECT_EQ(std::string(info.systemDescription.c_str()), "printer");
}

TEST(NetDeviceInfoFiller, Conformity) {
    MiniMib printer;  // device ID without scanner mode, with sysDescr
    printer.set(Oid(g_device_id_oids[0]) + ".0", Str("MFG:Kestrin;MDL:LP 10;MODE:PRN;"));
    printer.set("1.3.6.1.2.1.1.1.0", Str("printer"));
    MiniMib noDescr;  // scanner ID, no system group
    noDescr.set(Oid(g_device_id_oids[0]) + ".0", Str(kScannerId));
    MiniMib noId;  // system group only
    noId.set("1.3.6.1.2.1.1.1.0", Str("router"));

    // Wanting scanners needs a scanner mode in the device ID when that was asked for; wanting any
    // device needs a system description, and adding the scanner bit does not lift that demand. A
    // missing device ID rejects the host only if the mask asked for it, as the last two rows show.
    struct Case {
        const char* name;
        const MiniMib* mib;
        unsigned int what;
        unsigned int mask;
        bool conform;
    } cases[] = {
        {"printer, scanners wanted", &printer, D::DiscoverScanner, kBackendMask, false},
        {"printer, any device wanted", &printer, D::DiscoverAnyDevice, kBackendMask, true},
        {"no sysDescr, any device wanted", &noDescr, D::DiscoverAnyDevice | D::DiscoverScanner, kBackendMask,
         false},
        {"no sysDescr, scanners wanted", &noDescr, D::DiscoverScanner, kBackendMask, true},
        {"no device ID", &noId, D::DiscoverAll, kBackendMask, false},
        {"no device ID, not asked", &noId, D::DiscoverScanner, D::FillSysDescr | D::FillSysName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNetDeviceInfoFiller filler(c.what, c.mask, SNetDeviceInfo(), false);
        Exchange(filler, [&](const SSNMPPDU& r) { return c.mib->reply(r); });
        SNetDeviceInfo info;
        EXPECT_EQ(filler.getDeviceInfo(info), c.conform);
        // A device that does not conform is still filled.
        if (c.mib == &noId) {
            EXPECT_EQ(std::string(info.systemDescription.c_str()), "router");
        }
    }
}

TEST(NetDeviceInfoFiller, DroppedHostsLeaveTheRecordUntouched) {
    SNetDeviceInfo untouched;
    untouched.systemName = "before";

    // The only PDU times out.
    SNetDeviceInfoFiller timedOut(D::DiscoverAll, kBackendMask, SNetDeviceInfo(), false);
    Exchange(timedOut, [](const SSNMPPDU&) { return SSNMPPDU(); });
    EXPECT_TRUE(timedOut.isFinished());
    // Starts from a record with a known name, so a failed getDeviceInfo that wrote to its argument
    // would be noticed.
    SNetDeviceInfo info = untouched;
    EXPECT_FALSE(timedOut.getDeviceInfo(info));
    EXPECT_EQ(std::string(info.systemName.c_str()), "before");

    // An agent without the Printer MIB: the MAC walk's next row is never asked.
    MiniMib noPrinter;
    noPrinter.set("1.3.6.1.2.1.1.5.0", Str("router"));
    noPrinter.set("1.3.6.1.2.1.2.2.1.6.1", Str(""));
    noPrinter.set("1.3.6.1.2.1.2.2.1.6.2", Str(""));
    // An object beyond the Printer MIB gives GETNEXT something to return, so the filler must see
    // that the answer lies outside the subtree it asked for.
    noPrinter.set("1.3.6.1.2.1.44.1.0", SSNMPValue::FromInt32(1));
    SNetDeviceInfoFiller checked(D::DiscoverAll, D::FillSysName | D::FillMacAddress, SNetDeviceInfo(), true);
    const std::vector<SSNMPPDU> sent =
        Exchange(checked, [&](const SSNMPPDU& r) { return noPrinter.reply(r); });
    // The first interface row has an empty MAC address, which would normally call for a second
    // PDU; the failed printer check ends the work before that.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(checked.isFinished());
    EXPECT_FALSE(checked.getDeviceInfo(info));
    EXPECT_EQ(std::string(info.systemName.c_str()), "before");
}

TEST(NetDeviceInfoFiller, HostileTextsGiveBoundedPrintableFields) {
    MiniMib mib;
    const std::string huge(60000, 'A');
    // Not valid UTF-8: 0xC3 needs a continuation byte but 0x28 follows, 0xFF and 0xFE occur
    // nowhere in UTF-8, and 0x80 and 0x81 lack a lead byte.
    const std::string broken = "MFG:\xC3\x28\xFF\xFE;MDL:\x80\x81 X;MODE:SCN;";
    mib.set(Oid(g_device_id_oids[0]) + ".0", Bytes(broken));
    mib.set("1.3.6.1.2.1.1.1.0", Bytes(huge));
    mib.set("1.3.6.1.2.1.1.5.0", Bytes(std::string("\x01\x02name\x7F", 7)));
    // Of the 5000 lead bytes only the last is completed by the two bytes after it; the others are
    // broken sequences.
    mib.set("1.3.6.1.2.1.1.6.0", Bytes(std::string(5000, '\xE2') + "\x82\xAC"));
    SNetDeviceInfoFiller filler(D::DiscoverAll, kBackendMask, SNetDeviceInfo(), false);
    Exchange(filler, [&](const SSNMPPDU& r) { return mib.reply(r); });
    SNetDeviceInfo info;
    // The result is ignored on purpose: the fields are filled whether or not the device conforms,
    // and only their content matters here.
    filler.getDeviceInfo(info);
    for (const TKFString<char>* text : {&info.deviceId, &info.modelName, &info.vendorName,
                                        &info.systemDescription, &info.systemName, &info.location}) {
        EXPECT_LE(text->length(), KestrinFramework::SNMPSDK2::kMaxRefinedStringLength);
    }
    // The description and location are checked for length only; these three must also be free of
    // control characters below 0x20.
    for (const TKFString<char>* text : {&info.deviceId, &info.modelName, &info.systemName})
        for (const char* p = text->c_str(); *p != 0; ++p) EXPECT_GE(static_cast<unsigned char>(*p), 0x20u);
    // An empty ID would pass the checks above, so this makes sure that the readable part survives.
    EXPECT_FALSE(info.deviceId.isEmpty());
}

}  // namespace
