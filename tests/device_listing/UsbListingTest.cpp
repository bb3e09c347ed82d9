// scanimage -L through SANE's dll loader lists exactly the supported emulated USB scanners, sorted
// by model, with the supporting package's vendor; scanimage -d with each listed name scans that
// scanner's page. The driver packages and the model configuration are files on private mounts of
// scanimage's own mount namespace.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device_listing/ScanimageRun.h"
#include "scan_reference/ScanReference.h"
#include "test_support/FrontEndSanitizers.h"
#include "test_support/Unavailable.h"
#include "usb_fixture/ScannerFrontEndTest.h"

namespace {

using listing_test::FrontEndRun;
using listing_test::WriteFile;

class UsbListing : public UsbFixture::ScannerFrontEndTest {
protected:
    // scanimage ARGS in the testbed, in a mount namespace of its own where /opt and /usr/local/etc
    // hold only the files the test gives; at most 60 s. Status 125: the namespace could not be made.
    FrontEndRun scanimage(const std::vector<std::string>& args) {
        gchar* root = umockdev_testbed_get_root_dir(bus->testbed());
        const std::string testbed = root;
        g_free(root);
        // umockdev's libraries, from the launcher, stay in LD_PRELOAD.
        const char* preload = std::getenv("LD_PRELOAD");
        const std::vector<std::string> sanitizers =
            vrex_test::FrontEndSanitizerEnvironment(vrex_test::Backend::Resident, preload ? preload : "");
        std::vector<std::string> environment = sanitizers;
        environment.push_back("UMOCKDEV_DIR=" + testbed);
        return listing_test::RunScanimage(m_dir, args, environment, [&] {
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0 ||
                mount("tmpfs", "/usr/local/etc", "tmpfs", 0, "mode=0755") != 0)
                _exit(125);
            for (const auto& file : files)
                if (!WriteFile(file.first, file.second)) _exit(125);
        });
    }

    // The flatbed page of 50 mm by 40 mm at 150 dpi against what the scanner sent.
    void expectAsSent(const FrontEndRun& run, UsbFixture::EmulatedScanner& scanner,
                      const scanemu::ScannerModel& model) {
        size_t offset = 0;
        scanref::Raster page;
        std::string error;
        ASSERT_TRUE(scanref::parsePnm(run.out, offset, page, error)) << error;
        scanemu::SetWindowRequest window;
        ASSERT_TRUE(scanref::lastWindow(scanner.log(), window));
        const scanref::Request request = scanref::requestFromMillimetres(
            0, 0, 50, 40, scanref::readBack(model.maxWidth), scanref::readBack(model.maxFlatbedLength));
        const std::vector<scanemu::SentPage> sent = scanner.sentPages();
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ("",
                  scanref::compareRasters(
                      scanref::expectedFrame(scanref::rasterOf(sent[0]), window, request, 150, false), page));
    }

    std::vector<std::pair<std::string, std::string>> files;
};

const char kOemConf[] = "/opt/norv/kestrin-scan/bin/scanner/share/oem.conf";

TEST_F(UsbListing, ListsTheSupportedScannersAndEveryNameScans) {
    // Two supported scanners (the second's model sorts first, its serial number has blanks), one of
    // an identifier no package supports and one supported printer without scanner.
    UsbFixture::EmulatedScanner& emulated = addScanner("compressions = 0x11\nusb_serial = EMU A 1", 2);
    UsbFixture::EmulatedScanner& alpha = addScanner(
        "compressions = 0x11\nusb_product_id = 0x5679\nusb_serial = EMU-B\n"
        "usb_device_id = MFG:VREXEMU;MDL:Alpha Scanner;CMD:KSRP;MODE:PRN,SCN;",
        3);
    addScanner("usb_vendor_id = 0x4321\nusb_product_id = 0x0001\nusb_serial = OTHER", 4);
    addScanner("usb_product_id = 0x567a\nusb_serial = PRN\nusb_device_id = MFG:VREXEMU;MDL:Printer;CMD:PCL;",
               5);
    startUsb();
    files = {{kOemConf, "VENDOR=Kestrin\nVID=0x1234\nPIDS=\"0x5678 0x5679 0x567a\"\n"}};

    const FrontEndRun list = scanimage({"-L"});
    if (list.status == 125) VREX_UNAVAILABLE("no private mount namespace (needs root)");
    ASSERT_EQ(0, list.status) << list.err;
    EXPECT_EQ(
        "device `vrex:usb;1234;5679;EMU-B' is a Kestrin Alpha Scanner on USB Scanner\n"
        "device `vrex:usb;1234;5678;EMU A 1' is a Kestrin Emulated Scanner on USB Scanner\n",
        list.out);

    // Every listed name opens its own scanner.
    const std::vector<std::string> scan = {"--format=pnm",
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
    const struct {
        const char* name;
        UsbFixture::EmulatedScanner* scanner;
        size_t config;
    } listed[] = {{"vrex:usb;1234;5679;EMU-B", &alpha, 1}, {"vrex:usb;1234;5678;EMU A 1", &emulated, 0}};
    for (const auto& device : listed) {
        SCOPED_TRACE(device.name);
        std::vector<std::string> args = scan;
        args.insert(args.begin(), {"-d", device.name});
        const FrontEndRun run = scanimage(args);
        ASSERT_EQ(0, run.status) << run.err;
        expectAsSent(run, *device.scanner, configs[device.config].model);
    }
}

TEST_F(UsbListing, TheVendorListDecidesAndNoPackageListsNothing) {
    addScanner("compressions = 0x11", 2);
    startUsb();
    // The vendor directory names another vendor: the package's name "Kestrin" fails it.
    files = {{kOemConf, "VENDOR=Kestrin\nVID=0x1234\nPIDS=\"0x5678\"\n"},
             {"/opt/vrex-common/scanner/.usedby/other", ""}};
    FrontEndRun run = scanimage({"-L"});
    if (run.status == 125) VREX_UNAVAILABLE("no private mount namespace (needs root)");
    EXPECT_EQ(std::string::npos, run.out.find("vrex:")) << run.out;

    // The same vendor in another case passes.
    files.back().first = "/opt/vrex-common/scanner/.usedby/KESTRIN";
    run = scanimage({"-L"});
    EXPECT_NE(std::string::npos, run.out.find("device `vrex:usb;1234;5678;EMU0001' is a Kestrin")) << run.out;

    // Without a driver package nothing is supported.
    files.clear();
    run = scanimage({"-L"});
    EXPECT_EQ(std::string::npos, run.out.find("vrex:")) << run.out;
}

}  // namespace
