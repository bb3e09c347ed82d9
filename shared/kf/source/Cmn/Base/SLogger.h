// The framework's logging facade: named loggers over log4cplus, printf-style messages with the
// caller's file, function and line. Nothing thrown by log4cplus ever leaves these calls.
#pragma once

#include <map>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace Logger {

// 0 trace, 1 debug, 2 info, 3 warning, 4 error, 5 fatal; any other value counts as trace.
typedef int LogLevel;

class SLoggerImpl;

// Properties for configuring log4cplus from memory, kept in name order.
class SLoggerData {
public:
    typedef std::map<TKFString<char>, TKFString<char>> Properties;

    // A later value for the same name replaces the earlier one.
    void setProperty(const TKFString<char>& name, const TKFString<char>& value);
    const Properties& properties() const { return m_properties; }

private:
    Properties m_properties;
};

// A handle on one registry entry. Entries live until the process ends, so handles are plain
// pointers that may be copied freely; a default-constructed handle is empty and logs nothing.
class SLogger {
public:
    SLogger() : m_impl(nullptr) {}

    static SLogger GetInstance(const char* name);

    bool isEnabledFor(LogLevel level) const;
    void formattedLog(LogLevel level, const char* file, const char* function, int line, const char* format,
                      ...) const;
    [[noreturn]] void assertLog(const char* file, const char* function, int line,
                                const char* expression) const;

    // "N bytes: xx xx ..." with at most max bytes shown and "..." when some were left out.
    static TKFString<char> ToDumpString(const void* data, unsigned int size, unsigned int max);

    static void Configure(const TKFString<char>& path);
    static void Configure(const TKFString<char>& path, const TKFString<char>& second);
    static void Configure(const SLoggerData& data);
    static void Shutdown();
    static void SetQuietMode(bool quiet);
    static void SetInternalDebugging(bool on);

    bool isEmpty() const { return m_impl == nullptr; }
    bool operator==(const SLogger& other) const { return m_impl == other.m_impl; }
    bool operator!=(const SLogger& other) const { return m_impl != other.m_impl; }

private:
    explicit SLogger(SLoggerImpl* impl) : m_impl(impl) {}

    SLoggerImpl* m_impl;
};

}  // namespace Logger
}  // namespace KestrinFramework
