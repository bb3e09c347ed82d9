// scanimage -L and scans by the listed names, run as a child of the listing tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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
// and `environment` ("NAME=value") is added; its output and errors go to dir/out and dir/err.
// `prepare` runs first in the child, once the output is redirected (it may _exit). At most 60 s; the
// errors must hold no sanitizer report.
inline FrontEndRun RunScanimage(const std::string& dir, const std::vector<std::string>& args,
                                const std::vector<std::string>& environment,
                                const std::function<void()>& prepare = {}) {
    FrontEndRun run;
    const std::string out = dir + "/out", err = dir + "/err";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
        if (prepare) prepare();
        for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
        setenv("LD_LIBRARY_PATH", VREX_BACKEND_DIR, 1);
        std::vector<char*> argv = {const_cast<char*>(VREX_SCANIMAGE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VREX_SCANIMAGE, argv.data());
        _exit(127);
    }
    int status = 0;
    const auto end = start + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            status = -1;
            break;
        }
        poll(nullptr, 0, 5);
    }
    run.wall =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (status != -1) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream o(out, std::ios::binary), e(err, std::ios::binary);
    run.out.assign(std::istreambuf_iterator<char>(o), {});
    run.err.assign(std::istreambuf_iterator<char>(e), {});
    EXPECT_EQ(vrex_test::SanitizerReport(run.err), "");
    return run;
}

}  // namespace listing_test
