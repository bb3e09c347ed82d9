// The model configuration files of /usr/local/etc/sane.d, in a private mount namespace.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ConfigRoots.h"
#include "backend/utils/maincp.h"

using SANEBackendVREX::ConfigParser;
using SANEBackendVREX::ScannerType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Writes small XML files into one directory and checks what ConfigParser makes of them. A test
// installs its files first and calls the parser afterwards. load_info gathers the network switch
// and the scanner list over the files, while load_options looks up one model and fills a record
// the caller has zeroed. Together the expectations fix the reading order: vrex.conf first, then
// the names containing "vrex-" as the directory lists them.
const std::string kDir = "/usr/local/etc/sane.d/";

typedef std::vector<std::pair<std::string, std::string>> Files;  // name in kDir, content

class ModelConfigTest : public ConfigRootsFixture {
protected:
    void SetUp() override {
        ConfigRootsFixture::SetUp();
        // The paper default of "pageformat" follows LC_PAPER; "C" gives A4.
        unsetenv("LC_ALL");
        // LC_ALL outranks the single locale categories, so this value counts only once the line
        // before has removed it.
        setenv("LC_PAPER", "C", 1);
    }
    void TearDown() override {
        unsetenv("LC_PAPER");
        ConfigRootsFixture::TearDown();
    }
    // Clears the directory first, so that files of an earlier table row are not read again. An
    // empty list leaves a bare directory, not a missing one. A name such as "vrex-dir/x" relies on
    // WriteFile creating the parent directory.
    void Install(const Files& files) {
        std::filesystem::remove_all(kDir);
        MakeDirs(kDir);
        for (const auto& [name, content] : files) WriteFile(kDir + name, content);
    }
    // The entry names of kDir in the order the directory lists them.
    static std::vector<std::string> Listing() {
        std::vector<std::string> names;
        // Needs the directory to exist, so Install comes first.
        DIR* dir = opendir(kDir.c_str());
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
        return names;
    }
    // Gives numbers of 0 and empty texts. Tests where load_options fills nothing in, as with no
    // valid file, compare against these values.
    static ConfigParser::hwoption_set_t Zeroed() {
        ConfigParser::hwoption_set_t options;
        std::memset(&options, 0, sizeof options);
        return options;
    }
};

std::string Config(const std::string& body, const std::string& root = "vrexconfig") {
    return "<?xml version=\"1.0\"?>\n<" + root + ">\n" + body + "\n</" + root + ">\n";
}

std::string Network(const std::string& text) {
    return "<option name=\"network\">" + text + "</option>";
}

// load_info returns the switch itself, not success. One readable file with the exact text "yes"
// turns it on, and a "no" in another file does not turn it off.
TEST_F(ModelConfigTest, NetworkSwitchNeedsExactlyYesInAnyFile) {
    struct Case {
        const char* what;
        Files files;
        bool network;
    };
    // The file name decides whether a file is read: "my-vrex-x" contains "vrex-" and counts, while
    // "vrex.conf.bak" and "vrexconf" do not. Case and blanks matter in the value, so "Yes" and "
    // yes" give false. Unusable entries are passed over and the good file beside them still
    // decides.
    const Case cases[] = {
        {"yes", {{"vrex.conf", Config(Network("yes"))}}, true},
        {"other case", {{"vrex.conf", Config(Network("Yes"))}}, false},
        {"blanks", {{"vrex.conf", Config(Network(" yes"))}}, false},
        {"no", {{"vrex.conf", Config(Network("no"))}}, false},
        {"no text", {{"vrex.conf", Config("<option name=\"network\"/>")}}, false},
        {"no name", {{"vrex.conf", Config("<option>yes</option>")}}, false},
        {"other option", {{"vrex.conf", Config("<option name=\"Network\">yes</option>")}}, false},
        {"in a vrex- file only",
         {{"vrex.conf", Config(Network("no"))}, {"vrex-extra.conf", Config(Network("yes"))}},
         true},
        {"vrex- anywhere in the name", {{"my-vrex-x", Config(Network("yes"))}}, true},
        {"no vrex- in the name",
         {{"vrex.conf.bak", Config(Network("yes"))}, {"vrexconf", Config(Network("yes"))}},
         false},
        {"root not checked", {{"vrex.conf", Config(Network("yes"), "other")}}, true},
        {"a later no does not switch off",
         {{"vrex.conf", Config(Network("yes"))}, {"vrex-a", Config(Network("no"))}},
         true},
        {"broken file", {{"vrex.conf", "<vrexconfig>" + Network("yes")}}, false},
        {"directory and bomb beside a good file",
         {{"vrex-dir/x", ""},
          {"vrex-bomb",
           "<!DOCTYPE v [<!ENTITY a \"yes\">]><vrexconfig><option "
           "name=\"network\">&a;</option></vrexconfig>"},
          {"vrex-good", Config(Network("yes"))}},
         true},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        Install(c.files);
        std::vector<ScannerType> types;
        EXPECT_EQ(ConfigParser::load_info(&types), c.network) << c.what;
        EXPECT_THAT(types, IsEmpty()) << c.what;
    }
    // The directory itself is missing now, unlike in the last row, where it is merely empty.
    std::filesystem::remove_all(kDir);
    EXPECT_FALSE(ConfigParser::load_info(nullptr));
}

// One entry is added for each model element, behind what the caller's list already holds. The type
// is 1 for "usb" and 2 for "net"; anything else, whether absent, "USB" or "both", becomes 3.
TEST_F(ModelConfigTest, ScannerTypesOfAllFilesAreAppended) {
    Install(
        {{"vrex.conf",
          Config("<model modelstring=\"A\" type=\"usb\"/>\n<model modelstring=\"B\" type=\"net\"/>\n"
                 "<model modelstring=\"C\"/><model modelstring=\"D\" type=\"USB\"/>"
                 "<model type=\"usb\"/><Model modelstring=\"skipped\"/>",
                 "anyroot")},
         {"vrex-more",
          Config(
              "<model modelstring=\"E\" type=\"both\"><hwoption name=\"adf\">simplex</hwoption></model>")}});
    std::vector<ScannerType> types(1);
    types[0] = {"kept", 2};
    EXPECT_FALSE(ConfigParser::load_info(&types));
    std::vector<std::pair<std::string, int>> got;
    for (const ScannerType& t : types) got.emplace_back(t.modelstring.c_str(), t.type);
    // The element without a modelstring still gives an entry, with an empty name and type 1, while
    // the one spelled Model gives none. E is last because vrex.conf is read first.
    EXPECT_THAT(got, ElementsAre(std::make_pair("kept", 2), std::make_pair("A", 1), std::make_pair("B", 2),
                                 std::make_pair("C", 3), std::make_pair("D", 3), std::make_pair("", 1),
                                 std::make_pair("E", 3)));
}

TEST_F(ModelConfigTest, InfoIsLogged) {
    LogEverything();
    Install(
        {{"vrex.conf", Config(Network("yes") +
                              "<option name=\"network\"/><model modelstring=\"A\" type=\"net\"/><model/>")}});
    std::vector<ScannerType> types;
    ConfigParser::load_info(&types);
    // Messages follow the elements in document order. Absent texts and attributes are logged as
    // null, and the second, empty network option does not undo the "yes" before it.
    EXPECT_THAT(Events("utils/maincp"),
                ElementsAre("DEBUG|get_info|" + kDir + "vrex.conf configuration filename",
                            "TRACE|get_info|XXX:<option>", "TRACE|get_info|XXX: option network yes",
                            "TRACE|get_info|XXX:<option>", "TRACE|get_info|XXX: option network <null>",
                            "TRACE|get_info|XXX:<model>", "TRACE|get_info|\tmodelstring: <A> type: <2>",
                            "TRACE|get_info|XXX:<model>", "TRACE|get_info|\tmodelstring: <<null>> type: <3>",
                            "DEBUG|get_info|network_scan = 1"));
}

// Mixes usable entries with ones that must have no effect: the second "adf" value adds no source,
// the unknown name is ignored, and the last line is an option, not a hwoption, so 1200 must not
// replace the resolutions. "flatbed" counts even without text.
const char kFullModel[] =
    "<model modelstring=\"MX 1\" vendor=\"Kestrin\" id=\"7\" type=\"usb\">\n"
    "  <hwoption name=\"twainspec\">5</hwoption>\n"
    "  <hwoption name=\"sleep_after_scan_ms\">250</hwoption>\n"
    "  <hwoption name=\"adf\">simplex</hwoption>\n"
    "  <hwoption name=\"adf\">sideways</hwoption>\n"
    "  <hwoption name=\"flatbed\"/>\n"
    "  <hwoption name=\"resolution\" default=\"300\">75 150 300 600</hwoption>\n"
    "  <hwoption name=\"colorcompose\" default=\"gray256\">color24bit gray256</hwoption>\n"
    "  <hwoption name=\"pageformat\" default=\"letter\">a4 letter custom</hwoption>\n"
    "  <hwoption name=\"unknown\">x</hwoption>\n"
    "  <option name=\"resolution\">1200</option>\n"
    "</model>\n";

TEST_F(ModelConfigTest, ModelHardwareOptionsByKey) {
    // The model "MX" stands first and is a prefix of the name looked for; matching by prefix would
    // give twainspec 9 instead of 5.
    Install({{"vrex.conf",
              Config("<model modelstring=\"MX\"><hwoption name=\"twainspec\">9</hwoption></model>\n" +
                     std::string(kFullModel))}});
    ConfigParser::hwoption_set_t options = Zeroed();
    ASSERT_TRUE(ConfigParser::load_options("MX 1", &options));
    EXPECT_EQ(options.found, 1);
    EXPECT_EQ(options.twainspec, 5);
    EXPECT_EQ(options.sleep_after_scan_ms, 250);
    EXPECT_EQ(options.source, ConfigParser::kSourceFeeder | ConfigParser::kSourceFlatbed);
    EXPECT_STREQ(options.resolution, "75 150 300 600");
    EXPECT_STREQ(options.resolution_default, "300");
    EXPECT_STREQ(options.colorcompose, "color24bit gray256");
    EXPECT_STREQ(options.colorcompose_default, "gray256");
    EXPECT_STREQ(options.pageformat, "a4 letter custom");
    // The default of the page formats is the locale's paper, lower-cased, whatever the attribute says.
    EXPECT_STREQ(options.pageformat_default, "a4");
    EXPECT_STREQ(options.vendor, "Kestrin");
}

// A later file that holds the model replaces the whole record and is not merged into it; one
// without the model changes nothing.
TEST_F(ModelConfigTest, LaterFileHoldingTheModelReplacesEverything) {
    // Has no twainspec option, and the table expects 3 for it: neither the 5 of the first file nor
    // the zeroed value.
    const std::string second =
        Config("<model modelstring=\"MX 1\"><hwoption name=\"adf\">duplex</hwoption></model>");
    const std::string without = Config("<model modelstring=\"other\"><hwoption name=\"flatbed\"/></model>");
    // The two outcomes differ: result tells whether a file with the right root was read, found
    // whether the model was taken from it.
    struct Case {
        const char* what;
        Files files;
        bool result;
        int found;
        int twainspec;
        unsigned source;
        const char* resolution;
        const char* vendor;
    };
    // Source 5 is feeder with flatbed, 3 is feeder with duplex. An element without children is
    // passed over, so the call gives true but found stays 0. Under another root even the full
    // model gives false.
    const Case cases[] = {
        {"only vrex.conf", {{"vrex.conf", Config(kFullModel)}}, true, 1, 5, 5, "75 150 300 600", "Kestrin"},
        {"absent from a later valid file",
         {{"vrex.conf", Config(kFullModel)}, {"vrex-b", without}},
         true,
         1,
         5,
         5,
         "75 150 300 600",
         "Kestrin"},
        {"in a later file", {{"vrex.conf", Config(kFullModel)}, {"vrex-b", second}}, true, 1, 3, 3, "", ""},
        {"later file of another root",
         {{"vrex.conf", Config(kFullModel)}, {"vrex-b", Config("<model modelstring=\"MX 1\"/>", "other")}},
         true,
         1,
         5,
         5,
         "75 150 300 600",
         "Kestrin"},
        {"empty element passed over",
         {{"vrex.conf", Config("<model modelstring=\"MX 1\"/>")}},
         true,
         0,
         0,
         0,
         "",
         ""},
        {"no valid file",
         {{"vrex.conf", Config(kFullModel, "other")}, {"vrex-c", "<broken"}},
         false,
         0,
         0,
         0,
         "",
         ""},
        {"no file", {}, false, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        Install(c.files);
        ConfigParser::hwoption_set_t options = Zeroed();
        EXPECT_EQ(ConfigParser::load_options("MX 1", &options), c.result) << c.what;
        EXPECT_EQ(options.found, c.found) << c.what;
        EXPECT_EQ(options.twainspec, c.twainspec) << c.what;
        EXPECT_EQ(options.source, c.source) << c.what;
        EXPECT_STREQ(options.resolution, c.resolution) << c.what;
        EXPECT_STREQ(options.vendor, c.vendor) << c.what;
    }
}

TEST_F(ModelConfigTest, TwoVrexFilesHoldingTheModelTheOneListedLastWins) {
    Install(
        {{"vrex-a", Config("<model modelstring=\"M\"><hwoption name=\"twainspec\">1</hwoption></model>")},
         {"vrex-b", Config("<model modelstring=\"M\"><hwoption name=\"twainspec\">2</hwoption></model>")}});
    // The file system chooses this order, so the test reads it back; nothing changes the directory
    // between here and the lookup.
    const std::vector<std::string> order = Listing();
    ASSERT_EQ(order.size(), 2u);
    ConfigParser::hwoption_set_t options = Zeroed();
    ASSERT_TRUE(ConfigParser::load_options("M", &options));
    EXPECT_EQ(options.twainspec, order.back() == "vrex-a" ? 1 : 2);
}

TEST_F(ModelConfigTest, AbsentAttributesAndTextsReadAsEmpty) {
    const std::string longText(300, '7');
    // The first model has no modelstring. It is there for the lookups at the end, where an empty
    // name must not match it.
    Install({{"vrex.conf", Config("<model><hwoption name=\"adf\">duplex</hwoption></model>\n"
                                  "<model modelstring=\"M\">\n"
                                  "  <hwoption>no name</hwoption>\n"
                                  "  <hwoption name=\"twainspec\"/>\n"
                                  "  <hwoption name=\"sleep_after_scan_ms\">99999999999999</hwoption>\n"
                                  "  <hwoption name=\"resolution\">" +
                                  longText +
                                  "</hwoption>\n"
                                  "  <hwoption name=\"colorcompose\" default=\"" +
                                  longText +
                                  "\"/>\n"
                                  "  <hwoption name=\"pageformat\"/>\n"
                                  "  <hwoption name=\"adf\">duplex</hwoption>\n"
                                  "  <hwoption name=\"adf\"/>\n"
                                  "</model>")}});
    ConfigParser::hwoption_set_t options = Zeroed();
    ASSERT_TRUE(ConfigParser::load_options("M", &options));
    EXPECT_EQ(options.found, 1);
    // A twainspec element without text reads as 0, whereas leaving the element out gives 3, as the
    // replacement test expects.
    EXPECT_EQ(options.twainspec, 0);
    EXPECT_EQ(options.sleep_after_scan_ms, 2147483647);
    EXPECT_EQ(options.source, ConfigParser::kSourceFeeder | ConfigParser::kSourceDuplex);
    // The list keeps 255 of the 300 characters and the default further down keeps 31; the rest is
    // dropped without failing the call.
    EXPECT_EQ(std::string(options.resolution), longText.substr(0, 255));
    EXPECT_STREQ(options.resolution_default, "");
    EXPECT_STREQ(options.colorcompose, "");
    EXPECT_EQ(std::string(options.colorcompose_default), longText.substr(0, 31));
    EXPECT_STREQ(options.pageformat, "");
    EXPECT_STREQ(options.pageformat_default, "a4");
    EXPECT_STREQ(options.vendor, "");

    // An empty or null model string looks for nothing; a null record reads nothing.
    options = Zeroed();
    // True because a valid file was read, although found stays 0: the model without a modelstring
    // is no match for an empty name.
    EXPECT_TRUE(ConfigParser::load_options("", &options));
    EXPECT_TRUE(ConfigParser::load_options(nullptr, &options));
    EXPECT_EQ(options.found, 0);
    EXPECT_FALSE(ConfigParser::load_options("M", nullptr));
}

TEST_F(ModelConfigTest, OptionsLookupIsLogged) {
    LogEverything();
    Install({{"vrex.conf",
              Config("<model modelstring=\"M\" id=\"4\"><hwoption name=\"flatbed\">x</hwoption></model>")}});
    ConfigParser::hwoption_set_t options = Zeroed();
    ConfigParser::load_options("M", &options);
    // Attributes are logged first, then the match, then the option being set. The line break
    // ending the last entry belongs to the message.
    EXPECT_THAT(Events("utils/maincp"),
                ElementsAre("DEBUG|load_options| modelstr <M>",
                            "DEBUG|get_model|filename <" + kDir + "vrex.conf> modelstr <M>",
                            "TRACE|get_model|XXX:<model>", "TRACE|get_model|\tvendor: <<null>>",
                            "TRACE|get_model|\tid: <4>", "TRACE|get_model|\tmodelstring: <M>",
                            "TRACE|get_model|Model found", "TRACE|parse_config_model|XXX:<hwoption>",
                            "DEBUG|set_config_option|Option: <flatbed>=<x>\n"));
}

}  // namespace
