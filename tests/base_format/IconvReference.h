#pragma once

// glibc's iconv as the independent reference for the UTF conversions.

#include <iconv.h>

#include <cerrno>
#include <string>

namespace ConversionTest {

class IconvReference {
public:
    IconvReference(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvReference() {
        if (ok()) iconv_close(cd_);
    }
    IconvReference(const IconvReference&) = delete;
    IconvReference& operator=(const IconvReference&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // True with the converted bytes when iconv takes the whole input; false when it rejects any of it
    // (illegal or incomplete input).
    bool convert(const std::string& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.assign(in.size() * 4 + 16, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = &out[0];
        size_t dstLeft = out.size();
        const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        if (rc == static_cast<size_t>(-1) || srcLeft != 0) return false;
        out.resize(out.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

inline const char* HostUtf16() {
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-16LE" : "UTF-16BE";
}

inline const char* HostUtf32() {
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-32LE" : "UTF-32BE";
}

template <typename T>
std::string AsBytes(const T* units, size_t n) {
    return std::string(reinterpret_cast<const char*>(units), n * sizeof(T));
}

}  // namespace ConversionTest
