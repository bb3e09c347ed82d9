#pragma once

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {

class SSysError {
public:
    // The calling thread's errno: read it right after the failing call.
    static int GetLastErrorCode();
    // The system's message for an error number; empty when it yields no text.
    static TKFString<char> ToString(int code);
};

}  // namespace KestrinFramework
