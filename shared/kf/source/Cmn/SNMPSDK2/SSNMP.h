#pragma once

#include <cstdint>

#include "Cmn/Base/SCountedInitializer.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// The SNMP layer as a process-wide facility: its start starts Net-SNMP, its stop closes every library
// session and shuts Net-SNMP down. Driven by SCountedInitializer<SSNMP>.
class SSNMP {
public:
    // False: SNMPv3 runs without privacy and with HMAC-MD5 or no authentication only.
    static bool IsAdvancedCryptographySupported();

    // Under the Net-SNMP lock; always true.
    static bool DoInitialize();
    static void DoDeinitialize();
    // The layer's start counter; only SCountedInitializer<SSNMP> changes it.
    static uint32_t& DoGetCounter();
};

typedef SCountedInitializer<SSNMP> SSNMPInitializer;

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
