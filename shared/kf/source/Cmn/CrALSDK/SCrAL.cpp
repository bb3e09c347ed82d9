/*
 * Reports crypto as off yet lets initialisation succeed, and owns the counter that DoGetCounter
 * hands out by reference.
 */
#include "Cmn/CrALSDK/SCrAL.h"

namespace KestrinFramework {
namespace CrALSDK {

namespace {
uint32_t s_counter = 0;
}  // namespace

bool SCrAL::IsEnabled() {
    return false;
}

bool SCrAL::DoInitialize() {
    return true;
}

void SCrAL::DoDeinitialize() {}

uint32_t& SCrAL::DoGetCounter() {
    return s_counter;
}

}  // namespace CrALSDK
}  // namespace KestrinFramework
