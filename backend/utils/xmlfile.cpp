#include "backend/utils/xmlfile.h"

#include <libxml/parser.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("utils/common");
    return logger;
}

// A configuration file has no use for entities: refusing their declarations keeps both expansion
// bombs and external entities out before anything is expanded or loaded.
void RefuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    parser->wellFormed = 0;
    xmlStopParser(parser);
}

xmlDoc* ParseConfigMemory(const char* data, int size, const char* path) {
    // libxml2's first initialisation is not safe against a concurrent one.
    static std::once_flag s_initialized;
    std::call_once(s_initialized, xmlInitParser);
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) return nullptr;
    context->sax->entityDecl = RefuseEntityDeclaration;
    // No network, no DTD loading or entity substitution, no huge-document relaxation (libxml2's
    // depth and size limits apply), and libxml2's own messages kept off the front end's stderr.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* doc = xmlCtxtReadMemory(context, data, size, path, nullptr, options);
    if (doc != nullptr && !context->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(context);
    return doc;
}

}  // namespace

xmlDoc* XmlFile::open_config_file(const char* path, xmlNode*& root) {
    static const char kFunction[] = "open_config_file";
    root = nullptr;
    if (path == nullptr) {
        BACKEND_LOG(Log(), 4, kFunction, "filename is NULL");
        return nullptr;
    }
    if (!file_exists(path)) {
        BACKEND_LOG(Log(), 4, kFunction, "file does not exists(%s)", path);
        return nullptr;
    }
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        BACKEND_LOG(Log(), 4, kFunction, "fopen(%s) failed: <%s>", path, std::strerror(errno));
        return nullptr;
    }
    // Only a regular file has a size to read: a directory or a device has none worth trusting.
    struct stat info;
    const int kind = fstat(fileno(file), &info) != 0 ? errno
                     : S_ISDIR(info.st_mode)         ? EISDIR
                     : !S_ISREG(info.st_mode)        ? EINVAL
                                                     : 0;
    if (kind != 0) {
        BACKEND_LOG(Log(), 4, kFunction, "fopen(%s) failed: <%s>", path, std::strerror(kind));
        std::fclose(file);
        return nullptr;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        BACKEND_LOG(Log(), 4, kFunction, "fseek(%s) failed: <%s>", path, std::strerror(errno));
        std::fclose(file);
        return nullptr;
    }
    const long size = std::ftell(file);
    if (size < 1) {
        BACKEND_LOG(Log(), 4, kFunction, "ftell(%s) return: <%l>", path, size);
        std::fclose(file);
        return nullptr;
    }
    if (size > kMaxFileSize) {
        BACKEND_LOG(Log(), 4, kFunction, "file too large(%s): %d bytes, at most %d", path,
                    static_cast<int>(size > 0x7fffffffL ? 0x7fffffffL : size),
                    static_cast<int>(kMaxFileSize));
        std::fclose(file);
        return nullptr;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        BACKEND_LOG(Log(), 4, kFunction, "fseek(%s) failed: <%s>", path, std::strerror(errno));
        std::fclose(file);
        return nullptr;
    }
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (buffer == nullptr) {
        BACKEND_LOG(Log(), 4, kFunction, "malloc failed: <%s>", std::strerror(errno));
        std::fclose(file);
        return nullptr;
    }
    // A file that shrank since its size was taken gives what is left.
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
    if (got == 0) BACKEND_LOG(Log(), 4, kFunction, "fread return 0");
    std::fclose(file);

    xmlDoc* doc = ParseConfigMemory(buffer, static_cast<int>(got), path);
    std::free(buffer);
    if (doc == nullptr) {
        BACKEND_LOG(Log(), 4, kFunction, "xml parse failed");
        return nullptr;
    }
    root = xmlDocGetRootElement(doc);
    if (root == nullptr) {
        BACKEND_LOG(Log(), 4, kFunction, "empty xml document");
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

bool XmlFile::test_config_doc(const char* rootName, xmlDoc* doc, xmlNode* root) {
    static const char kFunction[] = "test_config_doc";
    if (doc == nullptr) {
        BACKEND_LOG(Log(), 4, kFunction, "empty <%s> configuration file", rootName);
        return false;
    }
    if (root != nullptr && rootName != nullptr &&
        xmlStrcmp(root->name, reinterpret_cast<const xmlChar*>(rootName)) == 0)
        return true;
    BACKEND_LOG(Log(), 4, kFunction, "document is not of <%s> type", rootName);
    xmlFreeDoc(doc);
    return false;
}

}  // namespace SANEBackendVREX
