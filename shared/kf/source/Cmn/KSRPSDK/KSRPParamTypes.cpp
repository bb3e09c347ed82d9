/*
 * Turns scan parameter values into the names of their enumerators. The switches cover every
 * enumerator and have no default, so a value outside the list falls through to an empty string,
 * never null. The results are string literals: they stay valid and must not be freed.
 */
#include "Cmn/KSRPSDK/KSRPParamTypes.h"

namespace KestrinFramework {
namespace KSRPSDK {

// The names keep the leading underscore, so 300 dpi reads "_300". There is no rounding to a
// neighbour: a cast 250 gives "".
const char* KSRPParamResolution::toString(E resolution) {
    switch (resolution) {
        case _75:
            return "_75";
        case _100:
            return "_100";
        case _150:
            return "_150";
        case _200:
            return "_200";
        case _300:
            return "_300";
        case _600:
            return "_600";
        case _1200:
            return "_1200";
        case _2400:
            return "_2400";
        case _4800:
            return "_4800";
        case _9600:
            return "_9600";
    }
    return "";
}

const char* KSRPParamImageComposition::toString(E composition) {
    switch (composition) {
        case LINEART:
            return "LINEART";
        case HALF_TONE:
            return "HALF_TONE";
        case GRAY:
            return "GRAY";
        case RGB:
            return "RGB";
    }
    return "";
}

const char* KSRPParamSourceType::toString(E source) {
    switch (source) {
        case FLATBED:
            return "FLATBED";
        case ADF:
            return "ADF";
        case DUPLEX_SHORT_EDGE:
            return "DUPLEX_SHORT_EDGE";
        case DUPLEX_LONG_EDGE:
            return "DUPLEX_LONG_EDGE";
        // Names the request as made; which source AUTO leads to is not resolved here.
        case AUTO:
            return "AUTO";
    }
    return "";
}

const char* KSRPDocOrientation::toString(E orientation) {
    switch (orientation) {
        case SIDEWAYS:
            return "SIDEWAYS";
        case UPRIGHT:
            return "UPRIGHT";
        case DEVICE_DEFINED:
            return "DEVICE_DEFINED";
    }
    return "";
}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
