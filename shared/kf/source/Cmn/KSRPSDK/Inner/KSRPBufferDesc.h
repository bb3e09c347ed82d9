// Byte ranges handed to the image converters.
#pragma once

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

struct KSRPBufferDescConst {
    const unsigned char* data;
    unsigned int size;
};

struct KSRPBufferDesc {
    unsigned char* data;
    unsigned int size;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
