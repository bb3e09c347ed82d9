/*
 * Ignores SIGPIPE for the whole process and holds the one start counter, which DoGetCounter hands
 * out by reference so that its caller changes it in place.
 */
#include "Cmn/NetSDK/SSocketSystem.h"

#include <signal.h>

namespace KestrinFramework {
namespace NetSDK {

namespace {
uint32_t g_counter = 0;
}

bool SSocketSystem::DoInitialize() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, nullptr);
    return true;
}

void SSocketSystem::DoDeinitialize() {}

uint32_t& SSocketSystem::DoGetCounter() {
    return g_counter;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
