// Cuts a host's byte stream into command packets: "1B A8 code length", then the rest of the
// command by its code; what the host gets wrong is reported, not fatal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scanemu {

class PacketFramer {
public:
    // Fills the buffer completely or returns false (end of stream, error or stop).
    using ReadExact = std::function<bool(uint8_t* buffer, size_t size)>;

    explicit PacketFramer(ReadExact read) : read_(std::move(read)) {}

    // Next packet; bytes skipped before it and a wrong length byte go into violations.
    // Unknown codes take the length their length byte suggests (4, 25 or 255 bytes).
    bool next(std::vector<uint8_t>& packet, std::vector<std::string>& violations);

private:
    ReadExact read_;
};

}  // namespace scanemu
