#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace Common {

// The framework's version.
class SVersion {
public:
    // Components of the version text, counted from the left.
    enum VersionType : uint32_t { MAJOR = 0, MINOR = 1, BUILD = 2 };

    static const char* const s_version;

    static const char* GetVersionString();
    // One component as a number; 0 when the text has no such component. Only the low 8 bits of
    // `type` count.
    static uint32_t GetVersion(VersionType type);
};

}  // namespace Common
}  // namespace KestrinFramework
