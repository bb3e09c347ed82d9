#pragma once

namespace KestrinFramework {
namespace CrALSDK {

struct SCrALMappingTable {
    // Size of a derived or unwrapped symmetric key.
    enum KeySize {
        KEY_SIZE_128 = 0,
        KEY_SIZE_256 = 1,
    };
};

}  // namespace CrALSDK
}  // namespace KestrinFramework
