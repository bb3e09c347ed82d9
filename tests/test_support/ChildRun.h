// Runs a program (a front end) as a child with its standard output and error in files, for at most a
// time limit, and reads back what it wrote.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vrex_test {

struct ChildRun {
    bool outputOpen = false;  // both output files could be made
    bool killed = false;      // still running at the time limit, and killed
    int waitStatus = 0;       // waitpid's status when it ended by itself
    std::string out, err;
    std::chrono::milliseconds afterInterrupt{0};  // from the SIGINT to its end
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// argv[0] is the program's path and env its whole environment. `interruptWhen`, when set, is polled
// every 10 ms and SIGINT sent once it holds. `inChild`, when set, runs in the child once its output
// is redirected, before the program starts (it may _exit).
inline ChildRun RunChild(std::vector<std::string> argv, std::vector<std::string> env,
                         const std::string& outPath, const std::string& errPath, std::chrono::seconds limit,
                         const std::function<bool()>& interruptWhen = nullptr,
                         const std::function<void()>& inChild = nullptr) {
    ChildRun run;
    // Everything the child needs is made before the fork: the test process has threads.
    std::vector<char*> cargv, cenv;
    for (std::string& a : argv) cargv.push_back(&a[0]);
    cargv.push_back(nullptr);
    for (std::string& e : env) cenv.push_back(&e[0]);
    cenv.push_back(nullptr);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    run.outputOpen = out >= 0 && err >= 0;

    const pid_t child = ::fork();
    if (child == 0) {
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        if (inChild) inChild();
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    Clock::time_point interrupted{};
    bool sent = false;
    while (::waitpid(child, &run.waitStatus, WNOHANG) != child) {
        if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.waitStatus, 0);
            run.killed = true;
            break;
        }
        if (interruptWhen && !sent && interruptWhen()) {
            ::kill(child, SIGINT);
            interrupted = Clock::now();
            sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (sent && !run.killed)
        run.afterInterrupt =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - interrupted);
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    return run;
}

}  // namespace vrex_test
