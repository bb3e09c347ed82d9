// Sub-commands of imaging_bench register themselves here, one source file each.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// A sub-command gets its arguments after the command name and returns the process exit code.
using BenchCommand = std::function<int(const std::vector<std::string>& args)>;

struct BenchCommandEntry {
    BenchCommand run;
    std::string usage;
};

inline std::map<std::string, BenchCommandEntry>& BenchCommands() {
    static std::map<std::string, BenchCommandEntry> commands;
    return commands;
}

struct BenchCommandRegistrar {
    BenchCommandRegistrar(const std::string& name, const std::string& usage, BenchCommand run) {
        BenchCommands()[name] = BenchCommandEntry{std::move(run), usage};
    }
};

}  // namespace bench
