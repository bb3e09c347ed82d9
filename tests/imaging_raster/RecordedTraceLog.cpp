// Test definition of the backend's trace hook: formats like the backend (vsnprintf into a zeroed
// 256-byte buffer) and records the text instead of logging it.
#include "tests/imaging_raster/RecordedTraceLog.h"

#include <cstdarg>
#include <cstdio>

#include "backend/debughelpers.h"

std::vector<std::string>& RecordedTraceLines() {
    static std::vector<std::string> lines;
    return lines;
}

void external_log_function(const char* format, ...) {
    char text[256] = {};
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n >= 0) RecordedTraceLines().push_back(text);
}
