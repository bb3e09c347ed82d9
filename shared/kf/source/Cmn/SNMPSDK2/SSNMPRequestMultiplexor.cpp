/*
 * Merges queued requests into GET and GETNEXT PDUs and routes each reply back to the requests by
 * position. Requests wait in one of two queues until generatePDUs() drains them; addPDU() then
 * records the packed requests in m_pdus under the PDU's request id. processResponse() takes that
 * record out and either cuts the bindings into one slice per request, splits a PDU that was too
 * big, or reports an error and asks the other requests again. Whatever was queued meanwhile, by
 * callbacks too, leaves in the follow-up PDUs. The caller starts with startRequests() and goes on
 * sending and feeding back replies until isFinished().
 */
#include "Cmn/SNMPSDK2/SSNMPRequestMultiplexor.h"

#include "Cmn/SNMPSDK2/Inner/SNMPLog.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// The tooBig warning has always gone to a logger of its own name.
const Logger::SLogger& SplitLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_SNMPSDK2");
    return logger;
}

// Adapts the table walk's callback to the owner of a table request.
class STableWalkCallback : public SSNMPTableWalk::SCallback, public SNoncopyable {
public:
    // Lives for a single response. It remembers whether the walk reported an error, which lets the
    // table request mark the multiplexor as failed once the walk returns.
    STableWalkCallback(SSNMPRequestMultiplexor& multiplexor,
                       SSNMPRequestMultiplexor::STableCallback& callback)
        : m_multiplexor(multiplexor), m_callback(callback), m_broken(false) {}

    bool onRow(const SSNMPOid& rowIndex, const std::map<SSNMPOid, SSNMPValue>& row) override {
        return m_callback.onRow(m_multiplexor, rowIndex, row);
    }
    void onFinish() override { m_callback.onFinish(m_multiplexor, SSNMPPDU::NoError, SSNMPOid()); }
    // No error status of the agent's own says what went wrong.
    void onError(const SSNMPOid& oid) override {
        m_broken = true;
        m_callback.onFinish(m_multiplexor, SSNMPPDU::UnknownError, oid);
    }
    bool broken() const { return m_broken; }

private:
    SSNMPRequestMultiplexor& m_multiplexor;
    SSNMPRequestMultiplexor::STableCallback& m_callback;
    bool m_broken;
};

// Counts OIDs rather than requests, because a split may cut through the middle of one request.
unsigned int OidCount(const std::vector<SSharedPtr<SSNMPRequestMultiplexor::SRequest>>& requests) {
    unsigned int total = 0;
    for (const auto& request : requests) total += static_cast<unsigned int>(request->oids().size());
    return total;
}

}  // namespace

// ---- requests -------------------------------------------------------------------------------------

SSNMPRequestMultiplexor::SRequest::SRequest(SSNMPRequestMultiplexor& multiplexor,
                                            const std::vector<SSNMPOid>& oids)
    : m_multiplexor(multiplexor), m_oids(oids), m_sends(0) {}

// Clips at the end of the list: of 5 OIDs, (2, 3) gives the last three and (4, 3) just the last
// one. The sum is formed as size_t so that it does not wrap at 32 bits where size_t is wider.
std::vector<SSNMPOid> SSNMPRequestMultiplexor::SRequest::getOidsSubset(unsigned int first,
                                                                       unsigned int count) const {
    std::vector<SSNMPOid> subset;
    for (size_t k = first; k < m_oids.size() && k < static_cast<size_t>(first) + count; ++k)
        subset.push_back(m_oids[k]);
    return subset;
}

SSNMPRequestMultiplexor::SSimpleRequest::SSimpleRequest(SSNMPRequestMultiplexor& multiplexor,
                                                        const std::vector<SSNMPOid>& oids,
                                                        SCallback& callback)
    : SRequest(multiplexor, oids), m_callback(callback) {}

// Returning false ends the request after one answer; an owner that wants more queues a new request
// from its callback.
bool SSNMPRequestMultiplexor::SSimpleRequest::onData(const SSNMPVarBindList::const_iterator& begin,
                                                     const SSNMPVarBindList::const_iterator& end) {
    m_callback.onData(m_multiplexor, begin, end);
    return false;
}

void SSNMPRequestMultiplexor::SSimpleRequest::onError(SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) {
    m_callback.onError(m_multiplexor, status, oid);
}

SSNMPRequestMultiplexor::STableRequest::STableRequest(SSNMPRequestMultiplexor& multiplexor,
                                                      const std::vector<SSNMPOid>& columns,
                                                      STableCallback& callback, unsigned int maxRows,
                                                      const SSNMPOid& startIndex, const SSNMPOid& endIndex)
    : SRequest(multiplexor, std::vector<SSNMPOid>()), m_callback(callback) {
    // The base was built with an empty list, so what to ask first is up to the walk, which gets
    // m_oids to fill.
    m_walk.startRequest(columns, m_oids, maxRows, startIndex, endIndex);
}

// The walk reports rows through the adapter and leaves in m_oids what to ask next. An empty list
// ends the request; otherwise it is queued again as the same object, so the walk keeps its state
// between exchanges.
bool SSNMPRequestMultiplexor::STableRequest::onData(const SSNMPVarBindList::const_iterator& begin,
                                                    const SSNMPVarBindList::const_iterator& end) {
    STableWalkCallback callback(m_multiplexor, m_callback);
    m_walk.processResponse(begin, end, callback, m_oids);
    if (callback.broken()) m_multiplexor.m_failed = true;
    return !m_oids.empty();
}

void SSNMPRequestMultiplexor::STableRequest::onError(SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) {
    m_callback.onFinish(m_multiplexor, status, oid);
}

SSNMPRequestMultiplexor::SPartialRequest::SPartialRequest(SSNMPRequestMultiplexor& multiplexor,
                                                          const std::vector<SSNMPOid>& oids,
                                                          const SSharedPtr<SRequest>& halved, bool secondPart)
    : SRequest(multiplexor, oids),
      m_parent_request(halved),
      m_received(false),
      m_failed(false),
      m_second_part(secondPart) {}

// The half that arrives first stores a copy of its bindings, since the iterators belong to a
// response that will be gone by then. The half still outstanding keeps its own link, which holds
// the first one alive. When it arrives, it passes its bindings to the first half and returns the
// halved request's answer on whether to ask again.
bool SSNMPRequestMultiplexor::SPartialRequest::onData(const SSNMPVarBindList::const_iterator& begin,
                                                      const SSNMPVarBindList::const_iterator& end) {
    if (m_failed) return false;
    // The link goes first, whatever happens below, so the pair's cycle is broken.
    SSharedPtr<SPartialRequest> other;
    other.swap(m_other_part);
    if (other && other->m_received) return other->receiveSecondPartOfData(begin, end);
    m_data.append(begin, end);
    m_received = true;
    return false;
}

// Runs on the half that arrived first, with the bindings of the one that arrived last.
// m_second_part restores OID order: if a, b, c, d was split and c, d came first, the a, b passed
// in goes in front of the stored c, d.
bool SSNMPRequestMultiplexor::SPartialRequest::receiveSecondPartOfData(
    const SSNMPVarBindList::const_iterator& begin, const SSNMPVarBindList::const_iterator& end) {
    SSNMPVarBindList combined;
    if (m_second_part) {
        combined.append(begin, end);
        combined.append(m_data);
    } else {
        combined.append(m_data);
        combined.append(begin, end);
    }
    m_data.clear();
    // The iterators point into a local list and are valid only during this call. The parent may
    // itself be a half, in which case it stores or joins the bindings in the same way one level
    // up.
    return m_parent_request->onData(combined.begin(), combined.end());
}

void SSNMPRequestMultiplexor::SPartialRequest::onError(SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) {
    // A half that has delivered or failed stays silent, so the halved request does not hear twice.
    if (m_received || m_failed) return;
    m_received = true;
    m_failed = true;
    SSharedPtr<SPartialRequest> other;
    other.swap(m_other_part);
    // The other half is silenced before the parent is told, so its later reply is dropped by the
    // m_failed check in onData().
    if (other) other->fail();
    m_parent_request->onError(status, oid);
}

// Makes this half ignore any later reply, without telling the halved request. Dropping one link is
// enough to break the cycle, as the remaining one points one way only.
void SSNMPRequestMultiplexor::SPartialRequest::fail() {
    if (m_failed) return;
    m_failed = true;
    m_other_part.reset();
    m_data.clear();
}

// ---- the multiplexor ------------------------------------------------------------------------------

SSNMPRequestMultiplexor::SSNMPRequestMultiplexor() : m_failed(false) {}

// The queues are released as well as the outstanding PDUs, because a half that is to be asked
// again waits in a queue.
SSNMPRequestMultiplexor::~SSNMPRequestMultiplexor() {
    for (const auto& entry : m_pdus) Release(entry.second.m_requests);
    Release(m_get_requests);
    Release(m_getnext_requests);
}

void SSNMPRequestMultiplexor::Release(const std::vector<SSharedPtr<SRequest>>& requests) {
    // The halves of a split hold each other until both are in; a half that is forgotten breaks its
    // link, so that no pair keeps itself alive. The halved request then hears nothing, as with any
    // forgotten PDU.
    for (const auto& request : requests)
        if (request && request->isPartialRequest()) static_cast<SPartialRequest*>(request.get())->fail();
}

void SSNMPRequestMultiplexor::addGetRequest(const std::vector<SSNMPOid>& oids, SCallback& callback) {
    if (oids.empty()) return;
    queue(SSharedPtr<SRequest>(new SSimpleRequest(*this, oids, callback)), false);
}

void SSNMPRequestMultiplexor::addGetNextRequest(const std::vector<SSNMPOid>& oids, SCallback& callback) {
    if (oids.empty()) return;
    queue(SSharedPtr<SRequest>(new SSimpleRequest(*this, oids, callback)), true);
}

// A walk advances by GETNEXT, so its columns share a PDU with the plain GETNEXT requests.
void SSNMPRequestMultiplexor::addTableRequest(const std::vector<SSNMPOid>& columns, STableCallback& callback,
                                              unsigned int maxRows, const SSNMPOid& startIndex,
                                              const SSNMPOid& endIndex) {
    if (columns.empty()) return;
    queue(SSharedPtr<SRequest>(new STableRequest(*this, columns, callback, maxRows, startIndex, endIndex)),
          true);
}

// Requests still queued survive; only those already packed into a PDU are dropped. A late reply to
// a dropped PDU finds no entry and is skipped.
void SSNMPRequestMultiplexor::startRequests(std::vector<SSNMPPDU>& pdus) {
    for (const auto& entry : m_pdus) Release(entry.second.m_requests);
    m_pdus.clear();
    generatePDUs(pdus, true);
}

// An unknown id is ignored. The requests packed into the PDU are not queued again.
void SSNMPRequestMultiplexor::cancelRequest(unsigned int requestId) {
    const auto found = m_pdus.find(requestId);
    if (found == m_pdus.end()) return;
    Release(found->second.m_requests);
    m_pdus.erase(found);
}

// Packs each queue into one PDU, whatever its size: two GET requests of 3 and 1 OIDs and a table
// of 4 columns give a GET with 4 bindings and a GETNEXT with 4. Pass clear as false when pdus
// already holds PDUs that must still be sent.
void SSNMPRequestMultiplexor::generatePDUs(std::vector<SSNMPPDU>& pdus, bool clear) {
    if (clear) pdus.clear();
    for (const bool getnext : {false, true}) {
        std::vector<SSharedPtr<SRequest>> requests;
        // Swapping empties the queue, so no request is packed twice.
        requests.swap(getnext ? m_getnext_requests : m_get_requests);
        if (!requests.empty()) addPDU(pdus, requests, getnext);
    }
}

// The order of requests, and of the OIDs within each, is what processResponse() later relies on to
// cut the reply and to find the owner of an error index. The record must therefore match the
// bindings exactly.
void SSNMPRequestMultiplexor::addPDU(std::vector<SSNMPPDU>& pdus,
                                     const std::vector<SSharedPtr<SRequest>>& requests, bool getnext) {
    pdus.emplace_back(getnext ? SSNMPPDU::TypeGetNext : SSNMPPDU::TypeGet);
    SSNMPPDU& pdu = pdus.back();
    const SSNMPValue null = SSNMPValue::CreateNull();
    for (const auto& request : requests)
        for (const SSNMPOid& oid : request->oids()) pdu.addOid(oid, null);
    SPDUData data;
    data.m_getnext = getnext;
    data.m_requests = requests;
    m_pdus.insert(std::make_pair(pdu.getRequestId(), data));
}

void SSNMPRequestMultiplexor::queue(const SSharedPtr<SRequest>& request, bool getnext) {
    (getnext ? m_getnext_requests : m_get_requests).push_back(request);
}

void SSNMPRequestMultiplexor::retryOrFail(const SSharedPtr<SRequest>& request, bool getnext,
                                          SSNMPPDU::ErrorStatus status) {
    // With kMaxSends of 3, the first two refusals queue the request again and the third gives up.
    // The call to front() below is reached only with at least one OID.
    if (++request->m_sends < kMaxSends || request->m_oids.empty()) {
        queue(request, getnext);
        return;
    }
    KF_SNMP_LOG(4, "processResponse",
                "SSNMPRequestMultiplexor::processResponse: request refused %u times, giving up", kMaxSends);
    // Set before the callback, so that hasFailed() already holds when the owner hears the error.
    m_failed = true;
    request->onError(status, request->m_oids.front());
}

// Halves by OID count and cuts at most one request in two. Requests of 3, 4 and 1 OIDs make 8, so
// q starts at 4: the first fits and leaves 1, the second is cut into 1 and 3, and the third
// follows, which gives two PDUs of 4. Each part is non-empty and smaller than the whole, so
// repeated tooBig replies end at a single OID, where false is returned.
bool SSNMPRequestMultiplexor::splitTooBigPDU(const SPDUData& data, std::vector<SSNMPPDU>& pdus) {
    const unsigned int total = OidCount(data.m_requests);
    if (total < 2) {
        SplitLogger().formattedLog(
            3, __FILE__, "splitTooBigPDU", __LINE__,
            "SNMP Request Multiplexor: received tooBig for unsplittable packet (oids count < 2)");
        return false;
    }
    // From here q is the number of OIDs the first PDU can still take.
    unsigned int q = total / 2;
    std::vector<SSharedPtr<SRequest>> first, second;
    size_t k = 0;
    for (; k < data.m_requests.size() && q > 0; ++k) {
        const SSharedPtr<SRequest>& request = data.m_requests[k];
        const unsigned int n = static_cast<unsigned int>(request->oids().size());
        if (n <= q) {
            first.push_back(request);
            q -= n;
            continue;
        }
        // Both halves hold the request they came from, which keeps it alive although it is no
        // longer in any PDU's record itself.
        SSharedPtr<SPartialRequest> head(
            new SPartialRequest(*this, request->getOidsSubset(0, q), request, false));
        SSharedPtr<SPartialRequest> tail(
            new SPartialRequest(*this, request->getOidsSubset(q, n - q), request, true));
        // Each half needs the other, as either reply may come first. This makes a reference cycle
        // that onData(), onError() or fail() must break.
        head->linkWithSecondPart(tail);
        tail->linkWithSecondPart(head);
        first.push_back(head);
        second.push_back(tail);
        // Ends the loop after k has moved past the cut request, so the loop below does not add it
        // whole to the second PDU.
        q = 0;
    }
    for (; k < data.m_requests.size(); ++k) second.push_back(data.m_requests[k]);
    addPDU(pdus, first, data.m_getnext);
    addPDU(pdus, second, data.m_getnext);
    return true;
}

// A reply is matched by request id alone, and one that matches nothing leaves pdus empty. A
// matched PDU is finished whatever the reply says: what still needs an answer goes out again in a
// new PDU with its own id.
void SSNMPRequestMultiplexor::processResponse(const SSNMPPDU& response, std::vector<SSNMPPDU>& pdus) {
    pdus.clear();
    const auto found = m_pdus.find(response.getRequestId());
    if (found == m_pdus.end()) {
        KF_SNMP_LOG(4, "processResponse",
                    "SSNMPRequestMultiplexor::processResponse: request id not found, skipping");
        return;
    }
    // Taken out first: callbacks may queue, cancel or start requests on this multiplexor.
    const SPDUData entry = found->second;
    m_pdus.erase(found);

    const SSNMPPDU::ErrorStatus status = response.getErrorStatus();
    const unsigned int index = response.getErrorIndex();
    // An index of 0 names no binding. Only tooBig is settled in this block; other statuses go on
    // to the next one, where index 0 finds no owner and each request goes through retryOrFail().
    if (status != SSNMPPDU::NoError && index == 0) {
        KF_SNMP_LOG(
            1, "processResponse",
            "SSNMPRequestMultiplexor::processResponse: response error status is %d, error index is 0, "
            "general error, skipping",
            static_cast<int>(status));
        if (status == SSNMPPDU::TooBig) {
            if (!splitTooBigPDU(entry, pdus) && !entry.m_requests.empty() &&
                !entry.m_requests.front()->oids().empty()) {
                const SSharedPtr<SRequest> request = entry.m_requests.front();
                request->onError(SSNMPPDU::TooBig, request->oids().front());
            }
            // Adds to the two halves already in pdus, hence no clearing.
            generatePDUs(pdus, false);
            return;
        }
    }

    if (status != SSNMPPDU::NoError) {
        KF_SNMP_LOG(4, "processResponse",
                    "SSNMPRequestMultiplexor::processResponse: response error status is %d, error index is "
                    "%d, fixing",
                    static_cast<int>(status), static_cast<int>(index));
        // Requests other than the owner are asked again; without an owner the agent refused the PDU
        // as a whole, and each request is asked again only kMaxSends times in all.
        const SSharedPtr<SRequest>* owner = nullptr;
        unsigned int ownerPosition = 0;
        // The position of the request's first binding in the PDU, counted from 1 like the error
        // index. For requests of 2 and 3 OIDs and index 4, the first fails as 4 - 1 is not below
        // 2; the second starts at 3, and 4 - 3 = 1 makes its second OID the culprit. An index of 6
        // would find no owner.
        unsigned int p = 1;
        for (const auto& request : entry.m_requests) {
            const unsigned int n = static_cast<unsigned int>(request->oids().size());
            // Testing index >= p first keeps the unsigned subtraction from wrapping.
            if (owner == nullptr && index >= p && index - p < n) {
                owner = &request;
                ownerPosition = index - p;
            }
            p += n;
        }
        if (owner == nullptr)
            KF_SNMP_LOG(
                4, "processResponse",
                "SSNMPRequestMultiplexor::processResponse: response error status is %d, bad error index %d",
                static_cast<int>(status), static_cast<int>(index));
        for (const auto& request : entry.m_requests) {
            if (owner != nullptr && &request == owner) {
                request->onError(status, request->oids()[ownerPosition]);
            } else if (owner != nullptr) {
                // m_sends is not raised here: each such round removes the owner, so the requests
                // of this PDU run out by themselves.
                queue(request, entry.m_getnext);
            } else {
                retryOrFail(request, entry.m_getnext, status);
            }
        }
        generatePDUs(pdus, true);
        return;
    }

    // Cuts the bindings by each request's OID count: with requests of 2 and 3 OIDs, the first gets
    // bindings 0 and 1 and the second 2 to 4. If only 4 arrive, the first is still served and the
    // second gets nothing but an error. Bindings beyond those asked for are ignored.
    const SSNMPVarBindList& bindings = response.getVarBindList();
    SSNMPVarBindList::const_iterator position = bindings.begin();
    size_t k = 0;
    for (; k < entry.m_requests.size(); ++k) {
        const SSharedPtr<SRequest>& request = entry.m_requests[k];
        const size_t n = request->oids().size();
        SSNMPVarBindList::const_iterator last = position;
        size_t taken = 0;
        // Steps one binding at a time so as to stop at the end of a short reply.
        while (taken < n && last != bindings.end()) {
            ++last;
            ++taken;
        }
        if (taken < n) break;
        const bool again = request->onData(position, last);
        position = last;
        if (!again) continue;
        // When a joined pair wants another step, the new OIDs are in the request at the top of the
        // chain, not in the halves. That one is queued whole, even after several splits.
        SSharedPtr<SRequest> original = request;
        while (original->isPartialRequest()) original = original->getOriginalRequestPtr();
        original->m_sends = 0;  // its next step is a new exchange
        queue(original, entry.m_getnext);
    }
    if (k < entry.m_requests.size()) {
        KF_SNMP_LOG(4, "processResponse",
                    "SSNMPRequestMultiplexor::processResponse: short pdu received, skipping");
        // Every request left without its bindings hears of it; what is queued for the next exchange
        // stays queued.
        m_failed = true;
        // k still marks the first request that fell short; those before it have had their data.
        for (; k < entry.m_requests.size(); ++k) {
            const SSharedPtr<SRequest>& request = entry.m_requests[k];
            if (!request->oids().empty()) request->onError(SSNMPPDU::UnknownError, request->oids().front());
        }
    }
    generatePDUs(pdus, true);
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
