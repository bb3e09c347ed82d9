#pragma once

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/CrALSDK/Inner/SCrALKeyInstance.h"
#include "Cmn/CrALSDK/Inner/SCrALSessionInstance.h"
#include "Cmn/CrALSDK/SCrALRes.h"

namespace KestrinFramework {
namespace CrALSDK {

// One key of a crypto session: the session it belongs to and its key material. Open while it holds
// key material, which the disabled layer never hands out.
class SCrALKey : private SNoncopyable {
public:
    SCrALKey();
    ~SCrALKey();

    bool isOpened() const;
    void close();
    // Closes the key, then takes both instances when a key instance is given.
    void reset(const SSharedPtr<Inner::SCrALSessionInstance>& session,
               const SSharedPtr<Inner::SCrALKeyInstance>& key);

    unsigned int getWrappedKeySize() const;
    unsigned int getEncryptedDataSize(unsigned int plainSize) const;
    unsigned int getDecryptedDataSize(unsigned int encryptedSize) const;

    // MISUSE on a closed key, NOT_SUPPORTED on an open one; nothing is written either way.
    SCrALRes::E wrap(void* out, unsigned int& outSize);
    SCrALRes::E symmetricEncrypt(const void* in, unsigned int inSize, void* out, unsigned int& outSize);
    SCrALRes::E symmetricDecrypt(const void* in, unsigned int inSize, void* out, unsigned int& outSize);

private:
    SCrALRes::E unsupportedWhenOpen() const;

    SSharedPtr<Inner::SCrALSessionInstance> m_session;
    SSharedPtr<Inner::SCrALKeyInstance> m_key;
};

}  // namespace CrALSDK
}  // namespace KestrinFramework
