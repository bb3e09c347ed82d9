/*
 * Checks the value type that holds the content of one SNMP binding. A table reads each type
 * through the numeric, byte and display readers, including readers that do not fit the type. The
 * other tests cover type names, text with embedded NULs, the order over all types, and borrowed
 * bytes, which a copy must turn into bytes of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPValue.h"

using namespace KestrinFramework;
using SNMPSDK2::SSNMPOid;
using SNMPSDK2::SSNMPValue;

namespace {

// Makes a std::string while the returned temporary still exists.
std::string Display(const SSNMPValue& v) {
    return v.toDisplayString().c_str();
}

TEST(SNMPValue, ReadersByType) {
    const unsigned int ids[] = {1, 3, 6, 4294967295u};
    // Each row gives what each reader must return. A reader that does not fit the type gives 0 and
    // does not fail. Numbers are cut or widened: -5 reads as 0xFFFFFFFB in 32 bits and keeps its
    // sign in 64. The counter 0x100000002 loses its upper half in 32 bits, leaving 2, and is
    // displayed as upper and lower half, 1:2.
    const struct {
        SSNMPValue value;
        SSNMPValue::Type type;
        unsigned int u32;
        long long i64;
        unsigned long long u64;
        unsigned int rangeSize;
        const char* display;
    } cases[] = {
        {SSNMPValue::FromInt32(-5), SSNMPValue::TypeInt32, 0xFFFFFFFBu, -5, 0xFFFFFFFFFFFFFFFBull, 4, "-5"},
        {SSNMPValue::FromUInt32(0xFFFFFFFFu), SSNMPValue::TypeUInt32, 0xFFFFFFFFu, 4294967295ll,
         4294967295ull, 4, "4294967295"},
        {SSNMPValue::FromCounter32(7), SSNMPValue::TypeCounter32, 7, 7, 7, 4, "7"},
        {SSNMPValue::FromCounter64(0x100000002ull), SSNMPValue::TypeCounter64, 2, 0x100000002ll,
         0x100000002ull, 8, "1:2"},
        {SSNMPValue::FromCounter64(0x100000005ull), SSNMPValue::TypeCounter64, 5, 0x100000005ll,
         0x100000005ull, 8, "1:5"},
        {SSNMPValue::FromTimeTicks(360000), SSNMPValue::TypeTimeTicks, 360000, 360000, 360000, 4, "360000"},
        {SSNMPValue::FromIPv4Address(0xC0A80102u), SSNMPValue::TypeIPv4Address, 0xC0A80102u, 0xC0A80102ll,
         0xC0A80102ull, 4, "192.168.1.2"},
        {SSNMPValue::FromOctetString(TKFString<char>("abc")), SSNMPValue::TypeOctetString, 0, 0, 0, 3, "abc"},
        {SSNMPValue::FromBitString("\x80\x01", 2), SSNMPValue::TypeBitString, 0, 0, 0, 2, "\x80\x01"},
        {SSNMPValue::FromOid(SSNMPOid(ids, 4)), SSNMPValue::TypeOid, 0, 0, 0, 16, "1.3.6.4294967295"},
        {SSNMPValue::CreateNull(), SSNMPValue::TypeNull, 0, 0, 0, 0, ""},
        {SSNMPValue::CreateUnknown(), SSNMPValue::TypeUnknown, 0, 0, 0, 0, ""},
        {SSNMPValue::CreateNoSuchObject(), SSNMPValue::TypeNoSuchObject, 0, 0, 0, 0, ""},
        {SSNMPValue::CreateNoSuchInstance(), SSNMPValue::TypeNoSuchInstance, 0, 0, 0, 0, ""},
        {SSNMPValue::CreateEndOfMIBView(), SSNMPValue::TypeEndOfMIBView, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SSNMPValue::TypeToString(c.type));
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(c.value.toUInt32(), c.u32);
        EXPECT_EQ(c.value.toInt64(), c.i64);
        EXPECT_EQ(c.value.toUInt64(), c.u64);
        // An OID counts four bytes per sub-identifier, so four of them give 16.
        EXPECT_EQ(c.value.toByteRange().second, c.rangeSize);
        EXPECT_EQ(c.value.toByteRange().first == nullptr, c.rangeSize == 0);
        EXPECT_EQ(Display(c.value), c.display);
        // Relies on the enum order: unknown and null come first, the three exceptions are 2 to 4,
        // and types with content start at 5. Unknown and null are thus neither exceptions nor
        // valid.
        EXPECT_EQ(c.value.isException(), c.type >= 2 && c.type <= 4);
        EXPECT_EQ(c.value.isValid(), c.type >= 5);
        const SSNMPValue copy(c.value);
        EXPECT_EQ(copy, c.value);
    }
    // The 32-bit numbers' bytes are the number in host order.
    const SSNMPValue number = SSNMPValue::FromUInt32(0x01020304u);
    uint32_t back = 0;
    // Copied with memcpy, because the byte pointer need not be aligned for a 32-bit read.
    std::memcpy(&back, number.toByteRange().first, 4);
    EXPECT_EQ(back, 0x01020304u);
    EXPECT_EQ(SSNMPValue::FromOid(SSNMPOid(ids, 4)).toOid(), SSNMPOid(ids, 4));
    // Asking a number for its OID gives the empty OID.
    EXPECT_EQ(SSNMPValue::FromInt32(5).toOid().length(), 0u);
    EXPECT_EQ(
        std::string(SSNMPValue::FromIPv4Address(NetSDK::SIPAddress(0x0A000001u)).toDisplayString().c_str()),
        "10.0.0.1");
    // An IPv6 address does not fit into the four bytes of this type, so it reads as 0.
    EXPECT_EQ(SSNMPValue::FromIPv4Address(NetSDK::SIPAddress::Loopback(NetSDK::SNet::IPv6)).toUInt32(), 0u);
}

TEST(SNMPValue, TypeNames) {
    EXPECT_STREQ(SSNMPValue::TypeToString(SSNMPValue::TypeUnknown), "TypeUnknown");
    EXPECT_STREQ(SSNMPValue::TypeToString(SSNMPValue::TypeEndOfMIBView), "TypeEndOfMIBView");
    EXPECT_STREQ(SSNMPValue::TypeToString(SSNMPValue::TypeTimeTicks), "TypeTimeTicks");
    // 14 and -1 lie just outside the enum on either side and must not index past the name table.
    EXPECT_STREQ(SSNMPValue::TypeToString(static_cast<SSNMPValue::Type>(14)), "Undefined");
    EXPECT_STREQ(SSNMPValue::TypeToString(static_cast<SSNMPValue::Type>(-1)), "Undefined");
    EXPECT_TRUE(SSNMPValue::IsRawValueType(SSNMPValue::TypeOctetString));
    EXPECT_TRUE(SSNMPValue::IsRawValueType(SSNMPValue::TypeOid));
    EXPECT_FALSE(SSNMPValue::IsRawValueType(SSNMPValue::TypeCounter64));
    EXPECT_FALSE(SSNMPValue::IsRawValueType(SSNMPValue::TypeIPv4Address));
}

// toString gives text and ends at a NUL, while toByteRange gives the full content. Binary data
// must be read through the byte range: the five bytes here come out as two characters of text.
TEST(SNMPValue, StringsStopAtTheirFirstNul) {
    EXPECT_EQ(std::string(SSNMPValue::FromOctetString("ab\0cd", 5).toString().c_str()), "ab");
    EXPECT_EQ(SSNMPValue::FromOctetString("ab\0cd", 5).toByteRange().second, 5u);
    // The literal is a NUL followed by the letter x, not a hex escape.
    EXPECT_EQ(std::string(SSNMPValue::FromOctetString("\0x", 2).toString().c_str()), "");
    EXPECT_EQ(std::string(SSNMPValue::FromOctetString("", 0).toString().c_str()), "");
    // The pointer tells an empty string from a value without content, whose pointer is null.
    EXPECT_NE(SSNMPValue::FromOctetString("", 0).toByteRange().first, nullptr);  // an array even for 0
    EXPECT_EQ(std::string(SSNMPValue::FromInt32(3).toString().c_str()), "");
    // Without a NUL the whole content, not a byte beyond it.
    std::vector<unsigned char> bytes(300, 'z');
    // No NUL follows the 300 bytes, so the length alone must stop the read.
    EXPECT_EQ(SSNMPValue::FromOctetString(bytes.data(), 300).toString().length(), 300u);
}

// The type decides before the content, so the signed 100 sorts before the unsigned 1. Within
// strings the bytes decide first and then the length: "ab" comes before "ab" with a NUL, and both
// before "b".
TEST(SNMPValue, OrderIsTypeFirstThenContent) {
    const unsigned int small[] = {1, 3, 6, 2};
    // As text, 10 would sort before 2; OIDs compare by number.
    const unsigned int large[] = {1, 3, 6, 10};
    const std::vector<SSNMPValue> ascending = {
        SSNMPValue::CreateUnknown(),
        SSNMPValue::CreateNull(),
        SSNMPValue::CreateNoSuchObject(),
        SSNMPValue::FromInt32(-1),
        SSNMPValue::FromInt32(0),
        SSNMPValue::FromInt32(100),
        SSNMPValue::FromUInt32(1),
        SSNMPValue::FromUInt32(3),
        SSNMPValue::FromUInt32(0xFFFFFFFFu),
        SSNMPValue::FromCounter32(2),
        SSNMPValue::FromCounter64(0xFFFFFFFFull),
        SSNMPValue::FromCounter64(0x100000000ull),
        SSNMPValue::FromOctetString("", 0),
        SSNMPValue::FromOctetString("ab", 2),
        SSNMPValue::FromOctetString("ab\0", 3),
        SSNMPValue::FromOctetString("b", 1),
        SSNMPValue::FromOctetString("\xff", 1),  // bytes compare unsigned
        SSNMPValue::FromBitString("a", 1),
        SSNMPValue::FromOid(SSNMPOid(small, 4)),
        SSNMPValue::FromOid(SSNMPOid(large, 4)),
        SSNMPValue::FromIPv4Address(0x7F000001u),
        SSNMPValue::FromIPv4Address(0xC0A80001u),
        SSNMPValue::FromTimeTicks(0),
    };
    // Each pair is compared in both directions, so a type whose comparison is not consistent with
    // the others fails.
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
            EXPECT_EQ(ascending[i] < ascending[j], i < j);
            EXPECT_EQ(ascending[i] == ascending[j], i == j);
            EXPECT_EQ(ascending[i] >= ascending[j], i >= j);
        }
    }
    // Values without content equal any of their type.
    EXPECT_EQ(SSNMPValue(SSNMPValue::TypeEndOfMIBView), SSNMPValue::CreateEndOfMIBView());
    // Less-than must be false for equal values, or sorted containers would break.
    EXPECT_FALSE(SSNMPValue::CreateNull() < SSNMPValue::CreateNull());
}

TEST(SNMPValue, BorrowedBytesAreCopiedByEveryCopy) {
    // Allocated with new so that the bytes can be freed while the values made from them are still
    // alive.
    std::vector<unsigned char>* buffer = new std::vector<unsigned char>{'p', 'r', 'i', 'n', 't'};
    SSNMPValue borrowed;
    // Stores only the pointer, so the buffer must outlive each read through `borrowed`.
    borrowed.setOctetStringNoOwn(buffer->data(), 5);
    SSNMPValue copy(borrowed);
    SSNMPValue assigned;
    // Assignment is checked apart from the copy constructor, since each has to copy the bytes by
    // itself.
    assigned = borrowed;
    SSNMPValue bits;
    // `bits` still holds its pointer after the buffer is deleted, so only its copy is read from
    // then on.
    bits.setBitStringNoOwn(buffer->data(), 3);
    EXPECT_EQ(bits.getType(), SSNMPValue::TypeBitString);
    SSNMPValue bitsCopy(bits);
    borrowed.reset();  // frees nothing it does not own
    delete buffer;     // the borrowed bytes are gone
    EXPECT_EQ(std::string(copy.toString().c_str()), "print");
    EXPECT_EQ(std::string(assigned.toString().c_str()), "print");
    EXPECT_EQ(std::string(bitsCopy.toString().c_str()), "pri");
    // A reset value is null, not an empty string.
    EXPECT_EQ(borrowed.getType(), SSNMPValue::TypeNull);
    copy = copy;  // self-assignment keeps it
    EXPECT_EQ(std::string(copy.toString().c_str()), "print");
}

}  // namespace
