/*
 * Wipes secrets over the full capacity rather than the current length, because the tail of an
 * earlier, longer value can remain behind the end.
 */
#include "Cmn/SNMPSDK2/Inner/SecretWipe.h"

#include <string.h>

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

void WipeBytes(void* bytes, size_t n) {
    if (bytes != nullptr && n != 0) explicit_bzero(bytes, n);
}

void WipeText(TKFString<char>& text) {
    if (text.capacity() != 0) WipeBytes(text.buffer(), text.capacity());
    text.clear();
}

void WipeVector(std::vector<unsigned char>& bytes) {
    WipeBytes(bytes.data(), bytes.capacity());
    bytes.clear();
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
