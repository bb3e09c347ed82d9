#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace KSRPSDK {

// Texts of bit sets for log lines, also for the backend's own sets.
struct SReport {
    // Writes the texts of the set bits, bit 0 first, joined by ", "; "<void>" for no bit and
    // "<unknown>" once for the bits beyond the table.
    static void bits(uint32_t set, const char* const* texts, unsigned int count, TKFString<char>& out) {
        static const TKFString<char> s_void("<void>");
        static const TKFString<char> s_unknown("<unknown>");
        out.clear();
        if (set == 0) {
            out = s_void;
            return;
        }
        for (unsigned int i = 0; i < count && i < 32 && (set >> i) != 0; ++i) {
            if ((set & (1u << i)) == 0) continue;
            if (!out.isEmpty()) out += ", ";
            out += texts[i];
        }
        if (count < 32 && (set >> count) != 0) {
            if (!out.isEmpty()) out += ", ";
            out += s_unknown;
        }
    }
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
