// The driver packages' "oem.conf" line files under /opt/norv, shared by the vendor list and the
// supported-model list.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "Cmn/Base/SLogger.h"

namespace SANEBackendVREX {

extern const char kDriverPackagesDir[];

// Opens the "oem.conf" of every entry of /opt/norv in listing order and calls load with it; a file
// that cannot be opened is passed over and one whose load gives false is logged as not parsed. Every
// message goes to log with the function name given.
void ForEachOemConf(const KestrinFramework::Logger::SLogger& log, const char* function,
                    const std::function<bool(FILE* file)>& load);

// The lines of an "oem.conf": lines of fewer than 2 characters (newline counted) are passed over,
// the newline is removed and each line is logged as parsed. A line of more than kMaxLine characters
// is passed over whole, so no line can take unbounded memory.
class OemLineReader {
public:
    static constexpr size_t kMaxLine = 65536;

    OemLineReader(FILE* file, const KestrinFramework::Logger::SLogger& log, const char* function)
        : m_file(file), m_log(log), m_function(function), m_errorLogged(false) {}
    // False at the end of the file or on a read error (logged).
    bool next(std::string& line);

private:
    FILE* m_file;
    const KestrinFramework::Logger::SLogger& m_log;
    const char* m_function;
    bool m_errorLogged;
};

// The vendor word of a "VENDOR=" line: the first word after it, blanks before it skipped, at most
// 100 characters. False for other lines and for "VENDOR=" without a word.
bool ParseVendorLine(const std::string& line, std::string& vendor);

}  // namespace SANEBackendVREX
