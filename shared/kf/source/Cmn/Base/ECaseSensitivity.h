#pragma once

namespace KestrinFramework {

struct ECaseSensitivity {
    // Any value other than INSENSITIVE compares case-sensitively.
    enum E { SENSITIVE = 0, INSENSITIVE = 1 };
};

}  // namespace KestrinFramework
