#include "backend/utils/common.h"

#include <sys/stat.h>

bool file_exists(const char* path) {
    struct stat info;
    return path != nullptr && stat(path, &info) == 0;
}
