#pragma once

#include <cstdint>
#include <initializer_list>

#include "Cmn/KSRPSDK/KSRPRes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Each command tests the state bits in an order of its own; the first one set decides.
inline uint16_t FirstStateBit(uint16_t state, std::initializer_list<uint16_t> order) {
    for (uint16_t bit : order)
        if (state & bit) return bit;
    return 0;
}

// The result of a command that stops on the bit.
KSRPRes::E ResultOfStateBit(uint16_t bit);

// The state rules after READY shared by OBJECT POSITION and READ: true when the command stops with
// `result`; false to try again, with `result` BUSY for a warming-up or busy scanner, else unchanged.
bool StopOnPageState(uint16_t state, KSRPRes::E& result);
// The same for SET WINDOW and EXTENDED SET WINDOW, which know no banknote.
bool StopOnWindowState(uint16_t state, KSRPRes::E& result);

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
