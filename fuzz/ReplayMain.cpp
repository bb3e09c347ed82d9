// Runs a fuzz target over saved inputs without libFuzzer (the GCC builds and their sanitizers): every
// file named, and every file in every directory named. Fails when it finds nothing to run.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Both are defined by the fuzz target linked with this main.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on a failure, so only the stream's error flag tells a
    // whole file from a partial one.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Recurses into directories. A path that cannot be examined or opened adds nothing and prints
// nothing.
void Collect(const std::string& path, std::vector<std::string>& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    // Skipping names with a leading dot also drops "." and "..", which would otherwise make the
    // recursion endless.
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    // readdir promises no order; sorting makes runs repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) Collect(path + "/" + name, files);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the first input, since targets set up here the state that their runs use.
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) Collect(argv[i], files);
    if (files.empty()) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    for (const std::string& file : files) {
        std::vector<uint8_t> data;
        if (!ReadFile(file, data)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        // An empty file still runs, as an input of size 0.
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("%zu inputs ran\n", files.size());
    return 0;
}
