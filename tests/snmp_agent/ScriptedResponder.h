// A UDP peer that answers SNMP v1/v2c requests as a test scripts it, for what a real agent cannot be
// made to send: error statuses, replies from another address, malformed or truncated messages,
// replies with another request id, late replies and silence. Runs in its own thread until destroyed.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SnmpTest {

enum class Reply {
    Normal,            // a Response binding each requested OID to the text "scripted"
    TooBig,            // error-status tooBig, error-index 0
    GenErr,            // error-status genErr, error-index 1
    GenErrNoIndex,     // error-status genErr, error-index 0
    GenErrBadIndex,    // error-status genErr, an error-index past the last binding
    ShortByOne,        // a Normal reply without its last binding
    FromOtherAddress,  // a Normal reply sent from the second address
    Malformed,         // bytes that are no SNMP message
    Truncated,         // a Normal reply cut short
    HugeLength,        // a message whose outer length claims about 2 GiB
    WrongRequestId,    // a Normal reply with the request id plus one
    NotAResponse,      // a GetRequest sent back instead of a Response
    Silence,           // nothing
};

class ScriptedResponder {
public:
    // Listens on address (numeric IPv4 or IPv6) and port, 0 letting the system choose. otherAddress,
    // when given, is where FromOtherAddress replies come from (same family). Replies leave from the
    // address the system chooses, so a responder on the wildcard answers broadcasts.
    explicit ScriptedResponder(const std::string& address, const std::string& otherAddress = "",
                               int port = 0);
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    bool ok() const { return m_fd >= 0; }
    int port() const { return m_port; }
    void setReply(Reply reply) { m_reply = reply; }
    // A request of more bindings than this is answered tooBig, error-index 0, whatever the reply;
    // 0 for no limit.
    void setMaxBindings(int n) { m_maxBindings = n; }
    // Each reply waits this long first.
    void setDelayMs(int ms) { m_delayMs = ms; }
    // Requests seen so far.
    int received() const { return m_received; }
    // The community of the last request.
    std::string lastCommunity() const;
    // When each request arrived, in steady-clock milliseconds.
    std::vector<long long> arrivalsMs() const;

private:
    void loop();
    void answer(const std::vector<unsigned char>& request, const sockaddr_storage& from,
                socklen_t fromLength);

    int m_fd;
    int m_otherFd;
    int m_port;
    std::atomic<Reply> m_reply;
    std::atomic<int> m_delayMs;
    std::atomic<int> m_maxBindings;
    std::atomic<int> m_received;
    std::atomic<bool> m_stop;
    mutable std::mutex m_mutex;
    std::string m_lastCommunity;
    std::vector<long long> m_arrivals;
    std::thread m_thread;
};

}  // namespace SnmpTest
