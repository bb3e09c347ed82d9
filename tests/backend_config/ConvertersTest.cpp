// The model configuration's text converters and the directory lister.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "ConfigRoots.h"
#include "backend/utils/maincp.h"

using KestrinFramework::TKFString;
using SANEBackendVREX::ConfigParser;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Narrows the log to the converters' own logger, so events from other loggers cannot upset the
// exact comparisons below.
class ConvertersTest : public TraceLogFixture {
protected:
    std::vector<std::string> events() { return Events("utils/maincp"); }
};

TEST_F(ConvertersTest, ResolutionsStopAtTheFirstUnknownValue) {
    // Each resolution has its own bit: 75, 150, 300 and 600 set bits 0, 2, 4 and 7, which gives
    // 0x95. A repeated value sets the same bit again. "75abc" still counts as 75, but the rest of
    // the word then ends the scan, so 100 is not reached; a number too large to represent ends it
    // as well.
    const std::pair<std::string, unsigned> cases[] = {
        {"75 150 300 600", 0x95},
        {"75 123 300", 0x1},
        {"", 0},
        {"100 200 1200 2400 4800 9600",
         (1u << 1) | (1u << 3) | (1u << 11) | (1u << 13) | (1u << 15) | (1u << 17)},
        {" \t75\n100 ", 0x3},
        {"75abc 100", 0x1},
        {"abc 75", 0},
        {"99999999999999999999 75", 0},
        {"300 300", 0x10},
    };
    for (const auto& [text, mask] : cases) {
        // The converter takes a writable char*, so it gets a copy, and the comparison afterwards
        // shows that the text was left as it was.
        std::string copy = text;
        EXPECT_EQ(ConfigParser::getResolutions(copy.data()), mask) << text;
        EXPECT_EQ(copy, text);
    }
    EXPECT_EQ(ConfigParser::getResolutions(nullptr), 0u);
    const std::vector<std::string> logged = events();
    // Guards the indexing below. Entries 0 and 2 belong to the first and third cases, each call
    // having logged one event.
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged[0],
              "TRACE|getResolutions|find resolutions from config file: 75x75, 150x150, 300x300, 600x600");
    EXPECT_EQ(logged[2], "TRACE|getResolutions|find resolutions from config file: <void>");
}

TEST_F(ConvertersTest, CompositionKeywordsEndAfterLineArt) {
    // Line art is 1, halftone 2, gray 4 and color 8. Unknown words are skipped here, unlike in the
    // resolutions, so "gray256 other bw_halftone" gives 4 + 2 = 6. In the fifth case gray256
    // follows bw_lineart and is not counted: 8 + 2 + 1 = 11. Keywords must match whole and in
    // lower case.
    const std::pair<std::string, unsigned> cases[] = {
        {"color24bit gray256", 12},
        {"bw_lineart color24bit", 1},
        {"none of them", 0},
        {"gray256 other bw_halftone", 6},
        {"color24bit\tbw_halftone\nbw_lineart gray256", 11},
        {"COLOR24BIT gray256x", 0},
    };
    for (const auto& [text, mask] : cases) {
        std::string copy = text;
        EXPECT_EQ(ConfigParser::getComposition(copy.data()), mask) << text;
    }
    const std::vector<std::string> logged = events();
    ASSERT_GE(logged.size(), 3u);
    // The names come in the order of their bits, not in that of the text, where color stood first.
    EXPECT_EQ(logged[0], "TRACE|getComposition|find composition from config file: GRAY, RGB");
    EXPECT_EQ(logged[1], "TRACE|getComposition|find composition from config file: LINEART");
    EXPECT_EQ(logged[2], "TRACE|getComposition|find composition from config file: <void>");
}

TEST_F(ConvertersTest, PageFormatCodesAsAnOrderedSet) {
    std::set<TKFString<char>> codes;
    // Must be gone after the call: the set is replaced, not added to. The result 2 counts "letter"
    // once although it occurs twice.
    codes.insert("stale");
    std::string text = "letter a4\tletter ";
    EXPECT_EQ(ConfigParser::getPageFormatsSet(text.data(), codes), 2);
    std::vector<std::string> got;
    for (const TKFString<char>& code : codes) got.push_back(code.c_str());
    EXPECT_THAT(got, ElementsAre("a4", "letter"));
    EXPECT_THAT(events(), ElementsAre("TRACE|getPageFormatsSet|find page_format form config file: ",
                                      "TRACE|getPageFormatsSet|\ta4", "TRACE|getPageFormatsSet|\tletter"));
    std::string empty;
    EXPECT_EQ(ConfigParser::getPageFormatsSet(empty.data(), codes), 0);
    EXPECT_TRUE(codes.empty());
}

TEST_F(ConvertersTest, DirectoryListingOfEveryKind) {
    std::filesystem::create_directory(m_dir + "/sub");
    std::ofstream(m_dir + "/file") << "x";
    // The lister appends, so an entry already present stays in front. The order of the rest
    // depends on the file system, hence the unordered match; log.cfg and log.txt come from the log
    // fixture, and "." and ".." are left out.
    std::vector<TKFString<char>> names(1, "kept");
    ASSERT_TRUE(SANEBackendVREX::read_directory(m_dir.c_str(), &names));
    std::vector<std::string> got;
    for (const TKFString<char>& name : names) got.push_back(name.c_str());
    EXPECT_EQ(got.front(), "kept");
    EXPECT_THAT(got, UnorderedElementsAre("kept", "sub", "file", "log.cfg", "log.txt"));

    const std::string missing = m_dir + "/missing";
    EXPECT_FALSE(SANEBackendVREX::read_directory(missing.c_str(), &names));
    EXPECT_FALSE(SANEBackendVREX::read_directory<TKFString<char>>(nullptr, &names));
    // The element type is spelled out because it cannot be deduced from a null vector pointer.
    EXPECT_FALSE(SANEBackendVREX::read_directory<TKFString<char>>(m_dir.c_str(), nullptr));
    // Only the directory that failed to open is logged; the null arguments are refused silently.
    EXPECT_THAT(events(), ElementsAre("ERROR|read_directory|" + missing + " could not be open correctly"));
}

}  // namespace
