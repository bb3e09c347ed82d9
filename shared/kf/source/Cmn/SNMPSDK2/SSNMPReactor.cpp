/*
 * Waits on the sockets of a set of SNMP sessions and, in the calling thread, has net-snmp read
 * what arrived or act on expired requests. Each pass of run() asks the library how soon a session
 * needs attention, polls for no longer than that, then gives the sessions either the readable
 * descriptors or a time-out check. SNetSNMPLock is held around the library work and released
 * during the poll. SSNMPReactor is a thin front that keeps raw handles in the implementation's
 * set, which run() reads afresh on each pass.
 */
#include "Cmn/SNMPSDK2/SSNMPReactor.h"

#include <errno.h>
#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <poll.h>

#include <set>
#include <vector>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Base/SThread.h"
#include "Cmn/SNMPSDK2/Inner/SNMPLog.h"
#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"
#include "Cmn/SNMPSDK2/SSNMPSession.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// The handles of the sessions driven, ordered by address. The descriptor sets handed to the library
// grow with the highest descriptor, and the wait is a poll: descriptors of 1024 and more work.
class SSNMPReactorImpl {
public:
    SSNMPReactorImpl() {
        netsnmp_large_fd_set_init(&m_collected, FD_SETSIZE);
        netsnmp_large_fd_set_init(&m_readable, FD_SETSIZE);
    }
    ~SSNMPReactorImpl() {
        netsnmp_large_fd_set_cleanup(&m_collected);
        netsnmp_large_fd_set_cleanup(&m_readable);
    }
    int run(unsigned int timeoutMs);

    std::set<void*> handles;

private:
    // Sizes both sets for the highest descriptor of the sessions, with the lock held.
    void fitDescriptors() {
        // Without an open socket highest stays -1, needed is 0 and nothing is resized. A highest
        // descriptor of 1500 needs 1501 slots. The sets grow here but do not shrink.
        int highest = -1;
        for (void* handle : handles) {
            netsnmp_transport* transport = snmp_sess_transport(handle);
            if (transport != nullptr && transport->sock > highest) highest = transport->sock;
        }
        const unsigned int needed = static_cast<unsigned int>(highest + 1);
        if (needed > m_collected.lfs_setsize)
            netsnmp_large_fd_set_resize(&m_collected, static_cast<int>(needed));
        if (needed > m_readable.lfs_setsize)
            netsnmp_large_fd_set_resize(&m_readable, static_cast<int>(needed));
    }

    netsnmp_large_fd_set m_collected;
    netsnmp_large_fd_set m_readable;
    std::vector<pollfd> m_polled;
};

namespace {

// Rounds up, so that poll does not wake just before a deadline and spin: 1 s and 500 us gives 1000
// + 1499 / 1000 = 1001 ms. The cap is needed because an unsigned timeoutMs can exceed poll's int;
// run() then loops for the rest.
int ToPollTimeout(const timeval& wait) {
    if (wait.tv_sec < 0) return 0;
    const long long ms = static_cast<long long>(wait.tv_sec) * 1000 + (wait.tv_usec + 999) / 1000;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

}  // namespace

// A timeoutMs of 0 still makes one full pass, since the elapsed time is checked only at the end of
// it.
int SSNMPReactorImpl::run(unsigned int timeoutMs) {
    SElapser stopwatch;
    unsigned int remaining = timeoutMs;
    for (;;) {
        timeval wait;
        wait.tv_sec = remaining / 1000;
        wait.tv_usec = (remaining % 1000) * 1000;
        m_polled.clear();
        unsigned int idle = 0;
        {
            SNetSNMPLock lock;
            fitDescriptors();
            for (void* handle : handles) {
                int descriptors = 0;
                int block = 0;
                timeval sessionWait = wait;
                NETSNMP_LARGE_FD_ZERO(&m_collected);
                snmp_sess_select_info2_flags(handle, &descriptors, &m_collected, &sessionWait, &block,
                                             NETSNMP_SELECT_NOALARMS);
                // The library sets block when the session has no request outstanding. Its own
                // alarms are left out by the flag, as a pending alarm would otherwise make an idle
                // session look busy.
                if (block != 0) {
                    ++idle;
                } else if (sessionWait.tv_sec < wait.tv_sec ||
                           (sessionWait.tv_sec == wait.tv_sec && sessionWait.tv_usec < wait.tv_usec)) {
                    // The earliest deadline wins: with 5 s remaining and a request expiring in 1.2
                    // s, the poll lasts 1.2 s.
                    wait = sessionWait;
                }
                netsnmp_transport* transport = snmp_sess_transport(handle);
                if (transport != nullptr && transport->sock >= 0)
                    m_polled.push_back({transport->sock, POLLIN, 0});
            }
        }
        if (idle == handles.size()) return 0;

        const int ready = ::poll(m_polled.data(), m_polled.size(), ToPollTimeout(wait));
        if (ready < 0) {
            // Saved before logging, which may change errno.
            const int error = errno;
            KF_SNMP_LOG(0, "run", "[ERROR] Inner::SSNMPReactorImpl::run: select error: %d", error);
            const unsigned int elapsed = stopwatch.elapsed();
            // Sleeping out the rest keeps a caller that loops on the result 1 from spinning.
            if (elapsed < timeoutMs) SThread::Sleep(timeoutMs - elapsed);
            return 1;
        }

        // Callbacks may add and remove sessions while this copy is walked.
        const std::vector<void*> current(handles.begin(), handles.end());
        {
            SNetSNMPLock lock;
            if (ready > 0) {
                NETSNMP_LARGE_FD_ZERO(&m_readable);
                for (const pollfd& entry : m_polled) {
                    // Errors and hang-ups count as readable, so that the library's read gets to
                    // see them.
                    if ((entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
                        netsnmp_large_fd_setfd(entry.fd, &m_readable);
                }
                for (void* handle : current) snmp_sess_read2(handle, &m_readable);
            } else {
                for (void* handle : current) snmp_sess_timeout(handle);
            }
        }

        const unsigned int elapsed = stopwatch.elapsed();
        if (elapsed >= timeoutMs) return 1;
        remaining = timeoutMs - elapsed;
    }
}

}  // namespace Inner

SSNMPReactor::SSNMPReactor() : m_impl(new Inner::SSNMPReactorImpl) {}

SSNMPReactor::~SSNMPReactor() {
    delete m_impl;
}

void SSNMPReactor::addSession(SSNMPSession& session) {
    if (session.handle() == nullptr || m_impl->handles.size() >= GetMaxNumSessions()) return;
    m_impl->handles.insert(session.handle());
}

// Looks the session up by its current handle, which must still be the one that was added.
bool SSNMPReactor::removeSession(SSNMPSession& session) {
    return m_impl->handles.erase(session.handle()) != 0;
}

unsigned int SSNMPReactor::getNumSessions() const {
    return static_cast<unsigned int>(m_impl->handles.size());
}

int SSNMPReactor::run(unsigned int timeoutMs) {
    return m_impl->run(timeoutMs);
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
