/*
 * Keeps the session's shared context and derives each answer from whether it is set. Nothing here
 * sets it, so open() gives NOT_SUPPORTED and the key operations give MISUSE.
 */
#include "Cmn/CrALSDK/SCrALSession.h"

namespace KestrinFramework {
namespace CrALSDK {

SCrALSession::SCrALSession() {}

SCrALSession::~SCrALSession() {
    close();
}

bool SCrALSession::isOpened() const {
    return static_cast<bool>(m_instance);
}

SCrALRes::E SCrALSession::open() {
    return isOpened() ? SCrALRes::MISUSE : SCrALRes::NOT_SUPPORTED;
}

void SCrALSession::close() {
    if (isOpened()) m_instance.reset();
}

// As in the other key operations, the key argument is left as it was, not closed, so callers must
// go by the result.
SCrALRes::E SCrALSession::generateECDHKeyPair(SCrALKey&) {
    return unsupportedWhenOpen();
}

SCrALRes::E SCrALSession::unwrapECDHKey(const void*, unsigned int, SCrALKey&) {
    return unsupportedWhenOpen();
}

SCrALRes::E SCrALSession::unwrapAESKey(const void*, unsigned int, SCrALMappingTable::KeySize, SCrALKey&) {
    return unsupportedWhenOpen();
}

SCrALRes::E SCrALSession::deriveKey(const SCrALKey&, const SCrALKey&, SCrALMappingTable::KeySize, SCrALKey&) {
    return unsupportedWhenOpen();
}

SCrALRes::E SCrALSession::unsupportedWhenOpen() const {
    return isOpened() ? SCrALRes::NOT_SUPPORTED : SCrALRes::MISUSE;
}

}  // namespace CrALSDK
}  // namespace KestrinFramework
