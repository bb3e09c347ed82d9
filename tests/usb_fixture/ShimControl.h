// The preloaded usblp shim's controls, found at run time; the fixture fails loudly without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UsbFixture {

bool ShimLoaded();
void ShimAddPrinter(const char* path, unsigned bus, unsigned address, unsigned vendorId, unsigned productId,
                    const std::vector<uint8_t>& deviceIdReply, bool answersBusAddress);
void ShimDenyOpen(const char* path, int error);
// Each later write to the node takes at most `limit` bytes (0: no limit).
void ShimLimitWrites(const char* path, size_t limit);
// Writes to the node take nothing and return 0 while stalled.
void ShimStallWrites(const char* path, bool stalled);
void ShimReset();

}  // namespace UsbFixture
