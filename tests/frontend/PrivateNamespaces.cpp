// Before main (and so before any thread): the test process moves into a network namespace of its own
// with loopback up, so that the emulator can take 127.0.0.1:9400 and nothing reaches the machine's
// network, and into a mount namespace with empty tmpfs over the fixed paths the backend reads
// (/opt, /usr/local/etc) and writes (/tmp). Without root it first makes a user namespace.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/FrontEnd.h"

namespace frontend {

namespace {

std::string g_failure;

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

bool fail(const std::string& what) {
    g_failure = what + ": " + std::strerror(errno);
    return false;
}

bool loopbackUp() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return fail("socket");
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    ::close(s);
    return ok || fail("bringing lo up");
}

bool tmpfsOver(const char* directory) {
    struct stat st;
    if (::stat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) return true;  // nothing to hide
    return ::mount("tmpfs", directory, "tmpfs", 0, "mode=0755") == 0 ||
           fail(std::string("tmpfs on ") + directory);
}

bool enter() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    int flags = CLONE_NEWNET | CLONE_NEWNS;
    if (uid != 0) flags |= CLONE_NEWUSER;
    if (::unshare(flags) != 0) return fail("unshare");
    if (uid != 0) {
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return fail("user namespace maps");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("private mounts");
    if (!loopbackUp()) return false;
    return tmpfsOver("/opt") && tmpfsOver("/usr/local/etc") && tmpfsOver("/tmp");
}

__attribute__((constructor)) void EnterPrivateNamespaces() {
    if (!enter() && g_failure.empty()) g_failure = "unknown";
}

}  // namespace

const std::string& namespaceFailure() {
    return g_failure;
}

}  // namespace frontend
