/*
 * Builds device records from network discovery, from USB discovery or from a SANE name. The
 * discovery constructors start with the reported names and then take vendor and model from the
 * device id string. The name constructor recovers only what is needed to find the device again, an
 * address or the USB ids and serial, and clears valid when the text does not parse. Helpers read
 * fields of the device id and order records for a listing.
 */
#include "backend/kfutils/deviceinfo.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

#include "Cmn/Common/SNetDeviceInfo.h"
#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "backend/utils/backendlog.h"

#define DI_LOG(level, ...) VREX_LOG("kfutils/deviceinfo", level, __VA_ARGS__)
#define DI_LOG_AS(function, level, ...) VREX_LOG_AS("kfutils/deviceinfo", function, level, __VA_ARGS__)

namespace TRDCommon {

namespace {

// The -1 also covers the NUL at the end of a text, so digit loops stop there without a length
// check.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One to four hexadecimal digits at text; advances text past them.
bool ReadHexId(const char*& text, int& value) {
    int digits = 0;
    value = 0;
    // Each digit shifts the value by 16: "1a2b" runs through 1, 26, 418 and 6699. A fifth digit is
    // left in the text for the caller.
    for (; digits < 4 && HexValue(*text) >= 0; ++digits, ++text) value = value * 16 + HexValue(*text);
    return digits > 0;
}

}  // namespace

// A network device has no USB ids, so vid and pid are 0 and the serial is the text "0".
DeviceInfo::DeviceInfo(const KestrinFramework::Common::Net::SNetDeviceInfo& net)
    : reportedModel(net.modelName),
      reportedVendor(net.vendorName),
      address(net.ipAddress),
      serial("0"),
      device_id(net.deviceId),
      model(reportedModel),
      vendor(reportedVendor),
      vid(0),
      pid(0),
      valid(true),
      isUSB(false) {
    DI_LOG_AS("DeviceInfo", 1, "[Device] create TCP device: ######################");
    setModelVendorFromDeviceId(device_id.c_str());
    dump_Device(this);
}

DeviceInfo::DeviceInfo(const KestrinFramework::Common::USB::SUSBDeviceInfo& usb)
    : reportedModel(usb.getModelName()),
      reportedVendor(usb.vendorName),
      serial(usb.serialNumber),
      device_id(usb.deviceId),
      model(reportedModel),
      vendor(reportedVendor),
      vid(usb.getVendorId()),
      pid(usb.getProductId()),
      valid(true),
      isUSB(true) {
    DI_LOG_AS("DeviceInfo", 1, "[DeviceInfo] create USB device: ######################");
    setModelVendorFromDeviceId(device_id.c_str());
    dump_Device(this);
}

// Model and vendor are not part of a name and are not set from it. Check valid before using the
// record, since a constructor has no status to return.
DeviceInfo::DeviceInfo(const char* saneName) : vid(0), pid(0), valid(true), isUSB(true) {
    const char* name = saneName != nullptr ? saneName : "";
    DI_LOG_AS("DeviceInfo", 1, "Create device by SANE_NAME: %s", name);
    bool ok = false;
    if (std::strncmp(name, "net;", 4) == 0) {
        isUSB = false;
        ok = parseNetName(name + 4);
    } else if (std::strncmp(name, "usb;", 4) == 0) {
        ok = parseUsbName(name + 4);
    }
    if (!ok) {
        valid = false;
        DI_LOG_AS("DeviceInfo", 4, "Input SANE_NAME is wrong: ");
    } else {
        DI_LOG_AS("DeviceInfo", 1, "Create successfully: ");
    }
}

DeviceInfo::~DeviceInfo() {}

bool DeviceInfo::parseNetName(const char* text) {
    // The address ends at the first blank, and what follows is not read. The cast matters because
    // isspace is undefined for negative char values.
    size_t length = 0;
    while (text[length] != 0 && !std::isspace(static_cast<unsigned char>(text[length]))) ++length;
    // A longer address is refused, never cut into another device's address.
    if (length == 0 || length > kMaxNameField) return false;
    char field[kMaxNameField + 1];
    std::memcpy(field, text, length);
    field[length] = 0;
    // Dotted IPv4 texts and IPv6 texts (a "%" scope included) stand as they are; only the listing's
    // 32-digit form of an unscoped IPv6 address has neither a dot nor a colon.
    if (std::strchr(field, '.') != nullptr || std::strchr(field, ':') != nullptr) {
        address = field;
        return true;
    }
    unsigned char bytes[16];
    for (size_t i = 0; i < 16; ++i) {
        const char* pair = field + 2 * i;
        // Past the end of a text of 31 digits the last digit is read alone.
        const int high = 2 * i < length ? HexValue(pair[0]) : -1;
        if (high < 0) {
            DI_LOG(4, "Can not parse as hex digit at %s", 2 * i < length ? pair : "");
            return false;
        }
        const int low = 2 * i + 1 < length ? HexValue(pair[1]) : -1;
        // Two digits form a byte, so "fe" gives 15 * 16 + 14 = 254; a lone last digit counts as
        // itself, so "7" gives 7.
        bytes[i] = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
        // A missing low digit is an error only inside the text. At the end it is the 31-digit
        // case, which is accepted.
        if (low < 0 && 2 * i + 1 < length) {
            DI_LOG(4, "Can not parse as hex digit at %s", pair);
            return false;
        }
    }
    char text6[INET6_ADDRSTRLEN];
    // The bytes are turned back into the usual colon form, and address is set only when that
    // succeeds.
    if (inet_ntop(AF_INET6, bytes, text6, sizeof text6) == nullptr) return false;
    address = text6;
    return true;
}

bool DeviceInfo::parseUsbName(const char* text) {
    int vendorId = 0, productId = 0;
    // The order of the tests matters, because each one moves text forward for the next: vendor id,
    // separator, product id.
    if (!ReadHexId(text, vendorId) || *text++ != ';' || !ReadHexId(text, productId)) return false;
    vid = vendorId;
    pid = productId;
    // A name without a second separator is complete and carries no serial number.
    if (*text != ';') return true;
    // The serial number is the rest of the name, blanks included, as the listing wrote it.
    const char* rest = text + 1;
    const size_t length = std::strlen(rest);
    // An overlong serial is refused whole, since a shortened one could match another device. vid
    // and pid are already set by then, so valid is what tells the caller.
    if (length > kMaxNameField) return false;
    serial = rest;
    return true;
}

void DeviceInfo::setVendor(const std::string& name) {
    vendor = name.c_str();
}

// Both names are replaced by the device id's fields; the names the device reported stay in
// reportedModel and reportedVendor.
void DeviceInfo::setModelVendorFromDeviceId(const char* deviceId) {
    if (deviceId == nullptr) return;
    vendor = getDeviceIdField(deviceId, "MFG:");
    model = getDeviceIdField(deviceId, "MDL:");
}

void DeviceInfo::dump_Device(DeviceInfo* record) {
    if (record == nullptr) return;
    DI_LOG_AS("dump_Device", 1, "Device Info: ------------------------");
    DI_LOG_AS("dump_Device", 1, "model:          %s", record->model.c_str());
    DI_LOG_AS("dump_Device", 1, "vendor:         %s", record->vendor.c_str());
    DI_LOG_AS("dump_Device", 1, "port:           %s", record->address.c_str());
    DI_LOG_AS("dump_Device", 1, "serial:         %s", record->serial.c_str());
    DI_LOG_AS("dump_Device", 1, "vid:pid         %04X:%04X", record->vid, record->pid);
    DI_LOG_AS("dump_Device", 1, "device_id:      %s", record->device_id.c_str());
    DI_LOG_AS("dump_Device", 1, "-------------------------------------");
}

// Returns the text between the key and the next semicolon: for "MFG:A;MDL:B;" the key "MDL:" gives
// "B". A last field without a semicolon runs to the end, and a missing key gives an empty string.
KFString getDeviceIdField(const char* deviceId, const char* key) {
    if (deviceId == nullptr || key == nullptr || *key == 0) return KFString();
    const char* at = std::strstr(deviceId, key);
    if (at == nullptr) return KFString();
    const char* value = at + std::strlen(key);
    const char* end = std::strchr(value, ';');
    const std::string text = end != nullptr ? std::string(value, end) : std::string(value);
    return KFString(text.c_str());
}

// Orders by the bytes of the model name alone, so capitals come before small letters. Two devices
// of one model count as equivalent, and a set ordered this way would keep just one of them.
bool compareDeviceInfo(const DeviceInfo& a, const DeviceInfo& b) {
    return std::strcmp(a.model.c_str(), b.model.c_str()) < 0;
}

}  // namespace TRDCommon
