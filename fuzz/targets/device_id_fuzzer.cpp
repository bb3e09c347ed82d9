// The IEEE 1284 device ID as a USB device sends it (a 2-byte length, then the text), and the parser
// that every device list reads it with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Cmn/Common/SDeviceIdParser.h"
#include "Cmn/USBSDK/Inner/DeviceIdReply.h"
#include "fuzz/harness/QuietLogging.h"

using namespace KestrinFramework;

namespace {

void Parse(const TKFString<char>& id) {
    Common::SDeviceIdParser::GetModelName(id);
    Common::SDeviceIdParser::GetVendorName(id);
    const TKFString<char> commands = Common::SDeviceIdParser::GetValueByKey(id, "CMD");
    Common::SDeviceIdParser::CheckCapabilityInList(commands, "KSRP");
    Common::SDeviceIdParser::CheckCapability(id, "COMMAND SET", "KSRP");
    Common::SDeviceIdParser::IsExtendedDeviceIdSupported(id);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrexfuzz::LogEverythingNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The reply as the first request's buffer holds it, then as the second request's.
    std::vector<unsigned char> reply(data, data + size);
    const uint32_t length = USBSDK::Inner::DeviceIdReply::Length(reply.data());
    const uint32_t first = size < 256 ? uint32_t(size) : 256;
    TKFString<char> id;
    if (!USBSDK::Inner::DeviceIdReply::NeedsSecondRequest(length)) {
        if (USBSDK::Inner::DeviceIdReply::Take(reply.data(), first, length, id) == USBSDK::SUSBRes::SUCCESS)
            Parse(id);
    } else {
        const uint32_t asked = USBSDK::Inner::DeviceIdReply::SecondRequestSize(length, 0xFFFF);
        const uint32_t received = uint32_t(size) < asked ? uint32_t(size) : asked;
        const uint32_t again = USBSDK::Inner::DeviceIdReply::Length(reply.data());
        if (USBSDK::Inner::DeviceIdReply::Take(reply.data(), received, again, id) == USBSDK::SUSBRes::SUCCESS)
            Parse(id);
    }
    // The bytes as text of their own, as a usblp node's ID or an SNMP string reaches the parser.
    Parse(TKFString<char>(std::string(reinterpret_cast<const char*>(data), size).c_str()));
    return 0;
}
