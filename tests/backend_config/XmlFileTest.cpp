// The whole-file XML loader: every failure has its message and a null result, hostile documents
// included, and libxml2 writes nothing to the front end's stderr.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"
#include "ConfigRoots.h"
#include "backend/utils/xmlfile.h"

using KestrinFramework::TKFString;
using SANEBackendVREX::XmlFile;
using ::testing::ElementsAre;

namespace {

class XmlFileTest : public TraceLogFixture {
protected:
    // The temporary stream is destroyed at the end of its statement, so the file is flushed and
    // closed before its path goes back to the caller. Binary mode writes the bytes as given.
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The root's name, or "" with the logged messages checked by the caller.
    std::string load(const std::string& path) {
        // A deliberately wrong, non-null start value: the check for null after a failed load
        // passes only if open_config_file has cleared the root itself.
        xmlNode* root = reinterpret_cast<xmlNode*>(this);
        std::string name;
        const std::string err = CaptureStderrOf([&] {
            xmlDoc* doc = XmlFile::open_config_file(path.c_str(), root);
            if (doc != nullptr) {
                EXPECT_NE(root, nullptr);
                // The name is copied while the document lives; the node and its text go with
                // xmlFreeDoc, which is the caller's duty after a successful load.
                name = reinterpret_cast<const char*>(root->name);
                xmlFreeDoc(doc);
            } else {
                EXPECT_EQ(root, nullptr);
            }
        });
        EXPECT_EQ(err, "") << path;
        return name;
    }
    std::vector<std::string> messages() { return Events("utils/common"); }
};

// Entity expansion bomb: lol0 is three letters and each later entity names the one before it ten
// times, so lol9 stands for 10^9 copies, about 3 GB of text. The file itself stays under a
// kilobyte, so the size limit cannot be what refuses it.
std::string BillionLaughs() {
    std::string dtd = "<!DOCTYPE vrexconfig [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k) refs += "&lol" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">\n";
    return "<?xml version=\"1.0\"?>\n" + dtd +
           "]>\n<vrexconfig><option name=\"&lol9;\">&lol9;</option></vrexconfig>\n";
}

// Nested(2) gives <a><a></a></a>. The tags balance at every depth from 1 up, so depth alone
// decides between the accepted 100 and the refused 100000.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

TEST_F(XmlFileTest, GoodDocumentsGiveTheirRoot) {
    EXPECT_EQ(load(write("plain.xml", "<?xml version=\"1.0\"?>\n<vrexconfig><option/></vrexconfig>")),
              "vrexconfig");
    EXPECT_EQ(load(write("doctype.xml", "<!DOCTYPE nameconfig>\n<nameconfig>&amp;&#65;</nameconfig>")),
              "nameconfig");
    EXPECT_EQ(load(write("nested.xml", Nested(100))), "a");
    EXPECT_THAT(messages(), ElementsAre());
}

TEST_F(XmlFileTest, EveryFailureIsLoggedAndGivesNull) {
    const std::string missing = m_dir + "/missing.xml";
    const std::string empty = write("empty.xml", "");
    const std::string dir = m_dir + "/dir.xml";
    std::filesystem::create_directory(dir);
    const std::string huge = m_dir + "/huge.xml";
    {
        std::ofstream(huge) << "<a>";
        // Growing the file after the stream has closed gives a length one byte over the limit
        // without writing 16 MB. The expected message names the size, so the check has to come
        // before parsing.
        std::filesystem::resize_file(huge, XmlFile::kMaxFileSize + 1);
    }
    struct Case {
        std::string path;
        std::string message;
    };
    // The write calls run while the table is built, so these files exist before the first load.
    // The external entity points at the empty file made above, which is there to be opened: the
    // refusal cannot come from a missing target.
    const Case cases[] = {
        {missing, "file does not exists(" + missing + ")"},
        {empty, "ftell(" + empty + ") return: <%l>"},
        {dir, "fopen(" + dir + ") failed: <Is a directory>"},
        {huge, "file too large(" + huge + "): 16777217 bytes, at most 16777216"},
        {write("garbage.xml", "vrexconfig"), "xml parse failed"},
        {write("cut.xml", "<vrexconfig><option name=\"network\">yes</opt"), "xml parse failed"},
        {write("noroot.xml", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n"), "xml parse failed"},
        {write("bomb.xml", BillionLaughs()), "xml parse failed"},
        {write("external.xml", "<!DOCTYPE vrexconfig [<!ENTITY e SYSTEM \"file://" + empty +
                                   "\">]><vrexconfig>&e;</vrexconfig>"),
         "xml parse failed"},
        {write("remote.xml",
               "<!DOCTYPE vrexconfig [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/p.dtd\"> %p;]>"
               "<vrexconfig/>"),
         "xml parse failed"},
        {write("deep.xml", Nested(100000)), "xml parse failed"},
    };
    for (const Case& c : cases) {
        // Set up anew for each case, because the check below wants exactly one message and one
        // left from the case before would break it.
        LogEverything();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(load(c.path), "") << c.path;
        // The time limit catches a loader that does refuse the document, but only after expanding
        // the bomb or waiting for the remote DTD.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.path;
        EXPECT_THAT(messages(), ElementsAre("ERROR|open_config_file|" + c.message)) << c.path;
    }
    xmlNode* root = nullptr;
    EXPECT_EQ(XmlFile::open_config_file(nullptr, root), nullptr);
}

TEST_F(XmlFileTest, RootTest) {
    xmlNode* root = nullptr;
    // A null document is a plain false with the "empty" message, the first of the two expected at
    // the end.
    EXPECT_FALSE(XmlFile::test_config_doc("vrexconfig", nullptr, nullptr));
    xmlDoc* doc = XmlFile::open_config_file(write("a.xml", "<vrexconfig/>").c_str(), root);
    ASSERT_NE(doc, nullptr);
    // On success the document stays with the caller, who frees it on the next line; nothing is
    // logged.
    EXPECT_TRUE(XmlFile::test_config_doc("vrexconfig", doc, root));
    xmlFreeDoc(doc);
    // A root of another name (also one in other case): false, and the document is freed by the test
    // (a leak here fails the sanitizer build).
    doc = XmlFile::open_config_file(write("b.xml", "<VrexConfig/>").c_str(), root);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(XmlFile::test_config_doc("vrexconfig", doc, root));
    // The list covers the whole test in order, so it also shows that the matching root in between
    // logged nothing.
    EXPECT_THAT(messages(), ElementsAre("ERROR|test_config_doc|empty <vrexconfig> configuration file",
                                        "ERROR|test_config_doc|document is not of <vrexconfig> type"));
}

}  // namespace
