/*
 * Keeps one anonymous memory file per object and names it through its open descriptor, so the path
 * works only in this process and while the object lives.
 */
#include "fuzz/harness/MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vrexfuzz {

MemoryFile::MemoryFile() : m_fd(memfd_create("vrex-fuzz-input", MFD_CLOEXEC)) {
    if (m_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile() {
    close(m_fd);
}

bool MemoryFile::write(const uint8_t* data, size_t size) {
    // Without this, a shorter input would keep the tail of a longer one.
    if (ftruncate(m_fd, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace vrexfuzz
