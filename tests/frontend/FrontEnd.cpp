/*
 * Runs a SANE front end as a child process in a temporary directory and gathers its exit, output
 * and batch pages into a ScanRun. The constructor writes the loader's configuration there, and run
 * points the child to it through the environment. The same directory takes the captured output and
 * pages, and goes away with the object.
 */
#include "frontend/FrontEnd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "test_support/ChildRun.h"

namespace frontend {

FrontEnd::FrontEnd() {
    char pattern[] = "/tmp/vrex-frontend-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    m_dir = made ? made : "/tmp";
    // With vrex as the only entry, the dll loader has no other backend to load from this list.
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

    // The C locale keeps messages untranslated, so tests can search for their English text.
    std::vector<std::string> env = {"SANE_CONFIG_DIR=" + m_dir,
                                    std::string("LD_LIBRARY_PATH=") + VREX_BACKEND_DIR, "LC_ALL=C"};
    for (std::string& entry : vrex_test::FrontEndSanitizerEnvironment(m_backend)) env.push_back(entry);
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);

    const vrex_test::ChildRun child =
        vrex_test::RunChild(argv, env, m_dir + "/stdout", m_dir + "/stderr", limit, interruptWhen);
    // A run stopped by the time limit keeps exitStatus -1 and signal 0, and its pages are not
    // read; only err tells what happened.
    if (child.killed) {
        run.err = child.err + "\n[killed after the time limit]";
        return run;
    }
    run.afterInterrupt = child.afterInterrupt;
    if (WIFEXITED(child.waitStatus)) run.exitStatus = WEXITSTATUS(child.waitStatus);
    if (WIFSIGNALED(child.waitStatus)) run.signal = WTERMSIG(child.waitStatus);
    run.out = child.out;
    run.err = child.err;
    // A sanitizer report fails the test even if the program exited with 0.
    EXPECT_EQ(vrex_test::SanitizerReport(run.err), "");
    if (batch) {
        // Pages count from 1 up to the first missing number: with three pages, the loop stops at
        // out4.pnm.
        for (int i = 1;; ++i) {
            const std::string path = m_dir + "/out" + std::to_string(i) + ".pnm";
            struct stat st;
            if (::stat(path.c_str(), &st) != 0) break;
            // Each file is removed once read, so a later run on this object does not pick up old
            // pages.
            run.batchFiles.push_back(vrex_test::ReadWholeFile(path));
            ::unlink(path.c_str());
        }
    }
    return run;
}

}  // namespace frontend
