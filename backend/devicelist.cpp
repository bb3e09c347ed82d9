/*
 * Keeps the last listing alive for the front end and swaps it only when a new one differs,
 * comparing records by content and in order.
 */
#include "backend/devicelist.h"

#include <cstring>

#include "backend/getsanedevice.h"

namespace SANEBackendVREX {

namespace {

bool SameRecord(const SANE_Device* a, const SANE_Device* b) {
    return std::strcmp(a->name, b->name) == 0 && std::strcmp(a->vendor, b->vendor) == 0 &&
           std::strcmp(a->model, b->model) == 0 && std::strcmp(a->type, b->type) == 0;
}

}  // namespace

const SANE_Device** DeviceList::replace(std::vector<SANE_Device*> records) {
    // The extra one is the terminator: two records match an array of three. An empty listing
    // matches an array holding just the null.
    bool same = !m_array.empty() && m_array.size() == records.size() + 1;
    for (size_t i = 0; same && i < records.size(); ++i) same = SameRecord(m_array[i], records[i]);
    if (same) {
        for (SANE_Device* record : records) freeSaneDevice(record);
        return m_array.data();
    }
    clear();
    m_array.assign(records.begin(), records.end());
    m_array.push_back(nullptr);
    return m_array.data();
}

void DeviceList::clear() {
    // The terminator is passed as well, so freeSaneDevice has to accept null.
    for (const SANE_Device* record : m_array) freeSaneDevice(record);
    m_array.clear();
}

}  // namespace SANEBackendVREX
