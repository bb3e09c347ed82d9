/*
 * Carries a device's bytes over one stream socket, whose own opened state is the only record of
 * whether the port is open. The open method connects it, write and read each make one socket call,
 * and close or the destructor shuts it. Results leave as port codes, with a connection error
 * translated differently for opening and for transfers. Nothing here loops until a buffer is
 * complete, so the caller must look at the returned count.
 */
#include "Cmn/Common/Net/STCPDevicePort.h"

#include <cstring>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/Net/SNetDevicePortUtils.h"
#include "Cmn/NetSDK/SResolver.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

namespace {

const char kFile[] = "Cmn/Common/Net/STCPDevicePort";
const unsigned kDumpBytes = 200;

const Logger::SLogger& NetLogger() {
    // Built on first use and shared by all ports; a function-local static is initialized once even
    // when several threads arrive together.
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_CMN_NET");
    return logger;
}

}  // namespace

// The level is tested first, so that a disabled logger costs no hex dump.
#define KF_TCP_PORT_LOG(...)                                                     \
    do {                                                                         \
        if (NetLogger().isEnabledFor(0))                                         \
            NetLogger().formattedLog(0, kFile, __func__, __LINE__, __VA_ARGS__); \
    } while (0)

STCPDevicePort::STCPDevicePort(const STCPDeviceInfo& info) : deviceInfo(info) {}

// A virtual call in a destructor resolves to this class's own close, so the socket is shut even
// when releasePort was not used.
STCPDevicePort::~STCPDevicePort() {
    close();
}

bool STCPDevicePort::releasePort() {
    const bool closed = close();
    // The record that destroys the port must not be a part of it.
    const STCPDeviceInfo owner(deviceInfo);
    // The port is gone after this call, so the result was saved beforehand and only locals may be
    // touched from here on.
    owner.deletePort(this);
    return closed;
}

SDevicePortRes::E STCPDevicePort::open() {
    // A repeated open keeps the existing connection and neither resolves nor connects again.
    if (socket.isOpened()) {
        KF_TCP_PORT_LOG("SUCCESS: STCPDevicePort::open (already open)");
        return SDevicePortRes::SUCCESS;
    }
    if (deviceInfo.ipAddress.isEmpty()) {
        KF_TCP_PORT_LOG("ERROR: STCPDevicePort::open (ip address wrong)");
        return SDevicePortRes::MISUSE;
    }
    NetSDK::SHostEntry host;
    const NetSDK::SNetRes::E resolved =
        NetSDK::SResolver(NetSDK::SNet::TCP).resolveHostSingle(deviceInfo.ipAddress, host);
    // A failed lookup ends the open before the socket is touched; an ADDRESS_ERROR, for example,
    // comes back as ACCESS_ERROR.
    if (resolved != NetSDK::SNetRes::SUCCESS) return SNetDevicePortUtils::TranslateError(resolved);
    // The resolver supplies only the address, and the port number comes from the record. The
    // connect time-out covers the connect alone, not the lookup before it.
    const NetSDK::SEndpoint peer(host.endpoint.address(), deviceInfo.port);
    const NetSDK::SNetRes::E connected = socket.connect(peer, deviceInfo.connectTimeout);
    if (connected != NetSDK::SNetRes::SUCCESS)
        KF_TCP_PORT_LOG("ERROR: STCPDevicePort::open (connect)");
    else
        KF_TCP_PORT_LOG("SUCCESS: STCPDevicePort::open");
    return SNetDevicePortUtils::TranslateError(connected);
}

bool STCPDevicePort::isOpened() const {
    return socket.isOpened();
}

SDevicePortRes::E STCPDevicePort::write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) {
    // Cleared before any check, so that a refused write reports 0 bytes instead of the caller's
    // old value.
    done = 0;
    KF_TCP_PORT_LOG("STCPDevicePort::write buffer: %ts",
                    Logger::SLogger::ToDumpString(data, size, kDumpBytes).c_str());
    if (!socket.isOpened()) {
        KF_TCP_PORT_LOG("ERROR: STCPDevicePort::write (port isn't opened)");
        return SDevicePortRes::MISUSE;
    }
    const NetSDK::SNetRes::E result = socket.send(data, size, timeoutMs, done);
    if (result == NetSDK::SNetRes::SUCCESS)
        KF_TCP_PORT_LOG("SUCCESS: STCPDevicePort::write");
    else
        KF_TCP_PORT_LOG("ERROR: STCPDevicePort::write");
    return SNetDevicePortUtils::TranslateIOError(result);
}

SDevicePortRes::E STCPDevicePort::read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) {
    done = 0;
    if (!socket.isOpened()) {
        KF_TCP_PORT_LOG("ERROR: STCPDevicePort::read (port isn't opened)");
        return SDevicePortRes::MISUSE;
    }
    const NetSDK::SNetRes::E result = socket.receive(data, size, timeoutMs, done);
    if (result != NetSDK::SNetRes::SUCCESS) {
        KF_TCP_PORT_LOG("ERROR: STCPDevicePort::read");
    } else {
        // Dumps only the received bytes, as the rest of the buffer holds nothing from this call.
        KF_TCP_PORT_LOG("STCPDevicePort::read buffer: %ts",
                        Logger::SLogger::ToDumpString(data, done, kDumpBytes).c_str());
        KF_TCP_PORT_LOG("SUCCESS: STCPDevicePort::read");
    }
    return SNetDevicePortUtils::TranslateIOError(result);
}

SDevicePortRes::E STCPDevicePort::requestOnEndpointZero(uint8_t, uint8_t, uint16_t, uint16_t, void*, uint16_t,
                                                        uint32_t&, uint32_t) {
    KF_TCP_PORT_LOG("NOT SUPPORTED: STCPDevicePort::requestOnEndpointZero");
    return SDevicePortRes::NOT_SUPPORTED;
}

// Closing a port that is not open counts as success, so releasePort and the destructor can both
// call this without asking first.
bool STCPDevicePort::close() {
    if (socket.isOpened())
        socket.close();
    else
        KF_TCP_PORT_LOG("SUCCESS: STCPDevicePort::close (already close)");
    return true;
}

bool STCPDevicePort::getLocalIpAddress(TKFString<char>& address) const {
    NetSDK::SEndpoint local;
    // The open test comes first, so a closed socket is not asked for its endpoint. On failure the
    // caller's text keeps its old content.
    if (!socket.isOpened() || socket.getLocalEndpoint(local) != NetSDK::SNetRes::SUCCESS) return false;
    address = local.address().toString(true);
    return true;
}

// Serves both binary overloads, with N as the buffer size: 4 for IPv4 and 16 for IPv6. A
// connection over IPv6 asked for the 4-byte form gives false and leaves the buffer as it was.
template <size_t N>
bool STCPDevicePort::copyLocalAddress(NetSDK::SNet::Family family,
                                      SStaticBuffer<unsigned char, N, 0>& address) const {
    NetSDK::SEndpoint local;
    if (!socket.isOpened() || socket.getLocalEndpoint(local) != NetSDK::SNetRes::SUCCESS) return false;
    const NetSDK::SIPAddress own = local.address();
    // The length test keeps the copy below within the N bytes of the buffer.
    if (own.family() != family || own.rawLength() > N) return false;
    // Should the raw address be shorter than N, the bytes after it read as zero.
    std::memset(address.data(), 0, N);
    std::memcpy(address.data(), own.raw(), own.rawLength());
    return true;
}

bool STCPDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const {
    return copyLocalAddress(NetSDK::SNet::IPv4, address);
}

bool STCPDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const {
    return copyLocalAddress(NetSDK::SNet::IPv6, address);
}

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
