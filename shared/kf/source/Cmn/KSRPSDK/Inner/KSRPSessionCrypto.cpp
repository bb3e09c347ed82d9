/*
 * Sets up the shared key of a scan job and sends the user's credentials encrypted with it.
 * authenticateUser first runs exchangeKeys, which opens the session, trades wrapped public keys
 * with the scanner and derives symmetricKey. encryptCredential then applies that key to the user
 * id and the password, and ResultOf turns the scanner's verdict into a result. The keys are
 * members, so they outlive the call and stay until close. No credential may be encrypted before
 * the exchange has succeeded, since symmetricKey is filled by its last step.
 */
#include "Cmn/KSRPSDK/Inner/KSRPSessionCrypto.h"

#include <algorithm>

#include "Cmn/CrALSDK/SCrAL.h"
#include "Cmn/KSRPSDK/Inner/KSRPJobPackets.h"
#include "Cmn/KSRPSDK/Inner/KSRPLog.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

const char kFunction[] = "authenticateUser";

// Plain lengths must stay below these; the encrypted ones must also fit the command's fields.
const unsigned int kUserIdLimit = 129;
const unsigned int kPasswordLimit = 64;

// Where the scanner's wrapped key sits in the EXCHANGE PUBLIC KEY reply.
const unsigned int kScannerKeyOffset = 9;
// The key takes bytes 9 to 248, so the reply's data must hold at least 249 bytes.
const unsigned int kScannerKeySize = 240;

}  // namespace

// An answer without a case of its own ends as SECURITY_ERROR, so an unknown verdict cannot pass
// for success.
KSRPRes::E KSRPSessionCrypto::ResultOf(KSRPAuthenticationResult::E answer) {
    switch (answer) {
        case KSRPAuthenticationResult::SUCCESS:
            return KSRPRes::SUCCESS;
        case KSRPAuthenticationResult::INVALID_ID:
            return KSRPRes::INVALID_ID;
        case KSRPAuthenticationResult::INVALID_PASSWORD:
            return KSRPRes::INVALID_PASSWORD;
        case KSRPAuthenticationResult::NO_PERMISSION:
            return KSRPRes::NO_PERMISSION;
        case KSRPAuthenticationResult::INSUFFICIENT_QUOTA:
            return KSRPRes::EXCEEDED_ACCOUNT_QUOTA;
        case KSRPAuthenticationResult::AUTHENTICATION_ERROR:
            return KSRPRes::AUTHENTICATION_ERROR;
    }
    return KSRPRes::SECURITY_ERROR;
}

void KSRPSessionCrypto::close() {
    session.close();
    hostKey.close();
    scannerKey.close();
    symmetricKey.close();
}

KSRPRes::E KSRPSessionCrypto::exchangeKeys(KSRPProtocol& protocol, const KSRPCapabilities& caps) {
    // A session left from an earlier authentication is closed first, so each exchange starts with
    // a new session and a new host key pair.
    session.close();
    if (session.open() != CrALSDK::SCrALRes::SUCCESS) {
        KSRP_TRACE(kFunction, "[ERROR]: authenticateUser: Cannot open CrAL session");
        return KSRPRes::SECURITY_ERROR;
    }
    if (session.generateECDHKeyPair(hostKey) != CrALSDK::SCrALRes::SUCCESS) {
        KSRP_TRACE(kFunction, "[ERROR]: authenticateUser: Cannot generate key");
        return KSRPRes::SECURITY_ERROR;
    }
    unsigned char wrapped[KSRPExchangePublicKeyCommand::kKeyFieldSize];
    // Carries the buffer's capacity into wrap; the value it has afterwards is the length given to
    // setKey.
    unsigned int wrappedSize = sizeof wrapped;
    KSRPExchangePublicKeyCommand cmd;
    // The conditions run in order: the size is checked before wrap writes into the fixed buffer,
    // and the command takes the key only after wrapping worked.
    if (hostKey.getWrappedKeySize() > sizeof wrapped ||
        hostKey.wrap(wrapped, wrappedSize) != CrALSDK::SCrALRes::SUCCESS ||
        !cmd.setKey(wrapped, wrappedSize)) {
        KSRP_TRACE(kFunction, "[ERROR]: authenticateUser: Cannot wrap key");
        return KSRPRes::SECURITY_ERROR;
    }

    KSRPExchangePublicKeyResponse reply;
    const KSRPRes::E r = protocol.exchangePublicKey(cmd, reply);
    if (r != KSRPRes::SUCCESS) return r;
    if (session.unwrapECDHKey(reply.data + kScannerKeyOffset, kScannerKeySize, scannerKey) !=
        CrALSDK::SCrALRes::SUCCESS) {
        KSRP_TRACE(kFunction, "[ERROR]: authenticateUser: Cannot unwrap key");
        return KSRPRes::SECURITY_ERROR;
    }

    // The scanner's encryption mode picks the key length: 1 gives 128 bits, 2 gives 256. Any other
    // mode fails here, after the public keys were already traded.
    CrALSDK::SCrALMappingTable::KeySize keySize;
    switch (caps.encryptionMode) {
        case 1:
            keySize = CrALSDK::SCrALMappingTable::KEY_SIZE_128;
            break;
        case 2:
            keySize = CrALSDK::SCrALMappingTable::KEY_SIZE_256;
            break;
        default:
            KSRP_TRACE(kFunction, "[ERROR]: KSRPSessionImpl::authenticateUser: unknown encryption mode");
            return KSRPRes::SECURITY_ERROR;
    }
    if (session.deriveKey(hostKey, scannerKey, keySize, symmetricKey) != CrALSDK::SCrALRes::SUCCESS) {
        KSRP_TRACE(kFunction, "[ERROR]: authenticateUser: Cannot derive key");
        return KSRPRes::SECURITY_ERROR;
    }
    return KSRPRes::SUCCESS;
}

// Checks the plain length against limit and the encrypted length against fieldSize before anything
// is encrypted. tooLong is a format that receives limit, even when it was the field that proved
// too small.
KSRPRes::E KSRPSessionCrypto::encryptCredential(const TKFString<char>& text, unsigned int limit,
                                                unsigned int fieldSize, unsigned char* out,
                                                unsigned int& outSize, const char* tooLong,
                                                const char* cannotEncrypt) {
    const unsigned int length = static_cast<unsigned int>(text.length());
    // The limit is exclusive: with 129, an id of 128 characters passes and one of 129 is refused.
    if (length >= limit || symmetricKey.getEncryptedDataSize(length) > fieldSize) {
        KSRP_TRACE(kFunction, tooLong, limit);
        return KSRPRes::INVALID_PARAMETER;
    }
    outSize = fieldSize;
    if (symmetricKey.symmetricEncrypt(text.c_str(), length, out, outSize) != CrALSDK::SCrALRes::SUCCESS ||
        outSize > fieldSize) {
        KSRP_TRACE(kFunction, cannotEncrypt);
        return KSRPRes::SECURITY_ERROR;
    }
    return KSRPRes::SUCCESS;
}

// SUCCESS does not always mean a verdict from the scanner: it is also returned without a crypto
// layer, for a scanner with neither encryption nor authentication, and for one with encryption
// alone once the keys are exchanged.
KSRPRes::E KSRPSessionCrypto::authenticateUser(KSRPProtocol& protocol, const KSRPCapabilities& caps,
                                               const TKFString<char>& userId, const TKFString<char>& password,
                                               KSRPAccountingMode::E mode, KSRPPermission::E permission) {
    if (!CrALSDK::SCrAL::IsEnabled()) return KSRPRes::SUCCESS;
    if (!caps.encryption && !caps.authentication) return KSRPRes::SUCCESS;

    KSRPRes::E r = exchangeKeys(protocol, caps);
    if (r != KSRPRes::SUCCESS) return r;
    // Without authentication the keys only serve the encrypted blocks.
    if (!caps.authentication) return KSRPRes::SUCCESS;

    unsigned char encryptedId[KSRPUserAuthenticationCommand::kMaxUserIdSize];
    unsigned int encryptedIdSize = 0;
    // This mode works without a user id: one given anyway is logged and dropped, and
    // encryptedIdSize stays 0. In the other modes an empty id is refused before any command is
    // built.
    if (mode == KSRPAccountingMode::PINCODE_PASSWORD) {
        if (!userId.isEmpty()) KSRP_LOG(3, kFunction, "authenticateUser: user_id is not empty, ignored");
    } else if (userId.isEmpty()) {
        KSRP_TRACE(kFunction, "[ERROR]: authenticateUser: user id is empty");
        return KSRPRes::USER_ID_OR_PASSWORD_IS_EMPTY;
    } else {
        r = encryptCredential(userId, kUserIdLimit, sizeof encryptedId, encryptedId, encryptedIdSize,
                              "[ERROR]: authenticateUser: user id length exceed limit (%d)",
                              "[ERROR]: authenticateUser: cannot encrypt user id");
        if (r != KSRPRes::SUCCESS) return r;
    }

    unsigned char encryptedPassword[KSRPUserAuthenticationCommand::kMaxPasswordSize];
    unsigned int encryptedPasswordSize = 0;
    // These two modes send no password, so its size stays 0; the others refuse an empty one.
    if (mode == KSRPAccountingMode::ID_ONLY || mode == KSRPAccountingMode::UP_TOKEN) {
        if (!password.isEmpty()) KSRP_LOG(3, kFunction, "authenticateUser: password is not empty, ignored");
    } else if (password.isEmpty()) {
        KSRP_TRACE(kFunction, "[ERROR]: authenticateUser: password is empty");
        return KSRPRes::USER_ID_OR_PASSWORD_IS_EMPTY;
    } else {
        r = encryptCredential(password, kPasswordLimit, sizeof encryptedPassword, encryptedPassword,
                              encryptedPasswordSize,
                              "[ERROR]: authenticateUser: password size exceeds the limit (%d)",
                              "[ERROR]: authenticateUser: cannot encrypt password");
        if (r != KSRPRes::SUCCESS) return r;
    }

    KSRPUserAuthenticationCommand cmd;
    cmd.setAccountingMode(mode);
    cmd.setPermission(permission);
    cmd.setCredentials(encryptedId, encryptedIdSize, encryptedPassword, encryptedPasswordSize);
    KSRPAuthenticationResult::E answer;
    // There are two separate outcomes: r says whether the command went through, and answer is read
    // only when it did.
    r = protocol.userAuthentication(cmd, answer);
    if (r != KSRPRes::SUCCESS) return r;
    return ResultOf(answer);
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
