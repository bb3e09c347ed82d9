#pragma once

// Where the formatter's characters go. put() reports whether the character was taken; exhausted()
// tells the formatter that nothing more can be taken, so formatting stops. Each sink finishes its
// output (terminator, flush) in its destructor, so a text stored before an exception stays usable.

#include <cstddef>
#include <cstdio>
#include <cwchar>

namespace KestrinFramework {
namespace Inner {

// The caller guarantees room for the whole output and its terminator.
template <typename CharT>
class KFUnboundedBufferSink {
public:
    explicit KFUnboundedBufferSink(CharT* buffer) : buffer_(buffer) {}
    ~KFUnboundedBufferSink() { buffer_[count_] = CharT(0); }
    KFUnboundedBufferSink(const KFUnboundedBufferSink&) = delete;
    KFUnboundedBufferSink& operator=(const KFUnboundedBufferSink&) = delete;

    bool put(CharT c) {
        buffer_[count_++] = c;
        return true;
    }
    bool exhausted() const { return false; }
    int count() const { return static_cast<int>(count_); }

private:
    CharT* buffer_;
    size_t count_ = 0;
};

// Stores at most size - 1 characters and, for a size above 0, always a terminator after them.
template <typename CharT>
class KFBoundedBufferSink {
public:
    KFBoundedBufferSink(CharT* buffer, size_t size) : buffer_(buffer), size_(size) {}
    ~KFBoundedBufferSink() {
        if (size_ > 0) buffer_[count_] = CharT(0);
    }
    KFBoundedBufferSink(const KFBoundedBufferSink&) = delete;
    KFBoundedBufferSink& operator=(const KFBoundedBufferSink&) = delete;

    bool put(CharT c) {
        if (exhausted()) return false;
        buffer_[count_++] = c;
        return true;
    }
    bool exhausted() const { return size_ == 0 || count_ >= size_ - 1; }
    int count() const { return static_cast<int>(count_); }

private:
    CharT* buffer_;
    size_t size_;
    size_t count_ = 0;
};

// One put per character; a failed put is reported to the formatter, never retried.
template <typename CharT>
class KFStreamSink {
public:
    KFStreamSink(FILE* stream, bool flushAtEnd) : stream_(stream), flushAtEnd_(flushAtEnd) {}
    ~KFStreamSink() {
        if (flushAtEnd_) fflush(stream_);
    }
    KFStreamSink(const KFStreamSink&) = delete;
    KFStreamSink& operator=(const KFStreamSink&) = delete;

    bool put(CharT c) {
        if (!PutOne(c)) return false;
        ++count_;
        return true;
    }
    bool exhausted() const { return false; }
    int count() const { return count_; }

private:
    bool PutOne(char c) { return putc(static_cast<unsigned char>(c), stream_) != EOF; }
    bool PutOne(wchar_t c) { return putwc(c, stream_) != WEOF; }

    FILE* stream_;
    bool flushAtEnd_;
    int count_ = 0;
};

}  // namespace Inner
}  // namespace KestrinFramework
