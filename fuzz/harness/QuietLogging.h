// Every log line of the framework is formatted, at every level, and dropped: the formatting of what a
// device sent is fuzzed too, without the cost of writing it anywhere.
#pragma once

namespace vrexfuzz {

void LogEverythingNowhere();

}  // namespace vrexfuzz
