// Loads an XML configuration file whole and checks its root element.
#pragma once

#include <libxml/tree.h>

namespace SANEBackendVREX {

class XmlFile {
public:
    // The parsed document with its root element in root, or null (the reason logged). The caller frees
    // the document with xmlFreeDoc. Documents that declare entities, nest too deeply or exceed the
    // size limit are refused; nothing is fetched from outside the file.
    static xmlDoc* open_config_file(const char* path, xmlNode*& root);
    // True when root is named rootName; otherwise false, and a document of another root is freed.
    static bool test_config_doc(const char* rootName, xmlDoc* doc, xmlNode* root);

    // The largest file open_config_file reads.
    static constexpr long kMaxFileSize = 16L * 1024 * 1024;
};

}  // namespace SANEBackendVREX
