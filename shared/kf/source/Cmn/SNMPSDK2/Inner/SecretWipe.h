#pragma once

#include <cstddef>
#include <vector>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// Overwrites memory that held a secret in a way the compiler keeps.
void WipeBytes(void* bytes, size_t n);
// Overwrites the text's buffer, then empties it.
void WipeText(TKFString<char>& text);
void WipeVector(std::vector<unsigned char>& bytes);

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
