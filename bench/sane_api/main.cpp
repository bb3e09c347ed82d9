// sane_api_bench: whole 600 dpi A4 pages through the backend's SANE API (the built library, loaded
// with dlopen as a front end loads it) beside the scan session alone, both on one recorded job per
// mode: raw grey, raw colour, JPEG colour, JBIG line art, a long-edge duplex back page (the Turner),
// and 600 dpi from a scanner that offers 300 (up-scaling).
//
// The scanner records its replies on a first job and then answers each command with the recorded
// reply of the same code, in order, so its encoders stay out of the timing and both clients read the
// same blocks. The process runs in a network namespace of its own, where the backend's port 9400 on
// 127.0.0.1 is free. Figures are medians of the runs.
//   sane_api_bench [-r runs] [-m mode]
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sane/sane.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "Cmn/KSRPSDK/KSRPImageBlock.h"
#include "bench/session/HeapCounter.h"
#include "tools/scanner_emulator/EmulatorConfig.h"
#include "tools/scanner_emulator/PacketFramer.h"
#include "tools/scanner_emulator/ScannerDevice.h"

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;
using Clock = std::chrono::steady_clock;

namespace {

int g_runs = 9;
// The heap a job needs beside its image data: options, session, logger records.
constexpr int64_t kJobObjects = 64 * 1024;
const char* g_only = nullptr;  // -m: time only the mode of this name

double Seconds(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool EnterPrivateNetwork() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNET | (uid != 0 ? CLONE_NEWUSER : 0)) != 0) return false;
    if (uid != 0) {
        const std::string u = "0 " + std::to_string(uid) + " 1\n", g = "0 " + std::to_string(gid) + " 1\n";
        int fd = open("/proc/self/setgroups", O_WRONLY);
        if (fd >= 0 && write(fd, "deny", 4) < 0) {
        }
        if (fd >= 0) close(fd);
        fd = open("/proc/self/uid_map", O_WRONLY);
        if (fd < 0 || write(fd, u.data(), u.size()) < 0) return false;
        close(fd);
        fd = open("/proc/self/gid_map", O_WRONLY);
        if (fd < 0 || write(fd, g.data(), g.size()) < 0) return false;
        close(fd);
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP | IFF_RUNNING, ioctl(s, SIOCSIFFLAGS, &request) == 0);
    close(s);
    return up;
}

bool SendAll(int fd, const uint8_t* data, size_t size) {
    while (size != 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The emulated scanner on 127.0.0.1:9400: live on the first job, then every command gets the
// recorded reply of its code, the n-th of the connection getting the n-th recorded.
class RecordedScanner {
public:
    explicit RecordedScanner(const scanemu::EmulatorConfig& config) : m_device(config, m_log) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(9400);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            listen(m_listener, 4) != 0) {
            std::perror("listen on 127.0.0.1:9400");
            std::exit(2);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~RecordedScanner() {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }
    void startReplay() { m_replay = true; }
    bool missed() const { return m_missed; }

private:
    void serve() {
        while (!m_stop) {
            pollfd p = {m_listener, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0) continue;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::thread([this, fd] {
                talk(fd);
                close(fd);
            }).detach();
        }
    }
    void talk(int fd) {
        scanemu::PacketFramer framer([fd](uint8_t* buffer, size_t size) {
            while (size != 0) {
                const ssize_t n = recv(fd, buffer, size, 0);
                if (n <= 0) return false;
                buffer += n;
                size -= size_t(n);
            }
            return true;
        });
        const bool replay = m_replay;
        const int connection = replay ? 0 : m_device.openConnection("bench");
        std::map<uint8_t, size_t> seen;
        std::vector<uint8_t> packet;
        std::vector<std::string> violations;
        while (framer.next(packet, violations)) {
            const uint8_t code = packet.size() > 2 ? packet[2] : 0;
            // A replayed reply is sent from the recording itself, which no longer changes: the
            // scanner's heap stays out of the backend's figure.
            std::vector<uint8_t> reply;
            const std::vector<uint8_t>* send = &reply;
            if (replay) {
                std::lock_guard<std::mutex> lock(m_mutex);
                const std::vector<std::vector<uint8_t>>& replies = m_replies[code];
                const size_t n = seen[code]++;
                if (replies.empty()) {
                    m_missed = true;
                    return;
                }
                send = &replies[std::min(n, replies.size() - 1)];
            } else {
                const scanemu::ReplyPlan plan = m_device.handle(connection, packet, violations);
                reply = plan.bytes;
                reply.resize(plan.totalSize(), 0);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (seen[code]++ == m_replies[code].size()) m_replies[code].push_back(reply);
            }
            violations.clear();
            if (!send->empty() && !SendAll(fd, send->data(), send->size())) return;
        }
        if (!replay) m_device.closeConnection(connection, "bench");
    }

    scanemu::CommandLog m_log;
    scanemu::ScannerDevice m_device;
    std::mutex m_mutex;
    std::map<uint8_t, std::vector<std::vector<uint8_t>>> m_replies;
    std::atomic<bool> m_replay{false}, m_missed{false}, m_stop{false};
    int m_listener = -1;
    std::thread m_thread;
};

struct Sane {
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback);
    void (*exit)();
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*);
    void (*close)(SANE_Handle);
    const SANE_Option_Descriptor* (*descriptor)(SANE_Handle, SANE_Int);
    SANE_Status (*control)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
    SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*);
    SANE_Status (*start)(SANE_Handle);
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
    void (*cancel)(SANE_Handle);
};

template <typename F>
void Bind(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    if (!f) {
        std::fprintf(stderr, "no %s in the library\n", name);
        std::exit(2);
    }
}

struct Mode {
    const char* name;
    const char* config;
    const char* source;
    const char* mode;
    KSRPParamImageComposition::E composition;
    unsigned page;                          // which page of the job is timed: 2 is a long-edge back page
    unsigned deviceX = 600, deviceY = 600;  // what the scanner scans for the front end's 600 dpi
};

// A scanner whose only resolution pairs are its INQUIRY's: 300 and 600 dpi one way up-scaled.
#define VREX_ONE_WAY_CONFIG(pairs)                                                                     \
    "compressions = 0x01\nfb_color_resolutions = 0\nadf_color_resolutions = 0\nfb_gray_resolutions = " \
    "0\nadf_gray_resolutions = 0\nfb_bw_resolutions = 0\nadf_bw_resolutions = 0\nresolutions = " pairs

const Mode kModes[] = {
    {"raw grey", "compressions = 0x01", "Flatbed", "Grayscale - 256 Levels", KSRPParamImageComposition::GRAY,
     1},
    {"raw colour", "compressions = 0x01", "Flatbed", "Color - 16 Million Colors",
     KSRPParamImageComposition::RGB, 1},
    {"JPEG colour", "", "Flatbed", "Color - 16 Million Colors", KSRPParamImageComposition::RGB, 1},
    {"JBIG line art", "", "Flatbed", "Black and White - Line Art", KSRPParamImageComposition::LINEART, 1},
    {"duplex back", "compressions = 0x01\nfeeder_sheets = 100", "ADF Duplex - Long-Edge Binding",
     "Grayscale - 256 Levels", KSRPParamImageComposition::GRAY, 2},
    {"300->600 grey", "compressions = 0x01\nfb_gray_resolutions = 0x001F\nfb_color_resolutions = 0x001F",
     "Flatbed", "Grayscale - 256 Levels", KSRPParamImageComposition::GRAY, 1, 300, 300},
    {"300->600 across", VREX_ONE_WAY_CONFIG("0x1073"), "Flatbed", "Grayscale - 256 Levels",
     KSRPParamImageComposition::GRAY, 1, 300, 600},
    {"300->600 down", VREX_ONE_WAY_CONFIG("0x10B3"), "Flatbed", "Grayscale - 256 Levels",
     KSRPParamImageComposition::GRAY, 1, 600, 300},
};

struct SaneRun {
    bool ok = false;
    double seconds = 0;    // the timed page, from its sane_start to EOF
    double firstByte = 0;  // from that sane_start's return to the first byte
    uint64_t bytes = 0;
    int64_t heapPeak = 0;
};

int OptionIndex(const Sane& s, SANE_Handle h, const char* name) {
    for (int i = 1; const SANE_Option_Descriptor* d = s.descriptor(h, i); ++i)
        if (d->name && std::strcmp(d->name, name) == 0) return i;
    return -1;
}

void SetString(const Sane& s, SANE_Handle h, const char* name, const char* value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", value);
    s.control(h, OptionIndex(s, h, name), SANE_ACTION_SET_VALUE, buffer, nullptr);
}

void SetWord(const Sane& s, SANE_Handle h, const char* name, SANE_Word value) {
    s.control(h, OptionIndex(s, h, name), SANE_ACTION_SET_VALUE, &value, nullptr);
}

SaneRun RunSane(const Sane& s, const Mode& mode) {
    SaneRun run;
    SANE_Handle h = nullptr;
    if (s.open("net;127.0.0.1", &h) != SANE_STATUS_GOOD) return run;
    SetString(s, h, "doc-source", mode.source);
    SetString(s, h, "mode", mode.mode);
    SetWord(s, h, "resolution", 600);
    SetString(s, h, "page-format", "Custom");
    SetWord(s, h, "tl-x", 0);
    SetWord(s, h, "tl-y", 0);
    SetWord(s, h, "br-x", 210);
    SetWord(s, h, "br-y", 297);
    std::vector<SANE_Byte> buffer(32768);
    for (unsigned page = 1; page <= mode.page; ++page) {
        const int64_t heapBase = LiveHeapBytes();
        ResetHeapPeak();
        const Clock::time_point start = Clock::now();
        if (s.start(h) != SANE_STATUS_GOOD) break;
        const Clock::time_point started = Clock::now();
        SANE_Parameters p;
        s.parameters(h, &p);
        SANE_Int n = 0;
        SANE_Status status;
        uint64_t bytes = 0;
        Clock::time_point first{};
        while ((status = s.read(h, buffer.data(), SANE_Int(buffer.size()), &n)) == SANE_STATUS_GOOD) {
            if (bytes == 0 && n > 0) first = Clock::now();
            bytes += uint64_t(n);
        }
        if (status != SANE_STATUS_EOF || bytes != uint64_t(p.bytes_per_line) * uint64_t(p.lines)) break;
        if (page == mode.page) {
            run.seconds = Seconds(start);
            run.firstByte = Seconds(started, first);
            run.bytes = bytes;
            run.heapPeak = PeakHeapBytes() - heapBase;
            run.ok = true;
        }
    }
    s.cancel(h);
    s.close(h);
    return run;
}

struct SessionRun {
    bool ok = false;
    double seconds = 0;    // from the connection to the page's last block, as the SANE page is timed
    double streaming = 0;  // from the open job's first request to the last block: blocks * block time
    uint64_t bytes = 0;
    unsigned blocks = 0;
    uint32_t largestBlock = 0;
    double firstBlock = 0;  // the page's first block alone
};

// The session alone on the same recording: the job's window at the device's resolution, every block.
SessionRun RunSession(const Mode& mode) {
    SessionRun run;
    Common::Net::STCPDeviceInfo info;
    info.ipAddress = "127.0.0.1";
    info.port = 9400;
    Common::SDevice device;
    // sane_start connects and opens the job too: both clients are timed from there.
    const Clock::time_point start = Clock::now();
    if (device.open(info) != Common::SDeviceRes::SUCCESS) return run;
    Common::SEmptyCallback callback;
    KSRPContinueWaitHostStart host;
    {
        Inner::KSRPSessionImpl session(device, callback, host, KSRPSessionConfig(false, true));
        KSRPParameters p;
        p.xResolution = KSRPParamResolution::E(mode.deviceX);
        p.yResolution = KSRPParamResolution::E(mode.deviceY);
        p.imageComposition = mode.composition;
        p.width = KSRPFIX(8, 27);
        p.length = KSRPFIX(11, 69);
        if (session.open(p) != KSRPRes::SUCCESS) return run;
        KSRPImageBlock block;
        const Clock::time_point opened = Clock::now();
        for (bool last = false; !last;) {
            if (session.getImageBlock(block) != KSRPRes::SUCCESS) return run;
            if (run.blocks == 0) run.firstBlock = Seconds(opened);
            run.bytes += block.getDataSize();
            run.largestBlock = std::max(run.largestBlock, block.getDataSize());
            ++run.blocks;
            last = block.isLastBlock();
        }
        run.seconds = Seconds(start);
        run.streaming = Seconds(opened);
        run.ok = session.close() == KSRPRes::SUCCESS;
    }
    device.close();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-r") == 0)
            g_runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "-m") == 0)
            g_only = argv[i + 1];
    if (!EnterPrivateNetwork()) {
        std::fprintf(stderr,
                     "sane_api_bench: no private network namespace (root or user namespaces needed)\n");
        return 2;
    }
    void* lib = dlopen(VREX_SANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    Sane s;
    Bind(lib, "sane_vrex_init", s.init);
    Bind(lib, "sane_vrex_exit", s.exit);
    Bind(lib, "sane_vrex_open", s.open);
    Bind(lib, "sane_vrex_close", s.close);
    Bind(lib, "sane_vrex_get_option_descriptor", s.descriptor);
    Bind(lib, "sane_vrex_control_option", s.control);
    Bind(lib, "sane_vrex_get_parameters", s.parameters);
    Bind(lib, "sane_vrex_start", s.start);
    Bind(lib, "sane_vrex_read", s.read);
    Bind(lib, "sane_vrex_cancel", s.cancel);
    if (s.init(nullptr, nullptr) != SANE_STATUS_GOOD) return 2;
    Logger::SLogger::SetQuietMode(true);

    std::printf(
        "600 dpi A4, MB/s delivered, median of %d runs, each client first in every other run; ratio: "
        "SANE API / session alone on the same recording, both from the connection (sane_start makes "
        "it) to the page's end; first byte: from sane_start's return; session first: the session's "
        "own first block once its job is open; lag: what the pipeline adds to that wait (goal: at "
        "most one block), all in block times; heap: the page's peak in largest blocks\n",
        g_runs);
    std::printf("%-14s %9s %9s %6s %10s %13s %6s %8s\n", "mode", "SANE", "session", "ratio", "first byte",
                "session first", "lag", "heap");
    bool allMet = true;
    for (const Mode& mode : kModes) {
        if (g_only && std::strcmp(g_only, mode.name) != 0) continue;
        scanemu::EmulatorConfig config;
        std::string error;
        if (!scanemu::parseConfigText(mode.config, config, error)) {
            std::fprintf(stderr, "%s: %s\n", mode.name, error.c_str());
            return 2;
        }
        RecordedScanner scanner(config);
        if (!RunSane(s, mode).ok) {
            std::fprintf(stderr, "%s: the recording job failed\n", mode.name);
            return 2;
        }
        scanner.startReplay();
        std::vector<double> sane, session, ratios, firsts, sessionFirsts, lags;
        int64_t heap = 0;
        uint32_t block = 1;
        for (int r = 0; r < g_runs; ++r) {
            // Each client goes first in every other run, so that a drift of the machine's load
            // weighs on both alike.
            SaneRun a;
            SessionRun b;
            if (r % 2 == 0) {
                a = RunSane(s, mode);
                b = RunSession(mode);
            } else {
                b = RunSession(mode);
                a = RunSane(s, mode);
            }
            if (!a.ok || !b.ok || scanner.missed()) {
                std::fprintf(stderr, "%s: a replayed job failed\n", mode.name);
                return 2;
            }
            sane.push_back(a.bytes / 1e6 / a.seconds);
            session.push_back(b.bytes / 1e6 / b.seconds);
            ratios.push_back(sane.back() / session.back());
            const double blockTime = b.streaming / b.blocks;
            firsts.push_back(a.firstByte / blockTime);
            sessionFirsts.push_back(b.firstBlock / blockTime);
            lags.push_back((a.firstByte - b.firstBlock) / blockTime);
            heap = std::max(heap, a.heapPeak);
            block = std::max(block, b.largestBlock);
        }
        const double ratio = Median(ratios);
        // The pipeline's own cost is judged at scale 1 without the Turner. The first byte can come no
        // sooner than the scanner's first block: what the pipeline adds to that wait is judged on
        // every page that is not turned (a turned page starts with the scanner's last block).
        const bool judged = mode.page == 1 && mode.deviceX == 600 && mode.deviceY == 600;
        const bool turned = mode.page != 1;
        // Heap: two blocks and the job's own small objects; a decoder's state comes on top (JPEG, JBIG)
        // and a turned page spools through the Turner's 256-line block.
        const bool decoded = std::strstr(mode.config, "compressions = 0x01") == nullptr;
        const bool heapMet = decoded || turned || heap <= 2 * int64_t(block) + kJobObjects;
        const bool met = (!judged || ratio >= 0.9) && (turned || Median(lags) <= 1.0) && heapMet;
        allMet = allMet && met;
        std::printf("%-14s %9.1f %9.1f %6.2f %10.2f %13.2f %6.2f %8.2f  %s\n", mode.name, Median(sane),
                    Median(session), ratio, Median(firsts), Median(sessionFirsts), Median(lags),
                    double(heap) / block, turned ? "" : (met ? "goal met" : "GOAL MISSED"));
    }
    s.exit();
    return allMet ? 0 : 1;
}
