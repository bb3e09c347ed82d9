// Runs a multiplexor over a real session, as a host query does: sends what it builds, feeds back
// every reply, cancels what times out or cannot be sent.
#pragma once

#include <chrono>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPReactor.h"
#include "Cmn/SNMPSDK2/SSNMPRequestMultiplexor.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"

namespace MuxTest {

class NetExchange : public KestrinFramework::SNMPSDK2::SSNMPCallback {
public:
    typedef KestrinFramework::SNMPSDK2::SSNMPPDU SSNMPPDU;

    NetExchange(KestrinFramework::SNMPSDK2::SSNMPSession& session,
                KestrinFramework::SNMPSDK2::SSNMPRequestMultiplexor& mux)
        : m_session(session), m_mux(mux) {}

    // Until the multiplexor is finished or limitMs have passed; true when it finished by itself.
    bool run(unsigned int limitMs) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<SSNMPPDU> pdus;
        m_mux.startRequests(pdus);
        send(pdus);
        KestrinFramework::SNMPSDK2::SSNMPReactor reactor;
        reactor.addSession(m_session);
        while (!m_mux.isFinished() &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limitMs))
            reactor.run(50);
        reactor.removeSession(m_session);
        elapsedMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
        return m_mux.isFinished();
    }

    bool operator()(KestrinFramework::SNMPSDK2::SSNMPRes::E result, KestrinFramework::SNMPSDK2::SSNMPSession&,
                    unsigned int requestId, const SSNMPPDU& pdu) override {
        if (result != KestrinFramework::SNMPSDK2::SSNMPRes::SUCCESS) {
            ++failures;
            m_mux.cancelRequest(requestId);
            return true;
        }
        std::vector<SSNMPPDU> next;
        m_mux.processResponse(pdu, next);
        send(next);
        return true;
    }

    int sent = 0;
    int failures = 0;
    long elapsedMs = 0;

private:
    void send(const std::vector<SSNMPPDU>& pdus) {
        for (const SSNMPPDU& pdu : pdus) {
            ++sent;
            if (m_session.sendAsync(pdu, *this) != KestrinFramework::SNMPSDK2::SSNMPRes::SUCCESS) {
                ++failures;
                m_mux.cancelRequest(pdu.getRequestId());
            }
        }
    }

    KestrinFramework::SNMPSDK2::SSNMPSession& m_session;
    KestrinFramework::SNMPSDK2::SSNMPRequestMultiplexor& m_mux;
};

}  // namespace MuxTest
