// The emulated scanner without its transport: takes whole command packets, gives reply plans.
// One instance serves every connection; it is safe to call from several threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/scanner_emulator/CommandLog.h"
#include "tools/scanner_emulator/EmulatorConfig.h"
#include "tools/scanner_emulator/SentPage.h"
#include "tools/scanner_emulator/WindowCommands.h"

namespace scanemu {

// What the transport is to send for one command.
struct ReplyPlan {
    std::vector<uint8_t> bytes;  // nothing for commands without a reply
    uint64_t zeroPadding = 0;    // zero bytes after `bytes` (an announced block longer than its data)
    bool silent = false;
    unsigned delayMs = 0;
    std::optional<uint64_t> shortBytes;
    std::optional<uint64_t> closeAfter;
    bool split = false;
    // USB links only.
    bool stall = false;
    std::optional<uint64_t> shortPacket;
    std::optional<uint64_t> unplugAfter;

    uint64_t totalSize() const { return bytes.size() + zeroPadding; }
};

class ScannerDevice {
public:
    ScannerDevice(EmulatorConfig config, CommandLog& log);

    int openConnection(const std::string& peer);
    void closeConnection(int connection, const std::string& why);
    void recordViolation(int connection, const std::string& text, uint8_t code = 0);

    // One complete packet as framed by the transport, with the framing faults it found.
    ReplyPlan handle(int connection, const std::vector<uint8_t>& packet, std::vector<std::string> violations);

    std::vector<SentPage> sentPages() const;
    void loadFeeder(unsigned sheets);
    unsigned feederSheets() const;
    void addFault(const FaultRule& rule);
    // The next CHECK START EVENT reports the button as pressed.
    void pressStartButton();

    // A request on a USB link's control endpoint: the inquiries (0xC1 0xA8, value 0 or 0x0100) and
    // the wake-up from power save (0xC1 0x99). `known` is false for any other request, which the
    // device stalls. The inquiries count and take faults as their bulk commands do.
    ReplyPlan controlRequest(int connection, uint8_t requestType, uint8_t request, uint16_t value,
                             uint16_t index, uint16_t length, bool& known);
    bool asleep() const;

private:
    struct Block {
        std::vector<uint8_t> data;
        uint64_t padding = 0;
    };
    struct Job {
        bool windowSet = false;
        SetWindowRequest window;
        PageLayout layout;  // geometry from the SET WINDOW reply, page index per positioned page
        uint8_t compression = 0;
        bool fromFeeder = false;
        bool extendedWindow = false;
        bool timeoutProtocolAsked = false;
        unsigned pagesPositioned = 0;
        unsigned pageLimit = 0;  // pages the host asked the scanner to count (0: no count)
        bool pageLoaded = false;
        bool pageDone = false;
        uint32_t nextLine = 0;
        size_t sentIndex = 0;
        std::optional<Block> pending;
        uint64_t lastAnnounced = 0;
        int startPolls = 0;
    };

    const FaultRule* takeFault(uint8_t code);
    Job& job(int connection) { return jobs_[connection]; }
    bool holdsReservation(int connection) const { return holder_ == connection; }

    ReplyPlan inquiry(const FaultRule* fault);
    ReplyPlan extendedInquiry(const std::vector<uint8_t>& p, const FaultRule* fault,
                              std::vector<std::string>& v);
    ReplyPlan reserve(int connection, const FaultRule* fault);
    ReplyPlan release(int connection, const FaultRule* fault);
    ReplyPlan abort(int connection, const FaultRule* fault);
    ReplyPlan checkStartEvent(int connection, const std::vector<uint8_t>& p, const FaultRule* fault,
                              std::vector<std::string>& v);
    ReplyPlan extendedSetWindow(int connection, const std::vector<uint8_t>& p, const FaultRule* fault,
                                std::vector<std::string>& v);
    ReplyPlan setWindow(int connection, const std::vector<uint8_t>& p, const FaultRule* fault,
                        std::vector<std::string>& v);
    ReplyPlan objectPosition(int connection, const FaultRule* fault, std::vector<std::string>& v);
    ReplyPlan read(int connection, const FaultRule* fault, std::vector<std::string>& v);
    ReplyPlan readImage(int connection, std::vector<std::string>& v);
    void timeoutProtocol(int connection, const std::vector<uint8_t>& p, std::vector<std::string>& v);
    ReplyPlan notSupported(const FaultRule* fault);

    // Puts the next page of the window's source in place; false when there is none.
    bool positionPage(int connection, Job& j);
    bool encodeNextBlock(Job& j, const FaultRule* fault, Block& block, uint32_t& lines, std::string& error);

    EmulatorConfig config_;
    CommandLog& log_;
    mutable std::mutex mutex_;
    std::map<int, Job> jobs_;
    int nextConnection_ = 1;
    int holder_ = 0;
    unsigned feederSheets_;
    bool backSidePending_ = false;
    bool buttonPressed_ = false;
    bool asleep_;
    std::optional<std::chrono::steady_clock::time_point> warmUpStart_;
    std::array<unsigned, 256> occurrences_{};
    std::vector<SentPage> sent_;
};

}  // namespace scanemu
