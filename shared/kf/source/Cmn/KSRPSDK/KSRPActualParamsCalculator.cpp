/*
 * Turns a scan request and a scanner's capabilities into the resolutions, orientation and host
 * rotation flag a job will use. Each resolution set is a bit mask of X-by-Y pairs, so support
 * tests are mask operations and nearness is counted in bit positions, not in dpi. The steps run in
 * a fixed order and pass results through the public fields: orientation first, then resolution,
 * then the rotation decision, which reads both. The query methods change nothing and pick the set
 * or threshold that fits the source and composition.
 */
#include "Cmn/KSRPSDK/KSRPActualParamsCalculator.h"

#include "Cmn/Base/SLogger.h"
#include "Cmn/KSRPSDK/KSRPCapsResolution.h"

namespace KestrinFramework {
namespace KSRPSDK {

namespace {

const char kFile[] = "Cmn/KSRPSDK/KSRPActualParamsCalculator";

// The logger is created on the first call and then reused, so it does not depend on the
// initialisation order of globals in other files.
const Logger::SLogger& Log() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_KSRP_SDK");
    return logger;
}

// This union serves twice: as the last fallback for an empty source set, and as the test of
// whether the scanner offers a pair at all.
uint32_t AllResolutions(const KSRPCapabilities& caps) {
    return caps.resolutions | caps.flatbedColorResolutions | caps.adfColorResolutions |
           caps.flatbedGrayResolutions | caps.adfGrayResolutions | caps.flatbedBwResolutions |
           caps.adfBwResolutions;
}

// The set of one source for a composition, falling back to colour and then to every set.
uint32_t SourceResolutions(const KSRPCapabilities& caps, KSRPParamImageComposition::E composition,
                           uint32_t color, uint32_t gray, uint32_t bw) {
    // With gray 0 and color 0x11, a GRAY request gets 0x11; with both 0 it gets the union of the
    // seven sets.
    switch (composition) {
        case KSRPParamImageComposition::GRAY:
            if (gray != 0) return gray;
            break;
        case KSRPParamImageComposition::LINEART:
        case KSRPParamImageComposition::HALF_TONE:
            if (bw != 0) return bw;
            break;
        case KSRPParamImageComposition::RGB:
            break;
        // A composition outside the four named values goes straight to the union without trying
        // the colour set.
        default:
            return AllResolutions(caps);
    }
    return color != 0 ? color : AllResolutions(caps);
}

// KSRPCapsResolution::toString gives an empty text for 0, which would leave a gap in the log line,
// so 0 gets a word of its own.
const char* PairTextOrUndefined(uint32_t bit) {
    return bit == 0 ? "UNDEFINED" : KSRPCapsResolution::toString(bit);
}

}  // namespace

KSRPActualParamsCalculator::KSRPActualParamsCalculator()
    : actualXResolution(75),
      actualYResolution(75),
      rotateImageOnHost(false),
      docOrientation(KSRPDocOrientation::SIDEWAYS) {}

KSRPActualParamsCalculator::~KSRPActualParamsCalculator() {}

// If the resolution step fails, docOrientation has already been updated while the resolutions and
// rotateImageOnHost keep their earlier values, so the fields belong together only after a true
// result.
bool KSRPActualParamsCalculator::init(const KSRPCapabilities& caps, const KSRPParameters& params) {
    calculateDocOrientation(caps, params);
    if (!calculateActualResolutions(caps, params)) return false;
    return calculateRotationImageOnHost(caps, params);
}

void KSRPActualParamsCalculator::calculateDocOrientation(const KSRPCapabilities& caps,
                                                         const KSRPParameters& params) {
    // A scanner with orientation mode 0 gets SIDEWAYS whatever was requested. UPRIGHT therefore
    // leaves here only with a nonzero mode, which the rotation step relies on.
    if (caps.orientationMode == 0)
        docOrientation = KSRPDocOrientation::SIDEWAYS;
    else if (params.orientation == KSRPDocOrientation::DEVICE_DEFINED)
        docOrientation = caps.scannerOrientation;
    else if (params.orientation == KSRPDocOrientation::UPRIGHT)
        docOrientation = KSRPDocOrientation::UPRIGHT;
    else
        docOrientation = KSRPDocOrientation::SIDEWAYS;
}

// The two resolution fields are written together and only on success; each false return leaves
// them as they were.
bool KSRPActualParamsCalculator::calculateActualResolutions(const KSRPCapabilities& caps,
                                                            const KSRPParameters& params) {
    static const char kFunction[] = "calculateActualResolutions";
    const Logger::SLogger& log = Log();
    const char* xText = KSRPParamResolution::toString(params.xResolution);
    const char* yText = KSRPParamResolution::toString(params.yResolution);

    // Only exact pairs of the table convert: 300 by 600 gives 0x20, while 150 by 300 gives 0 and
    // is refused below.
    uint32_t bit = KSRPCapsResolution::FromDpi(params.xResolution, params.yResolution);
    log.formattedLog(0, kFile, kFunction, __LINE__, "Resolution conversion: [%tsx%ts]->%ts", xText, yText,
                     KSRPCapsResolution::toString(bit));
    if (bit == 0) {
        log.formattedLog(4, kFile, kFunction, __LINE__, "Undefined resolution");
        return false;
    }

    const uint32_t offered = getResolutions(caps, params);
    if ((offered & bit) != 0) {
        actualXResolution = params.xResolution;
        actualYResolution = params.yResolution;
        return true;
    }
    // This is not yet a failure, hence the low level: the request can still be moved to another
    // pair.
    log.formattedLog(
        0, kFile, kFunction, __LINE__, "Cannot find resolution [%ts] in [%ts] resolution list [%ts]",
        KSRPCapsResolution::toString(bit), KSRPParamSourceType::toString(getDocSourceType(caps, params)),
        KSRPCapsResolution::toStringEx(offered).c_str());

    // Substitution is allowed only for a pair that some source or composition offers. A pair found
    // in none of the sets is refused instead of being moved.
    const uint32_t all = AllResolutions(caps);
    if ((all & bit) == 0) {
        log.formattedLog(4, kFile, kFunction, __LINE__, "Not supported resolutions: [%tsx%ts] -> [ %ts ]",
                         xText, yText, KSRPCapsResolution::toStringEx(all).c_str());
        return false;
    }
    log.formattedLog(0, kFile, kFunction, __LINE__, "Resolution [%ts] is found in common res list [%ts]",
                     KSRPCapsResolution::toString(bit), KSRPCapsResolution::toStringEx(all).c_str());

    // The walk direction comes from comparing the set and the bit as numbers, so a request between
    // two offered pairs may go to the higher one.
    if (offered >= bit) {
        while (bit != 0 && (offered & bit) == 0) bit <<= 1;
    } else {
        while (bit != 0 && (offered & bit) == 0) bit >>= 1;
    }
    // For example, 600x600 (0x80) asked of a source offering 75x75 and 300x300 (0x11) walks down,
    // as 0x11 is below 0x80, through 0x40 and 0x20 to 0x10, which is 300x300. The set is nonzero
    // here, because the union contains the requested bit, so the walk ends on an offered bit.
    log.formattedLog(0, kFile, kFunction, __LINE__, "Nearest supported resolution is %ts",
                     PairTextOrUndefined(bit));

    uint32_t x = 0, y = 0;
    // This fails when the walk ended on a bit above the 18 known pairs, which a capability set may
    // carry.
    if (!KSRPCapsResolution::ToDpi(bit, x, y)) {
        log.formattedLog(4, kFile, kFunction, __LINE__, "Cannot convert resolution: %d [%ts]",
                         static_cast<int>(bit), PairTextOrUndefined(bit));
        return false;
    }
    actualXResolution = x;
    actualYResolution = y;
    return true;
}

bool KSRPActualParamsCalculator::calculateRotationImageOnHost(const KSRPCapabilities& caps,
                                                              const KSRPParameters& params) {
    // Only an upright document can need turning by the host, so the mode is not looked at for the
    // others.
    if (docOrientation != KSRPDocOrientation::UPRIGHT) {
        rotateImageOnHost = false;
        return true;
    }
    switch (caps.orientationMode) {
        case 1:
            rotateImageOnHost = false;
            return true;
        case 2:
            rotateImageOnHost = true;
            return true;
        // Pair bits are compared as numbers, so "above" means later in the pair table. With a
        // threshold of 0x10 (300x300), a 600x600 job (0x80) is turned on the host, while a 300x300
        // job is not, because the comparison is strict. The actual resolutions are used, not the
        // requested ones.
        case 3: {
            const uint32_t threshold = getMixedThreshold(caps, params);
            rotateImageOnHost = threshold != 0 &&
                                threshold < KSRPCapsResolution::FromDpi(actualXResolution, actualYResolution);
            return true;
        }
    }
    // Within init this is reached only for a mode above 3, since mode 0 has already forced
    // SIDEWAYS.
    return false;
}

KSRPParamSourceType::E KSRPActualParamsCalculator::getDocSourceType(const KSRPCapabilities& caps,
                                                                    const KSRPParameters& params) const {
    // AUTO depends on the documentLoaded flag of the record passed in, so the same request can get
    // another resolution set once that flag changes.
    if (params.documentSource != KSRPParamSourceType::AUTO) return params.documentSource;
    return caps.documentLoaded ? KSRPParamSourceType::ADF : KSRPParamSourceType::FLATBED;
}

uint32_t KSRPActualParamsCalculator::getResolutions(const KSRPCapabilities& caps,
                                                    const KSRPParameters& params) const {
    // Every source other than FLATBED uses the feeder sets; AUTO has been resolved by then.
    if (getDocSourceType(caps, params) != KSRPParamSourceType::FLATBED)
        return getADFResolutions(caps, params);
    return getFBResolutions(caps, params);
}

uint32_t KSRPActualParamsCalculator::getFBResolutions(const KSRPCapabilities& caps,
                                                      const KSRPParameters& params) const {
    // The three sets share one type and are told apart by position only: colour, gray, black and
    // white. A swapped pair would still compile.
    return SourceResolutions(caps, params.imageComposition, caps.flatbedColorResolutions,
                             caps.flatbedGrayResolutions, caps.flatbedBwResolutions);
}

uint32_t KSRPActualParamsCalculator::getADFResolutions(const KSRPCapabilities& caps,
                                                       const KSRPParameters& params) const {
    return SourceResolutions(caps, params.imageComposition, caps.adfColorResolutions, caps.adfGrayResolutions,
                             caps.adfBwResolutions);
}

uint32_t KSRPActualParamsCalculator::getMixedThreshold(const KSRPCapabilities& caps,
                                                       const KSRPParameters& params) const {
    // Gray and black-and-white fall back to the colour threshold when their own is 0. An unlisted
    // composition yields 0, which keeps mixed rotation off the host.
    switch (params.imageComposition) {
        case KSRPParamImageComposition::GRAY:
            return caps.grayMixedRotationThreshold != 0 ? caps.grayMixedRotationThreshold
                                                        : caps.colorMixedRotationThreshold;
        case KSRPParamImageComposition::LINEART:
        case KSRPParamImageComposition::HALF_TONE:
            return caps.bwMixedRotationThreshold != 0 ? caps.bwMixedRotationThreshold
                                                      : caps.colorMixedRotationThreshold;
        case KSRPParamImageComposition::RGB:
            return caps.colorMixedRotationThreshold;
    }
    return 0;
}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
