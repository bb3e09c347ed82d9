#pragma once

#include <vector>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/SNetDeviceInfo.h"
#include "Cmn/DiscoverySDK/SWhatDiscover.h"
#include "Cmn/SNMPSDK2/SSNMPHandlers.h"
#include "Cmn/SNMPSDK2/SSNMPPDU.h"
#include "Cmn/SNMPSDK2/SSNMPRequestMultiplexor.h"

namespace KestrinFramework {
namespace DiscoverySDK {
namespace Inner {

// The SNMP questions network discovery asks one host, chosen by the fill mask and packed into as few
// PDUs as the multiplexor can. It builds PDUs and reads replies; its caller sends and receives.
// Order of use: startRequests, send; per reply processResponse and send what it gives, per failed
// PDU cancelRequest; once isFinished, getDeviceInfo.
class SNetDeviceInfoFiller : public SNoncopyable {
public:
    // base: what is known of the host already; fields filled only when empty keep its values.
    // printerCheck: ask the Printer MIB first and drop a host without it.
    SNetDeviceInfoFiller(const SWhatDiscover& what, unsigned int fillMask,
                         const Common::Net::SNetDeviceInfo& base, bool printerCheck);

    // The first PDUs to send (none when nothing is asked: the filler is finished at once).
    void startRequests(std::vector<SNMPSDK2::SSNMPPDU>& pdus);
    // One reply to one of this filler's PDUs; pdus receives the follow-ups to send.
    void processResponse(const SNMPSDK2::SSNMPPDU& response, std::vector<SNMPSDK2::SSNMPPDU>& pdus);
    // A PDU of this filler failed (time-out, error report, failed send): the host is dropped.
    void cancelRequest(unsigned int requestId);
    bool isFinished() const { return m_multiplexor.isFinished(); }

    // Fills info (from the base record and the answers) and tells whether the host is one the search
    // wants. A failed request or a failed printer check leaves info untouched.
    bool getDeviceInfo(Common::Net::SNetDeviceInfo& info) const;
    bool isConform(const Common::Net::SNetDeviceInfo& info) const;
    bool isPrinter(const Common::Net::SNetDeviceInfo& info) const;

    // Model and vendor from a device ID, normalised; false when it names neither.
    static bool GetModelAndVendorNames(const TKFString<char>& deviceId, TKFString<char>& model,
                                       TKFString<char>& vendor);

private:
    SWhatDiscover m_what_discover;
    unsigned int m_fill_mask;
    Common::Net::SNetDeviceInfo m_base_info;
    bool m_printer_check;
    bool m_failed;
    SNMPSDK2::SSNMPRequestMultiplexor m_multiplexor;
    SNMPSDK2::SSNMPPrinterCheckHandler m_printer_check_handler;
    SNMPSDK2::SSNMPSimpleGetNextHandler m_device_id_handler;
    SNMPSDK2::SSNMPSimpleGetNextHandler m_ext_device_id_handler;
    SNMPSDK2::SSNMPSimpleGetNextHandler m_serial_number_handler;
    SNMPSDK2::SSNMPSimpleGetNextHandler m_sys_descr_handler;
    SNMPSDK2::SSNMPSimpleGetNextHandler m_sys_name_handler;
    SNMPSDK2::SSNMPSimpleGetNextHandler m_sys_location_handler;
    SNMPSDK2::SSNMPSimpleGetNextHandler m_if_number_handler;
    SNMPSDK2::SSNMPMACAddressHandler m_mac_address_handler;
};

// The text of a device-ID value. Printers send the ID as plain text or, as on USB, behind a two-byte
// big-endian length; the prefix goes only when it gives the value's length (with or without itself).
TKFString<char> DeviceIdText(const SNMPSDK2::SSNMPValue& value);

}  // namespace Inner
}  // namespace DiscoverySDK
}  // namespace KestrinFramework
