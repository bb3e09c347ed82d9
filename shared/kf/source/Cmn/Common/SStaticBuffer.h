#pragma once

#include <cstddef>

namespace KestrinFramework {
namespace Common {

// A fixed array of N elements, e.g. the 4 or 16 bytes of an IP address in network order.
template <typename T, size_t N, int Kind = 0>
class SStaticBuffer {
public:
    SStaticBuffer() : m_data() {}

    static size_t size() { return N; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

private:
    T m_data[N];
};

}  // namespace Common
}  // namespace KestrinFramework
