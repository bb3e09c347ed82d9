#include "imaging/Inner/JFIFColour.h"

namespace ImgLib::Inner {

constexpr JFIFColourTables kJFIFColour;

}  // namespace ImgLib::Inner
