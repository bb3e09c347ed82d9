// The trace lines the image code wrote through external_log_function, formatted as the backend does.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& RecordedTraceLines();
