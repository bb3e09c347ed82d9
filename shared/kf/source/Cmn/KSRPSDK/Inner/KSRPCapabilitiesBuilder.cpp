/*
 * Translates a scanner's decoded inquiry replies into the capabilities record, with no exchange
 * with the device and no state of its own. The source-type bits are worked out first, because the
 * lengths and the document status depend on which sources they show. ApplyAdditionals fills the
 * optional-feature flags and Build the remaining fields, so a complete record needs both calls,
 * ApplyAdditionals first where its result decides whether the extended reply is fetched at all.
 */
#include "Cmn/KSRPSDK/Inner/KSRPCapabilitiesBuilder.h"

#include "Cmn/CrALSDK/SCrAL.h"
#include "Cmn/KSRPSDK/KSRPCapsResolution.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

const uint16_t kFlatbedSources = 0x07;
const uint16_t kFeederSources = 0x38;
const uint16_t kFlatbedLeft = 0x04;

}  // namespace

uint16_t KSRPCapabilitiesBuilder::SourceTypes(const KSRPInquiryResponse& inquiry) {
    const uint8_t type = inquiry.scannerType();
    uint16_t sources = 0;
    if (type & KSRPInquiryBits::DUPLEX_PATH)
        sources = 0x18;
    else if (type & (KSRPInquiryBits::SHEET_SHUTTLE | KSRPInquiryBits::SHEET_LINE))
        sources = 0x08;
    // DUPLEX_SIDE replaces the value chosen above instead of adding to it, so this must come
    // before the flatbed bit is or-ed in. Example: DUPLEX_PATH with FLATBED at alignment 1 gives
    // 0x18 | 0x02 = 0x1A; with DUPLEX_SIDE too it is 0x3A.
    if (type & KSRPInquiryBits::DUPLEX_SIDE) sources = (type & KSRPInquiryBits::DUPLEX_PATH) ? 0x38 : 0x28;
    if (type & KSRPInquiryBits::FLATBED) {
        // An alignment above 2 sets no bit, and the flatbed then counts as absent in
        // GetDeviceLength.
        switch (inquiry.flatbedAlignment()) {
            case 0:
                sources |= 0x01;
                break;
            case 1:
                sources |= 0x02;
                break;
            case 2:
                sources |= 0x04;
                break;
        }
    }
    return sources;
}

void KSRPCapabilitiesBuilder::GetDeviceLength(const KSRPInquiryResponse& inquiry, KSRPFIX& flatbedLength,
                                              KSRPFIX& adfLength) {
    const uint16_t sources = SourceTypes(inquiry);
    uint32_t flatbed = inquiry.maxFlatbedLength();
    uint32_t adf = inquiry.maxAdfLength();
    // The shared maximum stands in only for a source that exists; for a missing source a reported
    // zero stays zero, and a non-zero length is kept as reported.
    if (flatbed == 0 && (sources & kFlatbedSources)) flatbed = inquiry.maxLength();
    if (adf == 0 && (sources & kFeederSources)) adf = inquiry.maxLength();
    flatbedLength = KSRPFIX::FromBu(flatbed);
    adfLength = KSRPFIX::FromBu(adf);
}

void KSRPCapabilitiesBuilder::ApplyAdditionals(const KSRPInquiryResponse& inquiry, bool ignoreAdditionals,
                                               KSRPCapabilities& caps) {
    // A zero byte clears all five flags below, extendedInquiry among them, so the reader then
    // sends no EXTENDED INQUIRY.
    const uint8_t a = ignoreAdditionals ? 0 : inquiry.additionals();
    const bool crypto = CrALSDK::SCrAL::IsEnabled();
    caps.extendedInquiry = (a & KSRPInquiryBits::EXTENDED_INQUIRY) != 0;
    // Encryption and authentication need both the scanner's bit and an enabled SCrAL; the other
    // flags depend on the byte alone.
    caps.encryption = crypto && (a & KSRPInquiryBits::ENCRYPTION) != 0;
    caps.authentication = crypto && (a & KSRPInquiryBits::AUTHENTICATION) != 0;
    caps.timeoutProtocol = (a & KSRPInquiryBits::TIMEOUT) != 0;
    caps.extendedSetWindow = (a & KSRPInquiryBits::EXTENDED_SET_WND_PARAMS) != 0;
}

uint32_t KSRPCapabilitiesBuilder::InquiryResolutionsToCaps(uint32_t bits) {
    // INQUIRY bit position -> capability bit position; bits 2 and 3 have no pair.
    static const int kCapsBit[20] = {0, 2, -1, -1, 3, 4, 5, 6, 7, 10, 8, 11, 1, 9, 12, 13, 14, 15, 16, 17};
    uint32_t caps = 0;
    // Bits from 20 up are ignored, and the sign test keeps an unpaired bit from causing a shift by
    // -1, which is undefined. Example: 0x1133 has bits 0, 1, 4, 5, 8 and 12, which go to 0, 2, 3,
    // 4, 7 and 1, giving 0x9F.
    for (unsigned int i = 0; i < 20; ++i)
        if ((bits & (1u << i)) && kCapsBit[i] >= 0) caps |= 1u << kCapsBit[i];
    return caps;
}

void KSRPCapabilitiesBuilder::Build(const KSRPInquiryResponse& inquiry,
                                    const KSRPExtendedInquiryResponse& extended, KSRPCapabilities& caps) {
    const uint8_t type = inquiry.scannerType();

    caps.sourceTypes = SourceTypes(inquiry);
    GetDeviceLength(inquiry, caps.flatbedLength, caps.adfLength);
    const KSRPFIX maxWidth = KSRPFIX::FromBu(inquiry.maxWidth());
    caps.flatbedWidth = maxWidth;
    caps.adfWidth = maxWidth;

    const uint8_t rotation = extended.rotationSupport();
    // A rotation code outside 1 to 3 counts as no rotation support and also rules out the swap
    // below.
    caps.orientationMode = (rotation >= 1 && rotation <= 3) ? rotation : 0;
    if (caps.orientationMode != 0 && extended.currentOrientation() == 1) {
        // An upright scanner measures its sides the other way round.
        caps.flatbedWidth = caps.flatbedLength;
        // The width has taken the old length by now, so the length can be overwritten. Example:
        // 10200 wide and 14031 long becomes 14031 wide and 10200 long.
        caps.flatbedLength = maxWidth;
        caps.adfWidth = caps.adfLength;
        caps.adfLength = maxWidth;
        caps.sourceTypes |= kFlatbedLeft;
    }
    // Without a feeder bit this stays false whatever the document status says.
    caps.documentLoaded =
        (caps.sourceTypes & kFeederSources) != 0 && inquiry.documentStatus() == KSRPInquiryBits::LOADED;

    caps.resolutions = InquiryResolutionsToCaps(inquiry.resolutionBits());

    // Only these four compositions have a capability bit; any others the scanner reports are
    // dropped.
    const uint8_t compositions = inquiry.imageCompositions();
    caps.imageCompositions = 0;
    if (compositions & KSRPInquiryBits::LINEART) caps.imageCompositions |= 1;
    if (compositions & KSRPInquiryBits::HALF_TONE) caps.imageCompositions |= 2;
    if (compositions & KSRPInquiryBits::GRAY8) caps.imageCompositions |= 4;
    if (compositions & KSRPInquiryBits::RGB24) caps.imageCompositions |= 8;

    caps.startFromScanner = (type & KSRPInquiryBits::START_FROM_SCANNER) != 0;
    caps.pageCount = (type & KSRPInquiryBits::PAGE_COUNT) != 0;
    caps.supportAnotherPage = extended.supportAnotherPage() == 1;
    caps.filled = true;

    caps.brightness = extended.brightness();
    caps.contrast = extended.contrast();
    caps.blurSharpness = extended.blurSharpness();
    caps.backgroundRemoval = extended.backgroundRemoval();
    caps.fringeRemoval = extended.fringeRemoval() != 0;
    caps.extendedBrightness = extended.extendedBrightness() != 0;
    caps.scannerOrientation =
        extended.currentOrientation() == 1 ? KSRPDocOrientation::UPRIGHT : KSRPDocOrientation::SIDEWAYS;
    // Codes move up by one so that 0 can mean an unknown mode.
    switch (extended.encryptionMode()) {
        case 0:
            caps.encryptionMode = 1;
            break;
        case 1:
            caps.encryptionMode = 2;
            break;
        default:
            caps.encryptionMode = 0;
            break;
    }
    caps.accountingModes = extended.accountingModes() & 0x0F;
    caps.drqmModeSupport = extended.drqmModeSupport() != 0;

    caps.flatbedColorResolutions = KSRPExtendedResolution::SetToCaps(extended.flatbedColorResolutions());
    caps.adfColorResolutions = KSRPExtendedResolution::SetToCaps(extended.adfColorResolutions());
    caps.flatbedGrayResolutions = KSRPExtendedResolution::SetToCaps(extended.flatbedGrayResolutions());
    caps.adfGrayResolutions = KSRPExtendedResolution::SetToCaps(extended.adfGrayResolutions());
    caps.flatbedBwResolutions = KSRPExtendedResolution::SetToCaps(extended.flatbedBwResolutions());
    caps.adfBwResolutions = KSRPExtendedResolution::SetToCaps(extended.adfBwResolutions());
    caps.colorMixedRotationThreshold = KSRPExtendedResolution::CodeToCaps(extended.colorThreshold());
    caps.grayMixedRotationThreshold = KSRPExtendedResolution::CodeToCaps(extended.grayThreshold());
    caps.bwMixedRotationThreshold = KSRPExtendedResolution::CodeToCaps(extended.bwThreshold());
    caps.defaultUiResolution = KSRPExtendedResolution::CodeToCaps(extended.defaultUiResolution());

    caps.vendor = inquiry.vendor();
    caps.product = inquiry.product();
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
