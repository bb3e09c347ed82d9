// session_bench: a whole 600 dpi A4 page through the scan session over 127.0.0.1 (raw grey, raw
// colour, JBIG line art, JPEG colour), in MB of decoded image per second, beside
//   - the transport's ceiling: the same block bytes sent over loopback TCP to a plain recv loop, and
//   - the decoders alone on the same blocks in memory.
// The scanner replays the replies it recorded on a first job, so its encoders are not timed. Exits 1
// when the session stays more than 10% below the slower of the two.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "ReplayScanner.h"

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;
typedef std::chrono::steady_clock Clock;

namespace {

const int kRuns = 5;

struct Mode {
    const char* name;
    const char* config;
    KSRPParamImageComposition::E composition;
};

const Mode kModes[] = {
    {"raw grey", "compressions = 0x01", KSRPParamImageComposition::GRAY},
    {"raw colour", "compressions = 0x01", KSRPParamImageComposition::RGB},
    {"JBIG line art", "", KSRPParamImageComposition::LINEART},
    {"JPEG colour", "", KSRPParamImageComposition::RGB},
};

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

KSRPParameters A4At600(KSRPParamImageComposition::E composition) {
    KSRPParameters p;
    p.xResolution = KSRPParamResolution::E(600);
    p.yResolution = KSRPParamResolution::E(600);
    p.imageComposition = composition;
    p.width = KSRPFIX(8, 27);
    p.length = KSRPFIX(11, 69);
    return p;
}

struct SessionRun {
    bool ok = false;
    double seconds = 0;
    uint64_t decodedBytes = 0;
    uint32_t largestBlock = 0;
};

// One job: open, every block of the page, close; the block loop is timed.
SessionRun RunSession(uint16_t port, KSRPParamImageComposition::E composition) {
    SessionRun run;
    Common::Net::STCPDeviceInfo info;
    info.ipAddress = "127.0.0.1";
    info.port = port;
    Common::SDevice device;
    if (device.open(info) != Common::SDeviceRes::SUCCESS) return run;
    Common::SEmptyCallback callback;
    KSRPContinueWaitHostStart host;
    {
        Inner::KSRPSessionImpl session(device, callback, host, KSRPSessionConfig(false, true));
        if (session.open(A4At600(composition)) != KSRPRes::SUCCESS) return run;
        KSRPImageBlock block;
        const Clock::time_point start = Clock::now();
        for (bool last = false; !last;) {
            if (session.getImageBlock(block) != KSRPRes::SUCCESS) return run;
            run.decodedBytes += block.getDataSize();
            run.largestBlock = std::max(run.largestBlock, block.getDataSize());
            last = block.isLastBlock();
        }
        run.seconds = Seconds(start);
        run.ok = session.close() == KSRPRes::SUCCESS;
    }
    device.close();
    return run;
}

// The block bytes through loopback TCP into a plain recv loop; seconds for all of them.
double TransportCeiling(const std::vector<std::vector<uint8_t>>& blocks) {
    uint16_t port = 0;
    const int listener = ListenOnLoopback(port);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    uint64_t total = 0;
    for (const auto& b : blocks) total += b.size();
    std::thread sender([&] {
        const int fd = accept(listener, nullptr, nullptr);
        for (const auto& b : blocks)
            for (size_t done = 0; done < b.size();) {
                const ssize_t n = send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += size_t(n);
            }
        close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0) {
        std::perror("connect");
        std::exit(2);
    }
    std::vector<uint8_t> buffer(64 * 1024);
    const Clock::time_point start = Clock::now();
    uint64_t received = 0;
    while (received < total) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        received += uint64_t(n);
    }
    const double seconds = Seconds(start);
    sender.join();
    close(fd);
    close(listener);
    return seconds;
}

// What the session does with each block after reading it, without the reading.
double DecodersAlone(const std::vector<std::vector<uint8_t>>& blocks,
                     KSRPParamImageComposition::E composition, bool compressed,
                     const std::vector<uint32_t>& rawWidths) {
    const KSRPImageBlockDataType::E target =
        composition == KSRPParamImageComposition::LINEART ? KSRPImageBlockDataType::BW_BITS
        : composition == KSRPParamImageComposition::GRAY  ? KSRPImageBlockDataType::GRAY_BYTES
                                                          : KSRPImageBlockDataType::RGB_TRIPLETS;
    KSRPImageBlock in, out;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<uint8_t>& b = blocks[i];
        in.clear();
        out.clear();
        if (compressed) {
            const KSRPImageBlockDataType::E type = composition == KSRPParamImageComposition::LINEART
                                                       ? KSRPImageBlockDataType::JBIG_DATA
                                                       : KSRPImageBlockDataType::JPEG_DATA;
            in.init(type, unsigned(b.size()), 0, 0, false, target);
            std::memcpy(in.getData(), b.data(), b.size());
            if (KSRPImageBlock::Decompress(in, out) != KSRPRes::SUCCESS) std::exit(3);
            if (target == KSRPImageBlockDataType::RGB_TRIPLETS)
                KSRPImageBlock::ConvertColorDataToBGRTriplets(out);
        } else {
            const uint32_t width = rawWidths[0];
            const uint32_t rowBytes = target == KSRPImageBlockDataType::GRAY_BYTES ? width : width * 3;
            out.init(target, unsigned(b.size()), width, unsigned(b.size() / rowBytes), false, target);
            std::memcpy(out.getData(), b.data(), b.size());
            if (target == KSRPImageBlockDataType::RGB_TRIPLETS)
                KSRPImageBlock::ConvertColorDataToBGRTriplets(out);
        }
    }
    return Seconds(start);
}

}  // namespace

int main() {
    Logger::SLogger::SetQuietMode(true);
    bool allMet = true;
    std::printf("%-14s %10s %10s %10s %8s  %s\n", "mode", "session", "transport", "decoders", "ratio",
                "MB/s of decoded image (best of runs)");
    for (const Mode& mode : kModes) {
        scanemu::EmulatorConfig config;
        std::string error;
        if (!scanemu::parseConfigText(std::string(mode.config) + "\nblock_lines = 64\n", config, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        ReplayScanner scanner(config);
        const SessionRun recorded = RunSession(scanner.port(), mode.composition);
        if (!recorded.ok) {
            std::fprintf(stderr, "%s: the recording job failed\n", mode.name);
            return 2;
        }
        scanner.startReplay();
        const std::vector<std::vector<uint8_t>> blocks = scanner.blocks();
        const bool compressed = std::strcmp(mode.config, "") == 0;
        const uint32_t width = 4961;  // 8.27 inches at 600 dpi
        double session = 0, transport = 0, decoders = 0;
        SessionRun last;
        for (int r = 0; r < kRuns; ++r) {
            last = RunSession(scanner.port(), mode.composition);
            if (!last.ok || scanner.diverged()) {
                std::fprintf(stderr, "%s: the replayed job failed\n", mode.name);
                return 2;
            }
            const double mb = last.decodedBytes / 1e6;
            session = std::max(session, mb / last.seconds);
            transport = std::max(transport, mb / TransportCeiling(blocks));
            decoders = std::max(decoders, mb / DecodersAlone(blocks, mode.composition, compressed, {width}));
        }
        const double ratio = session / std::min(transport, decoders);
        const bool met = ratio >= 0.9;
        allMet = allMet && met;
        std::printf("%-14s %10.1f %10.1f %10.1f %8.2f  %s; %.1f MB decoded, largest block %u bytes\n",
                    mode.name, session, transport, decoders, ratio, met ? "goal met" : "GOAL MISSED",
                    last.decodedBytes / 1e6, last.largestBlock);
    }
    return allMet ? 0 : 1;
}
