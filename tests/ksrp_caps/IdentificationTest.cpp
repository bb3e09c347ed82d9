/*
 * Checks how the 32 identification bytes of an INQUIRY reply split into vendor and product. The
 * vendor ends at the first space or NUL, the whole run of separators after it is skipped, and the
 * rest is the product, trailing spaces included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Cmn/KSRPSDK/Inner/KSRPInquiryPackets.h"

namespace {

using KestrinFramework::KSRPSDK::Inner::KSRPInquiryResponse;

TEST(InquiryIdentification, VendorAndProduct) {
    const struct {
        // A std::string, so that a case can carry NULs: the one built with length 12 has four
        // separator bytes between ACME and Scan.
        std::string field;  // the identification bytes, NUL-padded to 32
        const char* vendor;
        const char* product;
    } cases[] = {
        {"ACME  Scan Pro", "ACME", "Scan Pro"},
        {"ACME Scan Pro                   ", "ACME", "Scan Pro                   "},
        {" ACME Scan", "", "ACME Scan"},
        {std::string("ACME\0\0 \0Scan", 12), "ACME", "Scan"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", ""},
        {"VENDOR  ModelThatRunsToTheEnd!!", "VENDOR", "ModelThatRunsToTheEnd!!"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        KSRPInquiryResponse reply;
        ASSERT_LE(c.field.size(), KSRPInquiryResponse::ID_SIZE);
        std::memcpy(reply.data + KSRPInquiryResponse::ID_OFFSET, c.field.data(), c.field.size());
        // The byte after the field must not leak into the product.
        reply.data[36] = 'X';
        EXPECT_STREQ(reply.vendor().c_str(), c.vendor);
        EXPECT_STREQ(reply.product().c_str(), c.product);
    }
}

}  // namespace
