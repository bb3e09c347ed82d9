/*
 * Carries out the SANE calls for the whole process: a handle is looked up in the list of open
 * drivers, the arguments are checked, and the call goes on to that Driver. Opening puts a driver
 * on the list; closing and exit take it off first and destroy it afterwards, so whoever removes an
 * entry is the one that frees it. Listing is a separate path, from search through select_devices
 * to the array kept in s_deviceList. The handle list and the listing have a mutex each, and no
 * function here holds both at once.
 */
#include "backend/backend_c.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Cmn/Common/SInit.h"
#include "backend/debugdumps.h"
#include "backend/devicelist.h"
#include "backend/driver.h"
#include "backend/getsanedevice.h"
#include "backend/kfutils/search.h"
#include "backend/scannerfilter.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/supportedmodels.h"

using KestrinFramework::SInit;
using KestrinFramework::SInitInitializer;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

// SANE packs major, minor and build into one integer with the major number in the top byte, so 1,
// 0, 1 becomes 0x01000001.
const SANE_Int kVersionCode = SANE_VERSION_CODE(1, 0, 1);

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("backend_c");
    return logger;
}

// The framework start-up reference of the last backend_init: 1 once the start-up succeeded.
std::unique_ptr<unsigned char> s_started;

// The open handles, so that sane_exit can close what the front end left open.
std::mutex s_handlesMutex;
// The entries are plain pointers, but the list stands for ownership: backend_open releases a
// driver into it, and DestroyDriver deletes it once it has been taken out.
std::vector<Driver*> s_handles;

// Listings run one at a time: the network passes share one local UDP port, and the array handed out
// last is replaced under this lock.
std::mutex s_listingMutex;
DeviceList s_deviceList;

// The handle is only compared with the list entries, not dereferenced, so a closed or foreign
// value gives null. The lock covers the search alone and not the call that follows, so a handle
// must not be closed while another call on it is running.
Driver* FindDriver(SANE_Handle handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> lock(s_handlesMutex);
    auto it = std::find(s_handles.begin(), s_handles.end(), static_cast<Driver*>(handle));
    return it == s_handles.end() ? nullptr : *it;
}

// The driver must already be off the list, so that no lookup can return it any more. The cancel
// request goes first, then the close, and the memory is freed last.
void DestroyDriver(Driver* driver) {
    driver->cancel();
    driver->close();
    delete driver;
}

}  // namespace

// The version and the callback are stored before the start-up is tried, so they are set even when
// it fails. The flag begins at 0 and stays there on failure, which tells backend_exit that there
// is no reference to give back.
SANE_Status backend_init(SANE_Int* version_code, SANE_Auth_Callback authorize) {
    if (version_code) *version_code = kVersionCode;
    authorization_callback = authorize;
    s_started.reset(new unsigned char(0));
    if (!SInitInitializer::Initialize()) {
        BACKEND_LOG(Log(), 4, "backend_init", "[init] error initializing");
        return SANE_STATUS_INVAL;
    }
    *s_started = 1;
    return SANE_STATUS_GOOD;
}

void backend_exit() {
    std::vector<Driver*> left;
    {
        // The list is emptied in one step under the lock and the drivers are destroyed outside it,
        // so closing devices does not hold up other lookups. From the swap on, the old handles are
        // unknown to FindDriver.
        std::lock_guard<std::mutex> lock(s_handlesMutex);
        left.swap(s_handles);
    }
    for (Driver* driver : left) DestroyDriver(driver);

    if (s_started && *s_started == 1) {
        // The counter is shared with other users of the framework and is changed through the
        // reference. With 3 it drops to 2 and the framework keeps running; with 1 this was the
        // last user, so the framework is shut down; 0 is left alone.
        uint32_t& counter = SInit::DoGetCounter();
        if (counter == 1) {
            SInit::DoDeinitialize();
            // DoDeinitialize may have changed the counter already. The counter is unsigned, so
            // decrementing it at 0 would wrap to its largest value.
            if (counter > 0) --counter;
        } else if (counter > 1) {
            --counter;
        }
    }
    // Without the flag, a second backend_exit skips the counter, so one start-up is given back
    // only once.
    s_started.reset();
    std::lock_guard<std::mutex> lock(s_listingMutex);
    s_deviceList.clear();
}

// The vendor is rewritten in the caller's own records, and the result holds copies of those that
// pass. The rewriting comes before the vendor test, so the configured vendors are compared with
// the new names.
std::list<TRDCommon::DeviceInfo> select_devices(std::list<TRDCommon::DeviceInfo>& found,
                                                const std::vector<ScannerType>& types, int mask,
                                                const VectorString& vendors) {
    std::list<TRDCommon::DeviceInfo> kept;
    for (TRDCommon::DeviceInfo& device : found) {
        if (device.isUSB) {
            const SupportedModels& models = SupportedModels::instance();
            if (!models.contains(device.vid, device.pid)) continue;
            device.setVendor(models.getVendorName(device.vid));
        } else if (std::strcmp(device.vendor.c_str(), "norv") == 0 ||
                   std::strcmp(device.vendor.c_str(), "NORV") == 0) {
            BACKEND_LOG(Log(), 1, "select_devices", "changing to norv-industriez");
            device.setVendor("norv-industries");
        }
        // Passing either scanner test is enough; a record is dropped only when both reject it.
        if (!is_scanner(device, types, mask) && !is_legacy_scanner(device, types, mask)) continue;
        if (!vendors.empty() && !is_vendor(device, vendors)) continue;
        BACKEND_LOG(Log(), 1, "select_devices", "model <%x:%x> is supported!>",
                    static_cast<unsigned>(device.vid), static_cast<unsigned>(device.pid));
        kept.push_back(device);
    }
    return kept;
}

// The unnamed parameter is the front end's local-only wish, which has no effect: the model
// configuration alone decides whether the network is searched. The lock is held from the search
// until the new array is in place.
SANE_Status backend_get_devices(const SANE_Device*** device_list, SANE_Bool) {
    if (!device_list) return SANE_STATUS_INVAL;
    std::lock_guard<std::mutex> lock(s_listingMutex);

    std::vector<ScannerType> types;
    const bool network = ConfigParser::load_info(&types);
    const int mask = network ? (S_TYPE_USB | S_TYPE_NET) : S_TYPE_USB;

    TRDCommon::Search search;
    std::list<TRDCommon::DeviceInfo> found;
    search.find_UsbDevice_list(found);
    BACKEND_LOG(Log(), 1, "backend_get_devices", "[get_devices] %d USB devices found",
                static_cast<int>(found.size()));
    if (network) {
        // Network records are added to the same list, so their number is the growth: 2 records
        // before and 5 after mean 3 network devices.
        const size_t usb = found.size();
        search.find_NetDevice_list(found);
        BACKEND_LOG(Log(), 1, "backend_get_devices", "[get_devices] %d network devices found",
                    static_cast<int>(found.size() - usb));
    }

    VectorString vendors;
    ConfigParser::load_vendors(&vendors);
    // The OEM configuration is read only when the first source names no vendor. If both are empty,
    // select_devices applies no vendor test.
    if (vendors.empty()) ConfigParser::load_vendors_oem_conf(&vendors);
    dump_Vector(vendors);

    std::vector<SANE_Device*> records;
    for (const TRDCommon::DeviceInfo& device : select_devices(found, types, mask, vendors)) {
        SANE_Device* record = getSaneDevice(device);
        if (record != nullptr) records.push_back(record);
    }
    *device_list = s_deviceList.replace(std::move(records));
    return SANE_STATUS_GOOD;
}

SANE_Status backend_open(SANE_String_Const name, SANE_Handle* handle) {
    if (!name || !*name) {
        BACKEND_LOG(Log(), 4, "backend_open", "[open] name = 0 - unsupported yet");
        return SANE_STATUS_INVAL;
    }
    if (!handle) return SANE_STATUS_INVAL;
    // Until release, the unique_ptr frees the driver on every way out: a failed open, or an
    // exception from push_back. The handle is written last, so it is set only for a driver that is
    // open and listed.
    std::unique_ptr<Driver> driver(new Driver(name));
    SANE_Status status = driver->open();
    if (status != SANE_STATUS_GOOD) {
        BACKEND_LOG(Log(), 4, "backend_open", "[open] device %s cannot open", name);
        return status;
    }
    {
        std::lock_guard<std::mutex> lock(s_handlesMutex);
        s_handles.push_back(driver.get());
    }
    *handle = driver.release();
    return SANE_STATUS_GOOD;
}

void backend_close(SANE_Handle handle) {
    if (!handle) return;
    Driver* driver = static_cast<Driver*>(handle);
    {
        // Search and removal share one lock, so of two closes of the same handle only one finds
        // the entry and destroys the driver; the other returns quietly.
        std::lock_guard<std::mutex> lock(s_handlesMutex);
        auto it = std::find(s_handles.begin(), s_handles.end(), driver);
        if (it == s_handles.end()) return;
        s_handles.erase(it);
    }
    DestroyDriver(driver);
}

const SANE_Option_Descriptor* backend_get_option_descriptor(SANE_Handle handle, SANE_Int n) {
    Driver* driver = FindDriver(handle);
    return driver ? driver->get_option_descriptor(n) : nullptr;
}

SANE_Status backend_control_option(SANE_Handle handle, SANE_Int n, SANE_Action action, void* value,
                                   SANE_Int* info) {
    Driver* driver = FindDriver(handle);
    if (!driver) return SANE_STATUS_INVAL;
    int flags = 0;
    SANE_Status status = driver->control_option(n, action, value, &flags);
    // A caller without info would miss the reload flags, so they are stored for a later call that
    // passes it. SANE_INFO_INEXACT concerns this one value and is left out: flags of 5 (inexact 1,
    // reload parameters 4) are stored as 4. This happens whatever the status is.
    if (info) {
        *info = flags | driver->getStoredFlags();
        driver->resetStoredFlags();
    } else {
        driver->setStoredFlags(flags & ~SANE_INFO_INEXACT);
    }
    return status;
}

SANE_Status backend_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
    Driver* driver = FindDriver(handle);
    if (!driver) return SANE_STATUS_INVAL;
    if (!params) {
        BACKEND_LOG(Log(), 4, "backend_get_parameters", "[get_parameters] zero parameter p");
        return SANE_STATUS_INVAL;
    }
    return driver->get_parameters(params);
}

SANE_Status backend_start(SANE_Handle handle) {
    Driver* driver = FindDriver(handle);
    return driver ? driver->start() : SANE_STATUS_INVAL;
}

SANE_Status backend_read(SANE_Handle handle, SANE_Byte* buf, SANE_Int max_length, SANE_Int* length) {
    Driver* driver = FindDriver(handle);
    if (!driver) return SANE_STATUS_INVAL;
    if (!buf || !length) {
        BACKEND_LOG(Log(), 4, "backend_read", "bad parameter");
        return SANE_STATUS_INVAL;
    }
    return driver->read(buf, max_length, *length);
}

void backend_cancel(SANE_Handle handle) {
    // No handle lookup: that takes a lock, and this may run in a signal handler.
    if (handle) static_cast<Driver*>(handle)->cancel();
}

SANE_Status backend_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking) {
    // The driver is looked up only to validate the handle. Reading is blocking, so asking for
    // blocking mode succeeds without any change.
    if (!FindDriver(handle)) return SANE_STATUS_INVAL;
    return non_blocking == SANE_TRUE ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status backend_get_select_fd(SANE_Handle, SANE_Int*) {
    return SANE_STATUS_UNSUPPORTED;
}

}  // namespace SANEBackendVREX
