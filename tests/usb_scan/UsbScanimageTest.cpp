// The distribution's scanimage, through SANE's dll loader and this build's backend, scans from the
// emulated USB scanners by their SANE device names; every page is what the emulator sent.
#include <sys/wait.h>
#include <umockdev.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scan_reference/ScanReference.h"
#include "test_support/ChildRun.h"
#include "test_support/FrontEndSanitizers.h"
#include "usb_fixture/ScannerFrontEndTest.h"

namespace usbscan {
namespace {

// A normal exit gives status 0 to 255, and death by a signal gives 128 plus the signal's number.
struct ScanRun {
    int status = -1;  // -1: killed at the time limit
    std::string out, err;
};

class UsbScanimage : public UsbFixture::ScannerFrontEndTest {
protected:
    // scanimage ARGS in the testbed (what umockdev-run does), at most 60 s.
    ScanRun scanimage(const std::vector<std::string>& args) {
        ScanRun run;
        const std::string out = m_dir + "/out", err = m_dir + "/err";
        // The testbed hands over a newly allocated string, which is copied and then released with
        // g_free.
        gchar* root = umockdev_testbed_get_root_dir(bus->testbed());
        const std::string testbed = root;
        g_free(root);
        // LC_ALL=C keeps scanimage's messages untranslated, which the test of the missing scanner
        // relies on when it searches the error text. SANE_CONFIG_DIR points SANE at the test's own
        // directory.
        std::vector<std::string> env = {"UMOCKDEV_DIR=" + testbed, "SANE_CONFIG_DIR=" + m_dir,
                                        std::string("LD_LIBRARY_PATH=") + VREX_BACKEND_DIR, "LC_ALL=C"};
        // umockdev's libraries, from the launcher, stay in LD_PRELOAD.
        const char* preload = std::getenv("LD_PRELOAD");
        for (const std::string& entry :
             vrex_test::FrontEndSanitizerEnvironment(vrex_test::Backend::Resident, preload ? preload : ""))
            env.push_back(entry);
        // A variable that is not set is left out, because getenv then returns null, which must not
        // be made into a string.
        for (const char* name : {"PATH", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        std::vector<std::string> argv = {VREX_SCANIMAGE};
        argv.insert(argv.end(), args.begin(), args.end());
        const vrex_test::ChildRun child = vrex_test::RunChild(argv, env, out, err, std::chrono::seconds(60));
        EXPECT_TRUE(child.outputOpen);
        // The wait status is decoded only for a child that ended by itself. An exit with 1 gives
        // 1, and a crash by signal 11 gives 128 + 11 = 139. A killed child keeps -1, so it passes
        // neither a check for 0 nor one for a value above 0.
        if (!child.killed)
            run.status = WIFEXITED(child.waitStatus) ? WEXITSTATUS(child.waitStatus)
                                                     : 128 + WTERMSIG(child.waitStatus);
        run.out = child.out;
        run.err = child.err;
        // Checked for each run, including those in which scanimage is expected to fail.
        EXPECT_EQ(vrex_test::SanitizerReport(run.err), "");
        return run;
    }

    // The page against the emulator's for the area tl (mm) to br (mm) at dpi, on the flatbed.
    void expectAsSent(const ScanRun& run, UsbFixture::EmulatedScanner& scanner,
                      const scanemu::ScannerModel& model, int brx, int bry, unsigned dpi) {
        // Parsing starts at the first byte of standard output, so anything printed ahead of the
        // image would break it.
        size_t offset = 0;
        scanref::Raster page;
        std::string error;
        ASSERT_TRUE(scanref::parsePnm(run.out, offset, page, error)) << error;
        scanemu::SetWindowRequest window;
        // The expected page depends on the window the scanner was last sent as well as on the
        // request, so the backend's own choice of scan area is taken from the log.
        ASSERT_TRUE(scanref::lastWindow(scanner.log(), window));
        const scanref::Request request = scanref::requestFromMillimetres(
            0, 0, brx, bry, scanref::readBack(model.maxWidth), scanref::readBack(model.maxFlatbedLength));
        const std::vector<scanemu::SentPage> sent = scanner.sentPages();
        // The count covers all that this scanner has sent, so the check suits one single-page job
        // per scanner. It also guards the access to sent[0] below.
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ("",
                  scanref::compareRasters(
                      scanref::expectedFrame(scanref::rasterOf(sent[0]), window, request, dpi, false), page));
    }
};

// The area of 50 x 40 mm at 150 dpi is about 295 x 236 pixels (50 / 25.4 * 150 and 40 / 25.4 *
// 150). The tests repeat these three numbers in their calls of expectAsSent, so change both
// together. The pnm format is what parsePnm reads.
const std::vector<std::string> kFlatbedGrey = {"--format=pnm",
                                               "--doc-source",
                                               "Flatbed",
                                               "--mode",
                                               "Grayscale - 256 Levels",
                                               "--resolution",
                                               "150",
                                               "--page-format",
                                               "Custom",
                                               "-l",
                                               "0",
                                               "-t",
                                               "0",
                                               "-x",
                                               "50",
                                               "-y",
                                               "40"};

// The arguments are taken by value, so the shared constant list stays unchanged when the device
// option is put in front.
std::vector<std::string> With(const std::string& device, std::vector<std::string> args) {
    args.insert(args.begin(), {"-d", device});
    return args;
}

TEST_F(UsbScanimage, AFlatbedPageArrivesAsSent) {
    // The printer interface is number 1. The backend's port asks nothing on the control endpoint,
    // so a scanner in power save serves the job over the bulk pipes as it is.
    UsbFixture::EmulatedScanner& scanner =
        addScanner("compressions = 0x11\nusb_interface = 1\nusb_asleep = yes", 2);
    startUsb();
    // SANE's dll loader picks the backend by the part before the first colon and passes on the
    // rest, which holds the vendor and product identifiers and the serial number.
    const ScanRun run = scanimage(With("vrex:usb;1234;5678;EMU0001", kFlatbedGrey));
    ASSERT_EQ(0, run.status) << run.err;
    expectAsSent(run, scanner, configs[0].model, 50, 40, 150);
    EXPECT_TRUE(scanner.controlCommands().empty());
    const std::vector<std::string> bulk = scanner.bulkCommands();
    ASSERT_FALSE(bulk.empty());
    EXPECT_EQ("RELEASE", bulk.back());
}

// The scanner named is the second one added, so a backend that simply took the first match would
// fail here. The configs entries follow the order of the addScanner calls, hence configs[1] for b.
TEST_F(UsbScanimage, TheSerialNumberChoosesOneOfTwoIdenticalScanners) {
    UsbFixture::EmulatedScanner& a = addScanner("compressions = 0x11\nusb_serial = EMU-A", 2);
    UsbFixture::EmulatedScanner& b = addScanner("compressions = 0x11\nusb_serial = EMU-B", 3);
    startUsb();
    const ScanRun run = scanimage(With("vrex:usb;1234;5678;EMU-B", kFlatbedGrey));
    ASSERT_EQ(0, run.status) << run.err;
    expectAsSent(run, b, configs[1].model, 50, 40, 150);
    EXPECT_TRUE(a.sentPages().empty());
    // No bulk command may reach the other scanner, not even an inquiry; its log is printed if one
    // does.
    EXPECT_TRUE(a.bulkCommands().empty()) << a.log().format();
}

TEST_F(UsbScanimage, AScannerThatIsNotThereFailsClearly) {
    addScanner("", 2);
    startUsb();
    const ScanRun run = scanimage(With("vrex:usb;1234;5678;NOSUCH", kFlatbedGrey));
    // Above 0 rather than merely not 0, so that a run killed at the time limit, with status -1,
    // does not count as a clear failure.
    EXPECT_GT(run.status, 0) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("scanimage: open of device vrex:usb;1234;5678;NOSUCH failed"))
        << run.err;
}

}  // namespace
}  // namespace usbscan
