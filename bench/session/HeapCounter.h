// Counts the program's live heap bytes through replaced global new and delete, and the most held
// at once since the last reset.
#pragma once

#include <cstdint>

int64_t LiveHeapBytes();
void ResetHeapPeak();
int64_t PeakHeapBytes();
