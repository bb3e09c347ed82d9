// imaging_bench: decoders and raster transforms timed against their references in one process.
#include <cstdio>

#include "BenchCommand.h"

int main(int argc, char** argv) {
    auto& commands = bench::BenchCommands();
    if (argc >= 2) {
        auto it = commands.find(argv[1]);
        if (it != commands.end()) {
            std::vector<std::string> args(argv + 2, argv + argc);
            return it->second.run(args);
        }
    }
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, entry] : commands)
        std::fprintf(stderr, "  imaging_bench %s\n", entry.usage.c_str());
    return 2;
}
