#include "Cmn/Base/SSysError.h"

#include <cerrno>
#include <cstring>

namespace KestrinFramework {
namespace {

constexpr size_t kMessageBuffer = 256;
constexpr size_t kMessageLimit = kMessageBuffer - 1;

// strerror_r comes in two forms; which one the C library declares depends on feature macros.
// The POSIX form fills the buffer and returns an int.
[[maybe_unused]] void TakeMessage(int /*result*/, char* /*buffer*/) {}
// The GNU form may return a static text instead of filling the buffer.
[[maybe_unused]] void TakeMessage(const char* result, char* buffer) {
    if (result == nullptr || result == buffer) return;
    std::strncpy(buffer, result, kMessageLimit - 1);
    buffer[kMessageLimit - 1] = 0;
}

}  // namespace

int SSysError::GetLastErrorCode() {
    return errno;
}

TKFString<char> SSysError::ToString(int code) {
    char buffer[kMessageBuffer] = {};
    TakeMessage(strerror_r(code, buffer, kMessageLimit), buffer);
    if (buffer[0] == 0) return TKFString<char>();
    return TKFString<char>(buffer);
}

}  // namespace KestrinFramework
