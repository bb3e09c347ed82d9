/*
 * Each of the three handlers queues an SNMP request through addRequest, passing itself as the
 * callback, and reduces the reply to a plain result field. The multiplexor gets a reference, so a
 * handler must outlive its request.
 */
#include "Cmn/SNMPSDK2/SSNMPHandlers.h"

#include "Cmn/SNMPSDK2/SSNMPOids.h"
#include "Cmn/SNMPSDK2/SSNMPValueText.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

void SSNMPPrinterCheckHandler::addRequest(SSNMPRequestMultiplexor& mux) {
    mux.addGetNextRequest(std::vector<SSNMPOid>(1, g_printer_oid), *this);
}

void SSNMPPrinterCheckHandler::onData(SSNMPRequestMultiplexor&, const SSNMPVarBindList::const_iterator& begin,
                                      const SSNMPVarBindList::const_iterator& end) {
    // GETNEXT returns whatever object comes next, so a reply alone proves nothing: an agent
    // without this MIB answers with a name outside 1.3.6.1.2.1.43. The flag starts true and is
    // only cleared here and in onError.
    if (begin == end || !begin->first.startsWith(g_printer_oid) || begin->second.isException())
        m_is_printer = false;
}

void SSNMPPrinterCheckHandler::onError(SSNMPRequestMultiplexor&, SSNMPPDU::ErrorStatus, const SSNMPOid&) {
    m_is_printer = false;
}

void SSNMPSimpleGetNextHandler::addRequest(SSNMPRequestMultiplexor& mux) {
    if (!m_oids.empty()) mux.addGetNextRequest(m_oids, *this);
}

void SSNMPSimpleGetNextHandler::onData(SSNMPRequestMultiplexor&,
                                       const SSNMPVarBindList::const_iterator& begin,
                                       const SSNMPVarBindList::const_iterator& end) {
    SSNMPVarBindList::const_iterator binding = begin;
    // Binding k answers OID k. One outside its subtree is skipped without a placeholder, so
    // indexes in m_values need not match those in m_oids.
    for (size_t k = 0; k < m_oids.size() && binding != end; ++k, ++binding)
        if (binding->first.startsWith(m_oids[k])) m_values.push_back(binding->second);
}

void SSNMPSimpleGetNextHandler::onError(SSNMPRequestMultiplexor& mux, SSNMPPDU::ErrorStatus,
                                        const SSNMPOid& oid) {
    for (std::vector<SSNMPOid>::iterator it = m_oids.begin(); it != m_oids.end(); ++it) {
        if (*it != oid) continue;
        // Each retry asks one OID fewer, which bounds the retries. The erase invalidates the
        // iterator, so the loop must not go on.
        m_oids.erase(it);
        addRequest(mux);
        return;
    }
}

void SSNMPMACAddressHandler::addRequest(SSNMPRequestMultiplexor& mux) {
    mux.addTableRequest(std::vector<SSNMPOid>(1, g_mac_address_oid), *this, kMaxInterfaces, SSNMPOid(),
                        SSNMPOid());
}

bool SSNMPMACAddressHandler::onRow(SSNMPRequestMultiplexor&, const SSNMPOid&,
                                   const std::map<SSNMPOid, SSNMPValue>& row) {
    const std::map<SSNMPOid, SSNMPValue>::const_iterator entry = row.find(g_mac_address_oid);
    if (entry == row.end()) return false;
    // Each row overwrites the text; the result is true once a row gives a non-empty address.
    m_mac_address = ToMACAddressString(entry->second);
    return !m_mac_address.isEmpty();
}

void SSNMPMACAddressHandler::onFinish(SSNMPRequestMultiplexor&, SSNMPPDU::ErrorStatus, const SSNMPOid&) {}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
