#include "netsdk/NetTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace NetTest {

namespace {

// Returns the length that bind and connect need for the family. Clearing the storage first leaves
// the IPv6 scope and flow fields at zero. Port 0 makes bind choose a free port.
socklen_t LoopbackAddress(int family, int port, sockaddr_storage& storage) {
    std::memset(&storage, 0, sizeof(storage));
    if (family == AF_INET6) {
        sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        return sizeof(*a);
    }
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(static_cast<uint16_t>(port));
    return sizeof(*a);
}

int BoundPort(int fd) {
    sockaddr_storage storage;
    socklen_t length = sizeof(storage);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return -1;
    if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

// False covers both time-out and a poll error. True may also mean a hang-up or socket error, which
// poll reports unasked, so callers still have to check the result of the read that follows.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd entry = {fd, events, 0};
    return poll(&entry, 1, timeoutMs) > 0;
}

}  // namespace

TcpListener::TcpListener(int family, int backlog) : m_fd(socket(family, SOCK_STREAM, 0)), m_port(-1) {
    if (m_fd < 0) return;
    sockaddr_storage storage;
    const socklen_t length = LoopbackAddress(family, 0, storage);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(m_fd, backlog) != 0) {
        // Resetting m_fd makes ok() false and keeps the destructor from closing the same
        // descriptor number twice. m_port stays -1.
        close(m_fd);
        m_fd = -1;
        return;
    }
    m_port = BoundPort(m_fd);
}

TcpListener::~TcpListener() {
    if (m_fd >= 0) close(m_fd);
}

int TcpListener::accept(int timeoutMs) {
    if (m_fd < 0 || !WaitFor(m_fd, POLLIN, timeoutMs)) return -1;
    // The global qualifier is needed because the plain name would find this member. The caller
    // owns the returned descriptor.
    return ::accept(m_fd, nullptr, nullptr);
}

// With a backlog of 0 Linux still queues one finished connection, so three attempts are enough to
// fill it. The listener is built first, as its port is needed for the fillers.
FullTcpListener::FullTcpListener(int family) : m_listener(family, 0), m_fillers() {
    for (int& fd : m_fillers) {
        // Non-blocking, because a connect that finds the queue full would otherwise hang the
        // constructor. The results of the connects are not looked at: some are meant to stay
        // pending.
        fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_storage storage;
        const socklen_t length = LoopbackAddress(family, m_listener.port(), storage);
        connect(fd, reinterpret_cast<sockaddr*>(&storage), length);
    }
    // Lets the handshakes that can complete do so.
    poll(nullptr, 0, 100);
}

FullTcpListener::~FullTcpListener() {
    for (int fd : m_fillers)
        if (fd >= 0) close(fd);
}

std::string FamilyName(int family) {
    return family == AF_INET6 ? "IPv6" : "IPv4";
}

// Binding to port 0 without listening is enough to learn a free port; -1 when the bind fails.
int UnusedPort(int family) {
    const int fd = socket(family, SOCK_STREAM, 0);
    sockaddr_storage storage;
    const socklen_t length = LoopbackAddress(family, 0, storage);
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) port = BoundPort(fd);
    close(fd);
    return port;
}

// The connect completes once the kernel has queued the connection, before anyone accepts it, so a
// single thread can call this and then TcpListener::accept.
int ConnectTo(int family, int port) {
    const int fd = socket(family, SOCK_STREAM, 0);
    sockaddr_storage storage;
    const socklen_t length = LoopbackAddress(family, port, storage);
    if (connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The time-out starts afresh for each piece: 10 bytes arriving as 4 and 6 take two waits of up to
// timeoutMs each. A size of 0 succeeds without touching the descriptor.
bool ReadExactly(int fd, void* data, size_t size, int timeoutMs) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
        const ssize_t n = recv(fd, p, size, 0);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed raises SIGPIPE and ends the test
        // process; with it, send returns an error.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void CloseWithReset(int fd) {
    // Lingering switched on with a time of zero makes close drop unsent data and send RST instead
    // of the normal FIN.
    linger option = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
    close(fd);
}

int Shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // The raw status packs the exit code in its higher bits: a command exiting with 1 gives 256,
    // which is unpacked to 1. A command killed by a signal, or a shell that could not be started,
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool EnterNewNetworkNamespace(std::string& why) {
    // Child processes inherit the new namespace, so the ip commands run through Shell act on it
    // and not on the machine's network.
    if (unshare(CLONE_NEWNET) != 0) {
        why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return false;
    }
    if (Shell("ip link set lo up") != 0) {
        why = "ip link set lo up failed (is iproute2 installed?)";
        return false;
    }
    return true;
}

bool EnterNewMountNamespace(std::string& why) {
    if (unshare(CLONE_NEWNS) != 0) {
        why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        return false;
    }
    // A new mount namespace may still share mount events with the old one. Marking the whole tree
    // private keeps later binds and overlays from spreading to the machine.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("making / private: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool OverlayFile(const char* target, const std::string& content, std::string& why) {
    // A writable array, as mkstemp puts the generated name in place of the X characters.
    char path[] = "/tmp/netsdk-overlay-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        why = "mkstemp failed";
        return false;
    }
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    const bool bound = written && mount(path, target, nullptr, MS_BIND, nullptr) == 0;
    // errno is read before unlink, which could change it.
    if (!bound) why = std::string("binding over ") + target + ": " + std::strerror(errno);
    // The bound file stays reachable through the mount after its name is gone.
    unlink(path);
    return bound;
}

}  // namespace NetTest

namespace NetTest {

namespace {

// Lays an overlay over `dir` in the current mount namespace whose upper layer is a private tmpfs, so
// that files the machine lacks can be made there without touching the machine.
bool OverlayDirectory(const std::string& dir, std::string& why) {
    char scratch[] = "/tmp/netsdk-layer-XXXXXX";
    if (mkdtemp(scratch) == nullptr) {
        why = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    // Overlayfs wants the upper and work directories on one file system, so both sit in the same
    // tmpfs.
    const std::string upper = std::string(scratch) + "/upper", work = std::string(scratch) + "/work";
    const std::string options = "lowerdir=" + dir + ",upperdir=" + upper + ",workdir=" + work;
    // Each step runs only if the one before it worked, so errno still belongs to the first failure
    // when the reason is built.
    bool laid = mount("tmpfs", scratch, "tmpfs", 0, "mode=0755") == 0;
    laid = laid && mkdir(upper.c_str(), 0755) == 0 && mkdir(work.c_str(), 0755) == 0;
    laid = laid && mount("overlay", dir.c_str(), "overlay", 0, options.c_str()) == 0;
    if (!laid) why = "an overlay over " + dir + ": " + std::strerror(errno);
    // The overlay holds on to its layers; the scratch mount and its directory can go.
    umount2(scratch, MNT_DETACH);
    // Works only once the tmpfs is detached from the directory.
    rmdir(scratch);
    return laid;
}

// Makes sure that each of `names` exists in `dir`, so that a file can be bound over it; the missing
// ones (a minimal system has no /etc/hosts) are made in an overlay of this namespace only.
bool ProvideBindTargets(const std::string& dir, const std::vector<std::string>& names, std::string& why) {
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (access((dir + "/" + name).c_str(), F_OK) != 0) missing.push_back(dir + "/" + name);
    // With all targets present the binds can go straight onto the real directory and no overlay is
    // needed.
    if (missing.empty()) return true;
    if (!OverlayDirectory(dir, why)) return false;
    for (const std::string& path : missing) {
        // An empty file will do, since a bind mount only needs something to cover. It lands in the
        // overlay's upper layer.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            why = "making " + path + " in the overlay: " + std::strerror(errno);
            return false;
        }
        close(fd);
    }
    return true;
}

}  // namespace

std::string EnterPrivateNameService(const std::string& hosts, const std::string& services) {
    std::string why;
    // The targets are made before anything is bound in their directory: an overlay laid later would
    // hide the binds.
    if (EnterNewMountNamespace(why) && EnterNewNetworkNamespace(why) &&
        ProvideBindTargets("/etc", {"nsswitch.conf", "hosts", "services"}, why) &&
        OverlayFile("/etc/nsswitch.conf", "hosts: files\nservices: files\n", why) &&
        OverlayFile("/etc/hosts", hosts, why) && OverlayFile("/etc/services", services, why))
        return std::string();
    // An empty string means success to the caller, so a failure must never return one.
    return why.empty() ? std::string("no private name service") : why;
}

}  // namespace NetTest
