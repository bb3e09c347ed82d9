// The device search of the listing: USB devices and, over two SNMP passes (IPv4, then IPv6), network
// devices, as backend device records in the order the listing shows them.
#pragma once

#include <list>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/DiscoverySDK/SNetDiscovery.h"
#include "backend/kfutils/deviceinfo.h"

namespace TRDCommon {

// Ends a network pass at the first check after one second.
class DiscoveryCallback : public KestrinFramework::Common::ISCallback {
public:
    static const unsigned kIntervalMs = 250;
    static const unsigned kPassBudgetMs = 1000;
    bool execute(const Parameters& p) override;
};

class Search {
public:
    // Reads the CUPS SNMP community; empty keeps network discovery's built-in one.
    Search();

    // Appends the USB devices, sorted by model (equal models keep discovery order).
    void find_UsbDevice_list(std::list<DeviceInfo>& out) const;
    // Runs the IPv4 and the IPv6 pass and appends their devices together, sorted by model.
    void find_NetDevice_list(std::list<DeviceInfo>& out) const;
    // One pass; appends in discovery order.
    void find_NetDevice_list_byType(std::list<DeviceInfo>& out,
                                    KestrinFramework::DiscoverySDK::SNetDiscovery::Protocol protocol) const;

    const KFString& community() const { return m_community; }

    static const unsigned short kLocalPort = 22161;
    static const unsigned kFillMask = 0x13b;

private:
    KFString m_community;
};

}  // namespace TRDCommon
