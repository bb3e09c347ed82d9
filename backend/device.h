// The scanner behind one SANE handle and the source of its image pipeline: reaches the device named by
// a SANE device name over TCP or USB, reads its capabilities, runs scan jobs through the session chain
// and maps every scan-protocol result to a SANE status with its status text.
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <cstdint>

#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"
#include "Cmn/KSRPSDK/KSRPRes.h"
#include "backend/kfutils/deviceinfo.h"
#include "backend/streamimageprocitem.h"

extern "C" {
// "Job canceled due to Banknote detection".
extern const char* BANKNOTE_STATUS_STRING;
}

namespace SANEBackendVREX {

class Cutter;
class ISession;

// Bytes of the status text, its NUL included.
const size_t kStatusTextSize = 256;

class Device : public StreamImageProcItem {
public:
    // The TCP port of network scanners.
    static constexpr uint16_t kScanPort = 9400;

    explicit Device(const char* saneName);
    ~Device() override;

    SANE_Status open(KestrinFramework::KSRPSDK::KSRPCapabilities& caps);
    SANE_Status loadCapabilities(KestrinFramework::KSRPSDK::KSRPCapabilities& caps);
    // The session chain owns cutter from here on, whatever the result.
    SANE_Status start(const KestrinFramework::KSRPSDK::KSRPParameters& params, unsigned scaleX,
                      unsigned scaleY, Cutter* cutter, unsigned long totalBytes);

    unsigned long width() const override { return m_width; }
    unsigned long height() const override { return m_height; }
    unsigned long bytesPerLine() const override { return m_bytes_per_line; }
    unsigned long bitsPerPixel() const override { return m_bits_per_pixel; }
    unsigned long pageNumber() const override { return m_page_number; }
    StreamStatus startPage() override;
    StreamStatus read(unsigned char* buf, size_t max, size_t& len) override;

    // Safe from another thread and from a signal handler: while an operation of this Device runs it only
    // raises the cancel flag, and that operation ends the job when it returns; otherwise the job ends here.
    void cancel();
    void close();

    SANE_Status saneStatus() const { return m_last_status; }
    SANE_Status getSaneStatus(KestrinFramework::KSRPSDK::KSRPRes::E result);
    // Writes the status text, at most kStatusTextSize bytes with its NUL.
    SANE_Status status_description(char* out);

    const TRDCommon::DeviceInfo& deviceInfo() const { return m_device_info; }
    // The framework record of the device; null until open. Its link settings apply to the next job.
    KestrinFramework::Common::ISDeviceInfo* frameworkRecord() { return m_kf_device; }
    // Only for tests that run an emulated scanner on a free port; takes effect at the next open.
    void setNetworkPort(uint16_t port) { m_port = port; }

private:
    // Counts the operations in progress, so that a cancel knows whether it may end the job itself.
    class Busy;

    void endCancelledJob();

    TRDCommon::DeviceInfo m_device_info;
    KestrinFramework::Common::ISDeviceInfo* m_kf_device;
    ISession* m_session;
    char m_status_text[kStatusTextSize];
    uint64_t m_width;
    uint64_t m_height;
    uint64_t m_bytes_per_line;
    uint64_t m_bits_per_pixel;
    uint64_t m_page_number;
    SANE_Status m_last_status;

    uint16_t m_port;
    std::atomic<int> m_busy;
    std::atomic<bool> m_cancel_pending;
};

// Resets the one USB device with these identifiers (and this serial number, when not empty); when
// the identifiers alone name more than one device, none is reset.
void reset_usb(int vendorId, int productId, const char* serial);

}  // namespace SANEBackendVREX
