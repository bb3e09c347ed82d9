#pragma once

#include <map>

#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/SNMPSDK2/SSNMPOid.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"
#include "Cmn/SNMPSDK2/SSNMPVarBindList.h"

struct snmp_pdu;

namespace KestrinFramework {
namespace SNMPSDK2 {

// A PDU of the SNMP library: the very object a session sends or received. Owned (created, cloned,
// attached) or borrowed for the length of a session callback.
class SSNMPPDU {
public:
    enum Type : int32_t {
        TypeUnknown = 0,  // also every received kind not listed (traps, informs, reports)
        TypeGet = 1,
        TypeGetNext = 2,
        TypeResponse = 3,
        TypeSet = 4,
        TypeGetBulk = 5,
    };

    // The error-status plus one.
    enum ErrorStatus : int32_t {
        NoError = 0,
        UnknownError = 1,
        TooBig = 2,
        NoSuchName = 3,
        BadValue = 4,
        ReadOnly = 5,
        GenErr = 6,
        NoAccess = 7,
        WrongType = 8,
        WrongLength = 9,
        WrongEncoding = 10,
        WrongValue = 11,
        NoCreation = 12,
        InconsistentValue = 13,
        ResourceUnavailable = 14,
        CommitFailed = 15,
        UndoFailed = 16,
        AuthorizationError = 17,
        NotWritable = 18,
        InconsistentName = 19,
    };

    // Holds no PDU.
    SSNMPPDU();
    // A new library PDU of that kind, owned.
    explicit SSNMPPDU(Type type);
    // Wraps a library PDU without owning it.
    explicit SSNMPPDU(void* libraryPdu);
    SSNMPPDU(const SSNMPPDU& other);
    SSNMPPDU& operator=(const SSNMPPDU& other);
    ~SSNMPPDU();

    // Takes ownership of the library PDU (may be null).
    void attachPDU(void* libraryPdu);
    void reset();
    bool valid() const { return m_pdu != nullptr; }
    snmp_pdu* libraryPdu() const { return m_pdu; }

    Type getType() const;
    unsigned int getRequestId() const;
    ErrorStatus getErrorStatus() const;
    unsigned int getErrorIndex() const;
    unsigned int getNonRepeaters() const;
    void setNonRepeaters(unsigned int n);
    unsigned int getMaxRepetitions() const;
    void setMaxRepetitions(unsigned int n);
    // The sender of a received PDU; false for one built here.
    bool getRemoteEndpoint(NetSDK::SEndpoint& out) const;

    const SSNMPVarBindList& getVarBindList() const { return m_bindings; }
    std::map<SSNMPOid, SSNMPValue> getVarBindMap() const { return m_bindings.toMap(); }
    // TypeNull when the OID is not bound.
    SSNMPValue getValue(const SSNMPOid& oid) const;
    void addOid(const SSNMPOid& oid, const SSNMPValue& value = SSNMPValue());
    void setVarBindList(const SSNMPVarBindList& list);

    // The library's copy of an error response without the binding its error index names, as a new
    // PDU of `type`; false when there is none, without a PDU, or into itself.
    bool fix(Type type, SSNMPPDU& out) const;

    // The tag of a kind; 0 outside 1 to 5.
    static int TypeToTag(Type type);
    static Type TagToType(int tag);

private:
    snmp_pdu* m_pdu;
    bool m_owning;
    SSNMPVarBindList m_bindings;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
