/*
 * Wraps a net-snmp PDU that is either owned and freed here or borrowed from the library.
 * m_bindings is a non-owning view tied to the PDU's variables field, so attachPDU and reset always
 * change the two together. Creating, cloning, fixing and freeing library structures happens under
 * SNetSNMPLock, while plain field access takes no lock. Without a PDU the getters return neutral
 * values and the GetBulk setters do nothing.
 */
#include "Cmn/SNMPSDK2/SSNMPPDU.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>

#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// The library keeps the GetBulk fields in the error fields; a negative value reads as 0.
unsigned int NonNegative(long value) {
    return value < 0 ? 0u : static_cast<unsigned int>(value);
}

}  // namespace

int SSNMPPDU::TypeToTag(Type type) {
    switch (type) {
        case TypeGet:
            return SNMP_MSG_GET;
        case TypeGetNext:
            return SNMP_MSG_GETNEXT;
        case TypeResponse:
            return SNMP_MSG_RESPONSE;
        case TypeSet:
            return SNMP_MSG_SET;
        case TypeGetBulk:
            return SNMP_MSG_GETBULK;
        default:
            return 0;
    }
}

SSNMPPDU::Type SSNMPPDU::TagToType(int tag) {
    switch (tag) {
        case SNMP_MSG_GET:
            return TypeGet;
        case SNMP_MSG_GETNEXT:
            return TypeGetNext;
        case SNMP_MSG_RESPONSE:
            return TypeResponse;
        case SNMP_MSG_SET:
            return TypeSet;
        case SNMP_MSG_GETBULK:
            return TypeGetBulk;
        default:
            return TypeUnknown;
    }
}

SSNMPPDU::SSNMPPDU() : m_pdu(nullptr), m_owning(true) {}

SSNMPPDU::SSNMPPDU(Type type) : m_pdu(nullptr), m_owning(true) {
    snmp_pdu* pdu;
    {
        Inner::SNetSNMPLock lock;
        pdu = snmp_pdu_create(TypeToTag(type));
    }
    // Called after the lock's scope has closed, as in the copy operations; attachPDU goes through
    // reset, which takes the lock itself when it has a PDU to free.
    attachPDU(pdu);
}

// Borrows the PDU: reset and the destructor leave it alone, so it must stay alive as long as this
// object uses it. A copy of this object owns its own clone.
SSNMPPDU::SSNMPPDU(void* libraryPdu) : m_pdu(static_cast<snmp_pdu*>(libraryPdu)), m_owning(false) {
    if (m_pdu != nullptr) m_bindings.setNoOwn(reinterpret_cast<void**>(&m_pdu->variables));
}

SSNMPPDU::SSNMPPDU(const SSNMPPDU& other) : m_pdu(nullptr), m_owning(true) {
    if (!other.valid()) return;
    snmp_pdu* copy;
    {
        Inner::SNetSNMPLock lock;
        copy = snmp_clone_pdu(other.m_pdu);
    }
    attachPDU(copy);
}

SSNMPPDU& SSNMPPDU::operator=(const SSNMPPDU& other) {
    if (this == &other) return *this;
    // The clone is made before attachPDU drops the old PDU, so other may safely be a borrowed view
    // of the PDU this object owns. An invalid source leaves this object empty.
    snmp_pdu* copy = nullptr;
    if (other.valid()) {
        Inner::SNetSNMPLock lock;
        copy = snmp_clone_pdu(other.m_pdu);
    }
    attachPDU(copy);
    return *this;
}

SSNMPPDU::~SSNMPPDU() {
    reset();
}

void SSNMPPDU::reset() {
    // The view must be dropped first, since it refers to the variables field of the PDU about to
    // be freed.
    m_bindings = SSNMPVarBindList();
    if (m_pdu != nullptr && m_owning) {
        Inner::SNetSNMPLock lock;
        snmp_free_pdu(m_pdu);
    }
    m_pdu = nullptr;
    m_owning = true;
}

void SSNMPPDU::attachPDU(void* libraryPdu) {
    reset();
    m_pdu = static_cast<snmp_pdu*>(libraryPdu);
    m_owning = true;
    // Passes the address of the field, not its current value, because the head of the list can
    // change later, as in setVarBindList.
    if (m_pdu != nullptr) m_bindings.setNoOwn(reinterpret_cast<void**>(&m_pdu->variables));
}

SSNMPPDU::Type SSNMPPDU::getType() const {
    return m_pdu != nullptr ? TagToType(m_pdu->command) : TypeUnknown;
}

unsigned int SSNMPPDU::getRequestId() const {
    return m_pdu != nullptr ? static_cast<unsigned int>(m_pdu->reqid) : 0u;
}

SSNMPPDU::ErrorStatus SSNMPPDU::getErrorStatus() const {
    if (m_pdu == nullptr) return NoError;
    const long status = m_pdu->errstat;
    // net-snmp marks an unset status with -1, so a freshly created request reads as no error.
    if (status == -1 || status == 0) return NoError;
    if (status < -1 || status > 18) return UnknownError;
    // Library codes 1 to 18 map to the enumerator one higher: tooBig, 1 in the protocol, becomes
    // value 2.
    return static_cast<ErrorStatus>(status + 1);
}

unsigned int SSNMPPDU::getErrorIndex() const {
    return m_pdu != nullptr ? NonNegative(m_pdu->errindex) : 0u;
}

unsigned int SSNMPPDU::getNonRepeaters() const {
    return m_pdu != nullptr ? NonNegative(m_pdu->errstat) : 0u;
}

void SSNMPPDU::setNonRepeaters(unsigned int n) {
    // Shares errstat with getErrorStatus: after setNonRepeaters(2) that method would return value
    // 3, so the error getters make sense only on PDUs other than GetBulk.
    if (m_pdu != nullptr) m_pdu->errstat = static_cast<long>(n);
}

unsigned int SSNMPPDU::getMaxRepetitions() const {
    return m_pdu != nullptr ? NonNegative(m_pdu->errindex) : 0u;
}

void SSNMPPDU::setMaxRepetitions(unsigned int n) {
    if (m_pdu != nullptr) m_pdu->errindex = static_cast<long>(n);
}

bool SSNMPPDU::getRemoteEndpoint(NetSDK::SEndpoint& out) const {
    if (m_pdu == nullptr || m_pdu->transport_data == nullptr) return false;
    const int length = m_pdu->transport_data_length;
    // 16 bytes is the size of an IPv4 socket address and 28 that of an IPv6 one; a 20-byte block
    // marked IPv6 is refused.
    if (length < 16) return false;
    uint16_t family;
    std::memcpy(&family, m_pdu->transport_data, sizeof family);
    const sockaddr* raw = static_cast<const sockaddr*>(m_pdu->transport_data);
    if (family == AF_INET) return NetSDK::SEndpoint::FromRaw(raw, 16, out);
    if (family == AF_INET6 && length >= 28) return NetSDK::SEndpoint::FromRaw(raw, 28, out);
    return false;
}

SSNMPValue SSNMPPDU::getValue(const SSNMPOid& id) const {
    // Builds a map of all bindings on each call, so a caller that needs many values does better to
    // call toMap once. An absent OID gives a default-constructed value.
    const std::map<SSNMPOid, SSNMPValue> bindings = m_bindings.toMap();
    const auto found = bindings.find(id);
    return found != bindings.end() ? found->second : SSNMPValue();
}

void SSNMPPDU::addOid(const SSNMPOid& id, const SSNMPValue& value) {
    m_bindings.push_back(id, value);
}

void SSNMPPDU::setVarBindList(const SSNMPVarBindList& list) {
    if (m_pdu == nullptr) {
        m_bindings = list;
        return;
    }
    if (list.head() == m_pdu->variables) return;  // already these bindings
    Inner::SNetSNMPLock lock;
    // Cloned before the old chain is freed; the caller's list is left untouched and keeps its own
    // bindings.
    variable_list* copy = list.head() != nullptr ? snmp_clone_varbind(list.head()) : nullptr;
    if (m_pdu->variables != nullptr) snmp_free_varbind(m_pdu->variables);
    m_pdu->variables = copy;
}

bool SSNMPPDU::fix(Type type, SSNMPPDU& out) const {
    if (m_pdu == nullptr || &out == this) return false;
    snmp_pdu* fixed;
    {
        Inner::SNetSNMPLock lock;
        // snmp_fix_pdu clones an error response without the binding its error index names, ready
        // to be sent again as the given type. It returns null when there is no error to fix, and
        // out then stays unchanged.
        fixed = snmp_fix_pdu(m_pdu, TypeToTag(type));
    }
    if (fixed == nullptr) return false;
    out.attachPDU(fixed);
    return true;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
