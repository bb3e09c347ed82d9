// record_fuzz_corpus DIR: writes DIR/session_fuzzer (whole jobs against the scanner emulator, every
// reply recorded as the session fuzzer's frames), DIR/image_block_fuzzer (blocks from the emulator's
// JBIG1 and JPEG encoders) and DIR/device_id_fuzzer (device-ID replies). Existing files of the same
// names are replaced; other files (regression inputs) are left alone.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/ISDevicePort.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "fuzz/harness/ScriptedDevice.h"
#include "fuzz/harness/SessionJob.h"
#include "fuzz/harness/SessionScript.h"
#include "tools/scanner_emulator/BlockEncoder.h"
#include "tools/scanner_emulator/Emulator.h"

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;
using vrexfuzz::SessionScript;

namespace {

// A TCP port that writes down what every read received, as the frames the scripted port plays.
class RecordingPort : public Common::ISDevicePort {
public:
    // Stores references to owner and script, so both must outlive the port. The inner port is
    // given up through releasePort, not by a destructor.
    RecordingPort(Common::ISDevicePort* inner, const Common::ISDeviceInfo& owner,
                  std::vector<uint8_t>& script)
        : m_inner(inner), m_owner(owner), m_script(script) {}

    // The order matters: deletePort destroys this object, so the inner port is released first and
    // its result is held in a local. No member may be touched after deletePort.
    bool releasePort() override {
        const bool r = m_inner->releasePort();
        m_owner.deletePort(this);
        return r;
    }
    Common::SDevicePortRes::E open() override { return m_inner->open(); }
    bool isOpened() const override { return m_inner->isOpened(); }
    Common::SDevicePortRes::E write(const void* data, uint32_t size, uint32_t& done,
                                    uint32_t timeoutMs) override {
        return m_inner->write(data, size, done, timeoutMs);
    }
    Common::SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) override {
        const Common::SDevicePortRes::E r = m_inner->read(data, size, done, timeoutMs);
        // A time-out without data becomes a time-out frame. A success becomes a data frame even
        // when it is empty, and so does a failure that still delivered bytes: a time-out after 5
        // bytes is stored as a frame of 5. A failure other than a time-out with no bytes leaves no
        // frame. The caller gets the inner result unchanged in each case.
        if (r == Common::SDevicePortRes::TIMEOUT && done == 0)
            SessionScript::AppendTimeOut(m_script);
        else if (r == Common::SDevicePortRes::SUCCESS || done != 0)
            SessionScript::AppendFrame(m_script, static_cast<const uint8_t*>(data), done);
        return r;
    }
    bool resetReadBuffer() override { return m_inner->resetReadBuffer(); }
    Common::SDevicePortRes::E requestOnEndpointZero(uint8_t, uint8_t, uint16_t, uint16_t, void*, uint16_t,
                                                    uint32_t& done, uint32_t) override {
        // As over TCP: the scripts are recorded with the control endpoint off.
        done = 0;
        return Common::SDevicePortRes::NOT_SUPPORTED;
    }
    bool close() override { return m_inner->close(); }
    bool getLocalIpAddress(TKFString<char>& a) const override { return m_inner->getLocalIpAddress(a); }
    bool getLocalIpAddress(Common::SStaticBuffer<unsigned char, 4, 0>& a) const override {
        return m_inner->getLocalIpAddress(a);
    }
    bool getLocalIpAddress(Common::SStaticBuffer<unsigned char, 16, 0>& a) const override {
        return m_inner->getLocalIpAddress(a);
    }

private:
    Common::ISDevicePort* m_inner;
    const Common::ISDeviceInfo& m_owner;
    std::vector<uint8_t>& m_script;
};

// Makes a connection record itself: ports created from this record are wrapped, and the wrapper
// comes back to deletePort when it is released. The code that uses the port needs no change for
// that.
class RecordingDeviceInfo : public Common::Net::STCPDeviceInfo {
public:
    explicit RecordingDeviceInfo(std::vector<uint8_t>& script) : m_script(script) {}
    // Passes a failed creation on as null instead of wrapping it. The wrapper refers to this
    // record, so the record has to live until its ports are released.
    Common::ISDevicePort* createPort() const override {
        Common::ISDevicePort* inner = STCPDeviceInfo::createPort();
        return inner ? new RecordingPort(inner, *this, m_script) : nullptr;
    }
    // The cast holds because createPort hands out RecordingPort objects and nothing else.
    void deletePort(Common::ISDevicePort* port) const override {
        // The TCP port releases itself through its own copy of the record; only the wrapper is ours.
        delete static_cast<RecordingPort*>(port);
    }

private:
    std::vector<uint8_t>& m_script;
};

// One recording: the name is both the output file's name and the prefix of messages, so it must be
// unique within the table and valid as a file name.
struct Job {
    const char* name;
    const char* config;  // emulator configuration text
    // Copied unchanged to the front of the recorded file. Sizes are in steps of 0.05 inch: 40 and
    // 30 give 2.00 x 1.50 inches, 41 and 33 give 2.05 x 1.65.
    uint8_t header[SessionScript::kHeaderSize];
};

// Header: composition, source, flags, resolution, width and length (inches x 20 + hundredths / 5),
// pages and brightness, host-start answer. 2.00 x 1.50 inches at 100 dpi unless said otherwise.
const Job kJobs[] = {
    {"grey_jpeg", "", {2, 0, 0, 1, 40, 30, 0, 2}},
    {"lineart_jbig_feeder_two_pages",
     "feeder_sheets = 2",
     {0, 1, SessionScript::kObjectPosition, 1, 40, 30, 1, 2}},
    {"colour_raw_planes_bgr",
     "compressions = 0x01\ncolor_structure = 1",
     {3, 0, SessionScript::kBgrOutput, 1, 40, 30, 0, 2}},
    {"colour_jpeg_restarts", "jpeg_restart_interval = 2", {3, 0, 0, 4, 20, 10, 0, 2}},
    {"colour_jpeg_420", "jpeg_subsample_420 = yes", {3, 0, 0, 1, 40, 30, 0, 2}},
    {"halftone_raw", "compressions = 0x01", {1, 0, 0, 3, 40, 30, 0, 2}},
    {"grey_raw", "compressions = 0x01", {2, 0, 0, 2, 41, 33, 0, 2}},
    {"duplex_grey_jpeg",
     "feeder_sheets = 1\nscanner_type = 0x1D",
     {2, 3, SessionScript::kObjectPosition, 1, 40, 30, 1, 2}},
    {"start_button",
     "scanner_type = 0x4D\nstart_button_polls = 2",
     {2, 0, SessionScript::kStartFromScanner, 1, 40, 30, 0, 2}},
    {"host_starts",
     "scanner_type = 0x4D\nstart_button_polls = -1",
     {2, 0, SessionScript::kStartFromScanner, 1, 40, 30, 0, 0}},
    {"null_blocks_repeated",
     "fault READ #2 size=10 vsize=0 hsize=0",
     {2, 0, SessionScript::kRepeatNullBlocks | SessionScript::kTimeoutProtocol, 1, 40, 30, 0, 2}},
    {"busy_reserve", "fault RESERVE #1-2 status=BUSY", {2, 0, 0, 1, 40, 30, 0, 2}},
    {"no_conversion", "", {2, 0, SessionScript::kNoConversion, 1, 40, 30, 0, 2}},
    {"rough_grant", "fault SET_WINDOW #1 pixels=203 lines=152", {0, 0, 0, 1, 40, 30, 0, 2}},
    {"unknown_compression", "fault SET_WINDOW #1 compression=9", {2, 0, 0, 1, 40, 30, 0, 2}},
    {"link_lost_in_block", "fault READ_IMAGE #1 close_after=17", {2, 0, 0, 1, 40, 30, 0, 2}},
    {"jam_mid_page", "fault READ #2 state=DOCUMENT_JAM", {2, 0, 0, 1, 40, 30, 0, 2}},
    // The two blocks that claimed more lines than the window has.
    {"regression_jbig_million_rows",
     "jbig_stripe_lines = 1000000\nfault READ #1 jbig_height=1000000",
     {0, 0, 0, 1, 40, 30, 0, 2}},
    {"regression_jpeg_60000_lines", "fault READ #1 jpeg_height=60000", {2, 0, 0, 1, 40, 30, 0, 2}},
};

// Replaces an existing file. fclose stands first in the return expression so that the file is
// closed after a short write too, and an error while flushing at close counts as a failure. An
// empty vector gives an empty file and true.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The script played back as the session fuzzer plays it.
vrexfuzz::JobOutcome Replay(const std::vector<uint8_t>& bytes) {
    SessionScript script;
    // The input must hold at least a full header; RecordJob puts it there before the first frame
    // is appended.
    std::memcpy(script.header, bytes.data(), sizeof script.header);
    // The reader points into bytes and starts at the first frame after the header, so bytes must
    // stay unchanged while the job runs.
    vrexfuzz::FrameReader frames{bytes.data() + sizeof script.header, bytes.size() - sizeof script.header, 0};
    vrexfuzz::ScriptedDeviceInfo info(frames, script.endpointZero());
    Common::SDevice device;
    device.open(info);
    Common::SEmptyCallback callback;
    vrexfuzz::ScriptedHostStart hostStart(script.hostStartAnswer());
    vrexfuzz::JobOutcome outcome;
    {
        // The inner scope ends the session, which was handed device, callback and hostStart,
        // before the device is closed.
        Inner::KSRPSessionImpl session(device, callback, hostStart,
                                       KSRPSessionConfig(false, script.repeatNullBlocks()));
        // Replies come from the script, so waiting before a retry would gain nothing.
        session.protocol().setCmdRetryDelay(0);
        session.protocol().setReadCmdRetryDelay(0);
        // The same large value as in RecordJob. Frames are played in order, so an extra command
        // sent by a timer in one run alone would use up the frame meant for the next command.
        session.setKeepAliveTiming(1u << 30, 1);
        outcome = vrexfuzz::RunJob(session, script);
    }
    device.close();
    return outcome;
}

// Starts an emulator for the job, runs the job through the recording port, plays the recording
// back and writes the file only if both runs end alike. A false return before that point leaves
// any older file of that name as it was.
bool RecordJob(const Job& job, const std::string& dir) {
    scanemu::EmulatorConfig config;
    std::string error;
    if (!scanemu::parseConfigText(job.config, config, error)) {
        std::fprintf(stderr, "%s: %s\n", job.name, error.c_str());
        return false;
    }
    scanemu::Emulator emulator(config);
    // Port 0 lets the system choose a free port, which is read back through emulator.port()
    // further down. The emulator must therefore be running before the record is filled in.
    if (!emulator.start("127.0.0.1", 0, error)) {
        std::fprintf(stderr, "%s: %s\n", job.name, error.c_str());
        return false;
    }
    SessionScript script;
    std::memcpy(script.header, job.header, sizeof script.header);
    // The header has to be in place before the device opens, because the recording port appends
    // its frames behind it and Replay expects that order.
    std::vector<uint8_t> bytes(script.header, script.header + sizeof script.header);
    // Keeps a reference to bytes, which grows while the job runs. Since bytes is declared earlier,
    // it outlives the record and the device.
    RecordingDeviceInfo info(bytes);
    info.ipAddress = "127.0.0.1";
    info.port = emulator.port();
    info.connectTimeout = 2000;
    info.readCommandTimeout = 300;
    info.writeCommandTimeout = 1000;
    // With no retries in the device, a read that gets nothing gives one time-out frame, not one
    // for each attempt; repeating a command is left to the protocol layer.
    info.errorRetryCount = 0;
    info.errorRetryPause = 0;
    info.wholeTimeout = 5000;
    Common::SDevice device;
    if (device.open(info) != Common::SDeviceRes::SUCCESS) {
        std::fprintf(stderr, "%s: cannot connect\n", job.name);
        return false;
    }
    Common::SEmptyCallback callback;
    vrexfuzz::ScriptedHostStart hostStart(script.hostStartAnswer());
    vrexfuzz::JobOutcome recorded;
    {
        // The session ends with this scope, before the device closes and before bytes is taken as
        // complete.
        Inner::KSRPSessionImpl session(device, callback, hostStart,
                                       KSRPSessionConfig(false, script.repeatNullBlocks()));
        Inner::KSRPProtocol& protocol = session.protocol();
        protocol.setCmdWaitTimeout(1500);
        // A short real delay, unlike the 0 in Replay, since a live emulator is at the other end
        // here.
        protocol.setCmdRetryDelay(10);
        protocol.setReadCmdWaitTimeout(1500);
        protocol.setReadCmdRetryDelay(10);
        session.setKeepAliveTiming(1u << 30, 1);
        recorded = vrexfuzz::RunJob(session, script);
    }
    // The connection is closed before the emulator stops, and both are done before the replay, so
    // nothing more can be appended to bytes while it is read. The emulator object stays alive
    // because its log is still needed for the summary.
    device.close();
    emulator.stop();
    const vrexfuzz::JobOutcome replayed = Replay(bytes);
    std::printf("%s: %zu bytes, %zu commands, %u blocks, %u pages, %llu image bytes, result %s\n", job.name,
                bytes.size(), emulator.log().commandNames().size(), recorded.blocks, recorded.pagesEnded,
                static_cast<unsigned long long>(recorded.imageBytes), KSRPRes::toString(recorded.result));
    // A recording that ends differently on replay would not reproduce its job in the fuzzer, so it
    // is reported and not written. The summary line has been printed by then, which helps to
    // compare the two.
    if (!(replayed == recorded)) {
        std::fprintf(stderr, "%s: the replay ends differently (%u blocks, %u pages, %s)\n", job.name,
                     replayed.blocks, replayed.pagesEnded, KSRPRes::toString(replayed.result));
        return false;
    }
    return WriteFile(dir + "/" + job.name, bytes);
}

// Image block inputs: kind, declared type, window width and lines left, then the block.
std::vector<uint8_t> BlockInput(uint8_t kind, uint8_t type, uint16_t width, uint16_t lines,
                                const std::vector<uint8_t>& block) {
    // Width and lines go in with the high byte first: 203 becomes 00 CB and 150 becomes 00 96. The
    // block follows directly after these six bytes.
    std::vector<uint8_t> input = {
        kind, type, uint8_t(width >> 8), uint8_t(width), uint8_t(lines >> 8), uint8_t(lines)};
    input.insert(input.end(), block.begin(), block.end());
    return input;
}

// Encodes small test pages, wraps each block with BlockInput and writes it. A failure does not
// stop the rest; it is gathered in ok and decides the result at the end.
bool WriteBlocks(const std::string& dir) {
    using scanemu::PageLayout;
    using scanemu::PixelKind;
    std::string error;
    bool ok = true;
    // Clears the shared ok when encoding fails. The calls below read ok only after their arguments
    // have been evaluated, so a failure in here still counts even if the file is then written.
    auto jbig = [&](const PageLayout& layout, const scanemu::ScannerModel& model) {
        std::vector<uint8_t> bie;
        ok = scanemu::encodeJbig(model, layout, 0, layout.lines, bie, error) && ok;
        return bie;
    };
    auto jpeg = [&](const PageLayout& layout, const scanemu::ScannerModel& model) {
        std::vector<uint8_t> stream;
        ok = scanemu::encodeJpeg(model, layout, 0, layout.lines, stream, error) && ok;
        return stream;
    };
    scanemu::ScannerModel plain, stripes, oneStripe, restarts, sub420;
    // Splits the 64 lines of the line art page into four stripes.
    stripes.jbigStripeLines = 16;
    stripes.jbigOptions = 0x48;  // two-line template, typical prediction
    // One stripe taller than the page, so the block holds a single stripe. After the patch to
    // 1000000 rows below, the height and the stripe height agree.
    oneStripe.jbigStripeLines = 1000000;
    restarts.jpegRestartInterval = 3;
    sub420.jpegSubsample420 = true;
    // 203 and 123 pixels are not multiples of 8, and neither are 33 lines, so the JPEG blocks at
    // the right edge and, for colour, at the bottom are partly filled.
    const PageLayout lineArt{PixelKind::LineArt, 200, 64, 0}, grey{PixelKind::Grey, 203, 40, 0},
        colour{PixelKind::Colour, 123, 33, 0};
    // DT values: 2 BW_BITS, 3 GRAY_BYTES, 4 RGB_TRIPLETS; the fuzzer adds 2 to the byte.
    ok = WriteFile(dir + "/jbig_lineart", BlockInput(0, 0, 200, 150, jbig(lineArt, plain))) && ok;
    ok = WriteFile(dir + "/jbig_stripes_tpbon", BlockInput(0, 0, 200, 64, jbig(lineArt, stripes))) && ok;
    ok = WriteFile(dir + "/jbig_in_chunks", BlockInput(3, 0, 200, 64, jbig(lineArt, stripes))) && ok;
    // The window has 150 lines left but the block brings 40: a block may be shorter than the
    // window.
    ok = WriteFile(dir + "/jpeg_grey", BlockInput(1, 1, 203, 150, jpeg(grey, plain))) && ok;
    ok = WriteFile(dir + "/jpeg_grey_restarts", BlockInput(0x81, 1, 203, 40, jpeg(grey, restarts))) && ok;
    ok = WriteFile(dir + "/jpeg_colour_420", BlockInput(1, 2, 123, 33, jpeg(colour, sub420))) && ok;
    ok = WriteFile(dir + "/jpeg_colour_444", BlockInput(1, 2, 123, 40, jpeg(colour, plain))) && ok;
    // Room for 4 lines of 6 pixels with 3 bytes each, 72 bytes in all. Steps of 7 wrap past 255
    // from index 37 on, yet no value occurs twice, so a misplaced byte can be seen.
    std::vector<uint8_t> planes(6 * 3 * 4);
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = uint8_t(i * 7);
    ok = WriteFile(dir + "/raw_rgb_lines", BlockInput(2, 2, 6, 4, planes)) && ok;
    ok = WriteFile(dir + "/raw_bgr_triplets", BlockInput(2, 1, 6, 4, planes)) && ok;
    // The regressions: a million rows from a one-stripe entity, 60000 lines from a short JPEG.
    std::vector<uint8_t> million = jbig(lineArt, oneStripe);
    const uint32_t rows = 1000000;
    // Changes the height in the header and leaves the coded data of 64 lines alone, so the claim
    // and the content disagree, which is the point of this input. The window offers 150 lines.
    scanemu::patchJbigSize(million, nullptr, &rows);
    ok = WriteFile(dir + "/regression_jbig_million_rows", BlockInput(0, 0, 200, 150, million)) && ok;
    std::vector<uint8_t> tall = jpeg(grey, plain);
    // Has to fit 16 bits, the size of the height field in a JPEG frame header.
    const uint16_t lines = 60000;
    scanemu::patchJpegSize(tall, nullptr, &lines);
    ok = WriteFile(dir + "/regression_jpeg_60000_lines", BlockInput(1, 1, 203, 150, tall)) && ok;
    if (!ok) std::fprintf(stderr, "blocks: %s\n", error.c_str());
    return ok;
}

std::vector<uint8_t> IdReply(const std::string& text, int lengthDelta = 0) {
    // The length counts its own two bytes: 30 characters give 32, stored as 00 20. lengthDelta
    // falsifies the number without touching the text.
    const int length = int(text.size()) + 2 + lengthDelta;
    std::vector<uint8_t> reply = {uint8_t(length >> 8), uint8_t(length)};
    reply.insert(reply.end(), text.begin(), text.end());
    return reply;
}

bool WriteDeviceIds(const std::string& dir) {
    bool ok = true;
    ok = WriteFile(dir + "/plain", IdReply("MFG:Maker;MDL:Model 1;CMD:XYZ;")) && ok;
    ok = WriteFile(dir + "/extended", IdReply("MFG:Maker;CMD:KSRP, EXT;MDL: Scanner 9 ;CLS:PRINTER;")) && ok;
    ok =
        WriteFile(dir + "/long_names", IdReply("MANUFACTURER:\"Maker\";COMMAND SET:KSRP,PCL;MODEL:M;")) && ok;
    // 12 characters and 2 length bytes are 14, but the reply claims 54.
    ok = WriteFile(dir + "/length_beyond_the_reply", IdReply("MFG:A;MDL:B;", 40)) && ok;
    // 6 + 2 - 7 gives 1, less than the length field itself takes.
    ok = WriteFile(dir + "/length_below_itself", IdReply("MFG:A;", -7)) && ok;
    std::string big = "MFG:Maker;MDL:";
    // Brings the text to 324 characters and the length to 326, stored as 01 46, so the high length
    // byte is in use as well.
    big.append(300, 'x');
    big += ";CMD:KSRP;";
    ok = WriteFile(dir + "/second_request", IdReply(big)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_fuzz_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The results of mkdir are not looked at, as the directories may exist from an earlier run. If
    // one cannot be made, opening the files in it fails and is reported through WriteFile. DIR
    // itself must exist, since mkdir creates no parents.
    for (const char* sub : {"session_fuzzer", "image_block_fuzzer", "device_id_fuzzer"})
        mkdir((dir + "/" + sub).c_str(), 0755);
    bool ok = true;
    // The call stands before && ok so that the remaining jobs still run after one has failed. The
    // exit code is then 1; 2 is kept for wrong usage.
    for (const Job& job : kJobs) ok = RecordJob(job, dir + "/session_fuzzer") && ok;
    ok = WriteBlocks(dir + "/image_block_fuzzer") && ok;
    ok = WriteDeviceIds(dir + "/device_id_fuzzer") && ok;
    return ok ? 0 : 1;
}
