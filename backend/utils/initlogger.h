// Logging set-up of the backend at start-up.
#pragma once

namespace TRDCommon {

// Configures log4cplus from the property file at path; without the file, log4cplus is kept quiet.
void init_logger(const char* path);

}  // namespace TRDCommon
