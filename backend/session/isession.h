// One scan job as the Device sees it.
#pragma once

#include <cstddef>

#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"
#include "Cmn/KSRPSDK/KSRPRes.h"

namespace SANEBackendVREX {

class Cutter;

class ISession {
public:
    // get_data's answer once the page's bytes are all delivered.
    static constexpr int kPageDone = -1;

    virtual ~ISession() {}
    // Takes ownership of cutter.
    virtual KestrinFramework::KSRPSDK::KSRPRes::E open(const KestrinFramework::Common::ISDeviceInfo* device,
                                                       KestrinFramework::KSRPSDK::KSRPParameters params,
                                                       Cutter* cutter, unsigned long totalBytes) = 0;
    virtual KestrinFramework::KSRPSDK::KSRPRes::E ask_for_next_page() = 0;
    // kPageDone, or a KSRPRes (0 SUCCESS with len bytes in buf).
    virtual int get_data(unsigned char* buf, size_t max, size_t& len) = 0;
    virtual void cancel() {}
    // Ends the job; SUCCESS when it ended cleanly (abort and release went through) or none was open.
    virtual KestrinFramework::KSRPSDK::KSRPRes::E close() = 0;
    virtual bool isOpen() const = 0;
};

}  // namespace SANEBackendVREX
