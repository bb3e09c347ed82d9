// Log lines of the stream items: each source file looks its logger up once and names the function.
#pragma once

#include "Cmn/Base/SLogger.h"

#define STREAM_LOG(logger, level, ...) (logger).formattedLog(level, __FILE__, __func__, __LINE__, __VA_ARGS__)
