#pragma once

#include <cstdint>

#include "Cmn/KSRPSDK/Inner/KSRPInquiryPackets.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPFIX.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Turns the INQUIRY and EXTENDED INQUIRY replies into capabilities.
struct KSRPCapabilitiesBuilder {
    // The capabilities' source-type bits from the scanner type and the flatbed alignment.
    static uint16_t SourceTypes(const KSRPInquiryResponse& inquiry);

    // The flatbed and feeder lengths; a zero length of a source the scanner has is the maximum window
    // length.
    static void GetDeviceLength(const KSRPInquiryResponse& inquiry, KSRPFIX& flatbedLength,
                                KSRPFIX& adfLength);

    // Which optional features the Additionals byte announces; with ignoreAdditionals none.
    static void ApplyAdditionals(const KSRPInquiryResponse& inquiry, bool ignoreAdditionals,
                                 KSRPCapabilities& caps);

    // Every field but those of ApplyAdditionals. `extended` holds the neutral defaults when the
    // scanner has no EXTENDED INQUIRY.
    static void Build(const KSRPInquiryResponse& inquiry, const KSRPExtendedInquiryResponse& extended,
                      KSRPCapabilities& caps);

    // The 20 INQUIRY resolution bits as capability pair bits.
    static uint32_t InquiryResolutionsToCaps(uint32_t bits);
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
