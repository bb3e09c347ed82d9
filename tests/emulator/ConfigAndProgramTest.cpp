/*
 * Tests the emulator's config text parser directly, then the built emulator program as a separate
 * process. The parser tests pass strings to parseConfigText and look at the resulting model, fault
 * list or error message. The program test writes a config into a temporary directory, learns the
 * port from the child's first output line and plays one scan with raw commands. It then waits for
 * the child to exit before reading the page file it wrote.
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
#include "tools/scanner_emulator/EmulatorConfig.h"

namespace emutest {
namespace {

TEST(EmulatorConfigText, SetsModelAndFaults) {
    scanemu::EmulatorConfig config;
    std::string error;
    ASSERT_TRUE(
        scanemu::parseConfigText("# a duplex feeder scanner\n"
                                 "vendor = ACME\n"
                                 "  product = Scan 7  \n"
                                 "scanner_type = 0x1B\n"
                                 "feeder_sheets = 5\n"
                                 "jpeg_subsample_420 = yes\n"
                                 "inquiry_byte.69 = 0xEE\n"
                                 "fault READ #3- state=DOCUMENT_JAM+COVER_OPEN delay_ms=20\n"
                                 "fault CHECK_START_EVENT * status=NOT_SUPPORT\n",
                                 config, error))
        << error;
    EXPECT_EQ(config.model.vendor, "ACME");
    EXPECT_EQ(config.model.product, "Scan 7");
    EXPECT_EQ(config.model.scannerType, 0x1B);
    EXPECT_EQ(config.model.feederSheets, 5u);
    EXPECT_TRUE(config.model.jpegSubsample420);
    EXPECT_EQ(config.model.inquiryBytes.at(69), 0xEE);
    ASSERT_EQ(config.faults.size(), 2u);
    const auto& read = config.faults[0];
    // "#3-" covers the third READ and all later ones: occurrence 2 does not match, 3 and 1000 do.
    EXPECT_FALSE(read.matches(0x28, 2));
    EXPECT_TRUE(read.matches(0x28, 3));
    EXPECT_TRUE(read.matches(0x28, 1000));
    // State names joined by "+" end up combined in a single value.
    EXPECT_EQ(*read.state, 0x0060);
    EXPECT_EQ(read.delayMs, 20u);
    EXPECT_TRUE(config.faults[1].matches(0x20, 1));
    EXPECT_EQ(*config.faults[1].status, 255);
}

TEST(EmulatorConfigText, ErrorsNameTheLineAndChangeNothing) {
    // Several values sit just past a limit: 256 does not fit a byte, 0x10000 does not fit 16 bits,
    // and #0 fails because occurrences count from 1.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"vendor = X\ncolour = 3\n", "line 2: unknown key 'colour'"},
        {"scanner_type = 256\n", "line 1: bad value '256' for scanner_type"},
        {"feeder_sheets = -1\n", "line 1: bad value '-1' for feeder_sheets"},
        {"just words\n", "line 1: expected 'key = value' or 'fault ...'"},
        {"fault PRINT #1 status=GOOD\n", "line 1: unknown command 'PRINT'"},
        {"fault READ #0 status=GOOD\n", "line 1: bad occurrence '#0'"},
        {"fault READ #1\n", "line 1: fault needs a command"},
        {"fault READ #1 status=SLEEPY\n", "line 1: bad fault action 'status=SLEEPY'"},
        {"fault READ #1 state=0x10000\n", "line 1: bad fault action 'state=0x10000'"},
        {"inquiry_byte.300 = 1\n", "line 1: bad raw byte setting"},
    };
    for (const auto& c : cases) {
        scanemu::EmulatorConfig config;
        std::string error;
        EXPECT_FALSE(scanemu::parseConfigText(c.text, config, error)) << c.text;
        // rfind with position 0 is a prefix test, so the parser may add detail after the expected
        // text.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(config.model.vendor, scanemu::ScannerModel{}.vendor);
        EXPECT_TRUE(config.faults.empty());
    }
}

// Owns a fresh directory for the length of a test; the destructor deletes it with the config and
// page files inside.
class TempDir {
public:
    TempDir() {
        // A writable array, because mkdtemp replaces the X characters in place.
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
    // child opens it.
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
        // Reached only when execl fails. _exit skips the exit handlers copied from the test
        // process, and 127 then fails the exit status check below.
        _exit(127);
    }
    // Without this the parent would hold a write end itself, and fgets would block forever if the
    // child died before printing.
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[128] = "";
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    fclose(stream);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(line, "listening on 127.0.0.1:%u", &port), 1) << line;

    {
        // The client lives in its own block so that it is gone before the wait below, as the
        // program is expected to end after one connection.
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
        // The window gives 50 lines, and with block_lines = 20 they arrive as 20, 20 and 10, hence
        // three rounds. Each header carries at byte 4 the length of the data to fetch next.
        for (int block = 0; block < 3; ++block) {
            std::vector<uint8_t> h = client.exchange(command(0x28), 32);
            ASSERT_EQ(h.size(), 32u);
            ASSERT_EQ(h[1], 0);
            ASSERT_EQ(client.exchange(command(0x29), be32(h, 4)).size(), be32(h, 4));
        }
    }
    int status = 0;
    // Polls for about 3 seconds (300 times 10 ms). If the loop reaps the child, the next waitpid
    // returns -1 instead of 0 and leaves status as it was; 0 there means the child is still
    // running and has to be killed.
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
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
    // The header takes 3 + 7 + 4 = 14 bytes, followed by one byte for each of the 5000 grey
    // pixels.
    EXPECT_EQ(content.str().size(), 14u + 100 * 50);
}

}  // namespace
}  // namespace emutest
