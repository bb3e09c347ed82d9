// An owned byte array whose allocation reports failure instead of throwing: allocation failures must
// not cross the SANE C interface as exceptions.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace ImgLib {
namespace Raster {

class ByteArray {
public:
    // Keeps the contents when the array is already `size` bytes long.
    bool resize(size_t size) {
        if (data_ && size_ == size) return true;
        data_.reset(new (std::nothrow) unsigned char[size ? size : 1]);
        size_ = data_ ? size : 0;
        return data_ != nullptr;
    }
    void release() {
        data_.reset();
        size_ = 0;
    }
    unsigned char* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<unsigned char[]> data_;
    size_t size_ = 0;
};

}  // namespace Raster
}  // namespace ImgLib
