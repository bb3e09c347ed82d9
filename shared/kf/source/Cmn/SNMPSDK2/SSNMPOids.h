#pragma once

#include "Cmn/SNMPSDK2/SSNMPOid.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// The objects that discovery asks of each device, all without an instance suffix since they are
// asked with GETNEXT. The arrays are in the order of preference in which their answers are used.
extern const SSNMPOid g_printer_oid;            // root of the Printer MIB
extern const SSNMPOid g_device_id_oids[3];      // IEEE 1284 device ID: maker's, parent company's, PWG's
extern const SSNMPOid g_device_ext_id_oid;      // the maker's extended device ID
extern const SSNMPOid g_serial_number_oids[3];  // maker's, prtGeneralSerialNumber, parent company's
extern const SSNMPOid g_model_name_oids[2];     // the maker's model names
extern const SSNMPOid g_sys_descr_oid;
extern const SSNMPOid g_sys_object_id_oid;
extern const SSNMPOid g_sys_name_oid;
extern const SSNMPOid g_sys_location_oid;
extern const SSNMPOid g_if_number_oid;
extern const SSNMPOid g_mac_address_oid;  // ifPhysAddress, a column of the interface table

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
