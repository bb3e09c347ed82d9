#include "backend/utils/initlogger.h"

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "backend/utils/common.h"

namespace TRDCommon {

void init_logger(const char* path) {
    using KestrinFramework::TKFString;
    using KestrinFramework::Logger::SLogger;
    if (file_exists(path)) {
        SLogger::Configure(TKFString<char>(path));
    } else {
        // Not even log4cplus's warning about loggers without appenders may reach the front end.
        SLogger::SetQuietMode(true);
    }
}

}  // namespace TRDCommon
