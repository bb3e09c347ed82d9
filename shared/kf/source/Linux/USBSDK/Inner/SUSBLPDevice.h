/*
 * Holds one usblp descriptor in m_fd and offers static helpers that look for device nodes. A walk
 * passes paths to an SFunctor, and since its return value can only stop the walk, results travel
 * back in the functor's own fields: a status and a descriptor for a search, a caller's map for a
 * listing. The destructor closes whatever is still held.
 */
#pragma once

#include <dirent.h>

#include <atomic>
#include <cstdint>
#include <map>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/Base/TKFString.h"
#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// A USB printer reached through the kernel's usblp driver (/dev/usblp*, /dev/usb/lp*).
class SUSBLPDevice : public SNoncopyable {
public:
    struct SId {
        uint16_t bus = 0;
        uint16_t address = 0;
        // Orders by bus first, so bus 1 address 9 comes before bus 2 address 1. Ids equal in both
        // numbers are one key in Map.
        bool operator<(const SId& other) const {
            return bus != other.bus ? bus < other.bus : address < other.address;
        }
    };
    typedef std::map<SId, TKFString<char>> Map;

    // Called with every node path; false ends the walk.
    class SFunctor {
    public:
        virtual ~SFunctor() {}
        virtual bool operator()(const TKFString<char>& path) = 0;
    };

    class SOpenDeviceFunctor : public SFunctor, private SNoncopyable {
    public:
        SOpenDeviceFunctor(uint16_t bus, uint16_t address, uint16_t vendorId, uint16_t productId)
            : bus(bus), address(address), vendorId(vendorId), productId(productId) {}
        bool operator()(const TKFString<char>& path) override;

        uint16_t bus, address, vendorId, productId;
        // Stays NOT_FOUND when the walk meets no node at all.
        SUSBRes::E result = SUSBRes::NOT_FOUND;
        // A plain number that the functor does not close when it is destroyed; the code that ran
        // the walk has to take it over.
        int fd = -1;
    };

    class SListDevicesFunctor : public SFunctor, private SNoncopyable {
    public:
        explicit SListDevicesFunctor(Map& map) : map(&map) {}
        bool operator()(const TKFString<char>& path) override;

        // Not owned: the caller's map must outlive the functor.
        Map* map;
    };

    SUSBLPDevice() : m_fd(-1) {}
    // Also runs for an object that was not opened, so close() must cope with -1.
    ~SUSBLPDevice() { close(); }

    bool isOpened() const { return m_fd != -1; }
    void close();
    SUSBRes::E open(const TKFString<char>& path);
    SUSBRes::E open(uint16_t bus, uint16_t address, uint16_t vendorId, uint16_t productId);
    SUSBRes::E getDeviceId(TKFString<char>& id);
    // A set *interrupt ends a wait that has lasted a while, as NetSDK::Inner::PollWait does.
    SUSBRes::E read(void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred,
                    const std::atomic<bool>* interrupt = nullptr);
    SUSBRes::E write(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred,
                     const std::atomic<bool>* interrupt = nullptr);

    static SUSBRes::E IoctlGetData(int fd, int nr, void* data, unsigned long size);
    static SUSBRes::E GetBusAddress(int fd, uint16_t& bus, uint16_t& address);
    static SUSBRes::E GetVidPid(int fd, uint16_t& vendorId, uint16_t& productId);
    static bool WalkDirectory(DIR* dir, const char* dirPrefix, const char* namePrefix, SFunctor& functor);
    static SUSBRes::E FindUSBDevices(SFunctor& functor);
    static SUSBRes::E GetDeviceMap(Map& map);

private:
    // -1 means closed. Copying is barred by the base class, as two objects would otherwise close
    // the same descriptor.
    int m_fd;
};

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
