// Small helpers shared by the whole backend: bounded copies, lower-casing, path building, line files
// and the CUPS SNMP community.
#pragma once

#include <cstddef>

#include "Cmn/Base/TKFString.h"

extern "C" {

// Copies at most size - 1 characters of src (strncpy fill) and always terminates within size bytes.
// Size 0 writes nothing; a null src copies as an empty text.
char* strncpyz(char* dst, const char* src, size_t size);

// src through the locale's tolower into dst, at most size - 1 characters, always terminated for a
// size above 0.
char* strtolower_r(const char* src, char* dst, int size);

// Removes one trailing LF; a CR before it stays.
char* chomp(char* line);

// dir, a "/" unless dir ends in one, and name, within size bytes.
char* mkpath_r(const char* dir, const char* name, char* buf, int size);

// True when the path can be stat'ed, whatever kind of file it names.
bool file_exists(const char* path);

// Calls handler for every line of the file, in pieces of at most 1023 characters (newline kept).
// -3 for a null path or handler, -1 when the file cannot be opened, -2 on a read error, 0 at the end;
// a handler's non-zero result ends the reading and is returned, the own codes -3 to -1 and 1 as 1.
int textfile_process(const char* path, int (*handler)(char* line, char* arg), char* arg);

// The line handler of get_snmp_community: 1 when the line is a "Community " line with a name, which
// goes trimmed into the 33-byte community buffer; comment lines are passed over.
int config_handler(char* line, char* community);

// 1 when "/etc/cups/snmp.conf" names a community (copied into the 33-byte buffer), else 0; the
// buffer is untouched when the file does not exist.
int get_snmp_community(char* community);
}

// The same of the snmp.conf at path.
int get_snmp_community_from(const char* path, char* community);

// The lower-cased text, at most 1023 characters. Each call has its own result, so calls from
// several threads, or two in one expression, do not disturb each other.
KestrinFramework::TKFString<char> strtolower(const char* src);

// The path of name in dir, at most 4095 characters; each call has its own result.
KestrinFramework::TKFString<char> mkpath(const char* dir, const char* name);
