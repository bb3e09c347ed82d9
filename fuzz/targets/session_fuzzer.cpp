// The scan session driven whole by a scripted scanner: every reply of a job comes from the input
// (capabilities over the control endpoint or the bulk pipes, opening, the blocks of every page, next
// pages, closing). Waits are shortened so that a silent scanner costs nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "fuzz/harness/QuietLogging.h"
#include "fuzz/harness/ScriptedDevice.h"
#include "fuzz/harness/SessionJob.h"

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrexfuzz::LogEverythingNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vrexfuzz::SessionScript script;
    if (size < vrexfuzz::SessionScript::kHeaderSize) return 0;
    std::memcpy(script.header, data, sizeof script.header);
    vrexfuzz::FrameReader frames{data + sizeof script.header, size - sizeof script.header, 0};
    vrexfuzz::ScriptedDeviceInfo info(frames, script.endpointZero());
    Common::SDevice device;
    if (device.open(info) != Common::SDeviceRes::SUCCESS) return 0;
    Common::SEmptyCallback callback;
    vrexfuzz::ScriptedHostStart hostStart(script.hostStartAnswer());
    {
        Inner::KSRPSessionImpl session(device, callback, hostStart,
                                       KSRPSessionConfig(false, script.repeatNullBlocks()));
        Inner::KSRPProtocol& protocol = session.protocol();
        protocol.setCmdTimeout(10);
        protocol.setCmdWaitTimeout(50);
        protocol.setCmdRetryDelay(0);
        protocol.setReadCmdWaitTimeout(50);
        protocol.setReadCmdRetryDelay(0);
        // The keep-alive never sends within a run, and stops within a millisecond.
        session.setKeepAliveTiming(1u << 30, 1);
        vrexfuzz::RunJob(session, script);
    }
    device.close();
    return 0;
}
