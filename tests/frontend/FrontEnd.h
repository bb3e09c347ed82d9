// Runs the distribution's scanimage through SANE's dll loader against this build's backend, with the
// emulator of the test on 127.0.0.1:9400 (the test process lives in private namespaces).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "test_support/FrontEndSanitizers.h"

namespace frontend {

// Why the private namespaces could not be made; empty when they stand.
const std::string& namespaceFailure();

struct ScanRun {
    int exitStatus = -1;                          // scanimage's exit status; -1 when it did not end by itself
    int signal = 0;                               // the signal that ended it, if any
    std::string out;                              // its standard output
    std::string err;                              // its standard error
    std::vector<std::string> batchFiles;          // contents of out1.pnm, out2.pnm, ... for --batch runs
    std::chrono::milliseconds afterInterrupt{0};  // from the SIGINT to its end
};

class FrontEnd {
public:
    FrontEnd();
    ~FrontEnd();

    // scanimage ARGS...; with batch, --batch=out%d.pnm is added and the files are read back.
    // interruptWhen, when set, is polled every 10 ms and SIGINT sent once it holds.
    ScanRun scanimage(const std::vector<std::string>& args, bool batch = false,
                      const std::function<bool()>& interruptWhen = nullptr,
                      std::chrono::seconds limit = std::chrono::seconds(60));
    // Any front end program, in the same environment.
    ScanRun run(const std::string& program, const std::vector<std::string>& args, bool batch = false,
                const std::function<bool()>& interruptWhen = nullptr,
                std::chrono::seconds limit = std::chrono::seconds(60));

    const std::string& directory() const { return m_dir; }
    // Whether the runs keep the backend mapped after sane_exit (the default under the sanitizers).
    void setBackend(vrex_test::Backend backend) { m_backend = backend; }

private:
    std::string m_dir;
    vrex_test::Backend m_backend = vrex_test::Backend::Resident;
};

}  // namespace frontend
