// The printf-style trace hook of the image code, passed on to the framework logger "debughelpers".
#pragma once

void external_log_function(const char* format, ...) __attribute__((format(printf, 1, 2)));
