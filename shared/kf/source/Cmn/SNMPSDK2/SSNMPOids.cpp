/*
 * Defines the constant OIDs that the request handlers and other callers share, each built once
 * from a plain number array by Make. The arrays are compile-time constants, but the SSNMPOid
 * objects are constructed during static initialisation, so static initialisers in other source
 * files must not rely on them being ready.
 */
#include "Cmn/SNMPSDK2/SSNMPOids.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// The private objects of the maker and of its parent company sit under their enterprise subtrees;
// both are kept below one enterprise number here, the maker's in branch 1, the parent company's in
// branch 2.
#define KF_ENTERPRISE 1, 3, 6, 1, 4, 1, 32473
// Expands to nine numbers; kMakerDeviceId adds one more and becomes 1.3.6.1.4.1.32473.1.1.1.
#define KF_MAKER KF_ENTERPRISE, 1, 1
#define KF_PARENT KF_ENTERPRISE, 2, 1

// N is deduced from the array, so the length cannot drift from the numbers listed.
template <unsigned int N>
SSNMPOid Make(const unsigned int (&ids)[N]) {
    return SSNMPOid(ids, N);
}

const unsigned int kPrinter[] = {1, 3, 6, 1, 2, 1, 43};
const unsigned int kMakerDeviceId[] = {KF_MAKER, 1};
const unsigned int kParentDeviceId[] = {KF_PARENT, 1};
const unsigned int kPwgDeviceId[] = {1, 3, 6, 1, 4, 1, 2699, 1, 2, 1, 2, 1, 1, 3};
const unsigned int kMakerExtDeviceId[] = {KF_MAKER, 2};
const unsigned int kMakerSerial[] = {KF_MAKER, 3};
const unsigned int kPrtGeneralSerialNumber[] = {1, 3, 6, 1, 2, 1, 43, 5, 1, 1, 17};
const unsigned int kParentSerial[] = {KF_PARENT, 2};
const unsigned int kMakerModelName[] = {KF_MAKER, 4};
const unsigned int kMakerModelName2[] = {KF_MAKER, 5};
// A scalar's only instance ends in .0, so GETNEXT on 1.3.6.1.2.1.1.1 yields 1.3.6.1.2.1.1.1.0,
// which still passes a startsWith check against this OID.
const unsigned int kSysDescr[] = {1, 3, 6, 1, 2, 1, 1, 1};
const unsigned int kSysObjectId[] = {1, 3, 6, 1, 2, 1, 1, 2};
const unsigned int kSysName[] = {1, 3, 6, 1, 2, 1, 1, 5};
const unsigned int kSysLocation[] = {1, 3, 6, 1, 2, 1, 1, 6};
const unsigned int kIfNumber[] = {1, 3, 6, 1, 2, 1, 2, 1};
// A column: each interface's entry adds its ifIndex, as in 1.3.6.1.2.1.2.2.1.6.1 for interface 1.
const unsigned int kIfPhysAddress[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 6};

#undef KF_PARENT
#undef KF_MAKER
#undef KF_ENTERPRISE

}  // namespace

const SSNMPOid g_printer_oid = Make(kPrinter);
// Order matters: SSNMPSimpleGetNextHandler keeps its values in the order asked, so reordering
// changes which answer comes first.
const SSNMPOid g_device_id_oids[3] = {Make(kMakerDeviceId), Make(kParentDeviceId), Make(kPwgDeviceId)};
const SSNMPOid g_device_ext_id_oid = Make(kMakerExtDeviceId);
const SSNMPOid g_serial_number_oids[3] = {Make(kMakerSerial), Make(kPrtGeneralSerialNumber),
                                          Make(kParentSerial)};
const SSNMPOid g_model_name_oids[2] = {Make(kMakerModelName), Make(kMakerModelName2)};
const SSNMPOid g_sys_descr_oid = Make(kSysDescr);
const SSNMPOid g_sys_object_id_oid = Make(kSysObjectId);
const SSNMPOid g_sys_name_oid = Make(kSysName);
const SSNMPOid g_sys_location_oid = Make(kSysLocation);
const SSNMPOid g_if_number_oid = Make(kIfNumber);
const SSNMPOid g_mac_address_oid = Make(kIfPhysAddress);

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
