// Swaps the first and third byte of each 3-byte pixel in place: RGB triplets become BGR and back.
#pragma once

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

void SwapTripletEnds(unsigned char* data, unsigned int pixels);

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
