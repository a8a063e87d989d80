/*
 * Reads XML text into a tree of malloc'd element and attribute records, lets callers walk and edit
 * it by backslash-separated paths, and writes it back to a file. Parsing goes through pugixml and
 * copies its element nodes into XML_ELEMENT and XML_ATTRIBUTE records, keeping attribute values
 * exactly as written. Each tree hangs under an unnamed holder record that has no parent and at
 * most one child, the document element. Values are stored entity-encoded and written out raw, so
 * XmlGetAttribute decodes on read and the setters encode on write. Every record is freed through
 * FreeChain or FreeAttributes.
 */
#include "edscore/XmlTree.h"

#include "platform/RegularFile.h"
#include "platform/SaveTransaction.h"

#include <pugixml.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Messages copied into the caller's error buffer by SetError; the parse paths pick one by the kind
// of failure.
constexpr const char* TEXT_OPEN = "Error openning XML file";
constexpr const char* TEXT_MEMORY = "Cannot allocate enough memory for an element";
constexpr const char* TEXT_END = "Unexpected end of XML element";
constexpr const char* TEXT_ELEMENT = "Invalid element syntax";
constexpr const char* TEXT_MISMATCH = "Unexpeded endit of XML element";
constexpr const char* TEXT_SYNTAX = "Invalid syntax";

// The bytes (Windows-1252) that no name may hold.
constexpr unsigned char FORBIDDEN[]
    = { 0x2E, 0x26, 0xE9, 0x22, 0x27, 0x28, 0x2D, 0xE8, 0xE7, 0xE0, 0x29, 0x3D, 0x2B, 0xB0, 0x5D, 0x40, 0x5C, 0x60,
          0x7C, 0x5B, 0x7E, 0xB2, 0x3C, 0x3E, 0x3F, 0x2F, 0xA7, 0x21, 0xB5, 0x2A, 0x5E, 0xA4, 0xA3, 0xF9 };

// One character and its entity text, used by XmlConvertEntities in both directions.
struct ST_ENTITY {
    char c;
    std::string_view strEntity;
};
constexpr ST_ENTITY ENTITIES[]
    = { { '&', "&amp;" }, { '"', "&quot;" }, { '\'', "&apos;" }, { '>', "&gt;" }, { '<', "&lt;" } };

// Copies at most nLen - 1 characters and always terminates, so with nLen 8 a longer message keeps
// its first 7 characters; a null or zero-length buffer is left untouched.
void SetError(char* pszError, size_t nLen, const char* pszText)
{
    if (pszError == nullptr || nLen == 0)
        return;
    std::strncpy(pszError, pszText, nLen - 1);
    pszError[nLen - 1] = '\0';
}

// Returns a malloc'd, zero-terminated copy that the caller releases with free, or null when memory
// runs out.
char* CopyText(std::string_view str)
{
    char* p = static_cast<char*>(std::malloc(str.size() + 1));
    if (p != nullptr) {
        std::memcpy(p, str.data(), str.size());
        p[str.size()] = '\0';
    }
    return p;
}

// Frees a whole attribute list; a record whose name or value is still null, as after a failed
// copy, is freed as well.
void FreeAttributes(XML_ATTRIBUTE* pAttr)
{
    while (pAttr != nullptr) {
        XML_ATTRIBUTE* pNext = pAttr->pNext;
        std::free(pAttr->pszName);
        std::free(pAttr->pszValue);
        std::free(pAttr);
        pAttr = pNext;
    }
}

// Frees a sibling chain with everything below it, without recursion: children
// are spliced into the chain ahead of the element's own next sibling.
void FreeChain(XML_ELEMENT* pElement)
{
    while (pElement != nullptr) {
        // Example: A with children c1, c2 and next sibling B becomes the chain A, c1, c2, B; A is
        // freed and the loop carries on from c1.
        if (pElement->pFirstChild != nullptr) {
            XML_ELEMENT* pLast = pElement->pFirstChild;
            while (pLast->pNextSibling != nullptr)
                pLast = pLast->pNextSibling;
            pLast->pNextSibling = pElement->pNextSibling;
            pElement->pNextSibling = pElement->pFirstChild;
            pElement->pFirstChild = nullptr;
        }
        XML_ELEMENT* pNext = pElement->pNextSibling;
        FreeAttributes(pElement->pFirstAttribute);
        std::free(pElement->pszName);
        std::free(pElement);
        pElement = pNext;
    }
}

// Zeroed record, so all links start null; a null name gives a holder record, and a failed name
// copy frees the record and returns null.
XML_ELEMENT* NewElement(const char* pszName)
{
    auto* p = static_cast<XML_ELEMENT*>(std::calloc(1, sizeof(XML_ELEMENT)));
    if (p == nullptr || pszName == nullptr)
        return p;
    p->pszName = CopyText(pszName);
    if (p->pszName == nullptr) {
        std::free(p);
        return nullptr;
    }
    return p;
}

// Climbs parent links to the record without a parent, normally the tree's unnamed holder.
XML_ELEMENT* Holder(XML_ELEMENT* p)
{
    while (p->pParent != nullptr)
        p = p->pParent;
    return p;
}

// Exact, case-sensitive match; the first attribute with that name wins.
XML_ATTRIBUTE* FindAttribute(XML_ELEMENT* pElement, const char* pszName)
{
    for (XML_ATTRIBUTE* p = pElement->pFirstAttribute; p != nullptr; p = p->pNext)
        if (std::strcmp(p->pszName, pszName) == 0)
            return p;
    return nullptr;
}

// Unlinks pElement and its following siblings from the parent's child list.
void UnlinkFrom(XML_ELEMENT* pElement, bool bWithFollowing)
{
    XML_ELEMENT* pParent = pElement->pParent;
    if (pParent == nullptr)
        return;
    // With bWithFollowing the parent's link to pElement becomes null, so pElement and every later
    // sibling leave the list together; otherwise only pElement leaves and its next sibling takes
    // its place.
    XML_ELEMENT* pAfter = bWithFollowing ? nullptr : pElement->pNextSibling;
    if (pParent->pFirstChild == pElement) {
        pParent->pFirstChild = pAfter;
    } else {
        XML_ELEMENT* pPrev = pParent->pFirstChild;
        while (pPrev != nullptr && pPrev->pNextSibling != pElement)
            pPrev = pPrev->pNextSibling;
        if (pPrev != nullptr)
            pPrev->pNextSibling = pAfter;
    }
    if (!bWithFollowing)
        pElement->pNextSibling = nullptr;
    for (XML_ELEMENT* p = pElement; p != nullptr; p = bWithFollowing ? p->pNextSibling : nullptr)
        p->pParent = nullptr;
}

// A null pszText means no failure so far; ParseDocument passes only the text on to the caller.
struct ST_PARSE_FAILURE {
    uint16_t wCode;
    const char* pszText;
};

// Copies a pugixml tree (parsed without entity decoding) into our records.
bool Convert(const pugi::xml_node& source, XML_ELEMENT* pTarget, int nDepth, ST_PARSE_FAILURE& failure)
{
    XML_ELEMENT* pLast = nullptr;
    for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Depth counts from 0 at the document element, so at most XML_MAX_DEPTH nested levels are
        // accepted; a bad or overlong element name rejects the whole document.
        if (nDepth >= XML_MAX_DEPTH || std::strlen(child.name()) > XML_MAX_NAME || !XmlIsValidName(child.name())) {
            failure = { XML_MISSING, TEXT_ELEMENT };
            return false;
        }
        // Non-element nodes are skipped above, so text between tags is not kept in the tree.
        XML_ELEMENT* pNew = NewElement(child.name());
        if (pNew == nullptr) {
            failure = { XML_NO_MEMORY, TEXT_MEMORY };
            return false;
        }
        // Each record is linked into the tree before it is filled, so on any later failure
        // FreeChain on the holder still reaches and frees it.
        pNew->pParent = pTarget;
        if (pLast == nullptr)
            pTarget->pFirstChild = pNew;
        else
            pLast->pNextSibling = pNew;
        pLast = pNew;
        XML_ATTRIBUTE* pLastAttr = nullptr;
        size_t nTag = std::strlen(child.name());
        for (pugi::xml_attribute attr = child.first_attribute(); attr; attr = attr.next_attribute()) {
            // The 4 covers the space, the equals sign and two quotes; for example an element "a"
            // with x="12" adds 1 + 1 + 2 + 4 = 8 bytes against XML_MAX_TEXT.
            nTag += std::strlen(attr.name()) + std::strlen(attr.value()) + 4;
            if (nTag > XML_MAX_TEXT || std::strlen(attr.name()) > XML_MAX_NAME || !XmlIsValidName(attr.name())
                || FindAttribute(pNew, attr.name()) != nullptr) {
                failure = { XML_FORBIDDEN_NAME, TEXT_ELEMENT };
                return false;
            }
            auto* pAttr = static_cast<XML_ATTRIBUTE*>(std::calloc(1, sizeof(XML_ATTRIBUTE)));
            if (pAttr == nullptr) {
                failure = { XML_NO_MEMORY, TEXT_MEMORY };
                return false;
            }
            (pLastAttr == nullptr ? pNew->pFirstAttribute : pLastAttr->pNext) = pAttr;
            pLastAttr = pAttr;
            pAttr->pszName = CopyText(attr.name());
            pAttr->pszValue = CopyText(attr.value());
            if (pAttr->pszName == nullptr || pAttr->pszValue == nullptr) {
                failure = { XML_NO_MEMORY, TEXT_MEMORY };
                return false;
            }
        }
        if (!Convert(child, pNew, nDepth + 1, failure))
            return false;
    }
    return true;
}

// True when the text, after leading blanks, declarations and comments, starts
// with an end tag.
bool StartsWithEndTag(std::string_view str)
{
    // Example: "<?xml?></a>" skips the declaration and returns true, while "<a></b>" returns false
    // at 'a'.
    size_t n = 0;
    for (;;) {
        n = str.find('<', n);
        if (n == std::string_view::npos || n + 1 >= str.size())
            return false;
        const char c = str[n + 1];
        if (c == '/')
            return true;
        if (c != '?' && c != '!')
            return false;
        n = str.find('>', n);
        if (n == std::string_view::npos)
            return false;
    }
}

XML_ELEMENT* ParseDocument(std::string_view strText, char* pszError, size_t nErrorLen)
{
    // The holder is the parent of the document element and is what a successful parse returns.
    XML_ELEMENT* pHolder = NewElement(nullptr);
    if (pHolder == nullptr) {
        SetError(pszError, nErrorLen, TEXT_MEMORY);
        return nullptr;
    }
    // Values stay as written (no entity decoding, no whitespace or line-end
    // changes).
    pugi::xml_document doc;
    const unsigned int nFlags = pugi::parse_minimal;
    const pugi::xml_parse_result result = doc.load_buffer(strText.data(), strText.size(), nFlags, pugi::encoding_utf8);
    ST_PARSE_FAILURE failure{ XML_OK, nullptr };
    // pugixml reports input that stops inside a tag or element at its last byte.
    const bool bAtEnd = result.offset + 1 >= static_cast<ptrdiff_t>(strText.size());
    // Example: "<a><b x=" has its last '<' with no '>' after it, so the input counts as stopping
    // inside a tag.
    const size_t nLastTag = strText.rfind('<');
    const bool bCutTag = nLastTag != std::string_view::npos && strText.find('>', nLastTag) == std::string_view::npos;
    switch (result.status) {
    case pugi::status_ok:
        break;
    case pugi::status_out_of_memory:
        failure = { XML_NO_MEMORY, TEXT_MEMORY };
        break;
    case pugi::status_end_element_mismatch:
        // An end tag before any start tag is a syntax error; otherwise running out of input points
        // to an element that is never closed.
        if (StartsWithEndTag(strText))
            failure = { XML_SYNTAX, TEXT_SYNTAX };
        else if (bAtEnd)
            failure = { XML_MISSING, TEXT_END }; // the input stops inside an element
        else
            failure = { XML_SYNTAX, TEXT_MISMATCH };
        break;
    case pugi::status_no_document_element:
        failure = { XML_MISSING, TEXT_END };
        break;
    case pugi::status_bad_attribute:
        failure = bCutTag ? ST_PARSE_FAILURE{ XML_MISSING, TEXT_END } : ST_PARSE_FAILURE{ XML_SYNTAX, TEXT_ELEMENT };
        break;
    default:
        failure = { XML_MISSING, bCutTag ? TEXT_END : TEXT_ELEMENT };
        break;
    }
    // Conversion runs only on a clean pugixml result; it sets failure itself when it stops.
    if (failure.pszText == nullptr && !Convert(doc, pHolder, 0, failure)) {
        // failure set by the conversion
    }
    // The holder must end with exactly one child: none means no document element, and several
    // top-level elements are rejected.
    if (failure.pszText == nullptr && pHolder->pFirstChild == nullptr)
        failure = { XML_MISSING, TEXT_END };
    if (failure.pszText == nullptr && pHolder->pFirstChild->pNextSibling != nullptr)
        failure = { XML_MISSING, TEXT_ELEMENT };
    if (failure.pszText != nullptr) {
        SetError(pszError, nErrorLen, failure.pszText);
        // Frees the holder together with anything Convert had already linked beneath it.
        FreeChain(pHolder);
        return nullptr;
    }
    return pHolder;
}

// Two spaces per depth and CRLF line ends; childless elements are written self-closed and
// attribute values are written as stored, with no encoding, so depth 2 gives <x a="1"/> after four
// spaces.
bool WriteElements(std::string& strOut, const XML_ELEMENT* pElement, int nDepth)
{
    for (; pElement != nullptr; pElement = pElement->pNextSibling) {
        const std::string strIndent(static_cast<size_t>(nDepth) * 2, ' ');
        strOut += strIndent;
        strOut += '<';
        strOut += pElement->pszName;
        for (const XML_ATTRIBUTE* p = pElement->pFirstAttribute; p != nullptr; p = p->pNext) {
            strOut += ' ';
            strOut += p->pszName;
            strOut += "=\"";
            strOut += p->pszValue;
            strOut += '"';
        }
        if (pElement->pFirstChild == nullptr) {
            strOut += "/>\r\n";
            continue;
        }
        strOut += ">\r\n";
        WriteElements(strOut, pElement->pFirstChild, nDepth + 1);
        strOut += strIndent;
        strOut += "</";
        strOut += pElement->pszName;
        strOut += ">\r\n";
    }
    return true;
}

} // namespace

// Checks byte by byte: any byte below 0x20 or any byte in FORBIDDEN rejects the name, and so does
// an empty or null name.
bool XmlIsValidName(const char* pszName)
{
    if (pszName == nullptr || *pszName == '\0')
        return false;
    for (const char* p = pszName; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || std::memchr(FORBIDDEN, c, sizeof(FORBIDDEN)) != nullptr)
            return false;
    }
    return true;
}

// Returns a malloc'd string that the caller frees, or null on null input or lack of memory.
char* XmlConvertEntities(const char* pszText, bool bEncode)
{
    if (pszText == nullptr)
        return nullptr;
    std::string str;
    const std::string_view strIn(pszText);
    // Encoding replaces every one of the five characters, so "a<b" becomes "a&lt;b" and "&amp;"
    // becomes "&amp;amp;".
    if (bEncode) {
        for (const char c : strIn) {
            bool bDone = false;
            for (const ST_ENTITY& e : ENTITIES)
                if (c == e.c) {
                    str += e.strEntity;
                    bDone = true;
                    break;
                }
            if (!bDone)
                str += c;
        }
    } else {
        // Decoding knows only the five entities in ENTITIES; "&lt;x&gt;" gives "<x>", while any
        // other '&' sequence is copied unchanged.
        for (size_t n = 0; n < strIn.size();) {
            bool bDone = false;
            if (strIn[n] == '&')
                for (const ST_ENTITY& e : ENTITIES)
                    if (strIn.compare(n, e.strEntity.size(), e.strEntity) == 0) {
                        str += e.c;
                        n += e.strEntity.size();
                        bDone = true;
                        break;
                    }
            if (!bDone)
                str += strIn[n++];
        }
    }
    return CopyText(str);
}

XML_ELEMENT* XmlParseString(const char* pszText, char* pszError, size_t nErrorLen)
{
    if (pszText == nullptr) {
        SetError(pszError, nErrorLen, TEXT_END);
        return nullptr;
    }
    // Reads at most one byte past the limit, so an overlong or unterminated-at-limit text is
    // refused without scanning all of it.
    const size_t nLen = ::strnlen(pszText, XML_MAX_TEXT + 1);
    if (nLen > XML_MAX_TEXT) {
        SetError(pszError, nErrorLen, TEXT_SYNTAX);
        return nullptr;
    }
    return ParseDocument(std::string_view(pszText, nLen), pszError, nErrorLen);
}

XML_ELEMENT* XmlLoadFile(const char* pszPath, char* pszError, size_t nErrorLen)
{
    // Only a regular file of a sane size: a FIFO would block, a link to a device or a
    // sparse file of gigabytes would fill the memory.
    std::string strText;
    if (pszPath == nullptr || !ReadRegularFile(pszPath, strText, MAX_XML_FILE_SIZE)) {
        // errno is read right after ReadRegularFile fails, before any other call can change it.
        const int nError = pszPath == nullptr ? ENOENT : errno;
        // The temporary built here lives until the end of this full expression, so SetError copies
        // its text before it is destroyed.
        SetError(pszError, nErrorLen,
                 nError == EFBIG || nError == EINVAL || nError == EISDIR
                     ? ("The file " + RefusedFileReason(nError, MAX_XML_FILE_SIZE)).c_str()
                     : TEXT_OPEN);
        return nullptr;
    }
    // A zero byte ends the text, as a text read up to its terminating zero would.
    strText.resize(std::strlen(strText.c_str()));
    return ParseDocument(strText, pszError, nErrorLen);
}

// Returns XML_OK only once the new file is in place; the element may be anywhere in the tree,
// because the whole tree is written from its holder.
uint16_t XmlSaveFile(const char* pszPath, XML_ELEMENT* pElement)
{
    if (pszPath == nullptr || pElement == nullptr)
        return XML_MISSING;
    std::string strOut;
    WriteElements(strOut, Holder(pElement)->pFirstChild, 0);
    // Written beside the target and renamed over it: a failed save keeps the old
    // file.
    std::string strTemp;
    const int fd = tarvic::CreateTempBeside(pszPath, strTemp);
    if (fd < 0)
        return XML_WRITE_FAILED;
    // fsync before close so the bytes are on disk before the rename; a failed close also makes the
    // save fail.
    bool bOk = tarvic::WriteAllBytes(fd, strOut.data(), strOut.size(), pszPath) && ::fsync(fd) == 0;
    bOk = (::close(fd) == 0) && bOk;
    if (bOk && tarvic::PutTempInPlace(strTemp, pszPath))
        return XML_OK;
    // The temporary file is removed only when writing it failed.
    if (!bOk)
        std::remove(strTemp.c_str());
    return XML_WRITE_FAILED;
}

// Path parts are separated by backslashes; a null path returns pElement itself, and a leading
// backslash starts from the holder.
XML_ELEMENT* XmlFindElement(XML_ELEMENT* pElement, const char* pszPath)
{
    if (pElement == nullptr)
        return nullptr;
    if (pszPath == nullptr)
        return pElement;
    const std::string_view strPath(pszPath, ::strnlen(pszPath, XML_MAX_TEXT + 1));
    if (strPath.size() > XML_MAX_TEXT)
        return nullptr;
    XML_ELEMENT* pCurrent = pElement;
    size_t n = 0;
    if (!strPath.empty() && strPath[0] == '\\')
        pCurrent = Holder(pElement);
    // Example: "\\config\\item" goes from the holder to its first child named "config", then to
    // that element's first child named "item"; a part that matches no child makes the result null.
    while (n < strPath.size() && pCurrent != nullptr) {
        size_t nEnd = strPath.find('\\', n);
        if (nEnd == std::string_view::npos)
            nEnd = strPath.size();
        const std::string_view strPart = strPath.substr(n, nEnd - n);
        n = nEnd + 1;
        // Empty parts and "." stay on the current element, so "a\\\\b" equals "a\\b".
        if (strPart.empty() || strPart == ".")
            continue;
        if (strPart.size() > XML_MAX_NAME)
            return nullptr;
        // ".." at a record without a parent stays where it is instead of failing.
        if (strPart == "..") {
            if (pCurrent->pParent != nullptr)
                pCurrent = pCurrent->pParent;
            continue;
        }
        XML_ELEMENT* pChild = pCurrent->pFirstChild;
        while (pChild != nullptr && strPart != pChild->pszName)
            pChild = pChild->pNextSibling;
        pCurrent = pChild;
    }
    return pCurrent;
}

// Unlike XmlFindElement, a null path returns null here; an empty path gives the element's own
// first child.
XML_ELEMENT* XmlGetFirstChild(XML_ELEMENT* pElement, const char* pszPath)
{
    if (pElement == nullptr || pszPath == nullptr)
        return nullptr;
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    return p != nullptr ? p->pFirstChild : nullptr;
}

XML_ELEMENT* XmlGetNextSibling(XML_ELEMENT* pElement)
{
    return pElement != nullptr ? pElement->pNextSibling : nullptr;
}

// A null path means pElement's own attributes.
XML_ATTRIBUTE* XmlGetFirstAttribute(XML_ELEMENT* pElement, const char* pszPath)
{
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    return p != nullptr ? p->pFirstAttribute : nullptr;
}

const char* XmlGetName(const XML_ELEMENT* pElement)
{
    return pElement != nullptr ? pElement->pszName : nullptr;
}

const char* XmlGetName(const XML_ATTRIBUTE* pAttribute)
{
    return pAttribute != nullptr ? pAttribute->pszName : nullptr;
}

// Decodes the stored value into pszBuffer, truncated to nBufferLen - 1 characters; when the
// attribute is missing, or decoding runs out of memory, the default (or an empty string) is copied
// and XML_MISSING returned.
uint16_t XmlGetAttribute(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, char* pszBuffer,
    size_t nBufferLen, const char* pszDefault)
{
    if (pElement == nullptr || pszName == nullptr || pszBuffer == nullptr || nBufferLen == 0)
        return XML_MISSING;
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    XML_ATTRIBUTE* pAttr = p != nullptr ? FindAttribute(p, pszName) : nullptr;
    char* pszDecoded
        = pAttr != nullptr && pAttr->pszValue != nullptr ? XmlConvertEntities(pAttr->pszValue, false) : nullptr;
    const char* pszCopy = pszDecoded != nullptr ? pszDecoded : (pszDefault != nullptr ? pszDefault : "");
    std::strncpy(pszBuffer, pszCopy, nBufferLen - 1);
    pszBuffer[nBufferLen - 1] = '\0';
    const uint16_t wResult = pszDecoded != nullptr ? XML_OK : XML_MISSING;
    std::free(pszDecoded);
    return wResult;
}

// Accepts only a whole base-10 number in int32 range, with an optional sign; otherwise *pnValue
// gets nDefault and the result is XML_MISSING.
uint16_t XmlGetAttributeLong(
    XML_ELEMENT* pElement, const char* pszPath, const char* pszName, int32_t* pnValue, int32_t nDefault)
{
    if (pElement == nullptr || pszName == nullptr || pnValue == nullptr)
        return XML_MISSING;
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    XML_ATTRIBUTE* pAttr = p != nullptr ? FindAttribute(p, pszName) : nullptr;
    if (pAttr == nullptr || pAttr->pszValue == nullptr) {
        *pnValue = nDefault;
        return XML_MISSING;
    }
    const char* pszText = pAttr->pszValue;
    // An empty value reads as 0 with XML_OK, not as the default.
    if (*pszText == '\0') {
        *pnValue = 0;
        return XML_OK;
    }
    errno = 0;
    char* pEnd = nullptr;
    const long long nValue = std::strtoll(pszText, &pEnd, 10);
    // strtoll would skip leading blanks, so they are refused separately; " 5", "12x" and
    // "3000000000" all give the default.
    if (errno != 0 || pEnd == pszText || *pEnd != '\0' || nValue < INT32_MIN || nValue > INT32_MAX
        || std::isspace(static_cast<unsigned char>(*pszText))) {
        *pnValue = nDefault;
        return XML_MISSING;
    }
    *pnValue = static_cast<int32_t>(nValue);
    return XML_OK;
}

namespace {

// Takes ownership of pszNewValue: it is freed when the attribute is missing and stored when it is
// found; it only replaces an existing attribute and never creates one.
uint16_t ReplaceValue(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, char* pszNewValue)
{
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    XML_ATTRIBUTE* pAttr = p != nullptr ? FindAttribute(p, pszName) : nullptr;
    if (pAttr == nullptr) {
        std::free(pszNewValue);
        return XML_MISSING;
    }
    // A null new value stands for a failed allocation in the caller; the old value is kept.
    if (pszNewValue == nullptr)
        return XML_NO_MEMORY;
    std::free(pAttr->pszValue);
    pAttr->pszValue = pszNewValue;
    // Values under a "REGISTRY" element are tree data only: file data never
    // reaches the installation's settings.
    return XML_OK;
}

} // namespace

// The value is entity-encoded before storing, matching how parsed values are held.
uint16_t XmlSetAttribute(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, const char* pszValue)
{
    if (pElement == nullptr || pszName == nullptr || pszValue == nullptr)
        return XML_MISSING;
    return ReplaceValue(pElement, pszPath, pszName, XmlConvertEntities(pszValue, true));
}

// Stored in decimal, for example -42 as "-42", which needs no encoding.
uint16_t XmlSetAttributeLong(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, int32_t nValue)
{
    if (pElement == nullptr || pszName == nullptr)
        return XML_MISSING;
    return ReplaceValue(pElement, pszPath, pszName, CopyText(std::to_string(nValue)));
}

// Appends a new attribute after the existing ones, so written output keeps insertion order.
uint16_t XmlAddAttribute(XML_ELEMENT* pElement, const char* pszPath, const char* pszName, const char* pszValue)
{
    // Missing arguments return XML_MISSING_ARGUMENT here, unlike the other setters, which return
    // XML_MISSING.
    if (pElement == nullptr || pszName == nullptr || pszValue == nullptr)
        return XML_MISSING_ARGUMENT;
    if (!XmlIsValidName(pszName) || std::strlen(pszName) > XML_MAX_NAME)
        return XML_FORBIDDEN_NAME;
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    if (p == nullptr)
        return XML_MISSING;
    if (FindAttribute(p, pszName) != nullptr)
        return XML_ATTRIBUTE_EXISTS;
    auto* pAttr = static_cast<XML_ATTRIBUTE*>(std::calloc(1, sizeof(XML_ATTRIBUTE)));
    if (pAttr == nullptr)
        return XML_NO_MEMORY;
    pAttr->pszName = CopyText(pszName);
    pAttr->pszValue = XmlConvertEntities(pszValue, true);
    if (pAttr->pszName == nullptr || pAttr->pszValue == nullptr) {
        FreeAttributes(pAttr);
        return XML_NO_MEMORY;
    }
    XML_ATTRIBUTE** ppLink = &p->pFirstAttribute;
    while (*ppLink != nullptr)
        ppLink = &(*ppLink)->pNext;
    *ppLink = pAttr;
    return XML_OK;
}

// With a null parent a new holder is returned, whose only child is the new element; otherwise the
// element is appended under the path target and returned itself.
XML_ELEMENT* XmlCreateElement(XML_ELEMENT* pParent, const char* pszPath, const char* pszName)
{
    if (pszName == nullptr || !XmlIsValidName(pszName) || std::strlen(pszName) > XML_MAX_NAME)
        return nullptr;
    XML_ELEMENT* pElement = NewElement(pszName);
    if (pElement == nullptr)
        return nullptr;
    if (pParent == nullptr) {
        XML_ELEMENT* pHolder = NewElement(nullptr);
        if (pHolder == nullptr) {
            FreeChain(pElement);
            return nullptr;
        }
        pHolder->pFirstChild = pElement;
        pElement->pParent = pHolder;
        return pHolder;
    }
    // On any refusal the new element is freed, so the caller never owns a detached record.
    if (OstrelXML_AddElement(pParent, pszPath, pElement) != XML_OK) {
        FreeChain(pElement);
        return nullptr;
    }
    return pElement;
}

// pElement must be detached: either a single named element or a holder with exactly one child,
// which is then moved and its holder freed.
uint16_t OstrelXML_AddElement(XML_ELEMENT* pTarget, const char* pszPath, XML_ELEMENT* pElement)
{
    // A record with a sibling or a parent already belongs to some list and is refused.
    if (pTarget == nullptr || pElement == nullptr || pElement->pNextSibling != nullptr || pElement->pParent != nullptr)
        return XML_MISSING;
    XML_ELEMENT* pAt = XmlFindElement(pTarget, pszPath);
    if (pAt == nullptr)
        return XML_MISSING;
    // A parsed fragment: graft its element, drop its holder.
    XML_ELEMENT* pGraft = pElement;
    // A holder is recognised by its null name.
    const bool bFragment = pElement->pszName == nullptr;
    if (bFragment) {
        pGraft = pElement->pFirstChild;
        if (pGraft == nullptr || pGraft->pNextSibling != nullptr)
            return XML_MISSING;
        // A tree cannot be grafted into itself.
        if (Holder(pAt) == pElement)
            return XML_MISSING;
    } else if (Holder(pAt) == pElement) {
        // Holder(pAt) == pElement means the target lies inside pElement's own tree, which would
        // form a loop.
        return XML_MISSING;
    }
    // Any target without a parent, such as a holder, may hold only one child.
    if (pAt->pParent == nullptr && pAt->pFirstChild != nullptr)
        return XML_HOLDER_FULL;
    if (bFragment) {
        // Cleared first, so FreeChain frees only the holder record and not the grafted element.
        pElement->pFirstChild = nullptr;
        FreeChain(pElement);
    }
    pGraft->pParent = pAt;
    pGraft->pNextSibling = nullptr;
    // The graft is appended after the target's existing children.
    XML_ELEMENT** ppLink = &pAt->pFirstChild;
    while (*ppLink != nullptr)
        ppLink = &(*ppLink)->pNextSibling;
    *ppLink = pGraft;
    return XML_OK;
}

// Removes only the element found and everything below it; its siblings stay linked in the parent.
uint16_t XmlRemoveElement(XML_ELEMENT* pElement, const char* pszPath)
{
    if (pElement == nullptr || pszPath == nullptr)
        return XML_MISSING;
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    if (p == nullptr)
        return XML_MISSING;
    UnlinkFrom(p, false);
    p->pNextSibling = nullptr;
    FreeChain(p);
    return XML_OK;
}

// A null path means pElement itself; the element and every sibling after it are freed, so with
// children a, b, c freeing b also frees c and leaves a.
void XmlFreeElement(XML_ELEMENT* pElement, const char* pszPath)
{
    XML_ELEMENT* p = XmlFindElement(pElement, pszPath);
    if (p == nullptr)
        return;
    // Unlinked first, so the parent is never left pointing at freed records.
    UnlinkFrom(p, true);
    FreeChain(p);
}

namespace {

// The element's name and attributes, unlinked; null without memory.
XML_ELEMENT* CopyRecord(const XML_ELEMENT* pSource)
{
    // Copies the name and attributes but no links, so the copy has no parent, sibling or children.
    auto* pCopy = static_cast<XML_ELEMENT*>(std::calloc(1, sizeof(XML_ELEMENT)));
    if (pCopy == nullptr)
        return nullptr;
    // A holder's null name is copied as null and counts as success.
    bool bOk = pSource->pszName == nullptr || (pCopy->pszName = CopyText(pSource->pszName)) != nullptr;
    XML_ATTRIBUTE** ppTail = &pCopy->pFirstAttribute;
    for (const XML_ATTRIBUTE* pAttr = pSource->pFirstAttribute; bOk && pAttr != nullptr; pAttr = pAttr->pNext) {
        auto* pNew = static_cast<XML_ATTRIBUTE*>(std::calloc(1, sizeof(XML_ATTRIBUTE)));
        if (pNew == nullptr) {
            bOk = false;
            break;
        }
        *ppTail = pNew;
        // Each new attribute is linked before its strings are copied, so on failure FreeAttributes
        // releases everything made so far.
        ppTail = &pNew->pNext;
        pNew->pszName = pAttr->pszName != nullptr ? CopyText(pAttr->pszName) : nullptr;
        pNew->pszValue = pAttr->pszValue != nullptr ? CopyText(pAttr->pszValue) : nullptr;
        bOk = (pAttr->pszName == nullptr || pNew->pszName != nullptr) &&
              (pAttr->pszValue == nullptr || pNew->pszValue != nullptr);
    }
    if (!bOk) {
        FreeAttributes(pCopy->pFirstAttribute);
        std::free(pCopy->pszName);
        std::free(pCopy);
        return nullptr;
    }
    return pCopy;
}

} // namespace

// The copy is a detached tree with no parent or sibling, even when the source had them; a holder
// copies to a holder.
XML_ELEMENT* XmlCopyElement(const XML_ELEMENT* pElement)
{
    if (pElement == nullptr)
        return nullptr;
    XML_ELEMENT* pCopy = CopyRecord(pElement);
    if (pCopy == nullptr)
        return nullptr;
    // Level by level, without recursion: each copied element's children are copied in their order.
    std::vector<std::pair<const XML_ELEMENT*, XML_ELEMENT*>> pending{{pElement, pCopy}};
    // Each stack entry pairs a source element with its copy; every child copy is linked before it
    // is pushed, so FreeChain on pCopy frees the whole partial copy on failure.
    while (!pending.empty()) {
        const auto [pFrom, pTo] = pending.back();
        pending.pop_back();
        XML_ELEMENT** ppTail = &pTo->pFirstChild;
        for (const XML_ELEMENT* pChild = pFrom->pFirstChild; pChild != nullptr; pChild = pChild->pNextSibling) {
            XML_ELEMENT* pNew = CopyRecord(pChild);
            if (pNew == nullptr) {
                FreeChain(pCopy);
                return nullptr;
            }
            pNew->pParent = pTo;
            *ppTail = pNew;
            ppTail = &pNew->pNextSibling;
            // The order in which entries are popped does not affect the result, because each child
            // list is built in source order when its parent is popped.
            pending.emplace_back(pChild, pNew);
        }
    }
    return pCopy;
}
