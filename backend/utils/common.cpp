/*
 * Provides bounded C string helpers, a reader that feeds a text file to a handler piece by piece,
 * and the search for the SNMP community built on both. For that search, textfile_process calls
 * CommunityLineHandler, which keeps track of line starts in a CommunityScan and passes only the
 * first piece of a line to config_handler. A handler result of 1 ends the reading at the first
 * community found. The TKFString functions at the end run their buffer-based counterparts on a
 * local buffer.
 */
#include "backend/utils/common.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

using KestrinFramework::TKFString;

namespace {

const char kSnmpConfigPath[] = "/etc/cups/snmp.conf";
const size_t kCommunitySize = 33;
const int kLowerSize = 1024;
const int kPathSize = 4096;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsCommentLine(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    return *line == '#';
}

void TrimTrailingBlanks(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && IsBlank(text[length - 1])) text[--length] = '\0';
}

// Where the reading of snmp.conf stands: the tail of a line longer than one piece is not a line of
// its own, so a "Community " in it counts for nothing.
struct CommunityScan {
    char* community;
    // True while the last piece ended without a newline, so the next one continues the same line.
    bool inLine;
};

int CommunityLineHandler(char* line, char* arg) {
    CommunityScan* scan = reinterpret_cast<CommunityScan*>(arg);
    const size_t length = std::strlen(line);
    const bool continuation = scan->inLine;
    // Has to be worked out before config_handler runs, because its chomp removes the newline. A
    // line of 2000 characters comes as a piece of 1023, which sets inLine, and a second one, which
    // is skipped and clears it again.
    scan->inLine = length == 0 || line[length - 1] != '\n';
    if (continuation) return 0;
    return config_handler(line, scan->community);
}

}  // namespace

extern "C" {

char* strncpyz(char* dst, const char* src, size_t size) {
    if (dst == nullptr || size == 0) return dst;
    if (src == nullptr) src = "";
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
    return dst;
}

char* strtolower_r(const char* src, char* dst, int size) {
    if (dst == nullptr || size <= 0) return dst;
    if (src == nullptr) src = "";
    int i = 0;
    for (; i < size - 1; ++i) {
        // The cast keeps characters above 127 from reaching tolower as negative values, for which
        // its behaviour is undefined.
        dst[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(src[i])));
        if (src[i] == '\0') return dst;
    }
    dst[size - 1] = '\0';
    return dst;
}

char* chomp(char* line) {
    if (line == nullptr) return line;
    const size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    return line;
}

char* mkpath_r(const char* dir, const char* name, char* buf, int size) {
    if (buf == nullptr || size <= 0) return buf;
    strncpyz(buf, dir, static_cast<size_t>(size));
    size_t length = std::strlen(buf);
    // The slash goes in only if a terminator still fits behind it. With size 5, "abc" becomes
    // "abc/" and leaves one byte, so name adds nothing; "abcd" gets no slash. An empty dir gives
    // "/" and the name.
    if ((length == 0 || buf[length - 1] != '/') && length + 1 < static_cast<size_t>(size)) {
        buf[length++] = '/';
        buf[length] = '\0';
    }
    strncpyz(buf + length, name, static_cast<size_t>(size) - length);
    return buf;
}

bool file_exists(const char* path) {
    struct stat info;
    return path != nullptr && stat(path, &info) == 0;
}

int textfile_process(const char* path, int (*handler)(char* line, char* arg), char* arg) {
    if (path == nullptr || handler == nullptr) return -3;
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return -1;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        const int result = handler(line, arg);
        if (result != 0) {
            std::fclose(file);
            // A handler's own -2, for example, comes back as 1, so that it cannot be taken for a
            // read error.
            return (result >= -3 && result <= 1) ? 1 : result;
        }
    }
    // fgets returns null both at the end and on an error; only the stream can tell which, and it
    // must be asked before it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? -2 : 0;
}

// The keyword may stand anywhere in the line. "Community  public \r\n" loses its LF, then the
// extra blank in front and the blank and CR behind, which leaves "public". A keyword with only
// blanks after it gives 0, so the search goes on with the next line.
int config_handler(char* line, char* community) {
    if (line == nullptr || community == nullptr) return 0;
    chomp(line);
    if (IsCommentLine(line)) return 0;
    const char* found = std::strstr(line, "Community ");
    if (found == nullptr) return 0;
    const char* value = found + std::strlen("Community ");
    while (*value == ' ' || *value == '\t') ++value;
    std::snprintf(community, kCommunitySize, "%s", value);
    TrimTrailingBlanks(community);
    return community[0] != '\0' ? 1 : 0;
}

int get_snmp_community(char* community) {
    return get_snmp_community_from(kSnmpConfigPath, community);
}

}  // extern "C"

int get_snmp_community_from(const char* path, char* community) {
    if (!file_exists(path)) return 0;
    CommunityScan scan = {community, false};
    // Read errors and a file that cannot be opened are folded into 0, the same answer as for no
    // community.
    return textfile_process(path, CommunityLineHandler, reinterpret_cast<char*>(&scan)) == 1 ? 1 : 0;
}

TKFString<char> strtolower(const char* src) {
    char buffer[kLowerSize];
    return TKFString<char>(strtolower_r(src, buffer, kLowerSize));
}

TKFString<char> mkpath(const char* dir, const char* name) {
    char buffer[kPathSize];
    return TKFString<char>(mkpath_r(dir, name, buffer, kPathSize));
}
