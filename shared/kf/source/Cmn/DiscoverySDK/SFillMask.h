#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace DiscoverySDK {

// Which fields of a network device record the per-host SNMP queries fill. Bit 0x4 is unused.
enum : uint32_t {
    FillDeviceId = 0x1,           // IEEE 1284 device ID with the model and vendor read from it
    FillSysDescr = 0x2,           // sysDescr
    FillSerialNumber = 0x8,       //
    FillSysName = 0x10,           // sysName
    FillSysLocation = 0x20,       // sysLocation
    FillIfNumber = 0x40,          // ifNumber
    FillMacAddress = 0x80,        // the first six-byte physical address of the interface table
    FillExtendedDeviceId = 0x100  // the maker's extended device ID
};

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
