/*
 * Starts and stops Net-SNMP with its global mutex held for the whole step, and hands out the start
 * counter by reference without that mutex, so the counter's user must serialize changes itself.
 */
#include "Cmn/SNMPSDK2/SSNMP.h"

#include <mutex>

#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {
uint32_t s_counter = 0;
}  // namespace

bool SSNMP::IsAdvancedCryptographySupported() {
    return false;
}

bool SSNMP::DoInitialize() {
    std::lock_guard<SMutex> lock(Inner::g_netsnmp_mutex);
    return Inner::InitializeNetSNMP();
}

void SSNMP::DoDeinitialize() {
    std::lock_guard<SMutex> lock(Inner::g_netsnmp_mutex);
    Inner::DeinitializeNetSNMP();
}

uint32_t& SSNMP::DoGetCounter() {
    return s_counter;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
