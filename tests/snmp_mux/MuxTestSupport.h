// Helpers of the multiplexor, table-walk and handler tests: OIDs from text, binding lists, replies
// with chosen request ids and error fields, a small in-memory MIB that answers GETNEXT as an agent
// does, and a loop that runs a multiplexor against any reply function until it has nothing to send.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPOid.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPRequestMultiplexor.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"
#include "Cmn/SNMPSDK2/SSNMPVarBindList.h"

namespace MuxTest {

using namespace KestrinFramework;
using namespace KestrinFramework::SNMPSDK2;

typedef SSNMPVarBindList::Binding Binding;

// Dotted decimal without the SNMP library, so the text never depends on its parser.
inline SSNMPOid O(const std::string& text) {
    std::vector<unsigned int> ids;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t dot = text.find('.', pos);
        ids.push_back(static_cast<unsigned int>(std::stoul(text.substr(pos, dot - pos))));
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
    return SSNMPOid(ids.data(), static_cast<unsigned int>(ids.size()));
}

inline std::string T(const SSNMPOid& oid) {
    return oid.toString().c_str();
}

inline SSNMPValue Str(const std::string& text) {
    return SSNMPValue::FromOctetString(text.data(), static_cast<unsigned int>(text.size()));
}

inline std::vector<std::string> Texts(const std::vector<SSNMPOid>& oids) {
    std::vector<std::string> out;
    for (const SSNMPOid& oid : oids) out.push_back(T(oid));
    return out;
}

inline std::vector<SSNMPOid> Oids(const std::vector<std::string>& texts) {
    std::vector<SSNMPOid> out;
    for (const std::string& text : texts) out.push_back(O(text));
    return out;
}

inline SSNMPVarBindList List(const std::vector<Binding>& bindings) {
    SSNMPVarBindList list;
    for (const Binding& b : bindings) list.push_back(b);
    return list;
}

inline std::vector<std::string> PduOids(const SSNMPPDU& pdu) {
    std::vector<std::string> out;
    for (const Binding& b : pdu.getVarBindList().toVector()) out.push_back(T(b.first));
    return out;
}

// A Response to request id `id`; status and index as on the wire (genErr is 5).
inline SSNMPPDU Reply(unsigned int id, const std::vector<Binding>& bindings, long status = 0,
                      long index = 0) {
    SSNMPPDU pdu(SSNMPPDU::TypeResponse);
    pdu.libraryPdu()->reqid = static_cast<long>(id);
    pdu.libraryPdu()->errstat = status;
    pdu.libraryPdu()->errindex = index;
    for (const Binding& b : bindings) pdu.addOid(b.first, b.second);
    return pdu;
}

// Every binding of a request answered with the value the function gives for its OID.
inline SSNMPPDU Echo(const SSNMPPDU& request, const std::function<Binding(const SSNMPOid&)>& answer) {
    std::vector<Binding> bindings;
    for (const Binding& b : request.getVarBindList().toVector()) bindings.push_back(answer(b.first));
    return Reply(request.getRequestId(), bindings);
}

// Objects in OID order; GETNEXT gives the first one after the OID asked, or endOfMibView.
class MiniMib {
public:
    void set(const std::string& oid, const SSNMPValue& value) { m_objects[O(oid)] = value; }
    Binding next(const SSNMPOid& oid) const {
        const auto it = m_objects.upper_bound(oid);
        if (it == m_objects.end()) return Binding(oid, SSNMPValue::CreateEndOfMIBView());
        return *it;
    }
    SSNMPVarBindList answer(const std::vector<SSNMPOid>& oids) const {
        SSNMPVarBindList list;
        for (const SSNMPOid& oid : oids) list.push_back(next(oid));
        return list;
    }
    SSNMPPDU reply(const SSNMPPDU& request) const {
        return Echo(request, [this](const SSNMPOid& oid) { return next(oid); });
    }

private:
    std::map<SSNMPOid, SSNMPValue> m_objects;
};

// Sends every PDU the multiplexor builds to `agent` and feeds back the reply, until nothing is left
// or `maxPdus` were sent. A reply without a PDU (invalid) stands for a time-out. Returns the PDUs sent.
inline std::vector<SSNMPPDU> Drive(SSNMPRequestMultiplexor& mux,
                                   const std::function<SSNMPPDU(const SSNMPPDU&)>& agent,
                                   size_t maxPdus = 1000) {
    std::vector<SSNMPPDU> sent, pending, next;
    mux.startRequests(pending);
    while (!pending.empty() && sent.size() < maxPdus) {
        const SSNMPPDU request = pending.front();
        pending.erase(pending.begin());
        sent.push_back(request);
        const SSNMPPDU response = agent(request);
        if (!response.valid()) {
            mux.cancelRequest(request.getRequestId());
            continue;
        }
        mux.processResponse(response, next);
        pending.insert(pending.end(), next.begin(), next.end());
    }
    return sent;
}

// A get or get-next owner that records what it hears.
class Recorder : public SSNMPRequestMultiplexor::SCallback {
public:
    struct Error {
        SSNMPPDU::ErrorStatus status;
        std::string oid;
    };
    void onData(SSNMPRequestMultiplexor&, const SSNMPVarBindList::const_iterator& begin,
                const SSNMPVarBindList::const_iterator& end) override {
        std::vector<Binding> call;
        for (auto it = begin; it != end; ++it) call.push_back(*it);
        data.push_back(call);
    }
    void onError(SSNMPRequestMultiplexor&, SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override {
        errors.push_back({status, T(oid)});
    }
    // The OIDs of each onData call.
    std::vector<std::vector<std::string>> dataOids() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& call : data) {
            out.push_back({});
            for (const Binding& b : call) out.back().push_back(T(b.first));
        }
        return out;
    }
    std::vector<std::vector<Binding>> data;
    std::vector<Error> errors;
};

// A table owner that records rows (row index → column texts of the values) and its end.
class TableRecorder : public SSNMPRequestMultiplexor::STableCallback {
public:
    bool onRow(SSNMPRequestMultiplexor&, const SSNMPOid& rowIndex,
               const std::map<SSNMPOid, SSNMPValue>& row) override {
        rows.push_back({T(rowIndex), row});
        return stopAfter != 0 && rows.size() >= stopAfter;
    }
    void onFinish(SSNMPRequestMultiplexor&, SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override {
        finishes.push_back({status, T(oid)});
    }
    std::vector<std::pair<std::string, std::map<SSNMPOid, SSNMPValue>>> rows;
    std::vector<std::pair<SSNMPPDU::ErrorStatus, std::string>> finishes;
    size_t stopAfter = 0;
};

}  // namespace MuxTest
