/*
 * Printf-style output for narrow and wide text, written to a stream or to a caller's buffer. The
 * variadic functions open an argument list and pass it to the matching V function. Each V function
 * builds a sink on its own stack for its destination and lets FormatTo drive it, so format
 * handling is shared and just the sink differs. FormatTo's result goes back to the caller
 * unchanged.
 */
#include <cstdarg>
#include <cstdio>

#include "Cmn/Base/Inner/KFFormatEngine.h"
#include "Cmn/Base/Inner/KFFormatSinks.h"
#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {

using Inner::FormatTo;
using Inner::KFBoundedBufferSink;
using Inner::KFStreamSink;
using Inner::KFUnboundedBufferSink;

int KFStringRoutines::Sprintf(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // A "..." list cannot be passed on as it is, so it travels as a va_list, and n holds the
    // result until va_end has closed the list.
    const int n = VSprintf(buffer, format, arguments);
    va_end(arguments);
    return n;
}

int KFStringRoutines::Sprintf(wchar_t* buffer, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = VSprintf(buffer, format, arguments);
    va_end(arguments);
    return n;
}

int KFStringRoutines::Fprintf(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int n = VFprintf(stream, format, arguments);
    va_end(arguments);
    return n;
}

// The caller still owns arguments: it must call va_end itself and must not read further values
// from the list after this call.
int KFStringRoutines::VPrintf(const char* format, va_list arguments) {
    KFStreamSink<char> sink(stdout, false);
    return FormatTo(sink, format, arguments);
}

int KFStringRoutines::VPrintf(const wchar_t* format, va_list arguments) {
    KFStreamSink<wchar_t> sink(stdout, false);
    return FormatTo(sink, format, arguments);
}

int KFStringRoutines::VFprintf(FILE* stream, const char* format, va_list arguments) {
    KFStreamSink<char> sink(stream, true);
    return FormatTo(sink, format, arguments);
}

int KFStringRoutines::VFprintf(FILE* stream, const wchar_t* format, va_list arguments) {
    KFStreamSink<wchar_t> sink(stream, true);
    return FormatTo(sink, format, arguments);
}

int KFStringRoutines::VSprintf(char* buffer, const char* format, va_list arguments) {
    // No size reaches this sink, so the buffer must have room for the whole result.
    KFUnboundedBufferSink<char> sink(buffer);
    return FormatTo(sink, format, arguments);
}

int KFStringRoutines::VSprintf(wchar_t* buffer, const wchar_t* format, va_list arguments) {
    KFUnboundedBufferSink<wchar_t> sink(buffer);
    return FormatTo(sink, format, arguments);
}

int KFStringRoutines::VSnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    KFBoundedBufferSink<char> sink(buffer, size);
    return FormatTo(sink, format, arguments);
}

int KFStringRoutines::VSnprintf(wchar_t* buffer, size_t size, const wchar_t* format, va_list arguments) {
    KFBoundedBufferSink<wchar_t> sink(buffer, size);
    return FormatTo(sink, format, arguments);
}

}  // namespace KestrinFramework
