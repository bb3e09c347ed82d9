// The array of SANE device records that the last listing handed to the front end.
#pragma once

#include <sane/sane.h>

#include <vector>

namespace SANEBackendVREX {

class DeviceList {
public:
    DeviceList() = default;
    ~DeviceList() { clear(); }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // Takes the records (each from getSaneDevice) and returns the null-terminated array to hand out.
    // When they equal the array handed out last, that array is returned again and the new records
    // are freed, so a front end (or another thread) still reading it is not disturbed; otherwise the
    // earlier array is freed, as the SANE standard allows at the next listing.
    const SANE_Device** replace(std::vector<SANE_Device*> records);
    // Frees the array handed out last.
    void clear();
    bool empty() const { return m_array.empty(); }

private:
    std::vector<const SANE_Device*> m_array;  // null-terminated when not empty
};

}  // namespace SANEBackendVREX
