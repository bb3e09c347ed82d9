/*
 * Drives one scanner from connection to the end of a job. open builds the USB or TCP record, start
 * hands it to the session with the job's settings, and then startPage and read are called in turn
 * for each page, translating session results into stream states and SANE statuses. A cancel may
 * come at any moment, so start, startPage and read hold a Busy object, and the cancel flag and the
 * busy count together decide who closes the session. The page number links the calls: it has to be
 * 0 when a job starts, because the first page is requested differently from later ones.
 */
#include "backend/device.h"

#include <cstring>

#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "backend/cutter.h"
#include "backend/debugdumps.h"
#include "backend/scangeometry.h"
#include "backend/session/kfsession.h"
#include "backend/session/sessionmonitor.h"
#include "backend/utils/backendlog.h"

using namespace KestrinFramework;
using KestrinFramework::KSRPSDK::KSRPRes;

#define DEV_LOG(level, ...) VREX_LOG("device", level, __VA_ARGS__)

extern "C" {
const char* BANKNOTE_STATUS_STRING = "Job canceled due to Banknote detection";
}

namespace SANEBackendVREX {

namespace {

// The settings common to both transports. The retry count is left to open, which sets 1 for USB
// and 2 for TCP.
void SetLinkSettings(Common::ISDeviceInfo& info) {
    info.connectTimeout = 60000;
    info.writeCommandTimeout = 5000;
    info.readCommandTimeout = 5000;
    info.betweenWriteAndReadPause = 0;
    info.wholeTimeout = 60000;
    info.errorRetryPause = 1000;
    info.dataPortionSize = 65536;
}

}  // namespace

// Declared first in an operation, so it is destroyed last, after the return value has been worked
// out; a job ended by the destructor does not change the result already chosen.
class Device::Busy {
public:
    explicit Busy(Device& device) : m_device(device) {
        // A cancel that arrived while nothing ran, or ran on, ends its job before anything new starts.
        if (m_device.m_cancel_pending.load()) m_device.endCancelledJob();
        m_device.m_busy.fetch_add(1);
    }
    ~Busy() {
        // The count goes down before the flag is read, the reverse of cancel, which raises the
        // flag before reading the count. With either order swapped, a cancel could slip in between
        // and find nobody to end the job.
        m_device.m_busy.fetch_sub(1);
        if (m_device.m_cancel_pending.load()) m_device.endCancelledJob();
    }

private:
    Device& m_device;
};

Device::Device(const char* saneName)
    : StreamImageProcItem(nullptr),
      m_device_info(saneName),
      m_kf_device(nullptr),
      m_session(new SessionMonitor),
      m_width(0),
      m_height(0),
      m_bytes_per_line(0),
      m_bits_per_pixel(0),
      m_page_number(0),
      m_last_status(SANE_STATUS_GOOD),
      m_port(kScanPort),
      m_busy(0),
      m_cancel_pending(false) {
    m_status_text[0] = 0;
}

Device::~Device() {
    // The session was given a pointer to the device record in start, so it is deleted while that
    // record still exists.
    delete m_session;
    delete m_kf_device;
}

SANE_Status Device::open(KSRPSDK::KSRPCapabilities& caps) {
    if (!m_device_info.valid) return SANE_STATUS_INVAL;
    // Opening again replaces the record, so a pointer obtained earlier from frameworkRecord is no
    // longer valid afterwards.
    delete m_kf_device;
    m_kf_device = nullptr;
    if (m_device_info.isUSB) {
        // Fields are set directly: the record names its device by them, and no finder record is shared.
        Common::USB::SUSBDeviceInfo* usb = new Common::USB::SUSBDeviceInfo;
        SetLinkSettings(*usb);
        usb->vendorId = static_cast<uint16_t>(m_device_info.vid);
        usb->productId = static_cast<uint16_t>(m_device_info.pid);
        usb->serialNumber = m_device_info.serial;
        usb->vendorName = m_device_info.vendor;
        usb->portType = Common::USB::SUSBDeviceInfo::OnlyPipes;
        usb->errorRetryCount = 1;
        m_kf_device = usb;
    } else {
        Common::Net::STCPDeviceInfo* tcp = new Common::Net::STCPDeviceInfo;
        SetLinkSettings(*tcp);
        tcp->errorRetryCount = 2;
        tcp->ipAddress = m_device_info.address;
        tcp->port = m_port;
        m_kf_device = tcp;
    }
    return loadCapabilities(caps);
}

SANE_Status Device::loadCapabilities(KSRPSDK::KSRPCapabilities& caps) {
    DEV_LOG(1, "Start load for %s", m_device_info.model.c_str());
    if (m_kf_device == nullptr) return SANE_STATUS_INVAL;
    const KSRPRes::E result = KFSession::getCapapbilities(*m_kf_device, caps);
    if (result != KSRPRes::SUCCESS) {
        DEV_LOG(4, "session.getCapabilities() return: %s", KSRPRes::toString(result));
        return getSaneStatus(result);
    }
    dump_KSRPCapabilities(caps);
    // A successful call is not enough: a reply that left the record unfilled is refused, so the
    // caller never gets SANE_STATUS_GOOD with empty capabilities.
    if (!caps.filled) {
        DEV_LOG(4, "Capabilities are empty");
        return SANE_STATUS_INVAL;
    }
    return SANE_STATUS_GOOD;
}

SANE_Status Device::start(const KSRPSDK::KSRPParameters& params, unsigned scaleX, unsigned scaleY,
                          Cutter* cutter, unsigned long totalBytes) {
    Busy busy(*this);
    DEV_LOG(1, "device model %s", m_device_info.model.c_str());
    dump_KSRPParameters(params);
    // The window's sides in pixels after up-scaling.
    m_width = uint64_t(pixels_at(params.width, params.xResolution)) * scaleX;
    // Widened to 64 bits before multiplying, so the product cannot wrap at 32 bits. A window of
    // 3300 rows with scaleY 2 gives a height of 6600.
    m_height = uint64_t(pixels_at(params.length, params.yResolution)) * scaleY;
    m_bytes_per_line =
        PixAndByteOperations::pxu2Byte(params.imageComposition, static_cast<unsigned>(m_width));
    m_bits_per_pixel = PixAndByteOperations::getBitPerPix(params.imageComposition);
    if (m_kf_device == nullptr) {
        // The session never sees the cutter on this path, so it is freed here to keep the promise
        // that the caller gives it up in every case.
        delete cutter;
        // Goes through getSaneStatus instead of returning SANE_STATUS_INVAL directly, which also
        // clears a status text left by an earlier result.
        return getSaneStatus(KSRPRes::INVALID_PARAMETER);
    }
    return getSaneStatus(m_session->open(m_kf_device, params, cutter, totalBytes));
}

StreamStatus Device::startPage() {
    Busy busy(*this);
    ++m_page_number;
    // start has already opened the job with its first page, so only page 2 and later ask the
    // session. Running out of documents then is a normal end, not an error.
    if (m_page_number == 1) return ssData;
    m_last_status = getSaneStatus(m_session->ask_for_next_page());
    if (m_last_status == SANE_STATUS_GOOD) return ssData;
    return m_last_status == SANE_STATUS_NO_DOCS ? ssEnd : ssError;
}

StreamStatus Device::read(unsigned char* buf, size_t max, size_t& len) {
    m_last_status = SANE_STATUS_GOOD;
    // A request for no bytes returns before the session is touched and leaves len as it was.
    if (max == 0) return ssData;
    Busy busy(*this);
    const int result = m_session->get_data(buf, max, len);
    if (result == KSRPRes::SUCCESS) return ssData;
    // The page end is a value of ISession, not a KSRPRes result, so it is tested before the cast
    // below.
    if (result == ISession::kPageDone) {
        m_last_status = SANE_STATUS_EOF;
        return ssEnd;
    }
    m_last_status = getSaneStatus(KSRPRes::E(result));
    if (m_last_status == SANE_STATUS_GOOD) return ssData;
    return m_last_status == SANE_STATUS_EOF ? ssEnd : ssError;
}

void Device::cancel() {
    // Nothing here may lock, log or allocate before it knows that no operation of this Device runs.
    m_cancel_pending.store(true);
    // Called even while an operation runs, so that the session learns of the cancel at once and
    // not only when that operation returns.
    m_session->cancel();
    if (m_busy.load() == 0) endCancelledJob();
}

void Device::endCancelledJob() {
    // The exchange lets one caller claim the cancel; when cancel and a Busy both get here, the
    // second finds the flag down and leaves.
    if (!m_cancel_pending.exchange(false)) return;
    // Counted as an operation itself, so a further cancel during the close only raises the flag
    // and does not close the session a second time.
    m_busy.fetch_add(1);
    DEV_LOG(1, "Before session::close()");
    const KSRPRes::E closed = m_session->close();
    // A job that ended with its abort and release leaves the device in order; only one that could not
    // be ended is reset, and then only the very device of this handle.
    const bool clean =
        closed == KSRPRes::SUCCESS || closed == KSRPRes::INVALID_PARAMETER || closed == KSRPRes::CANCEL;
    if (m_device_info.isUSB && !clean)
        reset_usb(m_device_info.vid, m_device_info.pid, m_device_info.serial.c_str());
    DEV_LOG(1, "After session::close()");
    // The next job's first startPage then counts to 1 and does not ask for a next page.
    m_page_number = 0;
    m_busy.fetch_sub(1);
}

// Only rewinds the page count; the session is closed through cancel.
void Device::close() {
    m_page_number = 0;
}

SANE_Status Device::getSaneStatus(KSRPRes::E result) {
    // Cleared on each call, so the text belongs to the latest result mapped here.
    m_status_text[0] = 0;
    switch (result) {
        case KSRPRes::SUCCESS:
            return SANE_STATUS_GOOD;
        case KSRPRes::CANCEL:
            return SANE_STATUS_CANCELLED;
        case KSRPRes::NO_DOCUMENT:
        case KSRPRes::ALREADY_SCAN_ALL_SPECIFIED_PAGES:
            return SANE_STATUS_NO_DOCS;
        case KSRPRes::DOCUMENT_JAM:
            return SANE_STATUS_JAMMED;
        case KSRPRes::COVER_OPEN:
            return SANE_STATUS_COVER_OPEN;
        case KSRPRes::LOCKED:
        case KSRPRes::BUSY:
        case KSRPRes::TIMEOUT:
        case KSRPRes::STATUS_BUSY:
        case KSRPRes::DEVICE_ACCESS_ERROR:
            return SANE_STATUS_DEVICE_BUSY;
        case KSRPRes::INVALID_PARAMETER:
            return SANE_STATUS_INVAL;
        case KSRPRes::SECURITY_ERROR:
        case KSRPRes::INVALID_ID:
        case KSRPRes::INVALID_PASSWORD:
        case KSRPRes::AUTHENTICATION_ERROR:
        case KSRPRes::USER_ID_OR_PASSWORD_IS_EMPTY:
        case KSRPRes::NO_PERMISSION:
        case KSRPRes::EXCEEDED_ACCOUNT_QUOTA:
            return SANE_STATUS_ACCESS_DENIED;
        case KSRPRes::BANKNOTE:
            // The status equals that of the default case, so this text is what tells the two
            // apart. strncpy adds no NUL when the source fills the space, hence the explicit one.
            std::strncpy(m_status_text, BANKNOTE_STATUS_STRING, kStatusTextSize - 1);
            m_status_text[kStatusTextSize - 1] = 0;
            return SANE_STATUS_IO_ERROR;
        default:
            return SANE_STATUS_IO_ERROR;
    }
}

SANE_Status Device::status_description(char* out) {
    if (out == nullptr) return SANE_STATUS_GOOD;
    const size_t length = strnlen(m_status_text, kStatusTextSize - 1);
    std::memcpy(out, m_status_text, length);
    out[length] = 0;
    return SANE_STATUS_GOOD;
}

}  // namespace SANEBackendVREX
