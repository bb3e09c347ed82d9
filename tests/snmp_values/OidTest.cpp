/*
 * Checks the object identifier type: parsing and printing, ordering, prefixes and slices, and
 * growth from inline storage to the heap. Values are built from number lists and compared with
 * values built another way, so equality must depend on the content and not on where it is stored.
 * Calls that fail must leave their output as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPOid.h"

using KestrinFramework::TKFString;
using KestrinFramework::SNMPSDK2::SSNMPOid;

namespace {

// An empty list gives the empty OID, since the count is then 0.
SSNMPOid Oid(std::vector<unsigned int> ids) {
    return SSNMPOid(ids.data(), static_cast<unsigned int>(ids.size()));
}

// Copies the characters at once, because the string returned by toString is gone when the
// statement ends.
std::string Text(const SSNMPOid& id) {
    return id.toString().c_str();
}

TEST(SNMPOid, ParsesAndPrintsDottedText) {
    // Cut to 32 bits, 4294967296 would become 0 and 18446744073709551617 would become 1, both
    // valid but different OIDs. Such texts must therefore be refused whole.
    const struct {
        const char* text;
        const char* printed;  // null: refused
        unsigned int length;
    } cases[] = {
        {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0", 9},
        {".1.3.6.1.2.1.43", "1.3.6.1.2.1.43", 7},
        {"1.3.6.1.4.1.4294967295", "1.3.6.1.4.1.4294967295", 7},
        // Beyond 32 bits the library would keep the number, and cutting it would name another object.
        {"1.3.6.1.4.1.4294967296", nullptr, 0},
        {"1.3.6.1.4.1.18446744073709551617.1", nullptr, 0},
        {"1.3.x.1", nullptr, 0},
        {"", nullptr, 0},
        {"sysDescr.0", nullptr, 0},  // no MIB is read: names do not parse
        {"1.3.6.1;rm -rf /", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand with a value no case uses, so a refused text that still wrote
        // something would be noticed.
        SSNMPOid id = Oid({9, 9, 9});
        const bool parsed = SSNMPOid::FromString(TKFString<char>(c.text), id);
        if (c.printed == nullptr) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(id, Oid({9, 9, 9}));  // untouched
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_EQ(id.length(), c.length);
        EXPECT_EQ(Text(id), c.printed);
        SSNMPOid again;
        // Printed text must parse back to the same OID.
        ASSERT_TRUE(SSNMPOid::FromString(id.toString(), again));
        EXPECT_EQ(again, id);
    }
    EXPECT_EQ(Text(SSNMPOid()), "");
}

TEST(SNMPOid, RejectsTextLongerThanTheSNMPLimit) {
    std::string text = "1";
    // One number plus 128 more makes 129 sub-identifiers, one above the limit of 128.
    for (int i = 0; i < 128; ++i) text += ".1";
    SSNMPOid id = Oid({7});
    EXPECT_FALSE(SSNMPOid::FromString(TKFString<char>(text.c_str()), id));
    EXPECT_EQ(id, Oid({7}));
}

// Compares each pair in both directions, so all operators must agree. A prefix sorts before its
// extensions. As text, 10 would come before 2, and as a signed number 2147483648 would be
// negative; both would break the order.
TEST(SNMPOid, OrderComparesSubIdentifiersAsUnsignedNumbers) {
    // Each row is strictly ascending.
    const std::vector<std::vector<SSNMPOid>> ascending = {
        {Oid({}), Oid({0}), Oid({1, 3, 6}), Oid({1, 3, 6, 1}), Oid({1, 3, 6, 2}), Oid({1, 3, 6, 10}),
         Oid({1, 3, 6, 2147483648u}), Oid({1, 3, 6, 4294967295u}), Oid({2})},
    };
    for (const auto& row : ascending) {
        for (size_t i = 0; i < row.size(); ++i) {
            for (size_t j = 0; j < row.size(); ++j) {
                SCOPED_TRACE(Text(row[i]) + " vs " + Text(row[j]));
                EXPECT_EQ(row[i] < row[j], i < j);
                EXPECT_EQ(row[i] == row[j], i == j);
                EXPECT_EQ(row[i] <= row[j], i <= j);
                EXPECT_EQ(row[i] >= row[j], i >= j);
                EXPECT_EQ(row[i] > row[j], i > j);
            }
        }
    }
}

// The empty OID is a prefix and a suffix of every OID, and an OID is both for itself. A longer OID
// is never a prefix or suffix of a shorter one, so the length has to be checked before the
// content.
TEST(SNMPOid, PrefixesSuffixesAndSlices) {
    const SSNMPOid o = Oid({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(o.startsWith(SSNMPOid()));
    EXPECT_TRUE(o.endsWith(SSNMPOid()));
    EXPECT_TRUE(o.startsWith(o));
    EXPECT_TRUE(o.endsWith(o));
    EXPECT_TRUE(o.startsWith(Oid({1, 2, 3})));
    EXPECT_FALSE(o.startsWith(Oid({1, 2, 4})));
    EXPECT_TRUE(o.endsWith(Oid({7, 8})));
    EXPECT_FALSE(o.endsWith(Oid({6, 8})));
    EXPECT_FALSE(Oid({1, 2}).startsWith(Oid({1, 2, 3})));
    EXPECT_FALSE(Oid({2, 3}).endsWith(Oid({1, 2, 3})));

    // The arguments are start and count. From position 5 only three of eight entries are left, so
    // a count of 10 is cut to 3. A start at the end, 8, gives the empty OID.
    EXPECT_EQ(SSNMPOid(o, 5, 10), Oid({6, 7, 8}));
    EXPECT_EQ(SSNMPOid(o, 2, 3), Oid({3, 4, 5}));
    EXPECT_EQ(SSNMPOid(o, 2, 0), SSNMPOid());
    EXPECT_EQ(SSNMPOid(o, 8), SSNMPOid());
    EXPECT_EQ(SSNMPOid(o, 8, 1), SSNMPOid());
    EXPECT_EQ(SSNMPOid(o, 6), Oid({7, 8}));
    // A single number is a length, not a sub-identifier: this makes three zeros, not the OID 3.
    EXPECT_EQ(SSNMPOid(3u), Oid({0, 0, 0}));
}

TEST(SNMPOid, LongOidsGrowOnTheHeapAndStayEqualHoweverBuilt) {
    std::vector<unsigned int> first(100), all(200);
    // Each entry is different, so an entry copied to the wrong place breaks the comparisons below.
    for (unsigned int i = 0; i < 200; ++i) all[i] = i * 7919u;
    std::copy(all.begin(), all.begin() + 100, first.begin());
    const SSNMPOid a(all.data(), 100);
    const SSNMPOid b(all.data() + 100, 100);

    SSNMPOid sum = a;
    sum += b;
    EXPECT_EQ(sum.length(), 200u);
    EXPECT_EQ(sum, SSNMPOid(all.data(), 200));
    EXPECT_EQ(a + b, sum);
    EXPECT_EQ(SSNMPOid(sum, 100), b);
    EXPECT_EQ(SSNMPOid(sum, 0, 100), a);

    SSNMPOid copy(sum);
    copy = copy;  // self-assignment keeps it
    EXPECT_EQ(copy, sum);
    copy = a;  // back from the heap to the inline storage
    EXPECT_EQ(copy, a);

    SSNMPOid doubled = sum;
    doubled += doubled;  // the heap array is read while a new one is filled
    ASSERT_EQ(doubled.length(), 400u);
    EXPECT_EQ(SSNMPOid(doubled, 200), sum);
    SSNMPOid small = Oid({1, 2});
    // The same self-append on a short OID, where source and target are the same object.
    small += small;
    EXPECT_EQ(small, Oid({1, 2, 1, 2}));

    // A slice of its own content.
    SSNMPOid::FromRaw(doubled.raw() + 1, 150, doubled);
    // The source was part of the target's own array. `doubled` began with the 200 entries of
    // `all`, so skipping one and taking 150 gives entries 1 to 150.
    EXPECT_EQ(doubled, SSNMPOid(all.data() + 1, 150));
    doubled.reset();
    EXPECT_EQ(doubled.length(), 0u);
}

// Unlike parsing, raw input is cut and not refused: 0x1FFFFFFFF becomes 0xFFFFFFFF, and
// 0x100000002 becomes 2.
TEST(SNMPOid, FromRawCutsWideEntriesToTheirLow32Bits) {
    const unsigned long wide[] = {1, 0x1FFFFFFFFul, 3};
    const unsigned long long wider[] = {0x100000002ull, 5};
    EXPECT_EQ(SSNMPOid(wide, 3), Oid({1, 0xFFFFFFFFu, 3}));
    EXPECT_EQ(SSNMPOid(wider, 2), Oid({2, 5}));
    SSNMPOid out = Oid({4});
    // A count of 0 empties the target; the old content does not stay.
    SSNMPOid::FromRaw(wide, 0, out);
    EXPECT_EQ(out.length(), 0u);
}

}  // namespace
