/*
 * Checks the PDU and its binding list, which keep their bindings in Net-SNMP's own linked list of
 * variables. Values are converted to library variables when added and converted back when an
 * iterator is read, so most tests write, copy and read again. Copies own their chain, while a view
 * set with setNoOwn works on someone else's. Header fields that only a received PDU would carry
 * are set directly through libraryPdu().
 */
#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPPDU.h"

using namespace KestrinFramework;
using SNMPSDK2::SSNMPOid;
using SNMPSDK2::SSNMPPDU;
using SNMPSDK2::SSNMPValue;
using SNMPSDK2::SSNMPVarBindList;

namespace {

SSNMPOid Oid(std::vector<unsigned int> ids) {
    return SSNMPOid(ids.data(), static_cast<unsigned int>(ids.size()));
}

// The order matters. The test below uses the position as part of each OID, lists the expected tags
// in the same order, and picks out positions 4, 7 and 12 by number. Add new values at the end.
std::vector<SSNMPValue> EveryValue() {
    const unsigned int ids[] = {1, 3, 6, 1, 4, 1, 4294967295u};
    return {SSNMPValue::CreateNull(),
            SSNMPValue::CreateNoSuchObject(),
            SSNMPValue::CreateNoSuchInstance(),
            SSNMPValue::CreateEndOfMIBView(),
            SSNMPValue::FromInt32(-2147483647 - 1),
            SSNMPValue::FromUInt32(0xFFFFFFFFu),
            SSNMPValue::FromCounter32(123456),
            SSNMPValue::FromCounter64(0xFEDCBA9876543210ull),
            SSNMPValue::FromOctetString("a\0b", 3),
            SSNMPValue::FromOctetString("", 0),
            SSNMPValue::FromBitString("\x0f\xf0", 2),
            SSNMPValue::FromOid(SSNMPOid(ids, 7)),
            SSNMPValue::FromIPv4Address(0x0A000001u),
            SSNMPValue::FromTimeTicks(4294967295u)};
}

// The ASN.1 tag the library holds for each binding.
std::vector<int> Tags(const SSNMPVarBindList& list) {
    // Reads the library's variables directly, so a wrong tag is found even if writing and reading
    // make the same mistake.
    std::vector<int> tags;
    for (auto i = list.begin(); i != list.end(); ++i) tags.push_back(i.position()->type);
    return tags;
}

TEST(SNMPPDU, EveryValueTypeSurvivesTheLibraryChain) {
    SSNMPPDU pdu(SSNMPPDU::TypeSet);
    ASSERT_TRUE(pdu.valid());
    const std::vector<SSNMPValue> values = EveryValue();
    // The position goes into the OID, which makes each binding unique and lets getValue find it
    // later.
    for (unsigned int i = 0; i < values.size(); ++i) pdu.addOid(Oid({1, 3, 6, 1, 99, i, 0}), values[i]);
    ASSERT_EQ(pdu.getVarBindList().size(), values.size());
    // The three exceptions keep tags of their own, 0x80 to 0x82, and do not turn into null (0x05).
    EXPECT_EQ(Tags(pdu.getVarBindList()), (std::vector<int>{0x05, 0x80, 0x81, 0x82, 0x02, 0x42, 0x41, 0x46,
                                                            0x04, 0x04, 0x03, 0x06, 0x40, 0x43}));
    // The IPv4 bytes go to the library in network order.
    auto ip = pdu.getVarBindList().begin();
    // Position 12 holds the IPv4 address 0x0A000001, which must be stored as the bytes 10, 0, 0,
    // 1.
    for (int i = 0; i < 12; ++i) ++ip;
    ASSERT_EQ(ip.position()->val_len, 4u);
    EXPECT_EQ(std::vector<unsigned char>(ip.position()->val.string, ip.position()->val.string + 4),
              (std::vector<unsigned char>{10, 0, 0, 1}));

    // Reading from the copy checks the copying of the chain and the conversion back in one pass.
    const SSNMPPDU copy(pdu);
    unsigned int i = 0;
    for (const auto& binding : copy.getVarBindList().toVector()) {
        SCOPED_TRACE(i);
        EXPECT_EQ(binding.first, Oid({1, 3, 6, 1, 99, i, 0}));
        EXPECT_EQ(binding.second, values[i]);
        ++i;
    }
    EXPECT_EQ(copy.getValue(Oid({1, 3, 6, 1, 99, 7, 0})), values[7]);
    // An OID that is not there reads as null, just like a binding whose value is null. A caller
    // who must tell them apart has to look through the list.
    EXPECT_EQ(copy.getValue(Oid({1, 3, 6, 1, 99, 77, 0})).getType(), SSNMPValue::TypeNull);
    // The library prints quick values without type prefixes.
    auto printed = copy.getVarBindList().begin();
    // Position 4 is the smallest 32-bit integer, so the sign must survive as well.
    for (int n = 0; n < 4; ++n) ++printed;
    EXPECT_EQ(std::string(printed.toDisplayString().c_str()), "-2147483648");
    EXPECT_EQ(std::string(copy.getVarBindList().end().toDisplayString().c_str()), "");
}

TEST(SNMPPDU, UnmappedValuesAreWrittenAsNullAndReadAsUnknown) {
    SSNMPVarBindList list;
    list.push_back(Oid({1, 1}), SSNMPValue::CreateUnknown());
    list.push_back(Oid({1, 2}), SSNMPValue(static_cast<SSNMPValue::Type>(77)));
    // The binding is kept with a null value and not dropped, so the positions of later bindings do
    // not shift.
    EXPECT_EQ(Tags(list), (std::vector<int>{0x05, 0x05}));

    // Opaque (0x44) has no mapping.
    netsnmp_variable_list* chain = nullptr;
    const oid name[] = {1, 3, 6, 1};
    const unsigned char opaque[] = {0x9f, 0x78, 0x04, 0x3f, 0x80, 0, 0};
    snmp_varlist_add_variable(&chain, name, 4, ASN_OPAQUE, opaque, sizeof opaque);
    // No data and length 0 is an empty string. It must read as an octet string of size 0, not as
    // null.
    snmp_varlist_add_variable(&chain, name, 4, ASN_OCTET_STR, nullptr, 0);
    SSNMPVarBindList view;
    // The view gets the address of the head pointer, not the first variable. That is how clear()
    // can set `chain` itself to null.
    view.setNoOwn(reinterpret_cast<void**>(&chain));
    auto i = view.begin();
    EXPECT_EQ(i->second.getType(), SSNMPValue::TypeUnknown);
    ++i;
    EXPECT_EQ(i->second.getType(), SSNMPValue::TypeOctetString);
    EXPECT_EQ(i->second.toByteRange().second, 0u);
    EXPECT_EQ(view.size(), 2u);
    view.clear();  // frees the viewed chain and empties its head
    EXPECT_EQ(chain, nullptr);
}

TEST(SNMPPDU, IteratorsConvertEachPositionAfreshAndEndReadsEmpty) {
    SSNMPVarBindList list;
    list.push_back(Oid({1, 1}), SSNMPValue::FromInt32(1));
    list.push_back(Oid({1, 2}), SSNMPValue::FromInt32(2));
    list.push_back(Oid({1, 1}), SSNMPValue::FromInt32(3));
    SSNMPVarBindList::iterator a = list.begin();
    SSNMPVarBindList::iterator b = list.begin();
    ++b;
    EXPECT_EQ(a->second.toInt32(), 1);  // cached now
    // `a` has already converted the first binding. Assignment must drop that cached pair, or the
    // next read would still give 1.
    a = b;
    EXPECT_EQ(a->second.toInt32(), 2);
    a.setValue(SSNMPValue::FromOctetString(TKFString<char>("two")));
    EXPECT_EQ(std::string(a->second.toString().c_str()), "two");
    // Replaces OID and value in place. `a` stands on the second binding, so the list is now 1.1,
    // 1.9, 1.1.
    a.set({Oid({1, 9}), SSNMPValue::FromCounter32(9)});
    EXPECT_EQ(a->first, Oid({1, 9}));
    SSNMPVarBindList::const_iterator end = list.end();
    // Reading the end is allowed and gives an empty OID with a null value.
    EXPECT_EQ(end->first.length(), 0u);
    EXPECT_EQ(end->second.getType(), SSNMPValue::TypeNull);
    SSNMPVarBindList::iterator past = list.end();
    past.setValue(SSNMPValue::FromInt32(5));  // nothing at the end
    EXPECT_TRUE(past == end);
    // The first binding of a repeated OID is the one mapped.
    EXPECT_EQ(list.toMap().size(), 2u);
    // Both 1.1 bindings share one key, so three bindings give two entries, and the value is 1 from
    // the first, not 3 from the last.
    EXPECT_EQ(list.toMap()[Oid({1, 1})].toInt32(), 1);

    // Three bindings become six. A loop that ran to the end of the growing list would never
    // finish.
    list.append(list);  // the bindings there when the call starts, once
    EXPECT_EQ(list.size(), 6u);
}

// Takes a list and a value out of a PDU that is destroyed at the end of the inner block. What is
// read afterwards must therefore not point into the PDU's chain.
TEST(SNMPPDU, CopiesOwnTheirBindingsViewsDoNot) {
    SSNMPVarBindList kept;
    SSNMPValue borrowed;
    {
        SSNMPPDU pdu(SSNMPPDU::TypeGet);
        pdu.addOid(Oid({1, 3, 6, 1, 2, 1, 1, 5, 0}), SSNMPValue::FromOctetString(TKFString<char>("printer")));
        kept = pdu.getVarBindList();  // an owning copy, detached from the PDU
        SSNMPVarBindList assignedView;
        assignedView.setNoOwn(reinterpret_cast<void**>(&pdu.libraryPdu()->variables));
        // Assigning to a view is not the same as clearing it: clear() frees the viewed chain,
        // assignment only lets go of it.
        assignedView = SSNMPVarBindList();  // detaches; the PDU keeps its chain
        EXPECT_EQ(pdu.getVarBindList().size(), 1u);
        borrowed = pdu.getVarBindList().begin()->second;  // assignment copies: owned
    }
    EXPECT_EQ(std::string(kept.begin()->second.toString().c_str()), "printer");
    EXPECT_EQ(std::string(borrowed.toString().c_str()), "printer");
}

TEST(SNMPPDU, HeaderFieldsAndGetBulkFields) {
    SSNMPPDU bulk(SSNMPPDU::TypeGetBulk);
    EXPECT_EQ(bulk.getType(), SSNMPPDU::TypeGetBulk);
    bulk.setNonRepeaters(1);
    bulk.setMaxRepetitions(10);
    EXPECT_EQ(bulk.getNonRepeaters(), 1u);
    EXPECT_EQ(bulk.getMaxRepetitions(), 10u);
    // The library keeps the GETBULK numbers in the error fields, max-repetitions in the error
    // index, so a GETBULK request reads 10 here without any error.
    EXPECT_EQ(bulk.getErrorIndex(), 10u);
    NetSDK::SEndpoint sender;
    EXPECT_FALSE(bulk.getRemoteEndpoint(sender));  // built here: no sender

    // The library marks an unset status with -1, which therefore counts as no error. 18 is the
    // last known status; 19 and above, and other negative numbers, are unknown.
    const struct {
        long status;
        SSNMPPDU::ErrorStatus expected;
    } statuses[] = {
        {0, SSNMPPDU::NoError},       {-1, SSNMPPDU::NoError},      {1, SSNMPPDU::TooBig},
        {2, SSNMPPDU::NoSuchName},    {5, SSNMPPDU::GenErr},        {18, SSNMPPDU::InconsistentName},
        {19, SSNMPPDU::UnknownError}, {25, SSNMPPDU::UnknownError}, {-2, SSNMPPDU::UnknownError}};
    for (const auto& s : statuses) {
        SSNMPPDU response(SSNMPPDU::TypeResponse);
        response.libraryPdu()->errstat = s.status;
        EXPECT_EQ(response.getErrorStatus(), s.expected) << s.status;
    }
    SSNMPPDU report(SSNMPPDU::TypeGet);
    // A REPORT has no type of its own here, so its command is set by hand.
    report.libraryPdu()->command = SNMP_MSG_REPORT;
    EXPECT_EQ(report.getType(), SSNMPPDU::TypeUnknown);
    // The library's mark for an unset index must read as 0, not wrap to 4294967295.
    report.libraryPdu()->errindex = -1;
    EXPECT_EQ(report.getErrorIndex(), 0u);
    EXPECT_EQ(SSNMPPDU::TypeToTag(static_cast<SSNMPPDU::Type>(9)), 0);

    // A PDU built without a type holds no library PDU. Its getters must still answer, and
    // assigning it makes the target invalid too.
    const SSNMPPDU none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.getType(), SSNMPPDU::TypeUnknown);
    EXPECT_EQ(none.getRequestId(), 0u);
    SSNMPPDU other(SSNMPPDU::TypeGet);
    other = none;
    EXPECT_FALSE(other.valid());
}

// Builds a new request from an error response by leaving out the binding at fault, so the rest can
// be asked for again.
TEST(SNMPPDU, FixDropsTheBindingTheErrorIndexNames) {
    SSNMPPDU response(SSNMPPDU::TypeResponse);
    for (unsigned int i = 1; i <= 3; ++i) response.addOid(Oid({1, 3, 6, i}), SSNMPValue::FromInt32(int(i)));
    SSNMPPDU out(SSNMPPDU::TypeSet);
    // The request id shows whether a refused call has replaced `out`.
    const unsigned int before = out.getRequestId();
    EXPECT_FALSE(response.fix(SSNMPPDU::TypeGet, out));  // no error: nothing to fix
    EXPECT_EQ(out.getRequestId(), before);
    response.libraryPdu()->errstat = SNMP_ERR_NOSUCHNAME;
    response.libraryPdu()->errindex = 2;
    EXPECT_FALSE(response.fix(SSNMPPDU::TypeGet, response));  // not into itself
    ASSERT_TRUE(response.fix(SSNMPPDU::TypeGet, out));
    EXPECT_EQ(out.getType(), SSNMPPDU::TypeGet);
    const auto left = out.getVarBindList().toVector();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].first, Oid({1, 3, 6, 1}));
    EXPECT_EQ(left[1].first, Oid({1, 3, 6, 3}));
    EXPECT_EQ(out.getErrorStatus(), SSNMPPDU::NoError);
    // A PDU without content cannot be fixed either.
    EXPECT_FALSE(SSNMPPDU().fix(SSNMPPDU::TypeGet, out));
}

TEST(SNMPPDU, BindingCountsAtTheLimits) {
    SSNMPPDU pdu(SSNMPPDU::TypeGet);
    EXPECT_TRUE(pdu.getVarBindList().empty());
    EXPECT_EQ(pdu.getVarBindList().size(), 0u);
    EXPECT_TRUE(pdu.getVarBindMap().empty());
    // OIDs of the full 128 sub-identifiers that differ only in the last one, so the map has to
    // compare them to the very end to keep 2000 keys apart.
    std::vector<unsigned int> longest(128, 4294967295u);
    SSNMPVarBindList many;
    for (unsigned int i = 0; i < 2000; ++i) {
        longest[127] = i;
        many.push_back(SSNMPOid(longest.data(), 128), SSNMPValue::FromUInt32(i));
    }
    pdu.setVarBindList(many);
    EXPECT_EQ(pdu.getVarBindList().size(), 2000u);
    EXPECT_EQ(pdu.getVarBindMap().size(), 2000u);
    const SSNMPPDU copy(pdu);
    EXPECT_EQ(copy.getVarBindList().size(), 2000u);
    // An empty list removes all bindings from `pdu`; the copy made before must keep its own.
    pdu.setVarBindList(SSNMPVarBindList());
    EXPECT_TRUE(pdu.getVarBindList().empty());
    // `longest` still ends in 1999 from the last round, so this looks up the last binding.
    EXPECT_EQ(copy.getValue(SSNMPOid(longest.data(), 128)).toUInt32(), 1999u);
}

}  // namespace
