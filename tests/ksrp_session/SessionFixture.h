// A session over TCP to the scanner emulator on 127.0.0.1, with short waits, a cancel flag that
// another thread may set, and helpers that read whole pages.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "tools/scanner_emulator/Emulator.h"

namespace sessiontest {

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;

// Refuses once the flag is set; counts how often it was asked.
class CancelFlag : public Common::ISCallback {
public:
    bool execute(const Parameters&) override {
        asked.fetch_add(1);
        return !cancelled.load();
    }
    std::atomic<bool> cancelled{false};
    std::atomic<int> asked{0};
};

// Answers from a script, then 2 (keep waiting).
class ScriptedHostStart : public IKSRPHostStart {
public:
    unsigned int execute(unsigned int secondsLeft) override {
        lastSecondsLeft = secondsLeft;
        if (answers.empty()) return 2;
        const unsigned int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<unsigned int> answers;
    unsigned int lastSecondsLeft = 0;
};

struct Page {
    std::vector<uint8_t> rows;  // canonical layout: 1 bit MSB first, grey bytes, or R G B triplets
    uint32_t width = 0;
    uint32_t lines = 0;
    unsigned blocks = 0;
    KSRPImageBlockDataType::E type = KSRPImageBlockDataType::UNDEFINED;
};

// A session on an opened device with short command waits and retry delays and a quick keep-alive.
std::unique_ptr<Inner::KSRPSessionImpl> MakeSession(Common::SDevice& device, Common::ISCallback& cancel,
                                                    IKSRPHostStart& hostStart);
// Reads the session's blocks up to the page's last one into `page`; the first failure is returned.
KSRPRes::E ReadWholePage(Inner::KSRPSessionImpl& session, KSRPOutputConversionType::E type, Page& page);
// The rows of the emulator's page `index` in the canonical layout; empty when there is none.
std::vector<uint8_t> SentPageRows(const std::vector<scanemu::SentPage>& pages, size_t index);

class SessionFixture : public ::testing::Test {
public:
    // A small window: 2.00 x 1.50 inches at 100 dpi, the given composition and source.
    static KSRPParameters Params(KSRPParamImageComposition::E composition,
                                 KSRPParamSourceType::E source = KSRPParamSourceType::FLATBED);

protected:
    // Model and faults as emulator configuration text (README), applied before the start.
    void Start(const std::string& configText = "");
    // Reads blocks until the page's last one; false (with the failing result) on a failure.
    KSRPRes::E ReadPage(Page& page,
                        KSRPOutputConversionType::E type = KSRPOutputConversionType::RGB_TRIPLETS);
    // The page the emulator sent as number `index`, in the canonical layout.
    std::vector<uint8_t> SentRows(size_t index) const;
    std::vector<std::string> Commands() const { return emulator->log().commandNames(); }
    // The command names from the first RESERVE on.
    std::vector<std::string> CommandsFromReserve() const;

    void TearDown() override;

    std::unique_ptr<scanemu::Emulator> emulator;
    Common::Net::STCPDeviceInfo info;
    Common::SDevice device;
    CancelFlag cancel;
    ScriptedHostStart hostStart;
    std::unique_ptr<Inner::KSRPSessionImpl> session;
};

}  // namespace sessiontest
