#pragma once

#include "Cmn/Base/TKFString.h"
#include "Cmn/CrALSDK/SCrALKey.h"
#include "Cmn/CrALSDK/SCrALSession.h"
#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPParamTypes.h"
#include "Cmn/KSRPSDK/KSRPRes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// The crypto session of a scan session with its three keys (the host's key pair, the scanner's key
// and the symmetric key derived from both), and the key exchange and user authentication of a job.
// With the crypto layer disabled, as in this build, authentication passes at once and sends nothing.
class KSRPSessionCrypto {
public:
    KSRPRes::E authenticateUser(KSRPProtocol& protocol, const KSRPCapabilities& caps,
                                const TKFString<char>& userId, const TKFString<char>& password,
                                KSRPAccountingMode::E mode, KSRPPermission::E permission);
    // Closes the crypto session and the keys.
    void close();

    // The scanner's verdict as a result.
    static KSRPRes::E ResultOf(KSRPAuthenticationResult::E answer);

    CrALSDK::SCrALSession session;
    CrALSDK::SCrALKey hostKey;
    CrALSDK::SCrALKey scannerKey;
    CrALSDK::SCrALKey symmetricKey;

private:
    KSRPRes::E exchangeKeys(KSRPProtocol& protocol, const KSRPCapabilities& caps);
    // Encrypts one credential into out (of outSize bytes); 0 on success, else the result to return.
    KSRPRes::E encryptCredential(const TKFString<char>& text, unsigned int limit, unsigned int fieldSize,
                                 unsigned char* out, unsigned int& outSize, const char* tooLong,
                                 const char* cannotEncrypt);
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
