#pragma once

#include "Cmn/Base/SNoncopyable.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

class SSNMPSession;
namespace Inner {
class SSNMPReactorImpl;
}

// Drives up to 1024 open sessions at once in the caller's thread: waits on all their sockets and lets
// the library read replies and handle time-outs, which calls the sessions' callbacks. Holds the
// sessions' handles, not the sessions: remove a session before closing it.
class SSNMPReactor : public SNoncopyable {
public:
    SSNMPReactor();
    ~SSNMPReactor();

    // Ignored when the reactor is full or already holds the session.
    void addSession(SSNMPSession& session);
    bool removeSession(SSNMPSession& session);
    unsigned int getNumSessions() const;
    static unsigned int GetMaxNumSessions() { return 1024; }

    // Runs for at most timeoutMs: 0 when no session has a request outstanding, 1 when the time is
    // used up or the wait failed.
    int run(unsigned int timeoutMs);

private:
    Inner::SSNMPReactorImpl* m_impl;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
