/*
 * Wraps libxml2's attribute and text getters so that callers get std::string values and never
 * handle its allocations. The bool forms tell an absent value from an empty one; the string forms
 * call them and drop that answer. XmlDecimal turns such a string into an int.
 */
#include "backend/utils/xmltext.h"

#include <climits>
#include <cstdlib>

namespace SANEBackendVREX {

bool XmlAttribute(const xmlNode* node, const char* name, std::string& value) {
    value.clear();
    if (node == nullptr || name == nullptr) return false;
    xmlChar* text = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (text == nullptr) return false;
    value = reinterpret_cast<const char*>(text);
    // xmlGetProp returns an allocated copy, so it is released once value holds the text.
    xmlFree(text);
    return true;
}

std::string XmlAttribute(const xmlNode* node, const char* name) {
    std::string value;
    XmlAttribute(node, name, value);
    return value;
}

bool XmlText(xmlDoc* doc, const xmlNode* node, std::string& value) {
    value.clear();
    if (node == nullptr) return false;
    // The 1 asks for entity references to be replaced by their text.
    xmlChar* text = xmlNodeListGetString(doc, node->children, 1);
    if (text == nullptr) return false;
    value = reinterpret_cast<const char*>(text);
    xmlFree(text);
    return true;
}

std::string XmlText(xmlDoc* doc, const xmlNode* node) {
    std::string value;
    XmlText(doc, node, value);
    return value;
}

bool XmlIsElement(const xmlNode* node, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

int XmlDecimal(const std::string& text) {
    // strtol itself stops at the limits of long, so "99999999999" ends as INT_MAX whether long has
    // 32 or 64 bits.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace SANEBackendVREX
