/*
 * Finds a component of the dotted version text by skipping as many dots as its index, then parses
 * the digits up to the next dot or the end.
 */
#include "Cmn/Common/SVersion.h"

#include <cstring>

#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {
namespace Common {

const char* const SVersion::s_version = "1.30.128";

const char* SVersion::GetVersionString() {
    return s_version;
}

uint32_t SVersion::GetVersion(VersionType type) {
    const unsigned int wanted = static_cast<uint32_t>(type) & 0xFF;
    const char* component = s_version;
    // For index 1 one dot is skipped, leaving "30.128" and a length of 2, hence 30; index 3 finds
    // no third dot and gives 0.
    for (unsigned int i = 0; i < wanted; ++i) {
        component = std::strchr(component, '.');
        if (component == nullptr) return 0;
        ++component;
    }
    const char* end = std::strchr(component, '.');
    const size_t length = end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
    // A length of 0 would mean "up to the terminator" to the parser.
    if (length == 0) return 0;
    return KFStringRoutines::StrToUInt32(component, length, 10);
}

}  // namespace Common
}  // namespace KestrinFramework
