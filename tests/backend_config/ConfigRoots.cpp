/*
 * Gives configuration tests empty directories to write to, and turns log text back into comparable
 * events. The process enters its private mount namespace once, at the first set-up, and stays
 * there; each test then adds its own mounts, which are recorded in m_mounts and undone by TearDown
 * in reverse. LogEvents is independent of the mounts and works on the text alone.
 */
#include "ConfigRoots.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "netsdk/NetTestSupport.h"
#include "test_support/Unavailable.h"

namespace {

// The text has to go out in a single write, as the kernel accepts an id map only whole; a short
// write therefore counts as failure.
bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// As root a plain private mount namespace; otherwise a user namespace that maps the caller to root
// (what `unshare -rm` gives).
bool EnterPrivateMounts(std::string& why) {
    if (NetTest::EnterNewMountNamespace(why)) return true;
    // Read before unshare: inside the new user namespace, while no map is written, both calls
    // would return the overflow id instead of the caller's.
    const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        why += std::string("; unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
        return false;
    }
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // A map of "0 1000 1" makes outside id 1000 appear as 0 inside, for a range of one id.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + gid + " 1")) {
        why += "; writing the user namespace's id maps failed";
        return false;
    }
    // Recursive, so that mounts made later under any existing mount point propagate neither into
    // the namespace nor out of it.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why += std::string("; making / private: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

void ConfigRootsFixture::SetUp() {
    TraceLogFixture::SetUp();
    // Static, so the outcome and its reason serve every later test of the process. Creating a user
    // namespace fails in a process with several threads, so none may be running besides this one
    // at the first set-up.
    static std::string s_refused;
    static const bool s_entered = EnterPrivateMounts(s_refused);
    if (!s_entered) VREX_UNAVAILABLE("no private mount namespace: " << s_refused);

    // Nothing below may touch the machine's own directories: every step stops the set-up on failure.
    std::string failed;
    // A target is recorded only once its mount has succeeded, so TearDown unmounts just what this
    // test mounted.
    auto mountOn = [this, &failed](const char* source, const std::string& target, const char* type,
                                   const char* data) {
        if (mount(source, target.c_str(), type, 0, data) != 0) {
            failed = "mounting over " + target + ": " + std::strerror(errno);
            return false;
        }
        m_mounts.push_back(target);
        return true;
    };
    // FAIL() returns from the function it stands in, so it is used here and not in the lambda.
    // TearDown still runs afterwards and removes the mounts made so far.
    if (!mountOn("vrex-cfg", "/usr/local/etc", "tmpfs", "mode=755")) FAIL() << failed;
    if (!mountOn("vrex-cfg", "/opt", "tmpfs", "mode=755")) FAIL() << failed;
    if (std::filesystem::is_directory("/etc/cups")) {
        if (!mountOn("vrex-cfg", "/etc/cups", "tmpfs", "mode=755")) FAIL() << failed;
    } else {
        // /etc/cups does not exist: an overlay over /etc takes the new directory in its upper layer.
        char scratch[] = "/tmp/vrex-cfg-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        m_scratch = scratch;
        // An overlay needs its upper and work directories on one file system, which this tmpfs
        // provides; it must be mounted before they are made.
        if (!mountOn("vrex-cfg", m_scratch, "tmpfs", "mode=755")) FAIL() << failed;
        MakeDirs(m_scratch + "/upper");
        MakeDirs(m_scratch + "/work");
        const std::string options =
            "lowerdir=/etc,upperdir=" + m_scratch + "/upper,workdir=" + m_scratch + "/work";
        if (!mountOn("overlay", "/etc", "overlay", options.c_str())) FAIL() << failed;
        ASSERT_EQ(mkdir("/etc/cups", 0755), 0) << std::strerror(errno);
    }
}

void ConfigRootsFixture::TearDown() {
    // The overlay on /etc has to go before the tmpfs that holds its layers. MNT_DETACH unmounts
    // even if a file there is still open.
    for (auto at = m_mounts.rbegin(); at != m_mounts.rend(); ++at) umount2(at->c_str(), MNT_DETACH);
    m_mounts.clear();
    // The directory is empty again once its tmpfs is gone, so rmdir is enough.
    if (!m_scratch.empty()) rmdir(m_scratch.c_str());
    TraceLogFixture::TearDown();
}

void ConfigRootsFixture::MakeDirs(const std::string& path) {
    std::filesystem::create_directories(path);
}

void ConfigRootsFixture::WriteFile(const std::string& path, const std::string& content) {
    MakeDirs(std::filesystem::path(path).parent_path().string());
    std::ofstream(path, std::ios::binary) << content;
}

void TraceLogFixture::LogEverything() {
    KestrinFramework::Logger::SLogger::Configure(
        KestrinFramework::TKFString<char>(writeConfig("TRACE").c_str()));
}

// Cuts the text into events, keeps those whose logger field equals the given name in full, and
// drops the file and line fields, so that expectations survive edits to the logging source.
std::vector<std::string> LogEvents(const std::string& text, const std::string& logger) {
    static const char* const kLevels[] = {"TRACE|", "DEBUG|", "INFO|", "WARN|", "ERROR|", "FATAL|"};
    auto startsEvent = [&text](size_t at) {
        for (const char* level : kLevels)
            if (text.compare(at, std::strlen(level), level) == 0) return true;
        return false;
    };
    std::vector<std::string> events;
    size_t at = 0;
    while (at < text.size()) {
        // The event's layout ends it with a newline; it runs on to the next line that starts an event.
        size_t end = text.find('\n', at);
        // A message "x\ny" stays one event because "y" does not begin with a level. The bound on
        // end + 1 keeps compare() from being given a position past the text.
        while (end != std::string::npos && end + 1 < text.size() && !startsEvent(end + 1))
            end = text.find('\n', end + 1);
        const std::string event = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // level|logger|file|line|function|message
        size_t bars[5];
        // Only the first five bars separate fields; further ones belong to the message.
        size_t pos = 0;
        bool complete = true;
        for (size_t& bar : bars) {
            bar = event.find('|', pos);
            if (bar == std::string::npos) {
                complete = false;
                break;
            }
            pos = bar + 1;
        }
        if (!complete || event.compare(bars[0] + 1, bars[1] - bars[0] - 1, logger) != 0 ||
            bars[1] - bars[0] - 1 != logger.size())
            continue;
        // "INFO|net|a.cpp|12|open|ok" becomes "INFO|open|ok".
        events.push_back(event.substr(0, bars[0]) + "|" + event.substr(bars[3] + 1, bars[4] - bars[3] - 1) +
                         "|" + event.substr(bars[4] + 1));
    }
    return events;
}
