// Exits with the error number that opening an over-long name gives, for a parent to compare.
#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <string>

int main() {
    const std::string name(NAME_MAX + 1, 'n');
    return open(name.c_str(), O_RDONLY) < 0 ? errno : 0;
}
