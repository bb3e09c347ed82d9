#pragma once

#include "Cmn/SNMPSDK2/SSNMPRes.h"
#include "Cmn/SNMPSDK2/SSNMPSessionSettings.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// Where a site keeps the SNMP version and settings for its devices. Callers supply the storage.
class SSNMPConfigStorage {
public:
    virtual ~SSNMPConfigStorage() {}
    // 0 nothing stored, 1 SNMPv1, 2 SNMPv2c, 3 SNMPv3 USM; any other value is unsupported.
    virtual int getVersion() = 0;
    // SUCCESS when the settings were filled.
    virtual SSNMPRes::E loadSettings(SSNMPv1SessionSettings& settings) = 0;
    virtual SSNMPRes::E loadSettings(SSNMPv2cSessionSettings& settings) = 0;
    virtual SSNMPRes::E loadSettings(SSNMPv3USMSessionSettings& settings) = 0;
    // SUCCESS when stored.
    virtual SSNMPRes::E saveSettings(const SSNMPv1SessionSettings& settings) = 0;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
