/*
 * Holds shared references to a key's material and its session, and answers each crypto operation
 * from whether the material is present. reset() and close() keep the pair together: a session is
 * held only while a key is.
 */
#include "Cmn/CrALSDK/SCrALKey.h"

namespace KestrinFramework {
namespace CrALSDK {

SCrALKey::SCrALKey() {}

SCrALKey::~SCrALKey() {
    close();
}

bool SCrALKey::isOpened() const {
    return static_cast<bool>(m_key);
}

void SCrALKey::close() {
    if (!isOpened()) return;
    // The key material is released before the session it belongs to.
    m_key.reset();
    m_session.reset();
}

void SCrALKey::reset(const SSharedPtr<Inner::SCrALSessionInstance>& session,
                     const SSharedPtr<Inner::SCrALKeyInstance>& key) {
    // Closing first means that a null key leaves this object closed, even if it was open before.
    close();
    if (!key) return;
    m_session = session;
    m_key = key;
}

// The sizes of the disabled layer: nothing is ever wrapped, encrypted or decrypted with them.
unsigned int SCrALKey::getWrappedKeySize() const {
    return 1;
}

unsigned int SCrALKey::getEncryptedDataSize(unsigned int) const {
    return 1;
}

unsigned int SCrALKey::getDecryptedDataSize(unsigned int) const {
    return 1;
}

SCrALRes::E SCrALKey::wrap(void*, unsigned int&) {
    return unsupportedWhenOpen();
}

SCrALRes::E SCrALKey::symmetricEncrypt(const void*, unsigned int, void*, unsigned int&) {
    return unsupportedWhenOpen();
}

SCrALRes::E SCrALKey::symmetricDecrypt(const void*, unsigned int, void*, unsigned int&) {
    return unsupportedWhenOpen();
}

SCrALRes::E SCrALKey::unsupportedWhenOpen() const {
    return isOpened() ? SCrALRes::NOT_SUPPORTED : SCrALRes::MISUSE;
}

}  // namespace CrALSDK
}  // namespace KestrinFramework
