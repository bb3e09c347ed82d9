/*
 * Checks how Net-SNMP error numbers become this SDK's results. A table gives the expected result
 * and the library's text for the errors with a specific meaning, and a sweep over a wider range
 * requires UNKNOWN for the rest. The last test provokes a real error on a session and takes it
 * through the same path: read from the handle, then translated.
 */
#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <map>
#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/Inner/SNMPErrors.h"
#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"
#include "Cmn/SNMPSDK2/SSNMP.h"

using namespace KestrinFramework::SNMPSDK2;

namespace {

// One row per library error. The text ties the bare number to its meaning: if the library numbered
// its errors differently, the text check would fail although the translation still matched.
struct Translation {
    int error;
    SSNMPRes::E result;
    const char* libraryText;
};

// Every library error that has a closer meaning than UNKNOWN, with the library's own text, so that
// the numbers are checked against the installed library as well.
const Translation kTranslations[] = {
    {-24, SSNMPRes::TIMEOUT, "Timeout"},
    {-3, SSNMPRes::ADDRESS_ERROR, "Unknown host"},
    {-12, SSNMPRes::IO_ERROR, "Failure in sendto"},
    {-5, SSNMPRes::BAD_PDU, "Too long"},
    {-7, SSNMPRes::BAD_PDU, "Cannot send V2 PDU on V1 session"},
    {-8, SSNMPRes::BAD_PDU, "Cannot send V1 PDU on V2 session"},
    {-9, SSNMPRes::BAD_PDU, "Bad value for non-repeaters"},
    {-10, SSNMPRes::BAD_PDU, "Bad value for max-repetitions"},
    {-11, SSNMPRes::BAD_PDU, "Error building ASN.1 representation"},
    {-60, SSNMPRes::BAD_PDU, "Missing variables in PDU"},
    {-13, SSNMPRes::PROTOCOL_ERROR, "Bad parse of ASN.1 type"},
    {-29, SSNMPRes::PROTOCOL_ERROR, "ASN.1 parse error in message"},
    {-47, SSNMPRes::PROTOCOL_ERROR, "USM parse error"},
    {-64, SSNMPRes::PROTOCOL_ERROR, "Protocol error"},
    {-30, SSNMPRes::SECURITY_ERROR, "Unknown security model in message"},
    {-31, SSNMPRes::SECURITY_ERROR, "Invalid message (e.g. msgFlags)"},
    {-32, SSNMPRes::SECURITY_ERROR, "Unknown engine ID"},
    {-33, SSNMPRes::SECURITY_ERROR, "Unknown user name"},
    {-34, SSNMPRes::SECURITY_ERROR, "Unsupported security level"},
    {-35, SSNMPRes::SECURITY_ERROR, "Authentication failure (incorrect password, community or key)"},
    {-36, SSNMPRes::SECURITY_ERROR, "Not in time window"},
    {-37, SSNMPRes::SECURITY_ERROR, "Decryption error"},
    {-39, SSNMPRes::SECURITY_ERROR, "SCAPI sub-system not configured"},
    {-41, SSNMPRes::SECURITY_ERROR, "Unknown Report message"},
    {-42, SSNMPRes::SECURITY_ERROR, "USM generic error"},
    {-43, SSNMPRes::SECURITY_ERROR, "USM unknown security name (no such user exists)"},
    {-44, SSNMPRes::SECURITY_ERROR,
     "USM unsupported security level (this user has not been configured for that level of security)"},
    {-45, SSNMPRes::SECURITY_ERROR, "USM encryption error"},
    {-46, SSNMPRes::SECURITY_ERROR, "USM authentication failure (incorrect password or key)"},
    {-48, SSNMPRes::SECURITY_ERROR, "USM unknown engineID"},
    {-49, SSNMPRes::SECURITY_ERROR, "USM not in time window"},
    {-50, SSNMPRes::SECURITY_ERROR, "USM decryption error"},
    {-63, SSNMPRes::SECURITY_ERROR, "Kerberos related error"},
};

// Goes through the table first, then through a whole range of numbers, so an error that is
// translated but not listed is found too.
TEST(SnmpErrorTranslation, LibraryErrorsByMeaning) {
    std::map<int, SSNMPRes::E> expected;
    for (const Translation& t : kTranslations) {
        expected[t.error] = t.result;
        EXPECT_STREQ(Inner::SNMPErrorToString(t.error), t.libraryText) << "error " << t.error;
    }
    // Zero is not an error and has no row, so it is added here; otherwise the sweep would expect
    // UNKNOWN for it.
    expected[0] = SSNMPRes::SUCCESS;

    // The rest of -64..-1, the library's errors beyond that range, and positive numbers.
    for (int error = -80; error <= 2; ++error) {
        // For example, -24 is found and must give TIMEOUT, while -4 has no row and must give
        // UNKNOWN, as must 1 and 2.
        const auto found = expected.find(error);
        const SSNMPRes::E want = found == expected.end() ? SSNMPRes::UNKNOWN : found->second;
        EXPECT_EQ(Inner::TranslateSNMPError(error), want) << "error " << error;
    }
    // The smallest int has no positive counterpart, so code that negates the error to use it as an
    // index would overflow here.
    EXPECT_EQ(Inner::TranslateSNMPError(INT32_MIN), SSNMPRes::UNKNOWN);
    EXPECT_EQ(Inner::TranslateSNMPError(INT32_MAX), SSNMPRes::UNKNOWN);
}

// The position in the list is the enum value, from SUCCESS at 0 to SECURITY_ERROR at 8. A new
// result must be added here in enum order, and the 9 below moved on.
TEST(SnmpErrorTranslation, ResultNames) {
    const std::vector<std::string> names = {"SUCCESS",  "UNKNOWN",        "MISUSE",
                                            "TIMEOUT",  "ADDRESS_ERROR",  "BAD_PDU",
                                            "IO_ERROR", "PROTOCOL_ERROR", "SECURITY_ERROR"};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(SSNMPRes::ToString(static_cast<SSNMPRes::E>(i)), names[i]);
    EXPECT_STREQ(SSNMPRes::ToString(static_cast<SSNMPRes::E>(9)), "UNDEFINED");
    EXPECT_STREQ(SSNMPRes::ToString(static_cast<SSNMPRes::E>(-1)), "UNDEFINED");
}

// The error a session records is read back from its handle: a GETBULK cannot go out on a v1 session.
TEST(SnmpErrorTranslation, LastErrorOfASession) {
    ASSERT_TRUE(SSNMPInitializer::Initialize());
    {
        Inner::SNetSNMPLock lock;
        netsnmp_session settings;
        // Fills in the library's defaults, so it must run before the version and peer name are
        // set.
        snmp_sess_init(&settings);
        settings.version = SNMP_VERSION_1;
        // `peername` is a non-const char pointer, hence an array and not a literal. Opening a v1
        // session over UDP sends nothing, so no agent has to listen on this port.
        char peer[] = "udp:127.0.0.1:16199";
        settings.peername = peer;
        void* handle = snmp_sess_open(&settings);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(Inner::GetLastSNMPError(handle), 0);

        netsnmp_pdu* bulk = snmp_pdu_create(SNMP_MSG_GETBULK);
        // A result of 0 means the PDU was not sent and still belongs to the caller, so it is freed
        // below. After a successful send the library frees it, and freeing it here as well would
        // be a double free.
        EXPECT_EQ(snmp_sess_send(handle, bulk), 0);
        snmp_free_pdu(bulk);
        // The table's number for a v2 PDU on a v1 session.
        EXPECT_EQ(Inner::GetLastSNMPError(handle), -7);
        EXPECT_EQ(Inner::TranslateSNMPError(Inner::GetLastSNMPError(handle)), SSNMPRes::BAD_PDU);
        snmp_sess_close(handle);
    }
    // Without a handle there is no error to report, so the answer is 0.
    EXPECT_EQ(Inner::GetLastSNMPError(nullptr), 0);
    SSNMPInitializer::Deinitialize();
}

}  // namespace
