/*
 * Walks the installed driver packages, hands each oem.conf that opens to a callback, and provides
 * the pieces that read such a file. ForEachOemConf owns the directory handle and the open file.
 * The callback can wrap the file in an OemLineReader, call next until it gives false, and offer
 * each line to ParseVendorLine. A file that fails to open or load is logged and the walk goes on.
 */
#include "backend/utils/oemconf.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "backend/utils/backendlog.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

const char kDriverPackagesDir[] = "/opt/norv";

void ForEachOemConf(const SLogger& log, const char* function, const std::function<bool(FILE* file)>& load) {
    DIR* dir = opendir(kDriverPackagesDir);
    if (dir == nullptr) {
        BACKEND_LOG(log, 4, function, "Can not find '%s' directory: %s", kDriverPackagesDir,
                    std::strerror(errno));
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        char path[4096];
        // snprintf returns the length the whole path needs, so 4096 or more means the path was
        // cut. Such an entry is passed over rather than opened under a wrong name.
        const int length = std::snprintf(path, sizeof path, "%s/%s/bin/scanner/share/oem.conf",
                                         kDriverPackagesDir, entry->d_name);
        if (length < 0 || length >= static_cast<int>(sizeof path)) continue;
        BACKEND_LOG(log, 0, function, "Trying to open file: %s", path);
        FILE* file = std::fopen(path, "r");
        if (file == nullptr) {
            if (errno == ENOENT)
                BACKEND_LOG(log, 0, function, "No such file: %s", path);
            else
                BACKEND_LOG(log, 1, function, "Can not open '%s': %s", path, std::strerror(errno));
            continue;
        }
        BACKEND_LOG(log, 1, function, "Loading models from '%s'...", path);
        if (!load(file)) BACKEND_LOG(log, 4, function, "Failed to parse '%s'", path);
        // Closed here whatever load returned, so load must not close it.
        std::fclose(file);
    }
    if (closedir(dir) != 0) BACKEND_LOG(log, 4, function, "Can not close dir: %s", std::strerror(errno));
}

bool OemLineReader::next(std::string& line) {
    for (;;) {
        line.clear();
        bool read = false;
        bool tooLong = false;
        char piece[4096];
        for (;;) {
            errno = 0;
            if (std::fgets(piece, sizeof piece, m_file) == nullptr) {
                if (std::ferror(m_file) && !m_errorLogged) {
                    m_errorLogged = true;
                    BACKEND_LOG(m_log, 4, m_function, "Error in getline(): %s",
                                std::strerror(errno != 0 ? errno : EIO));
                }
                break;
            }
            // Remembers that something was read, so a last line without a newline is still
            // returned.
            read = true;
            const size_t length = std::strlen(piece);
            // Checked before appending, so line never outgrows the limit: 16 full pieces of 4095
            // make 65520 characters, and a 17th may add 16 but not 17. Once over, pieces are still
            // read up to the newline, or the line's tail would pass for a new line.
            if (!tooLong && line.size() + length > kMaxLine) {
                tooLong = true;
                line.clear();
                line.shrink_to_fit();
            }
            if (!tooLong) line.append(piece, length);
            if (length > 0 && piece[length - 1] == '\n') break;
        }
        if (!read) return false;
        if (tooLong) {
            BACKEND_LOG(m_log, 3, m_function, "Line longer than %d characters skipped",
                        static_cast<int>(kMaxLine));
            continue;
        }
        if (line.size() < 2) continue;
        if (line.back() == '\n') line.pop_back();
        BACKEND_LOG(m_log, 1, m_function, "Parsing line '%s'", line.c_str());
        return true;
    }
}

bool ParseVendorLine(const std::string& line, std::string& vendor) {
    // Holds the 100 characters %100s may store and the terminating null; change both numbers
    // together.
    char word[101];
    if (std::sscanf(line.c_str(), "VENDOR=%100s", word) != 1) return false;
    vendor = word;
    return true;
}

}  // namespace SANEBackendVREX
