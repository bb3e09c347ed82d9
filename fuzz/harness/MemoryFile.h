// A file in memory with a path of its own, for the readers that take a path: each input is written
// to it whole, and nothing touches the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vrexfuzz {

class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the content; false when the file could not be written.
    bool write(const uint8_t* data, size_t size);
    // "/proc/self/fd/N": opened by path, it reads as a regular file of the content.
    const char* path() const { return m_path.c_str(); }

private:
    int m_fd;
    std::string m_path;
};

}  // namespace vrexfuzz
