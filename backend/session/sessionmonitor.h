// The Device's session: serialises every call of the current Session with one mutex, except cancel,
// which only raises the job's cancel flag so that it reaches a read blocked in the device.
#pragma once

#include "Cmn/Base/SMutex.h"
#include "backend/session/canceler.h"
#include "backend/session/isession.h"

namespace SANEBackendVREX {

class Session;

class SessionMonitor : public ISession {
public:
    SessionMonitor();
    ~SessionMonitor() override;
    SessionMonitor(const SessionMonitor&) = delete;
    SessionMonitor& operator=(const SessionMonitor&) = delete;

    KestrinFramework::KSRPSDK::KSRPRes::E open(const KestrinFramework::Common::ISDeviceInfo* device,
                                               KestrinFramework::KSRPSDK::KSRPParameters params,
                                               Cutter* cutter, unsigned long totalBytes) override;
    KestrinFramework::KSRPSDK::KSRPRes::E ask_for_next_page() override;
    int get_data(unsigned char* buf, size_t max, size_t& len) override;
    // One atomic store: no lock, no allocation, no log line.
    void cancel() override { m_canceler->cancel(); }
    KestrinFramework::KSRPSDK::KSRPRes::E close() override;
    bool isOpen() const override;

    bool isCancelled() const { return m_canceler->isCancel(); }

protected:
    // The Session of the next open; tests give sessions of their own.
    virtual Session* createSession(const Canceler& canceler);

private:
    Session* m_session;
    Canceler* m_canceler;
    mutable KestrinFramework::SMutex m_mutex;
};

}  // namespace SANEBackendVREX
