#pragma once

#include "Cmn/Common/SNetDeviceInfo.h"

namespace KestrinFramework {
namespace DiscoverySDK {

// Receives each device a network search found; true stops the search and makes its result true.
class ISNetSearchFunctor {
public:
    virtual ~ISNetSearchFunctor() {}
    virtual bool operator()(const Common::Net::SNetDeviceInfo& device) = 0;
};

// Receives each device a network search found.
class ISNetForEachFunctor {
public:
    virtual ~ISNetForEachFunctor() {}
    virtual void operator()(const Common::Net::SNetDeviceInfo& device) = 0;
};

}  // namespace DiscoverySDK
}  // namespace KestrinFramework
