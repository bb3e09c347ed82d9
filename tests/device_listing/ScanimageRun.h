// scanimage -L and scans by the listed names, run as a child of the listing tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_support/ChildRun.h"
#include "test_support/FrontEndSanitizers.h"

namespace listing_test {

struct FrontEndRun {
    int status = -1;  // -1: killed at the time limit
    std::string out, err;
    std::chrono::milliseconds wall{0};
};

// A file of the private tree; the directories on its path are made first.
inline bool WriteFile(const std::string& path, const std::string& text) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file);
}

// scanimage ARGS through SANE's dll loader: SANE_CONFIG_DIR is dir, the backend comes from the build
// and `environment` ("NAME=value") is added to this process's own; its output and errors go to
// dir/out and dir/err. `prepare` runs first in the child, once the output is redirected (it may
// _exit). At most 60 s; the errors must hold no sanitizer report.
inline FrontEndRun RunScanimage(const std::string& dir, const std::vector<std::string>& args,
                                const std::vector<std::string>& environment,
                                const std::function<void()>& prepare = {}) {
    std::vector<std::string> added = environment;
    added.push_back("SANE_CONFIG_DIR=" + dir);
    added.push_back(std::string("LD_LIBRARY_PATH=") + VREX_BACKEND_DIR);
    // What is added replaces a variable of the same name.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& a : added) replaced = replaced || a.compare(0, name.size(), name) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), added.begin(), added.end());
    std::vector<std::string> argv = {VREX_SCANIMAGE};
    argv.insert(argv.end(), args.begin(), args.end());

    FrontEndRun run;
    const auto start = std::chrono::steady_clock::now();
    const vrex_test::ChildRun child = vrex_test::RunChild(argv, env, dir + "/out", dir + "/err",
                                                          std::chrono::seconds(60), nullptr, prepare);
    run.wall =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!child.killed)
        run.status =
            WIFEXITED(child.waitStatus) ? WEXITSTATUS(child.waitStatus) : 128 + WTERMSIG(child.waitStatus);
    run.out = child.out;
    run.err = child.err;
    EXPECT_EQ(vrex_test::SanitizerReport(run.err), "");
    return run;
}

}  // namespace listing_test
