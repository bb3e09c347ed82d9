// The options each of the emulator's scanner models gets from the capabilities it reports over TCP,
// with and without the model configuration's overrides: the option list, the descriptor rules for
// every option in every state, and every offered resolution delivered exactly for every source and mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/KSRPCapsResolution.h"
#include "Cmn/KSRPSDK/KSRPSession.h"
#include "OptionSet.h"
#include "backend/resolutionchoice.h"
#include "backend/utils/maincp.h"
#include "backend_config/ConfigRoots.h"
#include "tools/scanner_emulator/Emulator.h"

namespace {

using namespace KestrinFramework;
using KSRPSDK::KSRPCapabilities;
using KSRPSDK::KSRPCapsResolution;
using KSRPSDK::KSRPParamImageComposition;
using KSRPSDK::KSRPParamResolution;
using optiontest::OptionSet;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The capabilities a session reads from the emulator running the model of the configuration text.
void ReadCaps(const std::string& config, KSRPCapabilities& caps) {
    // A failing ASSERT returns from this helper only, so the caller has to look for a fatal
    // failure before it uses the capabilities.
    scanemu::EmulatorConfig parsed;
    std::string error;
    ASSERT_TRUE(scanemu::parseConfigText(config, parsed, error)) << error;
    scanemu::Emulator emulator(parsed);
    // Port 0 lets the system pick a free port, so the real number can be read from the emulator
    // only after the start.
    ASSERT_TRUE(emulator.start("127.0.0.1", 0, error)) << error;
    Common::Net::STCPDeviceInfo info;
    info.ipAddress = "127.0.0.1";
    info.port = emulator.port();
    info.connectTimeout = 2000;
    info.readCommandTimeout = 2000;
    info.errorRetryCount = 0;
    Common::SDevice device;
    ASSERT_EQ(device.open(info), Common::SDeviceRes::SUCCESS);
    Common::SEmptyCallback cancel;
    KSRPSDK::KSRPContinueWaitHostStart host;
    // Locals are destroyed in reverse order: the session goes before the device, callback and host
    // objects it was built on, and the emulator goes last.
    KSRPSDK::KSRPSession session(device, cancel, host, KSRPSDK::KSRPSessionConfig());
    session.setCmdWaitTimeout(1000);
    ASSERT_EQ(session.getCapabilities(caps), KSRPSDK::KSRPRes::SUCCESS);
    ASSERT_TRUE(caps.filled);
    device.close();
}

// The position in the list is the option number. The empty name at 0 is the option count and
// "preview" is 1, which the test below relies on.
const std::vector<std::string> kWithSource = {"",           "preview",     "[Image Quality]",
                                              "mode",       "resolution",  "[Scan Area]",
                                              "doc-source", "page-format", "tl-x",
                                              "tl-y",       "br-x",        "br-y"};
// The same list without "doc-source": a device with a single source has nothing to choose, so the
// option is not offered.
const std::vector<std::string> kOneSource = {
    "",     "preview", "[Image Quality]", "mode", "resolution", "[Scan Area]", "page-format", "tl-x", "tl-y",
    "br-x", "br-y"};

// One row of the test: what the emulated scanner reports, what the model configuration adds, and
// what the options must then look like.
struct Model {
    const char* name;
    // Settings for the emulator; whatever is not named here keeps the emulator's default.
    const char* config;
    // The model's hardware options in vrex.conf ("" for no entry), and the lists they must give.
    const char* modelConfig;
    // An empty list means no override is expected, and then neither this list nor configuredModes
    // is compared.
    std::vector<SANE_Word> configuredResolutions;
    std::vector<std::string> configuredModes;
    std::vector<std::string> options;
    std::vector<std::string> sources;  // doc-source entries, whether offered or not
    // Compared only when the device starts on a source that is not a feeder.
    bool previewSelectable;
    // Offered resolutions that no pair of the source's and mode's set reaches by whole factors.
    std::vector<std::string> undeliverable = {};
};

class ModelOptions : public ConfigRootsFixture {
protected:
    void SetUp() override {
        ConfigRootsFixture::SetUp();
        // LC_PAPER is the locale category for paper size. Fixing it keeps the results independent
        // of the settings of the machine that runs the test.
        setenv("LC_PAPER", "C", 1);
    }
    void TearDown() override {
        unsetenv("LC_PAPER");
        // Removing the variable does not undo a setlocale call already made in this process, so
        // the category is set back as well, before the base class cleans up.
        std::setlocale(LC_PAPER, "C");
        ConfigRootsFixture::TearDown();
    }
};

// Each model goes through the same path: read its capabilities, add any configured overrides,
// build the options, check them in their starting state, then walk through every source, mode and
// resolution.
TEST_F(ModelOptions, EveryModelGetsSoundOptionsAndExactResolutions) {
    const std::string flatbed = "Flatbed", simplex = "ADF Simplex";
    const std::string shortEdge = "ADF Duplex - Short-Edge Binding",
                      longEdge = "ADF Duplex - Long-Edge Binding";
    const std::vector<std::string> all = {flatbed, simplex, shortEdge, longEdge};
    const Model models[] = {
        {"default model", "", "", {}, {}, kWithSource, all, true},
        {"flatbed only without extended inquiry",
         "scanner_type = 0x04\nadditionals = 0\nmax_adf_length = 0\n",
         "",
         {},
         {},
         kOneSource,
         {flatbed},
         true},
        {"feeder simplex only",
         "scanner_type = 0x01\nmax_flatbed_length = 0\nmax_length = 18000\n",
         "",
         {},
         {},
         kOneSource,
         {simplex},
         false},
        {"duplex both ways",
         "scanner_type = 0xDD\nflatbed_alignment = 2\n",
         "",
         {},
         {},
         kWithSource,
         all,
         false},
        {"narrow feeder, grey only, few resolutions",
         "scanner_type = 0x01\nmax_width = 5000\ncompositions = 0x08\nresolutions = 0x0001\n"
         "fb_gray_resolutions = 0x0001\nadf_gray_resolutions = 0x0001\n",
         "",
         {},
         {},
         kOneSource,
         {simplex},
         false,
         // The colour words still hold 100 and 200 dpi, which 75 dpi does not reach.
         {"ADF Simplex, Grayscale - 256 Levels, 100 dpi", "ADF Simplex, Grayscale - 256 Levels, 200 dpi"}},
        {"turned sizes",
         "rotation_support = 1\ncurrent_orientation = 1\n",
         "",
         {},
         {},
         kWithSource,
         all,
         true},
        {"model configuration overrides",
         "",
         "<hwoption name=\"resolution\">200 1200</hwoption>\n"
         "<hwoption name=\"colorcompose\">gray256 bw_lineart</hwoption>\n",
         {200, 600, 1200},
         {"Grayscale - 256 Levels", "Black and White - Line Art"},
         kWithSource,
         all,
         true},
    };
    for (const Model& model : models) {
        SCOPED_TRACE(model.name);
        KSRPCapabilities caps;
        ReadCaps(model.config, caps);
        // The asserts in ReadCaps end only that function; without this line the test would go on
        // with capabilities that were never filled.
        if (HasFatalFailure()) return;
        // Zero stands for no override and is what the models without a configuration entry pass on
        // to the option set.
        unsigned configuredResolutions = 0, configuredCompositions = 0;
        if (model.modelConfig[0] != '\0') {
            // The entry carries the product name the emulator reported, because load_options is
            // asked for the model by that same name.
            WriteFile(std::string(SANEBackendVREX::ConfigParser::kConfigDir) + "/vrex.conf",
                      std::string("<vrexconfig><model modelstring=\"") + caps.product.c_str() + "\">" +
                          model.modelConfig + "</model></vrexconfig>\n");
            SANEBackendVREX::ConfigParser::hwoption_set_t configured = {};
            ASSERT_TRUE(SANEBackendVREX::ConfigParser::load_options(caps.product.c_str(), &configured));
            ASSERT_EQ(configured.found, 1);
            // The configured text is turned into a bit set here. The offered list may hold more
            // than the text names: "200 1200" is expected to give 200, 600 and 1200.
            configuredResolutions = SANEBackendVREX::ConfigParser::getResolutions(configured.resolution);
            configuredCompositions = SANEBackendVREX::ConfigParser::getComposition(configured.colorcompose);
        }
        OptionSet set(caps, configuredResolutions, configuredCompositions);
        if (!model.configuredResolutions.empty()) {
            const SANE_Word* list = set.resolution->get_descriptor()->constraint.word_list;
            // Element 0 is the length, so the values run from list + 1 up to but not including
            // list + 1 + list[0]. With three resolutions these are elements 1 to 3.
            EXPECT_THAT(std::vector<SANE_Word>(list + 1, list + 1 + list[0]),
                        ElementsAreArray(model.configuredResolutions));
            EXPECT_THAT(set.stringList("mode"), ElementsAreArray(model.configuredModes));
        }
        EXPECT_THAT(set.names(), ElementsAreArray(model.options));
        // The count includes option 0 itself, just as the expected list includes its empty name.
        EXPECT_EQ(set.getWord(""), static_cast<SANE_Word>(model.options.size()));
        SANE_Int previewCap = set.descriptor(1)->cap;
        // A feeder as the starting source takes soft select away from the preview, so the expected
        // value applies to the other models only.
        if (!set.source->is_adf()) {
            EXPECT_EQ((previewCap & SANE_CAP_SOFT_SELECT) != 0, model.previewSelectable);
        }
        std::vector<std::string> sources;
        // Read from the source option itself, not looked up by name, because a device with one
        // source does not offer "doc-source" but the option still holds its entry. The list ends
        // at its null pointer.
        for (const SANE_String_Const* p = set.source->get_descriptor()->constraint.string_list; *p; ++p)
            sources.push_back(*p);
        EXPECT_THAT(sources, ElementsAreArray(model.sources));
        EXPECT_THAT(set.problems(), IsEmpty());

        // Filled in the order of source, mode and resolution, which is the order the expected list
        // must follow.
        std::vector<std::string> undeliverable;
        for (const std::string& source : sources) {
            set.source->control(SANE_ACTION_SET_VALUE, const_cast<char*>(source.c_str()), nullptr);
            // The descriptor rules are checked again after each change of source, since the change
            // also affects other options, such as the preview.
            EXPECT_THAT(set.problems(), IsEmpty()) << source;
            for (const std::string& mode : set.stringList("mode")) {
                ASSERT_EQ(set.setText("mode", mode), SANE_STATUS_GOOD);
                // What the device can do depends on both source and mode, so the set is worked out
                // anew after each change of either one.
                const unsigned resolutionSet = SANEBackendVREX::getResolutions(
                    caps, set.source->is_adf(), static_cast<KSRPParamImageComposition::E>(set.mode->bv()));
                // Fetched after the mode was set, so the loop runs over the resolutions that
                // belong to this source and mode.
                const SANE_Word* list = set.descriptor(set.find("resolution"))->constraint.word_list;
                for (SANE_Word i = 1; i <= list[0]; ++i) {
                    SANE_Word r = list[i];
                    ASSERT_EQ(set.setWord("resolution", r), SANE_STATUS_GOOD);
                    // A resolution taken from the option's own list has to be accepted as it is,
                    // without rounding.
                    EXPECT_EQ(set.info & SANE_INFO_INEXACT, 0);
                    // The result is a device resolution and a whole scale factor for each axis. A
                    // request for 600 dpi could, for example, be met by 300 dpi scaled by 2.
                    unsigned sx = 0, sy = 0;
                    KSRPParamResolution::E dx, dy;
                    const KSRPParamResolution::E requested =
                        static_cast<KSRPParamResolution::E>(set.resolution->bv());
                    SANEBackendVREX::calculateResolutionAndGetResultScale(requested, resolutionSet, sx, sy,
                                                                          dx, dy);
                    const std::string what = source + ", " + mode + ", " + std::to_string(r) + " dpi";
                    // The product must be the requested number even where the device cannot scan
                    // at that resolution; whether it can is a separate question, asked below.
                    EXPECT_EQ(static_cast<int>(dx * sx), r) << what;
                    EXPECT_EQ(static_cast<int>(dy * sy), r) << what;
                    // Collected instead of failed at once, because some models are expected to
                    // have such resolutions. With 75 dpi alone, 150 and 300 are whole multiples,
                    // but 100 and 200 are not.
                    if (!SANEBackendVREX::isResolutionDeliverable(requested, resolutionSet)) {
                        undeliverable.push_back(what);
                    } else if (resolutionSet != 0) {
                        // The chosen device resolution must be one the device has for this source
                        // and mode. An empty set gives nothing to compare with, so it is left out.
                        EXPECT_NE(resolutionSet & KSRPCapsResolution::FromDpi(dx, dy), 0u)
                            << what << ": the device lacks " << dx << "x" << dy;
                    }
                }
            }
        }
        // The whole list is compared, so the test fails when a resolution can no longer be
        // delivered and also when one listed here becomes deliverable.
        EXPECT_THAT(undeliverable, ElementsAreArray(model.undeliverable));
    }
}

}  // namespace
