/*
 * Checks, without a network, how SNMP values become display text and how handlers turn an agent's
 * answers into results. The text tests pass hand-made values straight to the conversion functions.
 * In the handler tests a handler first adds its requests to a multiplexor; Drive then hands each
 * outgoing PDU to a callback that plays the agent, and the test reads the result from the
 * handler's public members. The number of PDUs sent matters too, since it shows when a handler
 * asks again and when it stops.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/SNMPSDK2/SSNMPHandlers.h"
#include "Cmn/SNMPSDK2/SSNMPOids.h"
#include "Cmn/SNMPSDK2/SSNMPValueText.h"
#include "snmp_mux/MuxTestSupport.h"

using namespace MuxTest;

namespace {

SSNMPValue Bytes(const std::string& bytes) {
    return Str(bytes);
}

// True for text that is whole UTF-8 without control characters.
bool Printable(const std::string& text) {
    TKFString<wchar_t> wide;
    if (!text.empty() && !KFStringConversion::Utf82WString(wide, text.c_str())) return false;
    // The bytes are read as unsigned: with a signed char each byte of a multi-byte character would
    // be negative, count as below 0x20 and fail valid text.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

TEST(ValueText, RefinedStringsAreTheStoredTextsOfDeviceValues) {
    struct Case {
        const char* name;
        SSNMPValue value;
        std::string text;
    };
    const std::string big(70000, 'x');
    // Inside a text each byte that fits no UTF-8 character becomes one question mark, so
    // \xED\xA0\x80, an encoded surrogate, gives three. A control character becomes one space, also
    // the two-byte \xC2\x85. Literals are split after an escape such as \x01 because a hex escape
    // would otherwise swallow the hex digits a, b and c that follow.
    const std::vector<Case> cases = {
        {"blanks around a device ID", Bytes("  MFG:X;MDL:Y; "), "MFG:X;MDL:Y;"},
        {"double quotes", Bytes("\"Office 3\""), "Office 3"},
        {"six 0xFF bytes", Bytes(std::string(6, '\xFF')), ""},
        {"no bytes", Bytes(""), ""},
        {"an integer", SSNMPValue::FromInt32(42), ""},
        {"a counter at its limit", SSNMPValue::FromCounter64(0xFFFFFFFFFFFFFFFFull), ""},
        {"Counter32 at its limit", SSNMPValue::FromCounter32(0xFFFFFFFFu), ""},
        {"the lowest Int32", SSNMPValue::FromInt32(-2147483647 - 1), ""},
        {"two bytes before the text",
         Bytes("\x8A\x01"
               "abc"),
         "abc"},
        {"a leading NUL is a whole character", Bytes(std::string("\x00\x40text", 6)), ""},
        {"a single non-ASCII byte", Bytes("\xE9"), "?"},
        {"two bytes before nothing", Bytes("\x8A\x01"), ""},
        {"a NUL as the third byte", Bytes(std::string("\x8A\x01\x00z", 4)), ""},
        {"text ends at a NUL", Bytes(std::string("abc\0def", 7)), "abc"},
        {"a bit string", SSNMPValue::FromBitString("bits", 4), "bits"},
        {"well-formed UTF-8 stays", Bytes("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"bytes that are no UTF-8", Bytes("ab\xFF\xC3(cd\xED\xA0\x80"),
         "ab?"
         "?(cd???"},
        {"control characters",
         Bytes("a\tb\r\nc\x1B[2J\x7F"
               "d\xC2\x85"
               "e"),
         "a b  c [2J d e"},
        {"trailing CR LF", Bytes("MDL:Y;\r\n"), "MDL:Y;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ToRefinedString(c.value).c_str();
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(Printable(text));
    }
}

TEST(ValueText, HugeValuesAreCutAtACharacterBoundary) {
    std::string euros;
    while (euros.size() < 70000) euros += "\xE2\x82\xAC";
    for (const std::string& bytes : {std::string(65536, 'x'), euros}) {
        const std::string text = ToRefinedString(Bytes(bytes)).c_str();
        // The euro sign takes three bytes, so a cut that must not split a character can fall at
        // most two bytes short of the limit. Hence the lower bound of the limit minus three,
        // exclusive.
        EXPECT_LE(text.size(), kMaxRefinedStringLength);
        EXPECT_GT(text.size(), kMaxRefinedStringLength - 3);
        EXPECT_TRUE(Printable(text));
    }
}

TEST(ValueText, MacAddressesAreSixBytesInUpperCaseHex) {
    struct Case {
        SSNMPValue value;
        std::string text;
    };
    // For strings the length alone decides: six bytes make an address even when all are zero, five
    // or seven do not. The bytes are taken raw, so a leading FF FE is kept.
    const std::vector<Case> cases = {
        {Bytes(std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6)), "00 1A 2B 3C 4D 5E"},
        {Bytes(std::string(6, '\0')), "00 00 00 00 00 00"},
        {Bytes(std::string("\xFF\xFE\xA0\x09\x10\x01", 6)), "FF FE A0 09 10 01"},
        {SSNMPValue::FromBitString("\x01\x02\x03\x04\x05\x06", 6), "01 02 03 04 05 06"},
        {Bytes(std::string(5, '\x11')), ""},
        {Bytes(std::string(7, '\x11')), ""},
        {Bytes(std::string(65536, '\x11')), ""},
        {SSNMPValue::FromInt32(0x112233), ""},
        {SSNMPValue::FromCounter64(0xFFFFFFFFFFFFFFFFull), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(ToMACAddressString(c.value).c_str()), c.text);
}

TEST(OidSet, TheStandardObjectsAndTheirOrder) {
    EXPECT_EQ(T(g_printer_oid), "1.3.6.1.2.1.43");
    EXPECT_EQ(T(g_device_id_oids[2]), "1.3.6.1.4.1.2699.1.2.1.2.1.1.3");
    EXPECT_EQ(T(g_serial_number_oids[1]), "1.3.6.1.2.1.43.5.1.1.17");
    EXPECT_EQ(T(g_sys_descr_oid), "1.3.6.1.2.1.1.1");
    EXPECT_EQ(T(g_sys_object_id_oid), "1.3.6.1.2.1.1.2");
    EXPECT_EQ(T(g_sys_name_oid), "1.3.6.1.2.1.1.5");
    EXPECT_EQ(T(g_sys_location_oid), "1.3.6.1.2.1.1.6");
    EXPECT_EQ(T(g_if_number_oid), "1.3.6.1.2.1.2.1");
    EXPECT_EQ(T(g_mac_address_oid), "1.3.6.1.2.1.2.2.1.6");
    // The private objects lie below an enterprise and are all distinct, so no answer is taken for two.
    std::vector<SSNMPOid> all = {g_device_id_oids[0],     g_device_id_oids[1],     g_device_ext_id_oid,
                                 g_serial_number_oids[0], g_serial_number_oids[2], g_model_name_oids[0],
                                 g_model_name_oids[1]};
    // Answers are matched by OID prefix, so no OID may lie below another; all ordered pairs are
    // run to test both directions. g_serial_number_oids[1] is not in the list because it is a
    // Printer MIB object outside the enterprises branch.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(all[i].startsWith(O("1.3.6.1.4.1"))) << T(all[i]);
        for (size_t j = 0; j < all.size(); ++j)
            if (i != j) {
                EXPECT_FALSE(all[i].startsWith(all[j])) << T(all[i]) << " under " << T(all[j]);
            }
    }
}

TEST(Handlers, PrinterCheckAnswersFromTheFirstBindingUnderThePrinterMib) {
    struct Case {
        const char* name;
        std::vector<Binding> reply;  // empty: an error reply
        bool printer;
    };
    // The end-of-MIB answer carries the requested OID itself, 1.3.6.1.2.1.43, so the prefix
    // matches; the handler must look at the value type too to say no.
    const std::vector<Case> cases = {
        {"a Printer MIB object", {{O("1.3.6.1.2.1.43.5.1.1.1.1"), SSNMPValue::FromInt32(1)}}, true},
        {"the next MIB", {{O("1.3.6.1.2.1.44.1"), SSNMPValue::FromInt32(1)}}, false},
        {"end of the MIB", {{O("1.3.6.1.2.1.43"), SSNMPValue::CreateEndOfMIBView()}}, false},
        {"an error", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SSNMPRequestMultiplexor mux;
        SSNMPPrinterCheckHandler check;
        // The flag starts out true, so the negative cases pass only if the handler clears it, also
        // when the reply is an error without bindings.
        EXPECT_TRUE(check.m_is_printer);
        check.addRequest(mux);
        Drive(mux, [&](const SSNMPPDU& r) {
            EXPECT_EQ(PduOids(r), (std::vector<std::string>{"1.3.6.1.2.1.43"}));
            return c.reply.empty() ? Reply(r.getRequestId(), {}, SNMP_ERR_NOSUCHNAME, 1)
                                   : Reply(r.getRequestId(), c.reply);
        });
        EXPECT_EQ(check.m_is_printer, c.printer);
    }
}

TEST(Handlers, GetNextCollectsTheAnswersUnderItsOidsAndAsksAgainWithoutTheOneRefused) {
    const std::vector<SSNMPOid> ids(g_device_id_oids, g_device_id_oids + 3);
    MiniMib mib;
    mib.set(T(ids[0]) + ".0", Str("first"));
    mib.set(T(ids[2]) + ".1", Str("third"));
    // This object sorts after the enterprises branch, so a GETNEXT for the second OID finds a
    // successor. Nothing is stored under the second OID itself, so its answer lies outside and is
    // dropped: three questions, two values.
    mib.set("1.3.6.1.6.3.1.1", Str("beyond the second"));
    {
        SSNMPRequestMultiplexor mux;
        SSNMPSimpleGetNextHandler handler(g_device_id_oids, 3);
        handler.addRequest(mux);
        const auto sent = Drive(mux, [&](const SSNMPPDU& r) { return mib.reply(r); });
        EXPECT_EQ(sent.size(), 1u);
        ASSERT_EQ(handler.m_values.size(), 2u);
        EXPECT_EQ(std::string(handler.m_values[0].toString().c_str()), "first");
        EXPECT_EQ(std::string(handler.m_values[1].toString().c_str()), "third");
    }
    {
        // An SNMPv1 agent refuses the second: the first and third are asked again in one request.
        SSNMPRequestMultiplexor mux;
        SSNMPSimpleGetNextHandler handler(ids);
        handler.addRequest(mux);
        const auto sent = Drive(mux, [&](const SSNMPPDU& r) {
            // The error index counts from 1, so 2 names the second OID. Only the request with all
            // three is refused; the repeat with two goes to the MIB.
            if (PduOids(r).size() == 3) return Reply(r.getRequestId(), {}, SNMP_ERR_NOSUCHNAME, 2);
            return mib.reply(r);
        });
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(PduOids(sent[1]), (std::vector<std::string>{T(ids[0]), T(ids[2])}));
        EXPECT_EQ(handler.m_values.size(), 2u);
    }
    SSNMPRequestMultiplexor mux;
    SSNMPSimpleGetNextHandler none(g_device_id_oids, 0);
    none.addRequest(mux);
    std::vector<SSNMPPDU> pdus;
    mux.startRequests(pdus);
    // A handler with no OIDs has nothing to ask and must not cause an empty PDU.
    EXPECT_TRUE(pdus.empty());
}

TEST(Handlers, MacWalkStopsAtTheFirstSixByteAddressWithinFiveInterfaces) {
    struct Case {
        const char* name;
        std::vector<std::string> addresses;  // per interface, ifIndex 1, 2, ...
        std::string mac;
        size_t pdus;
    };
    const std::string six("\x02\x00\x5E\x10\x20\x30", 6);
    // The PDU counts follow the walk: the address on the third interface ends it after 3, six
    // interfaces without one hit the limit of 5, and two interfaces take 2 plus one GETNEXT that
    // leaves the column.
    const std::vector<Case> cases = {
        {"loopback and tunnel first", {"", "", six, six}, "02 00 5E 10 20 30", 3},
        {"six interfaces without one", {"", "", "abcd", "", "", ""}, "", 5},
        {"fewer interfaces without one", {"", "1234567"}, "", 3},
        {"six zero bytes count", {std::string(6, '\0')}, "00 00 00 00 00 00", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniMib mib;
        for (size_t i = 0; i < c.addresses.size(); ++i)
            mib.set("1.3.6.1.2.1.2.2.1.6." + std::to_string(i + 1), Str(c.addresses[i]));
        // An object in the next column, so that the step past the last address gets an ordinary
        // answer outside 1.3.6.1.2.1.2.2.1.6 and not the end of the MIB.
        mib.set("1.3.6.1.2.1.2.2.1.7.1", SSNMPValue::FromInt32(1));
        SSNMPRequestMultiplexor mux;
        SSNMPMACAddressHandler handler;
        handler.addRequest(mux);
        const auto sent = Drive(mux, [&](const SSNMPPDU& r) { return mib.reply(r); });
        EXPECT_EQ(std::string(handler.m_mac_address.c_str()), c.mac);
        EXPECT_EQ(sent.size(), c.pdus);
    }
}

}  // namespace
