#pragma once

#include <map>
#include <vector>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/TKFString.h"
#include "Cmn/SNMPSDK2/SSNMPOid.h"
#include "Cmn/SNMPSDK2/SSNMPRequestMultiplexor.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// Request owners of a host query. Each queues its request with addRequest; its owner reads the
// result field once the multiplexor has finished.

// Whether the agent implements the Printer MIB.
class SSNMPPrinterCheckHandler : public SSNMPRequestMultiplexor::SCallback, public SNoncopyable {
public:
    SSNMPPrinterCheckHandler() : m_is_printer(true) {}
    void addRequest(SSNMPRequestMultiplexor& mux);
    void onData(SSNMPRequestMultiplexor& mux, const SSNMPVarBindList::const_iterator& begin,
                const SSNMPVarBindList::const_iterator& end) override;
    void onError(SSNMPRequestMultiplexor& mux, SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override;

    bool m_is_printer;
};

// GETNEXT for a list of OIDs; collects the values that lie under the OIDs asked, in OID order.
class SSNMPSimpleGetNextHandler : public SSNMPRequestMultiplexor::SCallback, public SNoncopyable {
public:
    explicit SSNMPSimpleGetNextHandler(const std::vector<SSNMPOid>& oids) : m_oids(oids) {}
    explicit SSNMPSimpleGetNextHandler(const SSNMPOid& oid) : m_oids(1, oid) {}
    SSNMPSimpleGetNextHandler(const SSNMPOid* oids, unsigned int count) : m_oids(oids, oids + count) {}

    void addRequest(SSNMPRequestMultiplexor& mux);
    void onData(SSNMPRequestMultiplexor& mux, const SSNMPVarBindList::const_iterator& begin,
                const SSNMPVarBindList::const_iterator& end) override;
    // The OID the error names is dropped and the others are asked again.
    void onError(SSNMPRequestMultiplexor& mux, SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override;

    std::vector<SSNMPOid> m_oids;
    std::vector<SSNMPValue> m_values;
};

// Walks the interface table for the first interface with a six-byte physical address.
class SSNMPMACAddressHandler : public SSNMPRequestMultiplexor::STableCallback, public SNoncopyable {
public:
    // Interfaces read at most.
    static constexpr unsigned int kMaxInterfaces = 5;

    SSNMPMACAddressHandler() {}
    void addRequest(SSNMPRequestMultiplexor& mux);
    bool onRow(SSNMPRequestMultiplexor& mux, const SSNMPOid& rowIndex,
               const std::map<SSNMPOid, SSNMPValue>& row) override;
    // An error ends the walk with what was found.
    void onFinish(SSNMPRequestMultiplexor& mux, SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override;

    TKFString<char> m_mac_address;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
