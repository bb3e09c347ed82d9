/*
 * Asks one host for the facts chosen by a fill mask and builds a device record from the answers.
 * startRequests registers a handler for each wanted field with one multiplexor, which makes the
 * PDUs; processResponse passes replies back through it, and getDeviceInfo later reads the values
 * from the handlers. One failed request drops the host, and so does a failed printer check. The
 * answers are merged over the base record, and isConform then decides whether the host is wanted.
 */
#include "Cmn/DiscoverySDK/Inner/SNetDeviceInfoFiller.h"

#include "Cmn/DiscoverySDK/Inner/DiscoveryLog.h"
#include "Cmn/DiscoverySDK/SDeviceIdParser.h"
#include "Cmn/DiscoverySDK/SDiscoveryUtils.h"
#include "Cmn/DiscoverySDK/SFillMask.h"
#include "Cmn/SNMPSDK2/SSNMPOids.h"
#include "Cmn/SNMPSDK2/SSNMPValueText.h"

namespace KestrinFramework {
namespace DiscoverySDK {
namespace Inner {

using SNMPSDK2::SSNMPPDU;
using SNMPSDK2::SSNMPValue;

namespace {

bool IsStringValue(const SSNMPValue& value) {
    return value.getType() == SSNMPValue::TypeOctetString || value.getType() == SSNMPValue::TypeBitString;
}

// The raw text of a value, at most kMaxRefinedStringLength bytes, cut before a partial character.
TKFString<char> BoundedText(const SSNMPValue& value) {
    TKFString<char> text = value.toString();
    size_t length = text.length();
    if (length <= SNMPSDK2::kMaxRefinedStringLength) return text;
    length = SNMPSDK2::kMaxRefinedStringLength;
    // bytes[length] is the first byte to be cut off. While it is a UTF-8 continuation byte
    // (10xxxxxx), the cut moves back towards the start of its character. If a three-byte character
    // starts two bytes before the limit, its last byte sits at the limit, so the cut moves back
    // two and drops the whole character.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    while (length > 0 && (bytes[length] & 0xC0) == 0x80) --length;
    text.buffer()[length] = '\0';
    return TKFString<char>(text.c_str());
}

}  // namespace

TKFString<char> DeviceIdText(const SSNMPValue& value) {
    if (IsStringValue(value)) {
        const SSNMPValue::ByteRange range = value.toByteRange();
        const unsigned char* bytes = static_cast<const unsigned char*>(range.first);
        const size_t n = range.second;
        if (bytes != nullptr && n >= 2) {
            const size_t prefix = (static_cast<size_t>(bytes[0]) << 8) | bytes[1];
            // A 10-byte value that starts with 00 0A counts the prefix in its length, one that
            // starts with 00 08 does not; both lose two bytes. Plain text starting with "MF" reads
            // as 0x4D46, or 19782, so it stays whole unless the value has a matching length. n is
            // at least 2 here, so n - 2 cannot wrap.
            if (prefix == n || prefix == n - 2)
                return SNMPSDK2::ToRefinedString(
                    SSNMPValue(bytes + 2, static_cast<unsigned int>(n - 2), SSNMPValue::TypeOctetString));
        }
    }
    return SNMPSDK2::ToRefinedString(value);
}

SNetDeviceInfoFiller::SNetDeviceInfoFiller(const SWhatDiscover& what, unsigned int fillMask,
                                           const Common::Net::SNetDeviceInfo& base, bool printerCheck)
    : m_what_discover(what),
      m_fill_mask(fillMask),
      m_base_info(base),
      m_printer_check(printerCheck),
      m_failed(false),
      m_device_id_handler(SNMPSDK2::g_device_id_oids, 3),
      m_ext_device_id_handler(SNMPSDK2::g_device_ext_id_oid),
      m_serial_number_handler(SNMPSDK2::g_serial_number_oids, 3),
      m_sys_descr_handler(SNMPSDK2::g_sys_descr_oid),
      m_sys_name_handler(SNMPSDK2::g_sys_name_oid),
      m_sys_location_handler(SNMPSDK2::g_sys_location_oid),
      m_if_number_handler(SNMPSDK2::g_if_number_oid) {}

void SNetDeviceInfoFiller::startRequests(std::vector<SSNMPPDU>& pdus) {
    pdus.clear();
    if (m_fill_mask == 0 && !m_printer_check) return;
    // The order of the bindings in the first PDU follows this order.
    if (m_printer_check) m_printer_check_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillDeviceId) m_device_id_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillExtendedDeviceId) m_ext_device_id_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillSerialNumber) m_serial_number_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillSysDescr) m_sys_descr_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillSysName) m_sys_name_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillSysLocation) m_sys_location_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillIfNumber) m_if_number_handler.addRequest(m_multiplexor);
    if (m_fill_mask & FillMacAddress) m_mac_address_handler.addRequest(m_multiplexor);
    m_multiplexor.startRequests(pdus);
}

void SNetDeviceInfoFiller::processResponse(const SSNMPPDU& response, std::vector<SSNMPPDU>& pdus) {
    // After a failure a late reply only ticks off its request, so that the filler can still
    // finish; its content is ignored and no follow-ups are made.
    if (m_failed) {
        m_multiplexor.cancelRequest(response.getRequestId());
        return;
    }
    m_multiplexor.processResponse(response, pdus);
    // The flag is read after each reply, so the printer check has to be settled by the first one
    // processed.
    if (m_printer_check && !m_printer_check_handler.m_is_printer) {
        // Nothing more is asked of a host that is no printer.
        for (const SSNMPPDU& pdu : pdus) m_multiplexor.cancelRequest(pdu.getRequestId());
        // The follow-ups are cancelled before the list is cleared, because their request ids are
        // lost with it and they will never be sent.
        pdus.clear();
    }
}

void SNetDeviceInfoFiller::cancelRequest(unsigned int requestId) {
    // One failure is final: m_failed is never reset, so the host is dropped even if its other
    // fields were answered.
    m_failed = true;
    m_multiplexor.cancelRequest(requestId);
}

bool SNetDeviceInfoFiller::getDeviceInfo(Common::Net::SNetDeviceInfo& info) const {
    if (m_failed) {
        KF_NETDISCOVERY_LOG(1, "SNetDeviceInfoFiller::getDeviceInfo: request failed");
        return false;
    }
    if (m_printer_check && !m_printer_check_handler.m_is_printer) {
        KF_NETDISCOVERY_LOG(1, "SNetDeviceInfoFiller::getDeviceInfo: not a printer");
        return false;
    }
    // Fields that were not asked for or not answered keep the base record's values. From here on
    // info is changed even when the result is false.
    if (&info != &m_base_info) info = m_base_info;

    // Answers are tried in order until one names a model or a vendor. If none does, the ID stays
    // empty and isConform turns the host away.
    if ((m_fill_mask & FillDeviceId) && info.deviceId.isEmpty()) {
        for (const SSNMPValue& value : m_device_id_handler.m_values) {
            const TKFString<char> text = DeviceIdText(value);
            TKFString<char> model;
            TKFString<char> vendor;
            if (GetModelAndVendorNames(text, model, vendor)) {
                info.deviceId = text;
                info.modelName = model;
                info.vendorName = vendor;
                break;
            }
        }
    }
    // Unlike the device ID and the serial number, an answer here replaces what the base record
    // held.
    if ((m_fill_mask & FillExtendedDeviceId) && !m_ext_device_id_handler.m_values.empty())
        info.extendedDeviceId = SNMPSDK2::ToRefinedString(m_ext_device_id_handler.m_values.front());
    // An empty answer is passed over for the next one. A missing serial number does not reject the
    // host.
    if ((m_fill_mask & FillSerialNumber) && info.serialNumber.isEmpty()) {
        for (const SSNMPValue& value : m_serial_number_handler.m_values) {
            const TKFString<char> text = SNMPSDK2::ToRefinedString(value);
            if (!text.isEmpty()) {
                info.serialNumber = text;
                break;
            }
        }
    }
    if ((m_fill_mask & FillSysDescr) && !m_sys_descr_handler.m_values.empty())
        info.systemDescription = SNMPSDK2::ToRefinedString(m_sys_descr_handler.m_values.front());
    if ((m_fill_mask & FillSysName) && !m_sys_name_handler.m_values.empty())
        info.systemName = SNMPSDK2::ToRefinedString(m_sys_name_handler.m_values.front());
    // The location keeps its blanks and quotes; only its length is bounded.
    if ((m_fill_mask & FillSysLocation) && !m_sys_location_handler.m_values.empty())
        info.location = BoundedText(m_sys_location_handler.m_values.front());
    if ((m_fill_mask & FillIfNumber) && !m_if_number_handler.m_values.empty())
        info.interfaceCount = m_if_number_handler.m_values.front().toUInt32();
    if ((m_fill_mask & FillMacAddress) && info.macAddress.isEmpty())
        info.macAddress = m_mac_address_handler.m_mac_address;
    return isConform(info);
}

bool SNetDeviceInfoFiller::isConform(const Common::Net::SNetDeviceInfo& info) const {
    // The system description is judged only when it was asked for and the search includes
    // DiscoverAnyDevice; an empty description then counts as no printer.
    if ((m_fill_mask & FillSysDescr) && (m_what_discover & DiscoverAnyDevice) && !isPrinter(info))
        return false;
    // When no device ID was asked for, the host passes without a further test; when one was, a
    // host without it is rejected.
    if (!(m_fill_mask & FillDeviceId)) return true;
    if (info.deviceId.isEmpty()) return false;
    return SDeviceIdParser::IsWhatDiscover(info.deviceId, m_what_discover, true);
}

bool SNetDeviceInfoFiller::isPrinter(const Common::Net::SNetDeviceInfo& info) const {
    if (info.systemDescription.isEmpty()) return false;
    return SDiscoveryUtils::IsPrinter(info.systemDescription);
}

bool SNetDeviceInfoFiller::GetModelAndVendorNames(const TKFString<char>& deviceId, TKFString<char>& model,
                                                  TKFString<char>& vendor) {
    if (deviceId.isEmpty()) return false;
    model = SDeviceIdParser::GetModelName(deviceId);
    vendor = SDeviceIdParser::GetVendorName(deviceId);
    // One of the two names is enough. On this return model and vendor have already been
    // overwritten, while an empty ID leaves them alone.
    if (model.isEmpty() && vendor.isEmpty()) return false;
    SDiscoveryUtils::ProcessOfModelAndVendorName(model, vendor);
    return true;
}

}  // namespace Inner
}  // namespace DiscoverySDK
}  // namespace KestrinFramework
