// The locale's default paper, with locales built by localedef into a private LOCPATH.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/utils/pagesizecp.h"

namespace {

class LocalePaperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vrex-locales.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        s_dir = pattern;
        // Locale directory name, and the source it is built from.
        const std::pair<const char*, const char*> locales[] = {
            {"en_US.UTF-8", "en_US"},
            {"en_GB.UTF-8", "en_GB"},
            {"fr_CA.UTF-8", "fr_CA"},
            {"es_MX", "es_MX"},
            // Names that hide the source's territory: a lower-case one, and ones without the form.
            {"en_us", "en_US"},
            {"usletter", "en_US"},
            {"ast_US", "en_US"},
            {"ast_ES", "en_GB"},
        };
        // Built side by side: one at a time takes seconds each.
        std::string command = "status=0; pids=;";
        for (const auto& [name, source] : locales)
            command += std::string(" localedef -c -i ") + source + " -f UTF-8 " + s_dir + "/" + name +
                       " >/dev/null 2>&1 & pids=\"$pids $!\";";
        command += " for p in $pids; do wait $p || status=1; done; exit $status";
        ASSERT_EQ(std::system(command.c_str()), 0) << command << " (is the locales package installed?)";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }
    void SetUp() override {
        setenv("LOCPATH", s_dir.c_str(), 1);
        unsetenv("LC_ALL");
        unsetenv("LANG");
    }
    void TearDown() override {
        unsetenv("LC_PAPER");
        std::setlocale(LC_PAPER, "C");
        unsetenv("LOCPATH");
    }
    static std::string s_dir;
};
std::string LocalePaperTest::s_dir;

TEST_F(LocalePaperTest, TerritoryOrPaperWidthChooses) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "Letter"},
        {"en_GB.UTF-8", "A4"},
        {"fr_CA.UTF-8", "Letter"},
        {"es_MX", "Letter"},
        // The territory must be upper case: its paper width is not asked then.
        {"en_us", "A4"},
        // Without the two-letter territory form the paper width decides.
        {"usletter", "Letter"},
        {"ast_US", "Letter"},
        {"ast_ES", "A4"},
        {"C", "A4"},
        // A locale that cannot be set.
        {"xx_US.nothing", "A4"},
    };
    for (const auto& [locale, paper] : cases) {
        std::setlocale(LC_PAPER, "C");
        setenv("LC_PAPER", locale, 1);
        EXPECT_STREQ(get_page_format_for_default_locale(), paper) << locale;
        // The paper category stays as the environment sets it (unchanged when it cannot be set).
        const std::string expected = std::string(locale) == "xx_US.nothing" ? "C" : locale;
        EXPECT_STREQ(std::setlocale(LC_PAPER, nullptr), expected.c_str()) << locale;
    }
}

TEST_F(LocalePaperTest, EnvironmentOrderIsLcAllLcPaperLang) {
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_STREQ(get_page_format_for_default_locale(), "Letter");
    setenv("LC_PAPER", "en_GB.UTF-8", 1);
    EXPECT_STREQ(get_page_format_for_default_locale(), "A4");
    setenv("LC_ALL", "fr_CA.UTF-8", 1);
    EXPECT_STREQ(get_page_format_for_default_locale(), "Letter");
    unsetenv("LC_ALL");
}

}  // namespace
