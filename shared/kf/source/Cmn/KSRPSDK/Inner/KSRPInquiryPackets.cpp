/*
 * Splits the vendor and product words out of an INQUIRY reply and turns the resolution encodings
 * of the extended reply into capability bits. Both text getters run one splitter over the same
 * 32-byte field, so they agree on where the vendor stops. The two resolution mappings name the
 * same nine square pairs, so a change to one usually belongs in the other too.
 */
#include "Cmn/KSRPSDK/Inner/KSRPInquiryPackets.h"

#include <string>

#include "Cmn/KSRPSDK/KSRPCapsResolution.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

// Length of the vendor word, and where the product starts.
void SplitIdentification(const uint8_t* text, unsigned int size, unsigned int& vendorEnd,
                         unsigned int& productBegin) {
    // For "AB  CD" and trailing NULs the vendor ends at 2 and the product begins at 4; a field of
    // blanks gives 0 and size.
    vendorEnd = 0;
    while (vendorEnd < size && text[vendorEnd] != ' ' && text[vendorEnd] != 0) ++vendorEnd;
    productBegin = vendorEnd;
    while (productBegin < size && (text[productBegin] == ' ' || text[productBegin] == 0)) ++productBegin;
}

TKFString<char> Text(const uint8_t* begin, unsigned int count) {
    // The field need not hold a NUL, so count bounds the copy, and c_str() supplies the
    // terminator.
    const std::string text(reinterpret_cast<const char*>(begin), count);
    return TKFString<char>(text.c_str());
}

}  // namespace

TKFString<char> KSRPInquiryResponse::vendor() const {
    unsigned int vendorEnd, productBegin;
    SplitIdentification(data + ID_OFFSET, ID_SIZE, vendorEnd, productBegin);
    return Text(data + ID_OFFSET, vendorEnd);
}

TKFString<char> KSRPInquiryResponse::product() const {
    const uint8_t* text = data + ID_OFFSET;
    unsigned int vendorEnd, productEnd;
    SplitIdentification(text, ID_SIZE, vendorEnd, productEnd);
    // The splitter left the product's start in productEnd; it is kept before the loop moves
    // productEnd on.
    const unsigned int productBegin = productEnd;
    while (productEnd < ID_SIZE && text[productEnd] != 0) ++productEnd;
    return Text(text + productBegin, productEnd - productBegin);
}

uint32_t KSRPExtendedResolution::SetToCaps(uint16_t set) {
    static const struct {
        uint16_t bit;
        uint32_t caps;
    } kMap[] = {
        {0x0001, KSRPCapsResolution::_75x75},     {0x0002, KSRPCapsResolution::_100x100},
        {0x0004, KSRPCapsResolution::_150x150},   {0x0008, KSRPCapsResolution::_200x200},
        {0x0010, KSRPCapsResolution::_300x300},   {0x0040, KSRPCapsResolution::_600x600},
        {0x0080, KSRPCapsResolution::_1200x1200}, {0x0100, KSRPCapsResolution::_2400x2400},
        {0x0200, KSRPCapsResolution::_4800x4800},
    };
    uint32_t caps = 0;
    // A set of 0x0012 gives the 100 and 300 dpi pairs.
    for (const auto& entry : kMap)
        if (set & entry.bit) caps |= entry.caps;
    return caps;
}

uint32_t KSRPExtendedResolution::CodeToCaps(uint8_t code) {
    // The index is the code, so the zero at 6 holds a place: without it code 7 would give 1200 dpi
    // instead of 600.
    static const uint32_t kByCode[] = {
        0,
        KSRPCapsResolution::_75x75,
        KSRPCapsResolution::_100x100,
        KSRPCapsResolution::_150x150,
        KSRPCapsResolution::_200x200,
        KSRPCapsResolution::_300x300,
        0,
        KSRPCapsResolution::_600x600,
        KSRPCapsResolution::_1200x1200,
        KSRPCapsResolution::_2400x2400,
        KSRPCapsResolution::_4800x4800,
    };
    return code < sizeof kByCode / sizeof kByCode[0] ? kByCode[code] : 0;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
