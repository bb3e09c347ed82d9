#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace KSRPSDK {

// A length in whole inches and hundredths of an inch. The wire measures in 1/1200 inch ("bu").
// The hundredths are rounded but never carried into the inches, so they may reach 100.
struct KSRPFIX {
    uint8_t inches;
    uint8_t hundredths;

    KSRPFIX() : inches(0), hundredths(0) {}
    KSRPFIX(uint8_t wholeInches, uint8_t hundredthsOfInch)
        : inches(wholeInches), hundredths(hundredthsOfInch) {}

    uint32_t toBu() const { return inches * 1200u + (hundredths * 1200u) / 100u; }
    static KSRPFIX FromBu(uint32_t bu) {
        return KSRPFIX(static_cast<uint8_t>(bu / 1200u),
                       static_cast<uint8_t>(((bu % 1200u) * 100u + 600u) / 1200u));
    }

    bool operator==(const KSRPFIX& other) const {
        return inches == other.inches && hundredths == other.hundredths;
    }
    bool operator!=(const KSRPFIX& other) const { return !(*this == other); }
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
