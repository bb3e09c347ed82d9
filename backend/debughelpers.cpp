#include "backend/debughelpers.h"

#include <cstdarg>
#include <cstdio>

#include "Cmn/Base/SLogger.h"

using KestrinFramework::Logger::SLogger;

void external_log_function(const char* format, ...) {
    // The image code writes standard printf formats, so the system's vsnprintf formats them here and
    // the framework's formatter only copies the text through "%s".
    char text[256] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text - 1, format, arguments);
    va_end(arguments);

    SLogger logger = SLogger::GetInstance("debughelpers");
    if (logger.isEnabledFor(0))
        logger.formattedLog(0, __FILE__, "external_log_function", __LINE__, "%s", text);
}
