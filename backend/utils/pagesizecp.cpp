/*
 * Fills a list of paper formats from an XML file, and separately picks Letter or A4 from the
 * process's locale. The list reader opens the document through XmlFile, turns its pageformat
 * elements into TPageFormat entries and frees the document itself. The locale function shares
 * nothing with it: it looks at the territory in the locale's name first and asks for the paper
 * width only when the name yields no territory.
 */
#include "backend/utils/pagesizecp.h"

#include <langinfo.h>
#include <libxml/tree.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend/utils/backendlog.h"
#include "backend/utils/xmlfile.h"
#include "backend/utils/xmltext.h"

using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("utils/pagesizecp");
    return logger;
}

}  // namespace

// The package keeps its other files under this directory too; a relative path would make the file a
// front end reads depend on its working directory.
const char PageFromats::kPageFormatFile[] = "/opt/norv/trd-common/bin/scanner/share/pagesize.xml";

bool PageFromats::getPageFormatList(std::vector<TPageFormat>& list) {
    return getPageFormatList(kPageFormatFile, list);
}

bool PageFromats::getPageFormatList(const char* path, std::vector<TPageFormat>& list) {
    xmlNode* root = nullptr;
    xmlDoc* doc = XmlFile::open_config_file(path, root);
    // This test also takes the null document of a failed open, and it frees a document with
    // another root, so returning here leaks nothing and must not free doc again.
    if (!XmlFile::test_config_doc("nameconfig", doc, root)) return false;
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        // The children also include the blank text and comments between elements.
        if (!XmlIsElement(node, "pageformat")) continue;
        TPageFormat format;
        format.code = XmlAttribute(node, "code").c_str();
        format.name = XmlText(doc, node).c_str();
        // An absent or non-numeric attribute reads as 0 and the format is still added.
        format.x = XmlDecimal(XmlAttribute(node, "x"));
        format.y = XmlDecimal(XmlAttribute(node, "y"));
        format.pxu_x = XmlDecimal(XmlAttribute(node, "pxu_x"));
        format.pxu_y = XmlDecimal(XmlAttribute(node, "pxu_y"));
        list.push_back(format);
    }
    // The nodes belong to doc, so it can be freed only after the loop.
    xmlFreeDoc(doc);
    return true;
}

void PageFromats::print(const std::vector<TPageFormat>* list) {
    static const char kFunction[] = "print";
    BACKEND_LOG(Log(), 1, kFunction, "[print] current page format list: ");
    if (list == nullptr) return;
    for (const TPageFormat& format : *list)
        BACKEND_LOG(Log(), 1, kFunction, "[print]\t%s - %s (%d,%d) pxu(%d, %d)", format.code.c_str(),
                    format.name.c_str(), format.x, format.y, format.pxu_x, format.pxu_y);
}

}  // namespace SANEBackendVREX

namespace {

// Territories whose paper is US Letter.
bool IsLetterTerritory(const char* territory) {
    static const char* const kLetter[] = {"AR", "BO", "BR", "BZ", "CA", "CL", "CO", "CR", "DM", "EC",
                                          "GT", "HN", "JA", "JM", "MX", "NI", "PA", "PE", "PR", "PY",
                                          "RA", "RB", "SV", "TT", "UM", "US", "UY", "VE", "YV"};
    for (const char* code : kLetter)
        if (std::strcmp(code, territory) == 0) return true;
    return false;
}

// The paper width of the current LC_PAPER in millimetres; glibc returns the number in the pointer's
// storage.
unsigned int PaperWidth() {
    union {
        const char* string;
        unsigned int word;
    } value;
    // Answers for the LC_PAPER in force now, so setlocale must have run first.
    value.string = nl_langinfo(_NL_PAPER_WIDTH);
    return value.word;
}

}  // namespace

const char* get_page_format_for_default_locale() {
    static const char kA4[] = "A4";
    static const char kLetter[] = "Letter";
    const char* set = std::setlocale(LC_PAPER, "");
    if (set == nullptr) return kA4;
    // The next setlocale may overwrite the text it returned.
    const std::string name = set;
    char territory[3] = {};
    const char* result;
    // "en_US.UTF-8" skips "en", matches the underscore and stores "US", which gives Letter;
    // "de_DE" stores "DE", which gives A4. "C" has no underscore and "fil_PH" has none after two
    // letters, so both go by width, where 216 is Letter's 215.9 mm rounded.
    if (std::sscanf(name.c_str(), "%*2s_%2s", territory) == 1)
        result = IsLetterTerritory(territory) ? kLetter : kA4;
    else
        result = PaperWidth() == 216 ? kLetter : kA4;
    std::setlocale(LC_PAPER, name.c_str());
    return result;
}
