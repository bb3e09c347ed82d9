#include "Linux/USBSDK/Inner/InterruptibleBulkTransfer.h"

#include <chrono>

#include "Cmn/NetSDK/Inner/PollWait.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

namespace {
void LIBUSB_CALL MarkCompleted(libusb_transfer* transfer) {
    *static_cast<int*>(transfer->user_data) = 1;
}

// As libusb's own synchronous transfers map a finished transfer's status.
int ResultOf(const libusb_transfer& transfer, bool interrupted) {
    switch (transfer.status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return 0;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return LIBUSB_ERROR_TIMEOUT;
        case LIBUSB_TRANSFER_STALL:
            return LIBUSB_ERROR_PIPE;
        case LIBUSB_TRANSFER_OVERFLOW:
            return LIBUSB_ERROR_OVERFLOW;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return LIBUSB_ERROR_NO_DEVICE;
        case LIBUSB_TRANSFER_CANCELLED:
            return interrupted ? LIBUSB_ERROR_TIMEOUT : LIBUSB_ERROR_IO;
        case LIBUSB_TRANSFER_ERROR:
            break;
    }
    return LIBUSB_ERROR_IO;
}
}  // namespace

int InterruptibleBulkTransfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                              int& transferred, uint32_t timeoutMs, const std::atomic<bool>& interrupt) {
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point graceEnd =
        Clock::now() + std::chrono::milliseconds(NetSDK::Inner::kInterruptGraceMs);
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (transfer == nullptr) return LIBUSB_ERROR_NO_MEM;
    // On the heap: should libusb never finish the transfer, both stay with it (see below).
    int* const completed = new int(0);
    libusb_fill_bulk_transfer(transfer, handle, endpoint, data, length, MarkCompleted, completed, timeoutMs);
    int r = libusb_submit_transfer(transfer);
    if (r < 0) {
        libusb_free_transfer(transfer);
        delete completed;
        return r;
    }
    bool cancelling = false, interrupted = false;
    while (*completed == 0) {
        // Events come in slices so that the flag is looked at between them; bytes stay in the
        // transfer's buffer whatever happens, a cancel included.
        timeval slice = {0, static_cast<suseconds_t>(NetSDK::Inner::kInterruptSliceMs * 1000)};
        r = libusb_handle_events_timeout_completed(nullptr, &slice, completed);
        if (*completed != 0) break;
        const bool failed = r < 0 && r != LIBUSB_ERROR_INTERRUPTED;
        if (!cancelling && (failed || (interrupt.load() && Clock::now() >= graceEnd))) {
            interrupted = !failed;
            cancelling = true;
            if (libusb_cancel_transfer(transfer) == LIBUSB_ERROR_NOT_FOUND) break;
        }
    }
    // A transfer that was never finished is still owned by libusb: wait for its callback.
    while (*completed == 0) {
        const int e = libusb_handle_events_completed(nullptr, completed);
        if (e < 0 && e != LIBUSB_ERROR_INTERRUPTED) break;
    }
    // Its callback may still come: leave the transfer and its flag to it rather than free them.
    if (*completed == 0) return LIBUSB_ERROR_IO;
    delete completed;
    transferred = transfer->actual_length;
    const int result = ResultOf(*transfer, interrupted);
    libusb_free_transfer(transfer);
    return result;
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
