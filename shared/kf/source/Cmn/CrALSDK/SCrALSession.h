#pragma once

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/CrALSDK/Inner/SCrALSessionInstance.h"
#include "Cmn/CrALSDK/SCrALKey.h"
#include "Cmn/CrALSDK/SCrALMappingTable.h"
#include "Cmn/CrALSDK/SCrALRes.h"

namespace KestrinFramework {
namespace CrALSDK {

// A crypto session with the scanner. The disabled layer cannot open one, so every key operation
// ends in MISUSE (closed session) or NOT_SUPPORTED and produces no key.
class SCrALSession : private SNoncopyable {
public:
    SCrALSession();
    ~SCrALSession();

    bool isOpened() const;
    // MISUSE when already open, else NOT_SUPPORTED; nothing is created.
    SCrALRes::E open();
    void close();

    SCrALRes::E generateECDHKeyPair(SCrALKey& keyPair);
    SCrALRes::E unwrapECDHKey(const void* wrapped, unsigned int size, SCrALKey& key);
    SCrALRes::E unwrapAESKey(const void* wrapped, unsigned int size, SCrALMappingTable::KeySize keySize,
                             SCrALKey& key);
    SCrALRes::E deriveKey(const SCrALKey& own, const SCrALKey& peer, SCrALMappingTable::KeySize keySize,
                          SCrALKey& derived);

private:
    SCrALRes::E unsupportedWhenOpen() const;

    SSharedPtr<Inner::SCrALSessionInstance> m_instance;
};

}  // namespace CrALSDK
}  // namespace KestrinFramework
