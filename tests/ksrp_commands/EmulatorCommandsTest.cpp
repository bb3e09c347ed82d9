// The commands against the scanner emulator over 127.0.0.1: whole jobs, and each failure the fault
// script can make, with what the scanner received.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPWindowCodes.h"
#include "ProtocolFixture.h"
#include "tools/scanner_emulator/Emulator.h"

namespace ksrptest {
namespace {

using namespace KestrinFramework::KSRPSDK::Inner;
using KestrinFramework::Common::SDevice;
using KestrinFramework::Common::SDeviceRes;
using KestrinFramework::Common::Net::STCPDeviceInfo;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps one device and one protocol for the whole test and replaces only the emulator behind them.
// startEmulator() reopens the same device, so the protocol needs no rebuilding between cases.
class EmulatorCommandsTest : public LogCapture {
protected:
    // How long a command may be repeated while the scanner is busy. Kept short because the busy
    // tests wait it out in full; BusyWindowsRunOut also takes its time limits from it.
    static constexpr uint32_t kWindowMs = 400;

    EmulatorCommandsTest() : protocol(device, callback) {}

    void SetUp() override {
        LogCapture::SetUp();
        startEmulator();
        protocol.setCmdWaitTimeout(kWindowMs);
        protocol.setCmdRetryDelay(10);
        protocol.setReadCmdWaitTimeout(kWindowMs);
        protocol.setReadCmdRetryDelay(10);
    }
    void TearDown() override {
        // The connection is closed while the emulator still exists, and the log is given up last.
        device.close();
        emulator.reset();
        LogCapture::TearDown();
    }

    // A fresh scanner (its occurrence counts start again) and a connection to it.
    void startEmulator() {
        // runCases() calls this for each case, so a connection to the previous emulator may still
        // be open.
        device.close();
        emulator = std::make_unique<scanemu::Emulator>();
        std::string error;
        ASSERT_TRUE(emulator->start("127.0.0.1", 0, error)) << error;
        info.ipAddress = "127.0.0.1";
        // Port 0 let the system choose, so the number is known only after start() and changes from
        // one emulator to the next.
        info.port = emulator->port();
        info.connectTimeout = 2000;
        info.readCommandTimeout = 300;
        info.errorRetryCount = 0;
        ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
    }

    // A rule names the command, then the replies it applies to, then what to change in them: #1 is
    // the first, #1-2 the first two, * each one. Occurrences are counted from the start of the
    // emulator.
    void fault(const std::string& text) {
        std::string error;
        ASSERT_TRUE(emulator->addFault(text, error)) << text << ": " << error;
    }
    // Two by one inch of grey at 100 dpi from the flatbed: 200 x 100 pixels.
    static KSRPSetWndCommand GreyWindow() {
        KSRPSetWndCommand cmd;
        // 1200 units to the inch: 2400 x 1200 is two inches by one, and at 100 dpi 2400 / 1200 x
        // 100 = 200 pixels by 100 lines.
        cmd.setWindowSize(2400, 1200);
        cmd.setResolutionCodes(KSRPWindowResolution::CodeOf(100), KSRPWindowResolution::CodeOf(100));
        cmd.setImageComposition(KSRPSetWndCommand::GRAY);
        cmd.setCompression(KSRPCompression::NO_COMPRESS);
        cmd.setImageOptions(0x01);
        cmd.setBrightness(KSRPBrightness::NORMAL);
        cmd.setDocumentSource(KSRPSetWndCommand::FLATBED);
        return cmd;
    }
    // Leaves the scanner's answer in `window`, where a test can read the pixel sizes it granted.
    KSRPRes::E setWindow() {
        const KSRPSetWndCommand cmd = GreyWindow();
        return protocol.setParameters(cmd, window);
    }
    std::vector<std::string> names() { return emulator->log().commandNames(); }

    std::unique_ptr<scanemu::Emulator> emulator;
    STCPDeviceInfo info;
    // Declared before the protocol, as is the callback: the protocol is constructed with both and
    // must be destroyed before them.
    SDevice device;
    RecordingCallback callback;
    KestrinFramework::KSRPSDK::Inner::KSRPProtocol protocol;
    KSRPSetWndResponse window;
};

TEST_F(EmulatorCommandsTest, WholeJobPageByBlocks) {
    ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
    KSRPExtendedSetWndCommand extended;
    extended.setTimeoutProtocol(true);
    ASSERT_EQ(protocol.extendedSetParameters(extended), KSRPRes::SUCCESS);
    ASSERT_EQ(setWindow(), KSRPRes::SUCCESS);
    EXPECT_EQ(window.horizontalPixels(), 200u);
    EXPECT_EQ(window.verticalPixels(), 100u);
    ASSERT_EQ(protocol.objectPos(), KSRPRes::SUCCESS);

    std::vector<uint8_t> image;
    bool last = false;
    // The limit of 100 blocks turns a missing END_BLOCK into a failed check on `last` instead of
    // an endless loop.
    for (int blocks = 0; blocks < 100 && !last; ++blocks) {
        // Each block takes two commands: READ returns a header with the block's size, then READ
        // IMAGE fetches that many raw bytes.
        KSRPReadResponse header;
        ASSERT_EQ(protocol.read(header), KSRPRes::SUCCESS);
        ASSERT_TRUE(header.msgCode() == KSRPMsgCode::LINK_BLOCK ||
                    header.msgCode() == KSRPMsgCode::END_BLOCK);
        last = header.msgCode() == KSRPMsgCode::END_BLOCK;
        // Checked before the size is used to allocate memory. One byte per grey pixel makes 20000
        // bytes for the page, which no single block may exceed.
        ASSERT_LE(header.blockSize(), 200u * 100u);
        std::vector<uint8_t> block(header.blockSize());
        // The response writes straight into the block's memory, so the vector must neither be
        // resized nor go away before readImage() returns.
        KSRPReadImgResponse raw(block.data(), header.blockSize());
        ASSERT_EQ(protocol.readImage(raw), KSRPRes::SUCCESS);
        image.insert(image.end(), block.begin(), block.end());
    }
    EXPECT_TRUE(last);
    // The exact size makes the indexing below valid. The samples are rows 0, 33, 66, 99 and
    // columns 0 to 164 in steps of 41; at x = 164, y = 99 the value is 164 + 198 = 362, mod 256 =
    // 106.
    ASSERT_EQ(image.size(), 200u * 100u);
    // The grey test page: (x + 2y) mod 256 on the first page.
    for (unsigned y = 0; y < 100; y += 33)
        for (unsigned x = 0; x < 200; x += 41)
            EXPECT_EQ(image[y * 200 + x], (x + 2 * y) % 256) << x << "," << y;

    EXPECT_EQ(protocol.setTimeoutProtocol(), KSRPRes::SUCCESS);
    EXPECT_EQ(protocol.abort(), KSRPRes::SUCCESS);
    EXPECT_EQ(protocol.release(), KSRPRes::SUCCESS);
    // The emulator keeps its log on its own side of the connection, so the last entry is waited
    // for before the list is read.
    ASSERT_TRUE(emulator->log().waitFor(
        [](const std::vector<scanemu::LogEntry>& entries) {
            return !entries.empty() && entries.back().name == "RELEASE";
        },
        std::chrono::milliseconds(2000)));
    const auto sent = names();
    // Six names are taken from the front and three from the back; with fewer than nine the ranges
    // would overlap or leave the list. The READ pairs in between depend on the number of blocks
    // and are not compared.
    ASSERT_GE(sent.size(), 9u);
    EXPECT_THAT(
        std::vector<std::string>(sent.begin(), sent.begin() + 6),
        ElementsAre("RESERVE", "EXTENDED SET WINDOW", "SET WINDOW", "OBJECT POSITION", "READ", "READ IMAGE"));
    EXPECT_THAT(std::vector<std::string>(sent.end() - 3, sent.end()),
                ElementsAre("TIMEOUT PROTOCOL", "ABORT", "RELEASE"));
    // ElementsAre() without arguments matches only an empty list: the emulator saw no command it
    // counts as a violation.
    EXPECT_THAT(emulator->log().violations(), ElementsAre());
    for (const char* line :
         {"SUCCESS: RESERVE", "SUCCESS: SET EXTENDED WINDOW PARAMETERS", "SUCCESS: SET WINDOW PARAMETERS",
          "SUCCESS: OBJECT POSITION", "SUCCESS: READ", "SUCCESS: READ IMAGE", "SUCCESS: TIMEOUT PROTOCOL",
          "SUCCESS: ABORT", "SUCCESS: RELEASE"})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(EmulatorCommandsTest, StartEventAwaitedOnThePanel) {
    ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
    // The first two replies say BUSY and carry the code in bytes 9 and 10, high byte first: 0 x
    // 256 + 3 = 3.
    fault("CHECK_START_EVENT #1-2 status=BUSY byte.9=0 byte.10=3");
    KSRPCheckStartEventCommand cmd;
    cmd.setWaitSeconds(300);
    unsigned short code = 0;
    // A BUSY status is handed to the caller as STATUS_BUSY together with the event code, not
    // repeated inside the call as in RESERVE. The caller asks again, and the third reply, which
    // the rule no longer covers, brings success.
    EXPECT_EQ(protocol.checkStartEvent(cmd, code), KSRPRes::STATUS_BUSY);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(protocol.checkStartEvent(cmd, code), KSRPRes::STATUS_BUSY);
    EXPECT_EQ(protocol.checkStartEvent(cmd, code), KSRPRes::SUCCESS);
    EXPECT_EQ(code, 1);  // the emulator's start event code
    EXPECT_THAT(emulator->log().violations(), ElementsAre());
}

// One command's failure from one fault rule: the result, and how often the scanner got the command.
struct FaultCase {
    const char* rule;
    KSRPRes::E result;
    // Exact number of sends. A negative number stands for a command repeated until its window
    // ends, for which runCases() only asks for more than two.
    int sent;
};

class EmulatorFaultTest : public EmulatorCommandsTest {
protected:
    // Each case gets a fresh emulator, so `#1` means the first command of that case. `prepare`
    // brings the scanner to the state the command needs, and `run` issues the command under test.
    void runCases(const char* command, const std::vector<FaultCase>& cases,
                  const std::function<void()>& prepare, const std::function<KSRPRes::E()>& run) {
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(c.rule);
            startEmulator();
            fault(std::string(command) + " " + c.rule);
            prepare();
            std::string logged = command;
            // Rules spell a command with underscores and the log with spaces: CHECK_START_EVENT is
            // logged as CHECK START EVENT.
            std::replace(logged.begin(), logged.end(), '_', ' ');
            // Counted before and after the run, so that only what run() sent is compared. Whole
            // names are matched, so READ does not count READ IMAGE.
            const auto before = names();
            EXPECT_EQ(run(), c.result);
            const auto after = names();
            const long sent = std::count(after.begin(), after.end(), logged) -
                              std::count(before.begin(), before.end(), logged);
            if (c.sent >= 0) {
                EXPECT_EQ(sent, c.sent) << emulator->log().format();
            } else {
                EXPECT_GT(sent, 2) << emulator->log().format();
            }
        }
    }
};

TEST_F(EmulatorFaultTest, ReserveFailures) {
    // Repeated are a BUSY status and the WARMING_UP state, which outranks NO_DOCUMENT beside it.
    // READY also lets RESERVE succeed without a document, while NO_DOCUMENT alone is an error. A
    // state of 0 is a protocol error unless the status is GOOD.
    const std::vector<FaultCase> cases = {
        {"#1 status=BUSY", KSRPRes::SUCCESS, 2},
        {"#1 state=WARMING_UP|NO_DOCUMENT", KSRPRes::SUCCESS, 2},
        {"#1 state=READY|NO_DOCUMENT", KSRPRes::SUCCESS, 1},
        {"* status=SCANNER_IN_USE", KSRPRes::BUSY, 1},
        {"* status=NOT_SUPPORT", KSRPRes::NOT_SUPPORTED_BY_DEVICE, 1},
        {"* status=CANCEL", KSRPRes::CANCEL, 1},
        {"* status=3", KSRPRes::PROTOCOL_ERROR, 1},
        {"* start=0x55", KSRPRes::PROTOCOL_ERROR, 1},
        {"* length=30", KSRPRes::UNKNOWN_ERROR, 1},
        {"* state=NO_DOCUMENT", KSRPRes::NO_DOCUMENT, 1},
        {"* state=COVER_OPEN|DOCUMENT_JAM", KSRPRes::DOCUMENT_JAM, 1},
        {"* state=LOCKED|BUSY", KSRPRes::LOCKED, 1},
        {"* state=EXCEEDED_ACCOUNT_QUOTA", KSRPRes::EXCEEDED_ACCOUNT_QUOTA, 1},
        {"* state=0", KSRPRes::PROTOCOL_ERROR, 1},
        {"* status=GOOD state=0", KSRPRes::SUCCESS, 1},
        {"* warmup=4501 state=WARMING_UP", KSRPRes::UNKNOWN_ERROR, 1},
        {"* split", KSRPRes::SUCCESS, 1},
        {"* delay_ms=50", KSRPRes::SUCCESS, 1},
        {"* silent", KSRPRes::DEVICE_TIMEOUT, 1},
        {"* short=10", KSRPRes::DEVICE_TIMEOUT, 1},
        {"* close_after=10", KSRPRes::UNKNOWN_ERROR, 1},
    };
    runCases(
        "RESERVE", cases, [] {}, [&] { return protocol.reserve(); });
    // The log is not restarted between cases, so lines from the whole table can be looked up here.
    // The count 4501 is taken times ten, 45010 ms, which is 10 ms over the limit of 45 seconds.
    EXPECT_TRUE(logged("ERROR: RESERVE wrong Warm-Up time (45010 > 45 sec) [UNKNOWN_ERROR]"));
    EXPECT_TRUE(logged("ERROR: wrong Start of Packet Code (55H)!"));
    EXPECT_TRUE(logged("ERROR: wrong Packet Length (30)!"));
}

TEST_F(EmulatorFaultTest, BusyWindowsRunOut) {
    // BUSY statuses are sent again until the window passes, then the command ends with BUSY.
    const auto start = std::chrono::steady_clock::now();
    // -1 because the number of repeats depends on timing: with a 10 ms delay many fit into the 400
    // ms window, and more than two are required.
    runCases(
        "RESERVE", {{"* status=BUSY", KSRPRes::BUSY, -1}}, [] {}, [&] { return protocol.reserve(); });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The window is measured in whole milliseconds of the wall clock: allow for the truncation.
    EXPECT_GE(ms.count() + 2, kWindowMs);
    // The measured time includes starting the emulator and connecting, hence the generous limit of
    // 4 x 400 + 1000 = 2600 ms.
    EXPECT_LT(ms.count(), 4 * kWindowMs + 1000);
}

TEST_F(EmulatorCommandsTest, SecondConnectionFindsTheScannerInUse) {
    ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
    SDevice other;
    ASSERT_EQ(other.open(info), SDeviceRes::SUCCESS);
    KestrinFramework::KSRPSDK::Inner::KSRPProtocol otherProtocol(other, callback);
    // The first connection still holds the reservation. In contrast to a BUSY status, a scanner in
    // use is reported at once as BUSY.
    EXPECT_EQ(otherProtocol.reserve(), KSRPRes::BUSY);
    EXPECT_TRUE(logged("ERROR: RESERVE [BUSY]"));
    // Given up by the first, the scanner can be taken by the second.
    EXPECT_EQ(protocol.release(), KSRPRes::SUCCESS);
    EXPECT_EQ(otherProtocol.reserve(), KSRPRes::SUCCESS);
    other.close();
}

TEST_F(EmulatorFaultTest, CheckStartEventFailures) {
    // BANKNOTE is a protocol error here, although OBJECT POSITION and READ have a result for it.
    // BUSY as a state ends the call after one send, and an exceeded quota beside it wins. The INFO
    // message code is accepted with CHECK_CONDITION but not with GOOD.
    const std::vector<FaultCase> cases = {
        {"* state=NO_DOCUMENT", KSRPRes::NO_DOCUMENT, 1},
        {"* state=BUSY|EXCEEDED_ACCOUNT_QUOTA", KSRPRes::EXCEEDED_ACCOUNT_QUOTA, 1},
        {"* state=BUSY", KSRPRes::BUSY, 1},
        {"* state=BANKNOTE", KSRPRes::PROTOCOL_ERROR, 1},
        {"* state=0", KSRPRes::PROTOCOL_ERROR, 1},
        {"* status=GOOD msg=INFO", KSRPRes::PROTOCOL_ERROR, 1},
        {"* status=CHECK_CONDITION msg=INFO", KSRPRes::SUCCESS, 1},
        {"* status=CANCEL", KSRPRes::CANCEL, 1},
        {"* length=248", KSRPRes::UNKNOWN_ERROR, 1},
    };
    KSRPCheckStartEventCommand cmd;
    cmd.setWaitSeconds(300);
    runCases(
        "CHECK_START_EVENT", cases, [&] { ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS); },
        [&] {
            unsigned short code = 0;
            return protocol.checkStartEvent(cmd, code);
        });
    EXPECT_TRUE(logged("ERROR: CHECK START EVENT wrong Message Code (INFO) [PROTOCOL_ERROR]"));
    EXPECT_TRUE(logged("SUCCESS: CHECK START EVENT canceled by device [CANCEL]"));
    EXPECT_TRUE(logged("ERROR: wrong Packet Length (248)!"));
}

TEST_F(EmulatorFaultTest, ObjectPositionFailures) {
    // The reverse of RESERVE: state 0 is a protocol error even when the status is GOOD. With GOOD,
    // NO_DOCUMENT does no harm. Of two faults INVALID_AREA is reported before BANKNOTE.
    const std::vector<FaultCase> cases = {
        {"* state=DOCUMENT_JAM", KSRPRes::DOCUMENT_JAM, 1},
        {"* state=BANKNOTE", KSRPRes::BANKNOTE, 1},
        {"* state=INVALID_AREA|BANKNOTE", KSRPRes::INVALID_AREA, 1},
        {"* status=GOOD state=0", KSRPRes::PROTOCOL_ERROR, 1},
        {"* status=GOOD state=NO_DOCUMENT", KSRPRes::SUCCESS, 1},
        {"* status=CANCEL", KSRPRes::CANCEL, 1},
    };
    runCases(
        "OBJECT_POSITION", cases,
        [&] {
            ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
            ASSERT_EQ(setWindow(), KSRPRes::SUCCESS);
        },
        [&] { return protocol.objectPos(); });
    EXPECT_TRUE(logged("WARNING: OBJECT POSITION operation canceled by device"));
}

TEST_F(EmulatorFaultTest, ObjectPositionWaitsOutWarmUp) {
    ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
    ASSERT_EQ(setWindow(), KSRPRes::SUCCESS);
    // WARMING_UP makes the command repeat even though BANKNOTE alone would end it. Two replies are
    // altered and the third is sound, which makes the three sends counted below.
    fault("OBJECT_POSITION #1-2 state=BANKNOTE|WARMING_UP");
    EXPECT_EQ(protocol.objectPos(), KSRPRes::SUCCESS);
    const auto all = names();
    EXPECT_EQ(std::count(all.begin(), all.end(), "OBJECT POSITION"), 3);
}

TEST_F(EmulatorFaultTest, ReadFailures) {
    // Unlike CHECK START EVENT, a BUSY state is repeated here: one altered reply gives two sends
    // and success.
    const std::vector<FaultCase> cases = {
        {"* state=COVER_OPEN", KSRPRes::COVER_OPEN, 1},
        {"* state=BANKNOTE", KSRPRes::BANKNOTE, 1},
        {"* size=0x40000001", KSRPRes::UNKNOWN_ERROR, 1},
        {"* size=16 vsize=1", KSRPRes::UNKNOWN_ERROR, 1},
        {"* msg=NO_CODE status=CHECK_CONDITION", KSRPRes::PROTOCOL_ERROR, 1},
        {"* msg=INFO", KSRPRes::PROTOCOL_ERROR, 1},
        {"#1 state=BUSY", KSRPRes::SUCCESS, 2},
        {"* status=NOT_SUPPORT", KSRPRes::NOT_SUPPORTED_BY_DEVICE, 1},
    };
    KSRPReadResponse header;
    // READ needs a reserved scanner, a window and a positioned document, in that order, as in a
    // whole job.
    runCases(
        "READ", cases,
        [&] {
            ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
            ASSERT_EQ(setWindow(), KSRPRes::SUCCESS);
            ASSERT_EQ(protocol.objectPos(), KSRPRes::SUCCESS);
        },
        [&] { return protocol.read(header); });
    // 0x40000001 is 1073741825, one byte more than 1 GiB, and is refused from the header alone,
    // before a buffer of that size is made.
    EXPECT_TRUE(logged("ERROR: READ wrong Data Block Size (1073741825)"));
    EXPECT_TRUE(logged("ERROR: Protocol error: status is CHECK_CONDITION, msg is NO_CODE"));
}

TEST_F(EmulatorFaultTest, ReadImageOfALostConnection) {
    ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
    ASSERT_EQ(setWindow(), KSRPRes::SUCCESS);
    ASSERT_EQ(protocol.objectPos(), KSRPRes::SUCCESS);
    // The emulator drops the connection after 17 bytes of the image reply. The READ before it is
    // not covered by the rule and still succeeds.
    fault("READ_IMAGE #1 close_after=17");
    KSRPReadResponse header;
    ASSERT_EQ(protocol.read(header), KSRPRes::SUCCESS);
    ASSERT_LE(header.blockSize(), 200u * 100u);
    std::vector<uint8_t> block(header.blockSize());
    KSRPReadImgResponse raw(block.data(), header.blockSize());
    const KSRPRes::E r = protocol.readImage(raw);
    // Both results are accepted for a connection lost in mid-reply. The log line has to name the
    // one that was returned.
    EXPECT_TRUE(r == KSRPRes::UNKNOWN_ERROR || r == KSRPRes::DEVICE_IO_ERROR) << KSRPRes::toString(r);
    EXPECT_TRUE(logged(std::string("ERROR: READ IMAGE [") + KSRPRes::toString(r) + "]"));
    // The link is gone: every further command fails without reaching the scanner.
    EXPECT_NE(protocol.release(), KSRPRes::SUCCESS);
}

TEST_F(EmulatorFaultTest, WindowFailures) {
    // 200 pixels expected: +2 is 1 %, +3 is 1.5 %, +5 is 2.5 %.
    const std::vector<FaultCase> cases = {
        {"* pixels_add=2", KSRPRes::SUCCESS, 1},
        {"* pixels_add=3", KSRPRes::SUCCESS, 1},
        {"* pixels_add=5", KSRPRes::PROTOCOL_ERROR, 1},
        {"* lines=1", KSRPRes::PROTOCOL_ERROR, 1},
        {"* compression=5", KSRPRes::SUCCESS, 1},
        {"* state=LOCKED", KSRPRes::LOCKED, 1},
        {"* state=INVALID_AREA|COVER_OPEN", KSRPRes::COVER_OPEN, 1},
        {"#1 state=WARMING_UP", KSRPRes::SUCCESS, 2},
        {"* msg=LINK_BLOCK", KSRPRes::PROTOCOL_ERROR, 1},
    };
    runCases(
        "SET_WINDOW", cases, [&] { ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS); },
        [&] { return setWindow(); });
    // A width 1.5 % off is accepted with this warning, and 2.5 % off is refused. The single line
    // reported instead of 100 is refused as well.
    EXPECT_TRUE(logged("WARNING: SET WINDOW PARAMETERS rough Horizontal Pixel Size (203 ~ 200)"));
    EXPECT_TRUE(logged("ERROR: SET WINDOW PARAMETERS wrong Horizontal Pixel Size (205 != 200)"));
    EXPECT_TRUE(logged("ERROR: SET WINDOW PARAMETERS wrong Vertical Pixel Size (1)"));

    // The extended command accepts COVER_OPEN when the status is GOOD, but refuses a reply with
    // the PARAMS message code.
    const std::vector<FaultCase> extended = {
        {"* state=LOCKED", KSRPRes::LOCKED, 1},
        {"* status=GOOD state=COVER_OPEN", KSRPRes::SUCCESS, 1},
        {"* msg=PARAMS", KSRPRes::PROTOCOL_ERROR, 1},
    };
    runCases(
        "EXTENDED_SET_WINDOW", extended, [&] { ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS); },
        [&] { return protocol.extendedSetParameters(KSRPExtendedSetWndCommand()); });
}

TEST_F(EmulatorFaultTest, SingleExchanges) {
    // ABORT and RELEASE share this table: each is sent once, whatever the reply. BUSY therefore
    // counts as success, and NOT_SUPPORT gives CANCEL, where RESERVE gives
    // NOT_SUPPORTED_BY_DEVICE. A CANCEL status is still returned when the packet length is altered
    // to 28.
    const std::vector<FaultCase> cases = {
        {"* status=BUSY", KSRPRes::SUCCESS, 1},
        {"* status=NOT_SUPPORT", KSRPRes::CANCEL, 1},
        {"* status=SCANNER_IN_USE", KSRPRes::BUSY, 1},
        {"* length=28 status=CANCEL", KSRPRes::CANCEL, 1},
    };
    runCases(
        "ABORT", cases, [&] { ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS); },
        [&] { return protocol.abort(); });
    runCases(
        "RELEASE", cases, [&] { ASSERT_EQ(protocol.reserve(), KSRPRes::SUCCESS); },
        [&] { return protocol.release(); });
}

}  // namespace
}  // namespace ksrptest
