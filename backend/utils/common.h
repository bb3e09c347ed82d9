// Small helpers shared by the whole backend.
#pragma once

// True when the path can be stat'ed, whatever kind of file it names.
bool file_exists(const char* path);
