// Peers and namespaces for the networking tests, written on the bare system calls so that they do
// not lean on the code under test.
#pragma once

#include <chrono>
#include <string>

namespace NetTest {

typedef std::chrono::steady_clock Clock;

// Milliseconds of the steady clock since start.
inline long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A TCP listener on the loopback address of the family (AF_INET or AF_INET6), port chosen by the
// system.
class TcpListener {
public:
    explicit TcpListener(int family, int backlog = 8);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    bool ok() const { return m_fd >= 0; }
    int port() const { return m_port; }
    // The accepted descriptor, or -1 when none came within timeoutMs.
    int accept(int timeoutMs);

private:
    int m_fd;
    int m_port;
};

// A listener whose accept queue is full: it drops new connection requests, so a connect waits.
class FullTcpListener {
public:
    explicit FullTcpListener(int family);
    ~FullTcpListener();
    FullTcpListener(const FullTcpListener&) = delete;
    FullTcpListener& operator=(const FullTcpListener&) = delete;

    bool ok() const { return m_listener.ok(); }
    int port() const { return m_listener.port(); }

private:
    TcpListener m_listener;
    int m_fillers[3];
};

// "IPv4" or "IPv6", for the names of tests over both families.
std::string FamilyName(int family);

// A port on loopback where nothing listens (bound, then released).
int UnusedPort(int family);
// A connected descriptor to loopback:port, or -1.
int ConnectTo(int family, int port);
// Reads exactly `size` bytes within timeoutMs; false on time-out, error or end of stream.
bool ReadExactly(int fd, void* data, size_t size, int timeoutMs);
bool WriteAll(int fd, const void* data, size_t size);
// Closes with SO_LINGER 0, so that the peer sees a reset.
void CloseWithReset(int fd);

// Runs a shell command; its exit status.
int Shell(const std::string& command);
// Moves the calling process into a new network namespace with only lo, brought up. False, with the
// reason, when the system refuses (no privileges).
bool EnterNewNetworkNamespace(std::string& why);
// A private mount namespace, so that files can be bound over system files for this process alone.
bool EnterNewMountNamespace(std::string& why);
// Binds a file holding `content` over `target` in the current mount namespace.
bool OverlayFile(const char* target, const std::string& content, std::string& why);
// Private mount and network namespaces whose name service reads only the given hosts and services
// files. Empty on success, else the reason.
std::string EnterPrivateNameService(const std::string& hosts, const std::string& services);

}  // namespace NetTest
