/*
 * Reads the add-on device file into a heap-allocated list of fixed-size records and can write such
 * a list to the log. The overload without a path only supplies the standard one; the other opens
 * the document, has its root checked, and turns each element directly below the root into one
 * record. Attribute texts are copied into the records, so the list does not depend on the XML
 * document.
 */
#include "backend/utils/addoncp.h"

#include <libxml/tree.h>

#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"
#include "backend/utils/xmlfile.h"
#include "backend/utils/xmltext.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("utils/addoncp");
    return logger;
}

}  // namespace

const char AdditionalConfigParser::kAddonFile[] = "/opt/vrex-common/shared/addonconfig.xml";

std::list<AdditionalConfigParser::tag_info>* AdditionalConfigParser::getAdditionalConfigList() {
    return getAdditionalConfigList(kAddonFile);
}

std::list<AdditionalConfigParser::tag_info>* AdditionalConfigParser::getAdditionalConfigList(
    const char* path) {
    xmlNode* root = nullptr;
    xmlDoc* doc = XmlFile::open_config_file(path, root);
    if (!XmlFile::test_config_doc("addonconfig", doc, root)) return nullptr;
    std::list<tag_info>* list = new std::list<tag_info>();
    // Elements of any name are devices; the text and comments between them are not.
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        // Starts with every field zero, so no record carries over values from the element before
        // it.
        tag_info info = {};
        // Longer texts are cut to fit: 255 characters for model and nick, 15 for mask.
        strncpyz(info.model, XmlAttribute(node, "model").c_str(), sizeof info.model);
        strncpyz(info.nick, XmlAttribute(node, "nick").c_str(), sizeof info.nick);
        info.vid = XmlDecimal(XmlAttribute(node, "vid"));
        info.pid = XmlDecimal(XmlAttribute(node, "pid"));
        strncpyz(info.mask, XmlAttribute(node, "mask").c_str(), sizeof info.mask);
        info.x = XmlDecimal(XmlAttribute(node, "X"));
        info.y = XmlDecimal(XmlAttribute(node, "Y"));
        list->push_back(info);
    }
    // Possible before the list is returned, since the records hold their own characters and
    // numbers and no pointer into the tree.
    xmlFreeDoc(doc);
    return list;
}

void AdditionalConfigParser::print(const std::list<tag_info>& list) {
    static const char kFunction[] = "print";
    BACKEND_LOG(Log(), 1, kFunction, "current addon device information list: ");
    for (const tag_info& info : list)
        BACKEND_LOG(Log(), 1, kFunction, "\t%s [%s] <%s> 0x%X:0x%X (%d,%d)", info.model, info.nick, info.mask,
                    static_cast<unsigned>(info.vid), static_cast<unsigned>(info.pid), info.x, info.y);
}

}  // namespace SANEBackendVREX
