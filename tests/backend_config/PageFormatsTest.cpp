// The page-format list file of the driver package, read from /opt in a private mount namespace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "ConfigRoots.h"
#include "backend/utils/pagesizecp.h"

using SANEBackendVREX::PageFromats;
using SANEBackendVREX::TPageFormat;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Writes the page-format list to its fixed path, has it read into a vector and compares the
// entries as plain tuples, which the matchers can check in one step. Formats are added behind what
// the vector already holds, and a file that can't be used leaves it as it was. The return value
// therefore speaks of the file, not of the number of formats. Printing is checked through the log
// alone.
typedef std::tuple<std::string, std::string, int, int, int, int> Row;  // code, name, x, y, pxu_x, pxu_y

std::vector<Row> Rows(const std::vector<TPageFormat>& list) {
    std::vector<Row> rows;
    for (const TPageFormat& f : list)
        rows.emplace_back(f.code.c_str(), f.name.c_str(), f.x, f.y, f.pxu_x, f.pxu_y);
    return rows;
}

class PageFormatsTest : public ConfigRootsFixture {
protected:
    static void WriteList(const std::string& content) { WriteFile(PageFromats::kPageFormatFile, content); }
};

TEST_F(PageFormatsTest, FormatsInDocumentOrderAppendedToTheList) {
    // Numbers are read as far as they go: " 216mm" gives 216, "+279" gives 279 and "abc" gives 0.
    // Values beyond an int stop at its limits, and absent ones are 0. An element named PageFormat
    // is skipped because case matters, but a missing code does not exclude an entry.
    WriteList(
        "<?xml version=\"1.0\"?>\n<nameconfig>\n"
        "  <!-- formats -->\n"
        "  <pageformat code=\"a4\" x=\"210\" y=\"297\" pxu_x=\"9921\" pxu_y=\"14031\">A4</pageformat>\n"
        "  <PageFormat code=\"skipped\" x=\"1\" y=\"1\" pxu_x=\"1\" pxu_y=\"1\">Skipped</PageFormat>\n"
        "  <other code=\"skipped\"/>\n"
        "  <pageformat code=\"letter\" x=\" 216mm\" y=\"+279\" pxu_x=\"10200\" "
        "pxu_y=\"13200\">Letter</pageformat>\n"
        "  <pageformat code=\"custom\" x=\"0\" y=\"0\" pxu_x=\"0\" pxu_y=\"0\"/>\n"
        "  <pageformat x=\"abc\" y=\"-5\" pxu_x=\"99999999999999999999\" pxu_y=\"-99999999999\">No "
        "code</pageformat>\n"
        "  <pageformat code=\"bare\">Bare &amp; plain</pageformat>\n"
        "</nameconfig>\n");
    std::vector<TPageFormat> list(1);
    list[0].code = "kept";
    ASSERT_TRUE(PageFromats::getPageFormatList(list));
    EXPECT_THAT(
        Rows(list),
        ElementsAre(Row("kept", "", 0, 0, 0, 0), Row("a4", "A4", 210, 297, 9921, 14031),
                    Row("letter", "Letter", 216, 279, 10200, 13200), Row("custom", "", 0, 0, 0, 0),
                    Row("", "No code", 0, -5, INT_MAX, INT_MIN), Row("bare", "Bare & plain", 0, 0, 0, 0)));
}

// A valid root is enough for true; pageformats is a different element name and adds nothing.
TEST_F(PageFormatsTest, RootWithoutFormatsGivesTrueAndNothing) {
    WriteList("<nameconfig><pageformats/></nameconfig>");
    std::vector<TPageFormat> list;
    EXPECT_TRUE(PageFromats::getPageFormatList(list));
    EXPECT_THAT(list, IsEmpty());
}

TEST_F(PageFormatsTest, UnusableFilesGiveFalseAndLeaveTheListAlone) {
    LogEverything();
    const std::string path = PageFromats::kPageFormatFile;
    // Three stages of refusal, each with its own message: an empty file, XML that does not parse,
    // and a well-formed document with the wrong root.
    const std::pair<std::string, std::string> cases[] = {
        {"", "ftell(" + path + ") return: <%l>"},
        {"<nameconfig>", "xml parse failed"},
        {"<vrexconfig><pageformat code=\"a4\"/></vrexconfig>", "document is not of <nameconfig> type"},
    };
    for (const auto& [content, message] : cases) {
        WriteList(content);
        std::vector<TPageFormat> list(2);
        EXPECT_FALSE(PageFromats::getPageFormatList(list)) << content;
        EXPECT_EQ(list.size(), 2u);
        EXPECT_THAT(Events("utils/common"), testing::Contains(testing::EndsWith("|" + message))) << content;
    }
    // A missing file is told apart from an empty one by its message.
    unlink(PageFromats::kPageFormatFile);
    std::vector<TPageFormat> list;
    EXPECT_FALSE(PageFromats::getPageFormatList(list));
    EXPECT_THAT(Events("utils/common"),
                testing::Contains("ERROR|open_config_file|file does not exists(" + path + ")"));
}

// The package's file is the one read, whatever the front end's working directory holds.
TEST_F(PageFormatsTest, WorkingDirectoryDoesNotChooseTheFile) {
    WriteList(
        "<nameconfig><pageformat code=\"a4\" x=\"210\" y=\"297\" pxu_x=\"9921\" "
        "pxu_y=\"14031\">A4</pageformat></nameconfig>");
    // With m_dir as the working directory, a path lacking its leading slash would lead to this
    // file and bring in "evil".
    const std::string lure = m_dir + "/opt/norv/trd-common/bin/scanner/share/pagesize.xml";
    WriteFile(lure, "<nameconfig><pageformat code=\"evil\">Evil</pageformat></nameconfig>");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    std::vector<TPageFormat> list;
    const bool read = PageFromats::getPageFormatList(list);
    // Goes back before the result is checked, so that a failed expectation does not leave later
    // tests in the other directory.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(read);
    EXPECT_THAT(Rows(list), ElementsAre(Row("a4", "A4", 210, 297, 9921, 14031)));
}

TEST_F(PageFormatsTest, PrintLogsEveryFormatAtDebugLevel) {
    LogEverything();
    std::vector<TPageFormat> list(2);
    // The fields start with the four numbers, then code and name, unlike a Row, which starts with
    // the texts.
    list[0] = {210, 297, 9921, 14031, "a4", "A4"};
    list[1] = {0, 0, 0, 0, "custom", "Custom"};
    PageFromats::print(&list);
    // A null list is accepted and logs the heading alone, which is the last expected line.
    PageFromats::print(nullptr);
    EXPECT_THAT(Events("utils/pagesizecp"),
                ElementsAre("DEBUG|print|[print] current page format list: ",
                            "DEBUG|print|[print]\ta4 - A4 (210,297) pxu(9921, 14031)",
                            "DEBUG|print|[print]\tcustom - Custom (0,0) pxu(0, 0)",
                            "DEBUG|print|[print] current page format list: "));
}

}  // namespace
