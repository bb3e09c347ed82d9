#pragma once

#include <cstdint>

#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPPacket.h"
#include "Cmn/KSRPSDK/KSRPParamTypes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// The READ reply: the header of the next image block, or a state.
class KSRPReadResponse : public KSRPShortResponse {
public:
    uint32_t blockSize() const { return ReadU32BE(data + 4); }
    uint16_t verticalSize() const { return ReadU16BE(data + 8); }
    uint16_t horizontalSize() const { return ReadU16BE(data + 10); }
    uint16_t readStateWord() const { return ReadU16BE(data + 12); }
};

class KSRPCheckStartEventCommand : public KSRPLongCommand {
public:
    KSRPCheckStartEventCommand() : KSRPLongCommand(KSRPCommandCode::CHECK_START_EVENT) {}

    // How long the scanner may wait for the user, in seconds.
    void setWaitSeconds(uint16_t seconds) { WriteU16BE(data + 4, seconds); }
    void setStartMode(uint8_t mode) { data[6] = mode; }
    // The application wants the scan to start now.
    void setStartNow(bool now) { data[7] = now ? 1 : 0; }
};

class KSRPExchangePublicKeyCommand : public KSRPLongCommand {
public:
    static const uint32_t kKeyFieldSize = 240;

    KSRPExchangePublicKeyCommand() : KSRPLongCommand(KSRPCommandCode::EXCHANGE_PUBLIC_KEY) {
        data[4] = static_cast<uint8_t>(kKeyFieldSize);
    }
    // The host's wrapped key; false (and nothing written) when it does not fit the field.
    bool setKey(const void* key, uint32_t length);
};

typedef KSRPLongResponse KSRPExchangePublicKeyResponse;

class KSRPUserAuthenticationCommand : public KSRPLongCommand {
public:
    static const uint32_t kMaxUserIdSize = 144;
    static const uint32_t kMaxPasswordSize = 80;

    KSRPUserAuthenticationCommand() : KSRPLongCommand(KSRPCommandCode::USER_AUTHENTICATION) {}

    // 1, 2 or 3 for ID_ONLY, UP_TOKEN and PINCODE_PASSWORD, else 0.
    void setAccountingMode(KSRPAccountingMode::E mode);
    void setPermission(KSRPPermission::E permission) { data[5] = permission == 1 ? 1 : 0; }
    // Both encrypted fields are written only when both fit; false leaves both zero.
    bool setCredentials(const void* userId, uint32_t userIdLength, const void* password,
                        uint32_t passwordLength);
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
