#include "frontend/FrontEnd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace frontend {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

FrontEnd::FrontEnd() {
    char pattern[] = "/tmp/vrex-frontend-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    m_dir = made ? made : "/tmp";
    std::ofstream(m_dir + "/dll.conf") << "vrex\n";
}

FrontEnd::~FrontEnd() {
    const std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0) {
    }
}

ScanRun FrontEnd::scanimage(const std::vector<std::string>& args, bool batch,
                            const std::function<bool()>& interruptWhen, std::chrono::seconds limit) {
    return this->run(VREX_SCANIMAGE, args, batch, interruptWhen, limit);
}

ScanRun FrontEnd::run(const std::string& program, const std::vector<std::string>& args, bool batch,
                      const std::function<bool()>& interruptWhen, std::chrono::seconds limit) {
    ScanRun run;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    if (batch) argv.push_back("--batch=" + m_dir + "/out%d.pnm");
    const std::string outPath = m_dir + "/stdout", errPath = m_dir + "/stderr";

    // Everything the child needs is made before the fork: the test process has threads.
    std::vector<std::string> env = {"SANE_CONFIG_DIR=" + m_dir,
                                    std::string("LD_LIBRARY_PATH=") + VREX_BACKEND_DIR, "LC_ALL=C"};
    for (std::string& entry : vrex_test::FrontEndSanitizerEnvironment(m_backend)) env.push_back(entry);
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::vector<char*> cargv, cenv;
    for (std::string& a : argv) cargv.push_back(&a[0]);
    cargv.push_back(nullptr);
    for (std::string& e : env) cenv.push_back(&e[0]);
    cenv.push_back(nullptr);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    Clock::time_point interrupted{};
    bool sent = false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            run.err = readFile(errPath) + "\n[killed after the time limit]";
            return run;
        }
        if (interruptWhen && !sent && interruptWhen()) {
            ::kill(child, SIGINT);
            interrupted = Clock::now();
            sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (sent)
        run.afterInterrupt =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - interrupted);
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    EXPECT_EQ(vrex_test::SanitizerReport(run.err), "");
    if (batch) {
        for (int i = 1;; ++i) {
            const std::string path = m_dir + "/out" + std::to_string(i) + ".pnm";
            struct stat st;
            if (::stat(path.c_str(), &st) != 0) break;
            run.batchFiles.push_back(readFile(path));
            ::unlink(path.c_str());
        }
    }
    return run;
}

}  // namespace frontend
