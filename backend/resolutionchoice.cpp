/*
 * Finds the resolution pair to request from the device and the whole factors that relate it to the
 * resolution the front end wants. Choose first takes the stepwise answer, which walks down from
 * large pairs to small ones, and turns to BestDivisorPair when the device's set lacks that pair.
 * isResolutionDeliverable and calculateResolutionAndGetResultScale both rest on Choose, so the yes
 * or no and the actual pair agree. The sets are bit masks of pairs, as getResolutions gathers them
 * from the capabilities, and a set of 0 counts as unknown.
 */
#include "backend/resolutionchoice.h"

#include <cstdint>

#include "Cmn/KSRPSDK/KSRPCapsResolution.h"
#include "backend/utils/backendlog.h"

using namespace KestrinFramework::KSRPSDK;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("driver");
    return logger;
}

typedef KSRPParamResolution::E Dpi;

// For a listed request, x times scaleX and y times scaleY both equal the requested dpi.
struct Choice {
    Dpi x;
    Dpi y;
    unsigned scaleX;
    unsigned scaleY;
};

bool Has(unsigned set, unsigned bit) {
    return (set & (1u << bit)) != 0;
}

// h is the request divided by 600. The full pair comes first, then the mixed ones, where the
// weaker axis gets twice the factor. The closing 300x300 is returned without a look at the set;
// Choose makes that check.
Choice Step600(unsigned set, unsigned h) {
    if (Has(set, 7)) return {KSRPParamResolution::_600, KSRPParamResolution::_600, h, h};
    if (Has(set, 5)) return {KSRPParamResolution::_300, KSRPParamResolution::_600, 2 * h, h};
    if (Has(set, 6)) return {KSRPParamResolution::_600, KSRPParamResolution::_300, h, 2 * h};
    return {KSRPParamResolution::_300, KSRPParamResolution::_300, 2 * h, 2 * h};
}

// g is the request divided by 1200, so the step down to 600 doubles it.
Choice Step1200(unsigned set, unsigned g) {
    if (Has(set, 11)) return {KSRPParamResolution::_1200, KSRPParamResolution::_1200, g, g};
    if (Has(set, 8)) return {KSRPParamResolution::_600, KSRPParamResolution::_1200, 2 * g, g};
    if (Has(set, 10)) return {KSRPParamResolution::_1200, KSRPParamResolution::_600, g, 2 * g};
    return Step600(set, 2 * g);
}

// f is the request divided by 2400. For 4800 with only bit 7 set, f is 2, Step1200 gets 4 and
// Step600 gets 8, which ends at 600x600 with factor 8.
Choice Step2400(unsigned set, unsigned f) {
    if (Has(set, 13)) return {KSRPParamResolution::_2400, KSRPParamResolution::_2400, f, f};
    if (Has(set, 12)) return {KSRPParamResolution::_1200, KSRPParamResolution::_2400, 2 * f, f};
    if (Has(set, 9)) return {KSRPParamResolution::_600, KSRPParamResolution::_2400, 4 * f, f};
    return Step1200(set, 2 * f);
}

Choice Stepwise(Dpi requested, unsigned set) {
    switch (requested) {
        case KSRPParamResolution::_75:
        case KSRPParamResolution::_100:
        case KSRPParamResolution::_150:
        case KSRPParamResolution::_200:
        case KSRPParamResolution::_300:
            return {requested, requested, 1, 1};
        case KSRPParamResolution::_600:
            return Step600(set, 1);
        case KSRPParamResolution::_1200:
            return Step1200(set, 1);
        case KSRPParamResolution::_2400:
            return Step2400(set, 1);
        // Pairs above 2400 are not tried in the steps; a set that holds only such pairs is left to
        // BestDivisorPair.
        case KSRPParamResolution::_4800:
            return Step2400(set, 2);
        case KSRPParamResolution::_9600:
            return Step2400(set, 4);
    }
    // Reached by a value that matches no case: 300x300 unscaled.
    return {KSRPParamResolution::_300, KSRPParamResolution::_300, 1, 1};
}

// The pair of the set with the most optical dots whose both resolutions divide the request; false when
// none does. A device asked for a pair it lacks scans another one, so the stepwise choice only stands
// when its pair is in the set.
bool BestDivisorPair(uint32_t requested, unsigned set, Choice& choice) {
    uint64_t bestDots = 0;
    for (unsigned bit = 0; bit < KSRPCapsResolution::PAIR_COUNT; ++bit) {
        uint32_t x = 0, y = 0;
        // ToDpi has to succeed before the remainders below, since x and y start at 0 and would
        // otherwise be divisors.
        if (!Has(set, bit) || !KSRPCapsResolution::ToDpi(1u << bit, x, y)) continue;
        if (requested % x != 0 || requested % y != 0) continue;
        const uint64_t dots = static_cast<uint64_t>(x) * y;
        // On equal dots the pair with the lower bit stays.
        if (dots <= bestDots) continue;
        bestDots = dots;
        choice = {static_cast<Dpi>(x), static_cast<Dpi>(y), requested / x, requested / y};
    }
    // choice is written only when a pair was found, so after a false the caller's stepwise choice
    // is intact.
    return bestDots != 0;
}

bool IsListed(Dpi requested) {
    return KSRPParamResolution::toString(requested)[0] != '\0';
}

// The pair to ask for: the stepwise choice when the set is unknown or holds its pair, else the best
// divisor pair of the set for a listed request. False when the set reaches the request by neither;
// the stepwise choice then stands.
bool Choose(Dpi requested, unsigned set, Choice& choice) {
    // For 600 and a set of 75x75 alone, the steps end at 300x300, which the set lacks; 75 divides
    // 600, so the answer is 75x75 with factor 8. For 100 and the same set, 75 leaves a remainder,
    // so the result is false and 100x100 stays in choice.
    choice = Stepwise(requested, set);
    if (set == 0 || (set & KSRPCapsResolution::FromDpi(choice.x, choice.y)) != 0) return true;
    return IsListed(requested) && BestDivisorPair(static_cast<uint32_t>(requested), set, choice);
}

}  // namespace

unsigned allResolutions(const KSRPCapabilities& caps) {
    return caps.resolutions | caps.flatbedColorResolutions | caps.adfColorResolutions |
           caps.flatbedGrayResolutions | caps.adfGrayResolutions | caps.flatbedBwResolutions |
           caps.adfBwResolutions;
}

// An empty set for the mode falls back to the colour set of the same source, then to the union
// over both sources. A feeder with no gray set but a colour set thus answers GRAY with its colour
// set. A composition outside the four cases gives 0, which Choose reads as unknown.
unsigned getResolutions(const KSRPCapabilities& caps, bool adf, KSRPParamImageComposition::E composition) {
    const unsigned colour = adf ? caps.adfColorResolutions : caps.flatbedColorResolutions;
    unsigned specific = 0;
    switch (composition) {
        case KSRPParamImageComposition::RGB:
            specific = colour;
            break;
        case KSRPParamImageComposition::GRAY:
            specific = adf ? caps.adfGrayResolutions : caps.flatbedGrayResolutions;
            break;
        case KSRPParamImageComposition::LINEART:
        case KSRPParamImageComposition::HALF_TONE:
            specific = adf ? caps.adfBwResolutions : caps.flatbedBwResolutions;
            break;
        default:
            return 0;
    }
    if (specific != 0) return specific;
    if (colour != 0) return colour;
    return allResolutions(caps);
}

bool isResolutionDeliverable(const Dpi& requested, unsigned set) {
    Choice choice;
    return Choose(requested, set, choice);
}

void calculateResolutionAndGetResultScale(const Dpi& requested, const unsigned& set, unsigned& scaleX,
                                          unsigned& scaleY, Dpi& deviceX, Dpi& deviceY) {
    BACKEND_LOG(Log(), 1, "calculateResolutionAndGetResultScale", "Start found best optical resolution");
    BACKEND_LOG(Log(), 1, "calculateResolutionAndGetResultScale", "Resolution from capabilities: %s",
                KSRPCapsResolution::toStringEx(set).c_str());
    BACKEND_LOG(Log(), 1, "calculateResolutionAndGetResultScale", "Needed resolution from frontend: %s",
                KSRPParamResolution::toString(requested));

    Choice choice;
    // Only a message depends on this result: the outputs below are filled either way, and after a
    // failure they carry the stepwise pair although the set does not hold it.
    if (!Choose(requested, set, choice) && IsListed(requested))
        BACKEND_LOG(Log(), 3, "calculateResolutionAndGetResultScale",
                    "[convert_resolution] no resolution of the set reaches %s",
                    KSRPParamResolution::toString(requested));
    deviceX = choice.x;
    deviceY = choice.y;
    scaleX = choice.scaleX;
    scaleY = choice.scaleY;
    BACKEND_LOG(Log(), 1, "calculateResolutionAndGetResultScale",
                "[convert_resolution] Best optical resolution found: %sx%s",
                KSRPParamResolution::toString(deviceX), KSRPParamResolution::toString(deviceY));
}

}  // namespace SANEBackendVREX
