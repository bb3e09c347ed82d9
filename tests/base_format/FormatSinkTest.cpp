// The sinks: bounded buffers stop at their size, streams put character by character and are
// flushed, and a failed put ends a conversion or the whole format as it should.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "FormatTestUtil.h"

using namespace FormatTest;
using KestrinFramework::KFStringRoutines;

namespace {

// The buffer after formatting, with everything past `size` checked to be untouched.
struct BoundedResult {
    // What the formatter returned, kept apart from the stored text so that the two can be checked
    // against each other.
    int count;
    std::string stored;
    bool untouchedPastSize;
};

// Formats into a buffer prefilled with '#', so that any write past `size` shows up. `size` must
// not exceed the 32 bytes of the local buffer.
template <typename... A>
BoundedResult FormatBounded(size_t size, const char* format, A... args) {
    char buffer[32];
    memset(buffer, '#', sizeof(buffer));
    BoundedResult r;
    r.count = Bounded(buffer, size, format, args...);
    r.untouchedPastSize = true;
    // One changed byte turns the flag false for good.
    for (size_t i = size; i < sizeof(buffer); ++i) r.untouchedPastSize &= buffer[i] == '#';
    // With size 0 not even a terminator is expected, so the fill characters are not read as text.
    // strnlen keeps the check inside `size` if the terminator is absent.
    r.stored = size > 0 ? std::string(buffer, strnlen(buffer, size)) : std::string();
    // No expected text contains this marker, so a result without a terminator fails the
    // comparison.
    if (size > 0 && strnlen(buffer, size) == size) r.stored += "<unterminated>";
    return r;
}

}  // namespace

TEST(FormatSink, BoundedBufferStopsAtItsSize) {
    struct Case {
        size_t size;
        const char* format;
        const char* argument;
        int count;
        const char* stored;
    };
    // The count is the number of characters stored, without the terminator: size 4 leaves room for
    // three of "abcdef". Padding uses up room like text does, so "%5s" of "x" stores three of its
    // four blanks and never reaches the 'x'. The null arguments go with formats that read none.
    const Case cases[] = {
        {4, "abcdef", nullptr, 3, "abc"},   {4, "%s", "abcdef", 3, "abc"}, {1, "abcdef", nullptr, 0, ""},
        {0, "abcdef", nullptr, 0, ""},      {4, "ab", nullptr, 2, "ab"},   {3, "ab", nullptr, 2, "ab"},
        {4, "a%sz", "bcdef", 3, "abc"},     {4, "%5s", "x", 3, "   "},     {6, "%-4sz", "x", 5, "x   z"},
        {4, "%%%%%%%%", nullptr, 3, "%%%"}, {1, "", nullptr, 0, ""},       {5, "%ts", "abcdef", 4, "abcd"},
    };
    for (const auto& c : cases) {
        const BoundedResult r = FormatBounded(c.size, c.format, c.argument);
        EXPECT_EQ(r.count, c.count) << c.format << " into " << c.size;
        EXPECT_EQ(r.stored, c.stored) << c.format << " into " << c.size;
        EXPECT_TRUE(r.untouchedPastSize) << c.format << " into " << c.size;
    }
}

TEST(FormatSink, BoundedBufferWithNumbersAndWideText) {
    // The cut may fall inside a number: five characters hold 1234 and the first digit of 5678.
    EXPECT_EQ(FormatBounded(6, "%d%d", 1234, 5678).stored, "12345");
    EXPECT_EQ(FormatBounded(6, "%.3f", -2.5).stored, "-2.50");

    wchar_t wide[8];
    wmemset(wide, L'#', 8);
    // The size counts wide characters, not bytes: three letters and the terminator fill wide[0] to
    // wide[3], so wide[4] keeps its fill.
    EXPECT_EQ(Bounded(wide, 4, L"%ls", L"abcdef"), 3);
    EXPECT_EQ(std::wstring(wide), L"abc");
    EXPECT_EQ(wide[4], L'#');
    // Size 0 writes nothing, so the 'a' of the previous call stays; size 1 below writes just the
    // terminator.
    EXPECT_EQ(Bounded(wide, 0, L"abc"), 0);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_EQ(Bounded(wide, 1, L"abc"), 0);
    EXPECT_EQ(wide[0], L'\0');
}

TEST(FormatSink, UnboundedBufferTerminates) {
    char buffer[8];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(KFStringRoutines::Sprintf(buffer, ""), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
    wchar_t wide[8];
    EXPECT_EQ(KFStringRoutines::Sprintf(wide, L"%d-%ls", 12, L"ab"), 5);
    EXPECT_EQ(std::wstring(wide), L"12-ab");
}

TEST(FormatSink, StreamGetsEveryCharacterAndIsFlushed) {
    FlushedPipe stream;
    ASSERT_NE(stream.writer(), nullptr);
    EXPECT_EQ(KFStringRoutines::Fprintf(stream.writer(), "[%5d|%-3s|%x]", 42, "ab", 255), 14);
    // The pipe is read without blocking, so a missing flush would show as an empty string, not as
    // a hang.
    EXPECT_EQ(stream.flushed(), "[   42|ab |ff]");
}

TEST(FormatSink, StandardOutput) {
    // Text already waiting in stdout must leave before the descriptor is swapped, or it would end
    // up in the pipe.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    dup2(fds[1], STDOUT_FILENO);
    // VPrintf takes a va_list, which only a variadic function can build.
    auto print = [](const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        const int n = KFStringRoutines::VPrintf(format, arguments);
        va_end(arguments);
        return n;
    };
    const int n = print("out:%-4d|%ts", 5, "x");
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // After stdout is restored this is the last write end of the pipe; with it closed, the read
    // below meets end of file instead of waiting when nothing was written.
    close(fds[1]);
    char received[32] = {};
    const ssize_t got = read(fds[0], received, sizeof(received) - 1);
    close(fds[0]);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(received, got > 0 ? got : 0), "out:5   |x");
}

TEST(FormatSink, WideStream) {
    wchar_t* text = nullptr;
    size_t size = 0;
    FILE* stream = open_wmemstream(&text, &size);
    ASSERT_NE(stream, nullptr);
    auto put = [stream](const wchar_t* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        const int n = KFStringRoutines::VFprintf(stream, format, arguments);
        va_end(arguments);
        return n;
    };
    EXPECT_EQ(put(L"%ls=%03d%y", L"\u20ac", 7), 7);
    // An open_wmemstream buffer and size are valid only after a flush or close. They are read
    // before fclose, so this also depends on the formatter's own flush.
    EXPECT_EQ(std::wstring(text, size), L"\u20ac=007%y");
    fclose(stream);
    // The buffer belongs to the caller and outlives the stream.
    free(text);
}

namespace {

// A stream whose writes fail at chosen byte positions, unbuffered so each put is one write.
struct FailingStream {
    std::string accepted;
    size_t position = 0;
    std::string failAt;  // 'x' at index i makes the put of byte i fail

    // Takes bytes until one marked 'x', then reports how many it took before it, or -1 if that was
    // the first.
    static ssize_t Write(void* cookie, const char* data, size_t n) {
        auto* self = static_cast<FailingStream*>(cookie);
        for (size_t i = 0; i < n; ++i) {
            // A refused byte uses up its position too, so each index of failAt stands for one
            // attempted put.
            const size_t at = self->position++;
            if (at < self->failAt.size() && self->failAt[at] == 'x')
                return i > 0 ? static_cast<ssize_t>(i) : -1;
            self->accepted += data[i];
        }
        return static_cast<ssize_t>(n);
    }

    FILE* open() {
        cookie_io_functions_t io{};
        // The stream keeps `this` as its cookie, so the object must stay in place until fclose.
        io.write = &FailingStream::Write;
        FILE* f = fopencookie(this, "w", io);
        if (f != nullptr) setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }
};

}  // namespace

TEST(FormatSink, FailedPutEndsTheConversionOrTheFormat) {
    struct Case {
        const char* failAt;
        int count;
        const char* accepted;
    };
    // Format "ab%sX%%Y" with "cdef": the puts are a b c d e f X % Y.
    const Case cases[] = {
        {"", 9, "abcdefX%Y"},
        {"...x", 6, "abcX%Y"},    // a failed put inside %s ends only that conversion
        {".x", 1, "a"},           // a failed ordinary character ends the format
        {"....x.x", 5, "abcdX"},  // so does a failed put of the '%' of "%%"
    };
    for (const auto& c : cases) {
        FailingStream s;
        s.failAt = c.failAt;
        FILE* f = s.open();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(KFStringRoutines::Fprintf(f, "ab%sX%%Y", "cdef"), c.count) << c.failAt;
        fclose(f);
        EXPECT_EQ(s.accepted, c.accepted) << c.failAt;
    }
}
