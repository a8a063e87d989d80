#pragma once
// The device library's small XML tree: plain records, C allocator, byte names.
// Loading returns a nameless holder whose single child is the document element.
// Attribute values are kept encoded (as in the file); reads decode them.

#include <cstddef>
#include <cstdint>

struct XML_ATTRIBUTE {
    char* pszName;
    char* pszValue; // encoded
    XML_ATTRIBUTE* pNext;
};

struct XML_ELEMENT {
    char* pszName; // null for the holder
    XML_ELEMENT* pNextSibling;
    XML_ELEMENT* pParent;
    XML_ELEMENT* pFirstChild;
    XML_ATTRIBUTE* pFirstAttribute;
};

// Result codes.
enum EN_XML_RESULT : uint16_t {
    XML_OK = 0,
    XML_NO_MEMORY = 1,
    XML_MISSING = 3,
    XML_SYNTAX = 4,
    XML_REGISTRY = 6,
    XML_MISSING_ARGUMENT = 8,
    XML_WRITE_FAILED = 9,
    XML_HOLDER_FULL = 10,
    XML_FORBIDDEN_NAME = 11,
    XML_ATTRIBUTE_EXISTS = 12,
};

// Size limits of names, paths and tags.
inline constexpr size_t XML_MAX_NAME = 255;
inline constexpr size_t XML_MAX_TEXT = 32767;
// Parsed documents deeper than this are refused, so nothing below recurses
// without bound.
inline constexpr int XML_MAX_DEPTH = 200;

XML_ELEMENT* XmlLoadFile(const char* pszPath, char* pszError, size_t nErrorLen);
XML_ELEMENT* XmlParseString(const char* pszText, char* pszError, size_t nErrorLen);
// Writes the whole document of pElement; the file is replaced only once fully
// written.
uint16_t XmlSaveFile(const char* pszPath, XML_ELEMENT* pElement);

XML_ELEMENT* XmlFindElement(XML_ELEMENT* pElement, const char* pszPath);
XML_ELEMENT* XmlGetFirstChild(XML_ELEMENT* pElement, const char* pszPath);
XML_ELEMENT* XmlGetNextSibling(XML_ELEMENT* pElement);
XML_ATTRIBUTE* XmlGetFirstAttribute(XML_ELEMENT* pElement, const char* pszPath);
const char* XmlGetName(const XML_ELEMENT* pElement);
const char* XmlGetName(const XML_ATTRIBUTE* pAttribute);

uint16_t XmlGetAttribute(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, char* pszBuffer,
    size_t nBufferLen, const char* pszDefault);
uint16_t XmlGetAttributeLong(
    XML_ELEMENT* pElement, const char* pszPath, const char* pszName, int32_t* pnValue, int32_t nDefault);
uint16_t XmlSetAttribute(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, const char* pszValue);
uint16_t XmlSetAttributeLong(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, int32_t nValue);
uint16_t XmlAddAttribute(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, const char* pszValue);

XML_ELEMENT* XmlCreateElement(XML_ELEMENT* pParent, const char* pszPath, const char* pszName);
uint16_t OstrelXML_AddElement(XML_ELEMENT* pTarget, const char* pszPath, XML_ELEMENT* pElement);
uint16_t XmlRemoveElement(XML_ELEMENT* pElement, const char* pszPath);

// Frees the element the path names and every sibling after it, after unlinking
// them.
void XmlFreeElement(XML_ELEMENT* pElement, const char* pszPath);
// A copy of the element with its attributes and everything below it, not its
// siblings nor its parent; null without memory. Freed with XmlRemoveElement(p, "").
XML_ELEMENT* XmlCopyElement(const XML_ELEMENT* pElement);

// Encoding (true) or decoding of the five entities; a new malloc'ed copy, null
// without memory.
char* XmlConvertEntities(const char* pszText, bool bEncode);
// True when the name is usable as an element or attribute name.
bool XmlIsValidName(const char* pszName);
