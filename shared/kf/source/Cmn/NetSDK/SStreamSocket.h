#pragma once

#include "Cmn/NetSDK/SSocket.h"

namespace KestrinFramework {
namespace NetSDK {

// A TCP socket.
class SStreamSocket : public SSocket {
public:
    SStreamSocket() {}
    ~SStreamSocket() override {}

    // Opens a closed socket, connects within timeoutMs and leaves it blocking; any failure closes it,
    // also when it was open before the call.
    SNetRes::E connect(const SEndpoint& peer, uint32_t timeoutMs);
    SNetRes::E bind(const SEndpoint& local, bool reuse) { return bindSocket(local, reuse); }
    SNetRes::E send(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& sent) {
        return sendData(data, length, timeoutMs, sent);
    }
    SNetRes::E receive(void* data, uint32_t capacity, uint32_t timeoutMs, uint32_t& received) {
        return receiveData(data, capacity, timeoutMs, received);
    }

protected:
    SNetRes::E doOpen(SNet::Family family) override;
};

}  // namespace NetSDK
}  // namespace KestrinFramework
