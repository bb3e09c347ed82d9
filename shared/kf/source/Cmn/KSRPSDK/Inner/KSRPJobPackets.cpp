/*
 * Fills the key, accounting mode and credential fields of two 255-byte command packets in place,
 * each setter touching just its own offsets, so they may run in any order before the packet is
 * sent.
 */
#include "Cmn/KSRPSDK/Inner/KSRPJobPackets.h"

#include <cstring>

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

bool KSRPExchangePublicKeyCommand::setKey(const void* key, uint32_t length) {
    if (length > kKeyFieldSize || (key == nullptr && length != 0)) return false;
    // Clearing all 240 bytes first keeps the tail of a longer earlier key out of the packet.
    std::memset(data + 5, 0, kKeyFieldSize);
    if (length != 0) std::memcpy(data + 5, key, length);
    return true;
}

void KSRPUserAuthenticationCommand::setAccountingMode(KSRPAccountingMode::E mode) {
    uint8_t code = 0;
    switch (mode) {
        case KSRPAccountingMode::ID_ONLY:
            code = 1;
            break;
        case KSRPAccountingMode::UP_TOKEN:
            code = 2;
            break;
        case KSRPAccountingMode::PINCODE_PASSWORD:
            code = 3;
            break;
        default:
            break;
    }
    data[4] = code;
}

bool KSRPUserAuthenticationCommand::setCredentials(const void* userId, uint32_t userIdLength,
                                                   const void* password, uint32_t passwordLength) {
    // Cleared before the checks, so a refused call also wipes earlier credentials. The 232 bytes
    // are two length words and two fixed fields: 4 + 144 + 4 + 80.
    std::memset(data + 6, 0, 238 - 6);
    if (userIdLength > kMaxUserIdSize || passwordLength > kMaxPasswordSize) return false;
    if ((userId == nullptr && userIdLength != 0) || (password == nullptr && passwordLength != 0))
        return false;
    WriteU32BE(data + 6, userIdLength);
    if (userIdLength != 0) std::memcpy(data + 10, userId, userIdLength);
    WriteU32BE(data + 154, passwordLength);
    if (passwordLength != 0) std::memcpy(data + 158, password, passwordLength);
    return true;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
