/*
 * Runs the emulator program as a child process and scans one small page from it over TCP. A pipe
 * on the child's standard output tells the test which port was taken; RawClient then sends the
 * commands in order and fetches the blocks. Once the client has gone, the child must exit by
 * itself with status 0, and the page file it wrote is checked by header and size.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "emulator/RawClient.h"
#include "tools/scanner_emulator/ByteOrder.h"

namespace emutest {
namespace {

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/scanemu-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(ScannerEmulatorProgram, ServesOneConnectionAndWritesItsPages) {
    TempDir dir;
    const std::string conf = dir.path() + "/scanner.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child starts.
    std::ofstream(conf) << "vendor = PROGTEST\nproduct = One\nblock_lines = 20\n";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(SCANNER_EMULATOR_PROGRAM, "scanner_emulator", "--config", conf.c_str(), "--listen",
              "127.0.0.1:0", "--pages", dir.path().c_str(), "--max-connections", "1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this end still open in the parent, a child that died before printing would leave fgets
    // waiting instead of seeing end of file.
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[128] = "";
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    fclose(stream);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(line, "listening on 127.0.0.1:%u", &port), 1) << line;

    {
        RawClient client;
        ASSERT_TRUE(client.connect("127.0.0.1", uint16_t(port)));
        std::vector<uint8_t> inq = client.exchange(command(0x12), 70);
        ASSERT_EQ(inq.size(), 70u);
        EXPECT_EQ(std::string(inq.begin() + 4, inq.begin() + 16), std::string("PROGTEST One"));
        client.exchange(command(0x16), 32);
        std::vector<uint8_t> sw = command(0x24, 25);
        sw[4] = 0x30;
        scanemu::putU32(&sw[5], 1200);  // 1.00 x 0.50 in
        scanemu::putU32(&sw[9], 600);
        sw[13] = sw[14] = 10;
        sw[19] = 3;
        sw[23] = 0x40;
        ASSERT_EQ(client.exchange(sw, 32).at(3), 0x30);
        client.exchange(command(0x31), 32);
        // The page has 50 lines, so blocks of 20 make three: 20, 20 and 10.
        for (int block = 0; block < 3; ++block) {
            std::vector<uint8_t> h = client.exchange(command(0x28), 32);
            ASSERT_EQ(h.size(), 32u);
            ASSERT_EQ(h[1], 0);
            ASSERT_EQ(client.exchange(command(0x29), be32(h, 4)).size(), be32(h, 4));
        }
    }
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    // If the loop already reaped the child, this call returns -1 and status is kept; 0 means it
    // still runs after about 3 seconds.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after its one connection";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream page(dir.path() + "/page-001.pnm", std::ios::binary);
    std::stringstream content;
    content << page.rdbuf();
    EXPECT_EQ(content.str().substr(0, 14), "P5\n100 50\n255\n");
    // The header takes 3 + 7 + 4 bytes and each pixel one, 5014 in all.
    EXPECT_EQ(content.str().size(), 14u + 100 * 50);
}

}  // namespace
}  // namespace emutest
