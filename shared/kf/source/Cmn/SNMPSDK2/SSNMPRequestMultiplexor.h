#pragma once

#include <map>
#include <vector>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/SSharedPtr.h"
#include "Cmn/SNMPSDK2/SSNMPOid.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPTableWalk.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"
#include "Cmn/SNMPSDK2/SSNMPVarBindList.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// Packs the requests of many handlers for one agent into as few PDUs as possible (one GET and one
// GETNEXT per exchange), and cuts each reply back into the pieces each request asked for. A tooBig
// reply is halved and sent again; an error naming one binding goes to the request that owns it while
// the others are asked again. It does no I/O: the caller sends the PDUs it builds and feeds back every
// reply. Not thread-safe; callbacks run inside processResponse and may queue further requests.
class SSNMPRequestMultiplexor {
public:
    // A request is sent at most this many times in one exchange for errors that name no binding of
    // its PDU; then its owner hears the error, so that an agent refusing every PDU cannot keep a query going.
    static constexpr unsigned int kMaxSends = 3;

    // The owner of a GET or GETNEXT request.
    class SCallback {
    public:
        virtual ~SCallback() {}
        // The bindings answering the request, in request order; they belong to the response.
        virtual void onData(SSNMPRequestMultiplexor& mux, const SSNMPVarBindList::const_iterator& begin,
                            const SSNMPVarBindList::const_iterator& end) = 0;
        // The request failed with this status; oid is one of the request's own OIDs.
        virtual void onError(SSNMPRequestMultiplexor& mux, SSNMPPDU::ErrorStatus status,
                             const SSNMPOid& oid) = 0;
    };

    // The owner of a table request.
    class STableCallback {
    public:
        virtual ~STableCallback() {}
        // One row keyed by column OID; true ends the walk.
        virtual bool onRow(SSNMPRequestMultiplexor& mux, const SSNMPOid& rowIndex,
                           const std::map<SSNMPOid, SSNMPValue>& row) = 0;
        // The walk has ended: NoError with an empty OID when the table is done or the walk was stopped,
        // otherwise the error and the failing OID.
        virtual void onFinish(SSNMPRequestMultiplexor& mux, SSNMPPDU::ErrorStatus status,
                              const SSNMPOid& oid) = 0;
    };

    class SRequest : public SNoncopyable {
    public:
        SRequest(SSNMPRequestMultiplexor& multiplexor, const std::vector<SSNMPOid>& oids);
        virtual ~SRequest() {}
        // One binding per OID of m_oids, in order; true queues the request again with m_oids holding
        // what to ask next.
        virtual bool onData(const SSNMPVarBindList::const_iterator& begin,
                            const SSNMPVarBindList::const_iterator& end) = 0;
        virtual void onError(SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) = 0;
        virtual bool isPartialRequest() const { return false; }
        virtual SSharedPtr<SRequest> getOriginalRequestPtr() const { return SSharedPtr<SRequest>(); }

        std::vector<SSNMPOid> getOidsSubset(unsigned int first, unsigned int count) const;
        const std::vector<SSNMPOid>& oids() const { return m_oids; }

    protected:
        friend class SSNMPRequestMultiplexor;
        SSNMPRequestMultiplexor& m_multiplexor;
        std::vector<SSNMPOid> m_oids;
        // Sends within this exchange that ended in an error naming none of the PDU's bindings.
        unsigned int m_sends;
    };

    class SSimpleRequest : public SRequest {
    public:
        SSimpleRequest(SSNMPRequestMultiplexor& multiplexor, const std::vector<SSNMPOid>& oids,
                       SCallback& callback);
        bool onData(const SSNMPVarBindList::const_iterator& begin,
                    const SSNMPVarBindList::const_iterator& end) override;
        void onError(SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override;

    private:
        SCallback& m_callback;
    };

    class STableRequest : public SRequest {
    public:
        STableRequest(SSNMPRequestMultiplexor& multiplexor, const std::vector<SSNMPOid>& columns,
                      STableCallback& callback, unsigned int maxRows, const SSNMPOid& startIndex,
                      const SSNMPOid& endIndex);
        bool onData(const SSNMPVarBindList::const_iterator& begin,
                    const SSNMPVarBindList::const_iterator& end) override;
        void onError(SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override;

    private:
        STableCallback& m_callback;
        SSNMPSimpleTableWalk m_walk;
    };

    // One half of another request's OIDs after a tooBig. The halved request hears once: all its
    // bindings in OID order when both halves are in, or the first error of either half.
    class SPartialRequest : public SRequest {
    public:
        SPartialRequest(SSNMPRequestMultiplexor& multiplexor, const std::vector<SSNMPOid>& oids,
                        const SSharedPtr<SRequest>& halved, bool secondPart);
        bool onData(const SSNMPVarBindList::const_iterator& begin,
                    const SSNMPVarBindList::const_iterator& end) override;
        void onError(SSNMPPDU::ErrorStatus status, const SSNMPOid& oid) override;
        bool isPartialRequest() const override { return true; }
        SSharedPtr<SRequest> getOriginalRequestPtr() const override { return m_parent_request; }

        void linkWithSecondPart(const SSharedPtr<SPartialRequest>& other) { m_other_part = other; }
        bool receiveSecondPartOfData(const SSNMPVarBindList::const_iterator& begin,
                                     const SSNMPVarBindList::const_iterator& end);
        void fail();

    private:
        SSharedPtr<SRequest> m_parent_request;
        bool m_received;
        bool m_failed;
        bool m_second_part;
        SSharedPtr<SPartialRequest> m_other_part;
        SSNMPVarBindList m_data;
    };

    struct SPDUData {
        bool m_getnext;
        std::vector<SSharedPtr<SRequest>> m_requests;
    };

    SSNMPRequestMultiplexor();
    // Releases what is queued and outstanding without calling any callback.
    ~SSNMPRequestMultiplexor();
    SSNMPRequestMultiplexor(const SSNMPRequestMultiplexor&) = delete;
    SSNMPRequestMultiplexor& operator=(const SSNMPRequestMultiplexor&) = delete;

    // An empty list adds nothing. The callback must outlive the request.
    void addGetRequest(const std::vector<SSNMPOid>& oids, SCallback& callback);
    void addGetNextRequest(const std::vector<SSNMPOid>& oids, SCallback& callback);
    // maxRows 0: no row limit; empty indexes: from the first row, to the end of the table.
    void addTableRequest(const std::vector<SSNMPOid>& columns, STableCallback& callback, unsigned int maxRows,
                         const SSNMPOid& startIndex, const SSNMPOid& endIndex);

    // Forgets every outstanding PDU and builds the PDUs of all queued requests into pdus (cleared).
    void startRequests(std::vector<SSNMPPDU>& pdus);
    // Hands a reply to the requests packed into the PDU it answers; pdus (cleared) receives the
    // follow-up PDUs to send.
    void processResponse(const SSNMPPDU& response, std::vector<SSNMPPDU>& pdus);
    // Forgets an outstanding PDU without calling any callback; a later reply to it is skipped.
    void cancelRequest(unsigned int requestId);
    // No PDU outstanding.
    bool isFinished() const { return m_pdus.empty(); }
    // Some request ended without its data through the agent's fault (it kept refusing it, answered
    // fewer bindings than asked, or broke a table walk): the owner heard an error, and what the agent
    // answered is incomplete. Stays set for the life of the multiplexor.
    bool hasFailed() const { return m_failed; }

private:
    void generatePDUs(std::vector<SSNMPPDU>& pdus, bool clear);
    // Appends one PDU asking every OID of requests, and remembers it as outstanding.
    void addPDU(std::vector<SSNMPPDU>& pdus, const std::vector<SSharedPtr<SRequest>>& requests, bool getnext);
    bool splitTooBigPDU(const SPDUData& data, std::vector<SSNMPPDU>& pdus);
    void queue(const SSharedPtr<SRequest>& request, bool getnext);
    static void Release(const std::vector<SSharedPtr<SRequest>>& requests);
    // Asks a request again after an error that is not its own, or gives up on it after kMaxSends.
    void retryOrFail(const SSharedPtr<SRequest>& request, bool getnext, SSNMPPDU::ErrorStatus status);

    std::map<unsigned int, SPDUData> m_pdus;
    std::vector<SSharedPtr<SRequest>> m_get_requests;
    std::vector<SSharedPtr<SRequest>> m_getnext_requests;
    bool m_failed;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
