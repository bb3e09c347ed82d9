#pragma once

namespace KestrinFramework {
namespace Common {

// A device that serves no control-endpoint requests answers them with nothing or with "NOTSPPRT".
class SEP0SupportDetector {
public:
    static const unsigned char s_not_supported[8];

    // True for an empty reply (whatever the pointer) and for exactly the 8 bytes "NOTSPPRT".
    static bool IsEP0UnsupportedSign(const void* data, unsigned long length);
    static unsigned long EP0UnsupportedSignLength();
};

}  // namespace Common
}  // namespace KestrinFramework
