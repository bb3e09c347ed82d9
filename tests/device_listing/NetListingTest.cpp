// scanimage -L over the network: real snmpd agents in network namespaces of the test (a scanner that
// is the project's emulator, a printer without scanner, a scanner of a vendor not listed) answer the
// listing's IPv6 multicast pass; the model configuration, the vendor directory and the CUPS SNMP
// configuration are files on private mounts. The listed name scans a page that matches the
// emulator's, and the listing's wall time stays within what the passes' time budgets allow.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device_listing/ScanimageRun.h"
#include "scan_reference/ScanReference.h"
#include "snmp_agent/AgentNetwork.h"
#include "test_support/FrontEndSanitizers.h"
#include "test_support/Unavailable.h"
#include "tools/scanner_emulator/Emulator.h"

namespace {

const char kScannerId[] = "MFG:VREXEMU;MDL:Emulated Scanner;CMD:KSRP,EXT;MODE:PRN,SCN;";
const char kPrinterId[] = "MFG:VREXEMU;MDL:LP 10;CMD:PCL;MODE:PRN;";
const char kForeignId[] = "MFG:Othermaker;MDL:OX 1;CMD:PCL;MODE:PRN,SCN;";

using listing_test::FrontEndRun;
using listing_test::WriteFile;

std::string ModelConfig(bool network) {
    return std::string("<?xml version=\"1.0\"?>\n<vrexconfig>\n<option name=\"network\">") +
           (network ? "yes" : "no") + "</option>\n</vrexconfig>\n";
}

// The agent's configuration: the maker's device-ID object, as network discovery asks it.
std::string AgentConfig(int agent, const char* deviceId) {
    const std::string name = "agent" + std::to_string(agent);
    return SnmpTest::StandardAgentConfig(name) + "sysDescr vrex test printer " + name + "\n" +
           "override .1.3.6.1.4.1.32473.1.1.1.0 octet_str \"" + deviceId + "\"\n" +
           "override .1.3.6.1.4.1.32473.1.1.3.0 octet_str \"SN-" + name + "\"\n";
}

class NetListing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The mounts first: a process with threads cannot leave its mount namespace.
        char overlay[] = "/tmp/vrex-net-listing-etc-XXXXXX";
        if (mkdtemp(overlay) == nullptr) {
            s_why = "no directory for the /etc overlay";
            return;
        }
        s_overlay = overlay;
        const std::string upper = std::string(overlay) + "/upper", work = std::string(overlay) + "/work";
        mkdir(upper.c_str(), 0755);
        mkdir(work.c_str(), 0755);
        const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0 ||
            mount("tmpfs", "/usr/local/etc", "tmpfs", 0, "mode=0755") != 0 ||
            mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
            s_why = std::string("no private mount namespace: ") + std::strerror(errno);
            return;
        }
        s_why = s_network.create(3, SnmpTest::AgentNetwork::Topology::Bridge);
        if (!s_why.empty()) return;
        const char* ids[] = {kScannerId, kPrinterId, kForeignId};
        for (int i = 0; i < 3 && s_why.empty(); ++i) s_why = s_network.startSnmpd(i, AgentConfig(i, ids[i]));
    }
    static void TearDownTestSuite() {
        for (int i = 0; i < s_network.agentCount(); ++i) s_network.stopSnmpd(i);
        if (s_overlay.empty()) return;
        umount2("/etc", MNT_DETACH);
        std::system(("rm -rf " + s_overlay).c_str());
    }
    void SetUp() override {
        if (!s_why.empty()) VREX_UNAVAILABLE(s_why);
        char pattern[] = "/tmp/vrex-net-listing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir + "/dll.conf") << "vrex\n";
        ASSERT_TRUE(WriteFile("/opt/vrex-common/scanner/.usedby/vrexemu", ""));
    }
    void TearDown() override {
        for (auto& emulator : m_emulators) emulator->stop();
        if (!m_dir.empty()) std::system(("rm -rf " + m_dir).c_str());
    }

    FrontEndRun scanimage(const std::vector<std::string>& args) {
        return listing_test::RunScanimage(
            m_dir, args, vrex_test::FrontEndSanitizerEnvironment(vrex_test::Backend::Resident));
    }

    // An emulator on the address, port 9400, inside the scanner agent's namespace.
    void startEmulator(const std::string& address) {
        scanemu::EmulatorConfig config;
        std::string error;
        ASSERT_TRUE(scanemu::parseConfigText("compressions = 0x11", config, error)) << error;
        m_config = config;
        bool started = false;
        ASSERT_TRUE(s_network.inAgentNamespace(0, [&] {
            m_emulators.emplace_back(new scanemu::Emulator(config));
            started = m_emulators.back()->start(address, 9400, error);
        }));
        ASSERT_TRUE(started) << error;
    }

    static SnmpTest::AgentNetwork s_network;
    static std::string s_why;
    static std::string s_overlay;
    std::string m_dir;
    scanemu::EmulatorConfig m_config;
    std::vector<std::unique_ptr<scanemu::Emulator>> m_emulators;
};

SnmpTest::AgentNetwork NetListing::s_network;
std::string NetListing::s_why;
std::string NetListing::s_overlay;

// The scanner agent's two addresses as the passes report them: IPv4 from the broadcast, the
// link-local address with its scope from the IPv6 multicast. Same model: discovery order.
std::vector<std::string> ScannerAddresses(const SnmpTest::AgentNetwork& network) {
    return {network.link(0).agentIPv4, network.link(0).agentLinkLocalWithZone()};
}

TEST_F(NetListing, ListsTheListedVendorsScannersOnlyWhenNetworkScanningIsOn) {
    std::string expected;
    for (const std::string& address : ScannerAddresses(s_network))
        expected +=
            "device `vrex:net;" + address + "' is a VREXEMU Emulated Scanner on " + address + " Scanner\n";

    ASSERT_TRUE(WriteFile("/usr/local/etc/sane.d/vrex.conf", ModelConfig(true)));
    const FrontEndRun on = scanimage({"-L"});
    ASSERT_EQ(0, on.status) << on.err;
    EXPECT_EQ(expected, on.out);

    // A community from the CUPS SNMP configuration that the agents do not know: nothing answers.
    ASSERT_TRUE(WriteFile("/etc/cups/snmp.conf", "Community nobody-knows\n"));
    const FrontEndRun stranger = scanimage({"-L"});
    std::remove("/etc/cups/snmp.conf");
    EXPECT_EQ(std::string::npos, stranger.out.find("vrex:")) << stranger.out;

    // Network scanning off: no pass runs.
    ASSERT_TRUE(WriteFile("/usr/local/etc/sane.d/vrex.conf", ModelConfig(false)));
    const FrontEndRun off = scanimage({"-L"});
    EXPECT_EQ(std::string::npos, off.out.find("vrex:")) << off.out;
    // What the two passes add: at most about 1.25 s each (the first check after one second ends a
    // pass), with room for a busy machine; an agent nobody answers costs no more.
    for (const FrontEndRun* run : {&on, &stranger}) {
        EXPECT_GT(run->wall.count(), off.wall.count());
        EXPECT_LT(run->wall.count() - off.wall.count(), 2 * 1250 + 1000) << "ms";
    }
}

TEST_F(NetListing, EveryListedNameScansTheEmulatorsPage) {
    ASSERT_TRUE(WriteFile("/usr/local/etc/sane.d/vrex.conf", ModelConfig(true)));
    // One emulator on each address of the scanner agent.
    const std::vector<std::string> listen = {
        s_network.link(0).agentIPv4,
        s_network.link(0).agentLinkLocal + "%" + s_network.link(0).agentInterface};
    for (const std::string& address : listen) startEmulator(address);
    const FrontEndRun list = scanimage({"-L"});
    const std::vector<std::string> addresses = ScannerAddresses(s_network);
    for (size_t i = 0; i < addresses.size(); ++i) {
        const std::string name = "vrex:net;" + addresses[i];
        SCOPED_TRACE(name);
        ASSERT_NE(std::string::npos, list.out.find("`" + name + "'")) << list.out;
        const FrontEndRun run = scanimage({"-d", name, "--format=pnm", "--doc-source", "Flatbed", "--mode",
                                           "Grayscale - 256 Levels", "--resolution", "150", "--page-format",
                                           "Custom", "-l", "0", "-t", "0", "-x", "50", "-y", "40"});
        ASSERT_EQ(0, run.status) << run.err;
        size_t offset = 0;
        scanref::Raster page;
        std::string error;
        ASSERT_TRUE(scanref::parsePnm(run.out, offset, page, error)) << error;
        scanemu::Emulator& emulator = *m_emulators[i];
        scanemu::SetWindowRequest window;
        ASSERT_TRUE(scanref::lastWindow(emulator.log(), window));
        const scanref::Request request =
            scanref::requestFromMillimetres(0, 0, 50, 40, scanref::readBack(m_config.model.maxWidth),
                                            scanref::readBack(m_config.model.maxFlatbedLength));
        const std::vector<scanemu::SentPage> sent = emulator.sentPages();
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ("",
                  scanref::compareRasters(
                      scanref::expectedFrame(scanref::rasterOf(sent[0]), window, request, 150, false), page));
    }
}

}  // namespace
