// The image pipeline between the scan session and the front end: every stage is a stream item that
// pulls from the item below it, and the helpers the stages share.
#pragma once

#include <cstddef>

namespace SANEBackendVREX {

// Lines the items handle at a time: a band of the resampler, a chunk of the Trimmer, a block of the
// Turner.
constexpr unsigned long kStreamBandLines = 256;

// Result of read and startPage. ssError leaves the SANE status of the fault in the Device.
enum StreamStatus {
    ssData = 0,  // data delivered, or page started
    ssEnd = 1,   // end of the page (read); no further page (startPage)
    ssError = 2,
};

// One stage of the pipeline. The base forwards every call to its source (not owned); without a source
// the getters answer 0 and startPage and read answer ssError.
class StreamImageProcItem {
public:
    explicit StreamImageProcItem(StreamImageProcItem* source = nullptr) : m_source(source) {}
    StreamImageProcItem(const StreamImageProcItem&) = delete;
    StreamImageProcItem& operator=(const StreamImageProcItem&) = delete;

    virtual unsigned long width() const;
    virtual unsigned long height() const;
    virtual unsigned long bytesPerLine() const;
    virtual unsigned long bitsPerPixel() const;
    // 1 for the first page of a job.
    virtual unsigned long pageNumber() const;
    virtual StreamStatus startPage();
    // Up to `max` bytes into `buf`; `len` receives how many.
    virtual StreamStatus read(unsigned char* buf, size_t max, size_t& len);
    // The geometry as text, in one process-wide buffer that the next call overwrites.
    virtual const char* dump(const char* name) const;
    virtual ~StreamImageProcItem();

protected:
    StreamImageProcItem* source() const { return m_source; }

private:
    StreamImageProcItem* m_source;
};

// One output line kept for callers whose buffer is smaller than a line: the item makes the line in
// data(), hands its first part out with hold and the rest with serve.
class PendingLine {
public:
    PendingLine() = default;
    PendingLine(const PendingLine&) = delete;
    PendingLine& operator=(const PendingLine&) = delete;
    ~PendingLine() { delete[] m_data; }

    // Room for a line of `bytes`, nothing kept; false when there is no memory.
    bool allocate(size_t bytes);
    unsigned char* data() const { return m_data; }
    bool pending() const { return m_pos < m_len; }
    void clear() { m_pos = m_len = 0; }
    // The next part of the kept line into buf; returns its length.
    size_t serve(unsigned char* buf, size_t max);
    // `bytes` were made in data(): their first part, up to max, into buf; returns its length.
    size_t hold(size_t bytes, unsigned char* buf, size_t max);

private:
    unsigned char* m_data = nullptr;
    size_t m_pos = 0;
    size_t m_len = 0;
};

class PixAndByteOperations {
public:
    // Compositions: 0 line art, 1 halftone, 2 grey, 3 colour.
    static unsigned getBitPerPix(int composition);
    // Bytes per line: 3 x pixels for colour, pixels for grey, (pixels + 7) / 8 otherwise.
    static unsigned long pxu2Byte(int composition, unsigned pixels);
};

}  // namespace SANEBackendVREX

namespace TRDCommon {

// Owns one array allocation and releases it with delete[].
template <typename T>
class auto_ptr_array {
public:
    explicit auto_ptr_array(T* p = nullptr) : m_ptr(p) {}
    auto_ptr_array(const auto_ptr_array&) = delete;
    auto_ptr_array& operator=(const auto_ptr_array&) = delete;
    virtual ~auto_ptr_array() { delete[] m_ptr; }

    T* get() const { return m_ptr; }
    void reset(T* p = nullptr) {
        if (p != m_ptr) delete[] m_ptr;
        m_ptr = p;
    }
    T* release() {
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }
    T& operator[](size_t i) const { return m_ptr[i]; }

private:
    T* m_ptr;
};

// v rounded up to the next multiple of 8.
inline unsigned long multipleOf8(unsigned long v) {
    return (v + 7) & ~7ul;
}

}  // namespace TRDCommon
