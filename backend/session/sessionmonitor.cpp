/*
 * Keeps at most one Session alive, from open to close, and passes the calls on to it. Without a
 * session, page and data requests answer CANCEL while close succeeds. The Canceler is made once
 * and shared by the sessions in turn.
 */
#include "backend/session/sessionmonitor.h"

#include <mutex>

#include "backend/cutter.h"
#include "backend/session/session.h"

using KestrinFramework::KSRPSDK::KSRPRes;

namespace SANEBackendVREX {

SessionMonitor::SessionMonitor() : m_session(nullptr), m_canceler(new Canceler) {}

// The session holds a reference to the canceler, so it must be gone before the canceler is
// deleted.
SessionMonitor::~SessionMonitor() {
    close();
    delete m_canceler;
}

Session* SessionMonitor::createSession(const Canceler& canceler) {
    return new Session(canceler);
}

KSRPRes::E SessionMonitor::open(const KestrinFramework::Common::ISDeviceInfo* device,
                                KestrinFramework::KSRPSDK::KSRPParameters params, Cutter* cutter,
                                unsigned long totalBytes) {
    std::lock_guard<KestrinFramework::SMutex> lock(m_mutex);
    delete m_session;
    m_session = nullptr;
    // A cancel of the former job must not stop the new one, so the flag is cleared before the next
    // session is made.
    m_canceler->reset();
    m_session = createSession(*m_canceler);
    return m_session->open(device, params, cutter, totalBytes);
}

KSRPRes::E SessionMonitor::ask_for_next_page() {
    std::lock_guard<KestrinFramework::SMutex> lock(m_mutex);
    return m_session != nullptr ? m_session->ask_for_next_page() : KSRPRes::CANCEL;
}

int SessionMonitor::get_data(unsigned char* buf, size_t max, size_t& len) {
    std::lock_guard<KestrinFramework::SMutex> lock(m_mutex);
    if (m_session == nullptr) {
        len = 0;
        return KSRPRes::CANCEL;
    }
    return m_session->get_data(buf, max, len);
}

KSRPRes::E SessionMonitor::close() {
    std::lock_guard<KestrinFramework::SMutex> lock(m_mutex);
    if (m_session == nullptr) return KSRPRes::SUCCESS;
    // The session goes even when its close fails; the caller still gets that result.
    const KSRPRes::E result = m_session->close();
    delete m_session;
    m_session = nullptr;
    return result;
}

bool SessionMonitor::isOpen() const {
    std::lock_guard<KestrinFramework::SMutex> lock(m_mutex);
    return m_session != nullptr;
}

}  // namespace SANEBackendVREX
