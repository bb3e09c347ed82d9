// The benchmark links the image code without the backend library, so the resampler's trace hook is
// defined here and throws its text away.
#include "backend/debughelpers.h"

void external_log_function(const char*, ...) {}
