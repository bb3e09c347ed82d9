// The process-wide supported-model list, loaded from /opt/norv in a private mount namespace by
// several threads' first calls at once. One test: the list is read once per process.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ConfigRoots.h"
#include "backend/utils/supportedmodels.h"

using SANEBackendVREX::SupportedModels;
using ::testing::Contains;

namespace {

std::string OemConf(const std::string& package) {
    return "/opt/norv/" + package + "/bin/scanner/share/oem.conf";
}

class SupportedModelsTest : public ConfigRootsFixture {};

TEST_F(SupportedModelsTest, LoadedOnceFromEveryPackage) {
    WriteFile(OemConf("first"), "VENDOR=Kestrin\nVID=a2b\nPIDS=\"c4e 0xc4d 10\"\n");
    WriteFile(OemConf("second"), "VENDOR=Norv\nVID=a2b\nPIDS=\"20\"\n");
    WriteFile(OemConf("nameless"), "VID=5\nPIDS=\"1 2 1\"\n");
    WriteFile(OemConf("broken"), "VENDOR=Broken\nVID=7\n");
    MakeDirs("/opt/norv/empty");
    // Which of the two packages for 0xa2b comes last in the listing decides.
    std::string last;
    DIR* dir = opendir("/opt/norv");
    while (const dirent* entry = readdir(dir))
        if (std::string(entry->d_name) == "first" || std::string(entry->d_name) == "second")
            last = entry->d_name;
    closedir(dir);
    LogEverything();

    std::vector<SupportedModels*> seen(6, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &SupportedModels::instance(); });
    for (std::thread& thread : threads) thread.join();
    for (SupportedModels* models : seen) EXPECT_EQ(models, seen[0]);
    const SupportedModels& models = *seen[0];

    const bool firstWins = last == "first";
    EXPECT_EQ(models.getVendorName(0xa2b), firstWins ? "Kestrin" : "Norv");
    EXPECT_EQ(models.contains(0xa2b, 0xc4d), firstWins);
    EXPECT_EQ(models.contains(0xa2b, 0x10), firstWins);
    EXPECT_EQ(models.contains(0xa2b, 0x20), !firstWins);
    EXPECT_FALSE(models.contains(0xa2b, 0x11));
    EXPECT_TRUE(models.contains(5, 1));
    EXPECT_TRUE(models.contains(5, 2));
    EXPECT_EQ(models.getVendorName(5), "");
    EXPECT_FALSE(models.contains(7, 1));
    EXPECT_EQ(models.getVendorName(7), "Unknown");

    const std::vector<std::string> events = Events("utils/supportedmodels");
    // Loaded by one of the threads only.
    EXPECT_EQ(
        std::count(events.begin(), events.end(), "TRACE|load|void SANEBackendVREX::SupportedModels::load()"),
        1);
    EXPECT_THAT(events, Contains("ERROR|loadConfigs|Failed to parse '" + OemConf("broken") + "'"));
    EXPECT_THAT(events, Contains("TRACE|loadConfigs|No such file: " + OemConf("empty")));
    EXPECT_THAT(events, Contains("DEBUG|load|Sorted vector of 3 pids"));
    EXPECT_THAT(events, Contains("DEBUG|load|m_vendorModels.size()=2"));
    EXPECT_THAT(events, Contains("DEBUG|contains|contains(vid = 7, pid = 1)"));
    EXPECT_THAT(events, Contains("DEBUG|contains|No models for vendor 7"));
    // An unlisted product of a listed vendor is refused without a message of its own.
    EXPECT_EQ(std::count_if(
                  events.begin(), events.end(),
                  [](const std::string& e) { return e.find("No models for vendor") != std::string::npos; }),
              1);

    // Later changes to the packages are not seen by this process.
    WriteFile(OemConf("late"), "VID=9\nPIDS=\"1\"\n");
    EXPECT_FALSE(SupportedModels::instance().contains(9, 1));
}

}  // namespace
