#pragma once

#include <cstdint>

#include "Cmn/KSRPSDK/Inner/KSRPInquiryPackets.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPRes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Reads a scanner's capabilities through its INQUIRY and, when it has one, its EXTENDED INQUIRY.
// The session keeps one beside its protocol and takes the two INQUIRY fields it needs from it.
class KSRPCapabilitiesReader {
public:
    KSRPCapabilitiesReader(KSRPProtocol& protocol, const KSRPSessionConfig& config);

    // A failed inquiry leaves the record as it was and returns the protocol's result.
    KSRPRes::E getCapabilities(KSRPProtocol::InquiryType type, KSRPCapabilities& caps);
    // Endpoint zero first; the bulk pipes when the link or the device has no endpoint zero.
    KSRPRes::E getCapabilitiesUSBAuto(KSRPCapabilities& caps);
    KSRPRes::E getCapabilitiesStandard(KSRPCapabilities& caps);
    KSRPRes::E getCapabilitiesOnEndPointZero(KSRPCapabilities& caps);

    // Byte 50 (compressions) and byte 49 (colour structure) of the last INQUIRY that succeeded.
    uint16_t inquiryCompressions() const { return m_inquiryCompressions; }
    uint32_t colorStructure() const { return m_colorStructure; }

private:
    KSRPProtocol& m_protocol;
    bool m_ignoreAdditionals;
    uint16_t m_inquiryCompressions;
    uint32_t m_colorStructure;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
