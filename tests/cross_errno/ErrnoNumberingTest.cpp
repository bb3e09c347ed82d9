// System error numbers differ between CPUs (ETIMEDOUT is 145 on MIPS, 110 on x86), so they are only
// ever compared with their symbolic names. Each case makes the kernel report one such error at run
// time and reads it and its text through SSysError: a binary built with another CPU's headers, or run
// where the numbers are not translated, fails here, as does any code that took the number of one CPU
// for the name.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Cmn/Base/SSysError.h"

namespace {

using KestrinFramework::SSysError;

// Each provoker returns the error number of the call that failed, or 0 when the call succeeded.

int WaitPastDeadlineOnEmptySemaphore() {
    sem_t sem;
    if (sem_init(&sem, 0, 0) != 0) return SSysError::GetLastErrorCode();
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    int err;
    do {
        err = sem_timedwait(&sem, &deadline) == 0 ? 0 : SSysError::GetLastErrorCode();
    } while (err == EINTR);
    sem_destroy(&sem);
    return err;
}

// A bound socket that does not listen answers a connection with a reset. Blocking, the refusal comes
// as the connect's errno; not blocking, as the socket's pending error once it is writable.
int ConnectToBoundPortWithoutListener(bool blocking) {
    int bound = socket(AF_INET, SOCK_STREAM, 0);
    int client = socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int err = 0;
    if (bound < 0 || client < 0 || bind(bound, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(bound, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        err = -1;
    } else if (connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        err = SSysError::GetLastErrorCode();
        if (!blocking && err == EINPROGRESS) {
            pollfd writable{client, POLLOUT, 0};
            socklen_t size = sizeof err;
            if (poll(&writable, 1, 5000) != 1 || getsockopt(client, SOL_SOCKET, SO_ERROR, &err, &size) != 0) {
                err = -1;
            }
        }
    }
    if (client >= 0) close(client);
    if (bound >= 0) close(bound);
    return err;
}

int ConnectBlocking() {
    return ConnectToBoundPortWithoutListener(true);
}

int ConnectNotBlocking() {
    return ConnectToBoundPortWithoutListener(false);
}

int OpenNameLongerThanTheLimit() {
    std::string name(NAME_MAX + 1, 'n');
    int fd = open(name.c_str(), O_RDONLY);
    if (fd < 0) return SSysError::GetLastErrorCode();
    close(fd);
    return 0;
}

struct KernelErrorCase {
    const char* name;
    int (*provoke)();
    int symbol;
    const char* text;  // part of the system's message for the error
};

TEST(ErrnoNumbering, KernelErrorsArriveAsTheirSymbolsWithTheirTexts) {
    const KernelErrorCase cases[] = {
        {"ETIMEDOUT", WaitPastDeadlineOnEmptySemaphore, ETIMEDOUT, "timed out"},
        {"ECONNREFUSED from connect", ConnectBlocking, ECONNREFUSED, "refused"},
        {"ECONNREFUSED pending on the socket", ConnectNotBlocking, ECONNREFUSED, "refused"},
        {"ENAMETOOLONG", OpenNameLongerThanTheLimit, ENAMETOOLONG, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int got = c.provoke();
        EXPECT_EQ(got, c.symbol);
        EXPECT_THAT(std::string(SSysError::ToString(got).c_str()), testing::HasSubstr(c.text));
    }
}

// A program of this build reports its error number as its exit status: the test can start it (under
// the emulator in a cross build), and both number the error alike.
TEST(ErrnoNumbering, ProgramStartedByATestNumbersErrorsAlike) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(ERRNO_CHILD_PROGRAM, "cross_errno_child", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ENAMETOOLONG);
}

}  // namespace
