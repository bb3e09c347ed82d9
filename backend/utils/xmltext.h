// Attribute and text reading for the XML configuration readers: an absent attribute or text reads
// as empty, never as a null pointer.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace SANEBackendVREX {

// The attribute's value, empty when the attribute is absent.
std::string XmlAttribute(const xmlNode* node, const char* name);
// True when the attribute is present, its value in value.
bool XmlAttribute(const xmlNode* node, const char* name, std::string& value);
// The element's text content, empty when it has none.
std::string XmlText(xmlDoc* doc, const xmlNode* node);
// True when the element has text content, the text in value.
bool XmlText(xmlDoc* doc, const xmlNode* node, std::string& value);
// True for an element node of this exact (case-sensitive) name.
bool XmlIsElement(const xmlNode* node, const char* name);
// A decimal number as strtol with base 10 reads it (blanks, sign, digits up to the first other
// character; 0 without digits), held to the range of int.
int XmlDecimal(const std::string& text);

}  // namespace SANEBackendVREX
