#include "Cmn/Base/SLogger.h"

#include <log4cplus/configurator.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/loglevel.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Cmn/Base/Inner/SLoggerImpl.h"
#include "Cmn/Base/KFStringRoutines.h"
#include "Cmn/Base/SMutex.h"
#include "Cmn/Base/SSharedPtr.h"

namespace KestrinFramework {
namespace Logger {

namespace {

const size_t kMessageSize = 1024;
const size_t kDumpPieceSize = 256;

struct TextLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The map comes before the mutex, so the mutex is destroyed first at exit.
struct Registry {
    std::map<const char*, SSharedPtr<SLoggerImpl>, TextLess> entries;
    SMutex mutex;
};

// A function-local static: other static initialisers may log before this file's statics exist, and
// whatever logged during its construction outlives the registry it created.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Built at load time, so the registry exists before any code of the library runs.
const Registry& kRegistryAtLoad = TheRegistry();

log4cplus::LogLevel MapLevel(LogLevel level) {
    switch (level) {
        case 1:
            return log4cplus::DEBUG_LOG_LEVEL;
        case 2:
            return log4cplus::INFO_LOG_LEVEL;
        case 3:
            return log4cplus::WARN_LOG_LEVEL;
        case 4:
            return log4cplus::ERROR_LOG_LEVEL;
        case 5:
            return log4cplus::FATAL_LOG_LEVEL;
        default:
            return log4cplus::TRACE_LOG_LEVEL;
    }
}

// A piece that cannot be added for want of memory is left out; the rest of the dump goes on.
void AppendPiece(TKFString<char>& text, const char* piece) {
    try {
        text.append(piece);
    } catch (const std::bad_alloc&) {
    }
}

// Cuts the message at kMessageSize - 1 characters; false when the formatter ran out of memory.
bool FormatMessage(char (&message)[kMessageSize], const char* format, va_list arguments) {
    try {
        KFStringRoutines::VSnprintf(message, kMessageSize, format, arguments);
    } catch (...) {
        return false;
    }
    message[kMessageSize - 1] = '\0';
    return true;
}

}  // namespace

void SLoggerData::setProperty(const TKFString<char>& name, const TKFString<char>& value) {
    m_properties[name] = value;
}

SLogger SLogger::GetInstance(const char* name) {
    if (name == nullptr) return SLogger();
    Registry& registry = TheRegistry();
    SLoggerImpl* found = nullptr;
    registry.mutex.lock();
    try {
        auto it = registry.entries.find(name);
        if (it != registry.entries.end()) {
            found = it->second.get();
        } else {
            SSharedPtr<SLoggerImpl> entry(new SLoggerImpl(name));
            registry.entries.emplace(entry->name.c_str(), entry);
            found = entry.get();
        }
    } catch (...) {
        found = nullptr;
    }
    registry.mutex.unlock();
    return SLogger(found);
}

bool SLogger::isEnabledFor(LogLevel level) const {
    if (m_impl == nullptr) return false;
    try {
        return m_impl->logger.isEnabledFor(MapLevel(level));
    } catch (...) {
        return false;
    }
}

void SLogger::formattedLog(LogLevel level, const char* file, const char* function, int line,
                           const char* format, ...) const {
    // Testing the level first leaves the message unchanged and keeps disabled calls cheap.
    if (!isEnabledFor(level)) return;
    char message[kMessageSize] = {};
    va_list arguments;
    va_start(arguments, format);
    const bool formatted = FormatMessage(message, format, arguments);
    va_end(arguments);
    if (!formatted) return;
    try {
        m_impl->logger.forcedLog(MapLevel(level), log4cplus::tstring(message), file, line, function);
    } catch (...) {
    }
}

void SLogger::assertLog(const char* file, const char* function, int line, const char* expression) const {
    formattedLog(5, file, function, line, "Assertion failed: %ts", expression);
    KFStringRoutines::Fprintf(stderr, "Assertion failed: (%ts), file %s, line %d.\n", expression, file, line);
    std::abort();
}

TKFString<char> SLogger::ToDumpString(const void* data, unsigned int size, unsigned int max) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const unsigned int shown = size < max ? size : max;
    char piece[kDumpPieceSize];
    TKFString<char> text;
    KFStringRoutines::Sprintf(piece, "%u bytes:", size);
    // One exact allocation instead of one per byte; the text and its capacity come out the same.
    try {
        text.reserve(std::strlen(piece) + 3 * static_cast<size_t>(shown) + (shown < size ? 3 : 0) + 1);
    } catch (const std::bad_alloc&) {
    }
    AppendPiece(text, piece);
    for (unsigned int i = 0; i < shown; ++i) {
        KFStringRoutines::Sprintf(piece, " %02x", static_cast<unsigned int>(bytes[i]));
        AppendPiece(text, piece);
    }
    if (shown < size) AppendPiece(text, "...");
    return text;
}

void SLogger::Configure(const TKFString<char>& path) {
    try {
        log4cplus::Hierarchy& hierarchy = log4cplus::Logger::getDefaultHierarchy();
        hierarchy.resetConfiguration();
        log4cplus::PropertyConfigurator::doConfigure(log4cplus::tstring(path.c_str()), hierarchy, 0);
    } catch (...) {
    }
}

void SLogger::Configure(const TKFString<char>& path, const TKFString<char>& /*second*/) {
    Configure(path);
}

void SLogger::Configure(const SLoggerData& data) {
    try {
        log4cplus::helpers::Properties properties;
        for (const auto& property : data.properties())
            properties.setProperty(property.first.c_str(), property.second.c_str());
        log4cplus::Hierarchy& hierarchy = log4cplus::Logger::getDefaultHierarchy();
        log4cplus::PropertyConfigurator configurator(properties, hierarchy, 0);
        hierarchy.resetConfiguration();
        configurator.configure();
    } catch (...) {
    }
}

void SLogger::Shutdown() {
    try {
        log4cplus::Logger::shutdown();
    } catch (...) {
    }
}

void SLogger::SetQuietMode(bool quiet) {
    try {
        log4cplus::helpers::LogLog::getLogLog()->setQuietMode(quiet);
    } catch (...) {
    }
}

void SLogger::SetInternalDebugging(bool on) {
    try {
        log4cplus::helpers::LogLog::getLogLog()->setInternalDebugging(on);
    } catch (...) {
    }
}

}  // namespace Logger
}  // namespace KestrinFramework
