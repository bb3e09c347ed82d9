#pragma once

#include "Cmn/NetSDK/SSocket.h"

namespace KestrinFramework {
namespace NetSDK {

// A UDP socket.
class SDatagramSocket : public SSocket {
public:
    SDatagramSocket() {}
    ~SDatagramSocket() override {}

    // Fixes the default peer; opens a closed socket.
    SNetRes::E connect(const SEndpoint& peer) { return connectSocket(peer); }
    SNetRes::E bind(const SEndpoint& local, bool reuse) { return bindSocket(local, reuse); }
    SNetRes::E send(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& sent) {
        return sendData(data, length, timeoutMs, sent);
    }
    SNetRes::E receive(void* data, uint32_t capacity, uint32_t timeoutMs, uint32_t& received) {
        return receiveData(data, capacity, timeoutMs, received);
    }
    SNetRes::E sendTo(const void* data, uint32_t length, uint32_t timeoutMs, const SEndpoint& to,
                      uint32_t& sent);
    // With `from`, the sender's address; a sender of another family gives ADDRESS_ERROR with the
    // datagram's size in `received`.
    SNetRes::E receiveFrom(void* data, uint32_t capacity, uint32_t timeoutMs, uint32_t& received,
                           SEndpoint* from);
    SNetRes::E setBroadcast(bool on) { return setSockOpt(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
    SNetRes::E getBroadcast(bool& on) const { return getBoolOption(SOL_SOCKET, SO_BROADCAST, on); }

protected:
    SNetRes::E doOpen(SNet::Family family) override;
};

}  // namespace NetSDK
}  // namespace KestrinFramework
