#include "vantor/AppToolsXML.h"

#include "platform/File.h"
#include "platform/Path.h"
#include "vantor/AppException.h"
#include "vantor/WordScan.h"

#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

CString CAppToolsXML::m_strPath;
CString CAppToolsXML::m_strSchemaPath;

namespace {

// Result codes of the document model, as the messages show them.
constexpr long kFail = static_cast<long>(0x80004005);
constexpr long kNoInterface = static_cast<long>(0x80004002);
constexpr long kObjectNotFound = static_cast<long>(0x800C0006);
constexpr long kParseFailed = static_cast<long>(0xC00CE500);

// A text from the parse error becomes an exception format: "%20" still reads
// as a blank, every other percent sign stays a plain character.
CString EscapeFormat(const CString& strText)
{
    const std::string s(strText.GetString());
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && s.compare(i, 3, "%20") != 0)
            out += "%%";
        else
            out += s[i];
    }
    return CString(out.c_str());
}

// Line (from 1) and character (from 1, in code points) of a byte offset.
void OffsetToPosition(std::string_view text, size_t nOffset, long& nLine, long& nChar)
{
    nOffset = std::min(nOffset, text.size());
    nLine = 1;
    size_t nLineStart = 0;
    for (size_t i = 0; i < nOffset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++nLine;
            nLineStart = i + 1;
        }
    }
    nChar = 1;
    for (size_t i = nLineStart; i < nOffset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++nChar;
}

bool IsXmlChar(std::uint32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD)
        || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The characters of a text: XML characters only, and valid UTF-8 when bUtf8
// (other single-byte encodings only lose their control characters). nAt is
// the offset of the first bad byte; bReturn tells whether a carriage return is there.
bool CheckCharacters(const char* p, size_t n, bool bUtf8, size_t& nAt, bool& bReturn)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    bool bReturnSeen = false;
    for (size_t i = 0; i < n;) {
        // Most of a file is printable ASCII: eight such bytes are passed at once
        // (a byte below 0x20 borrows into its high bit, one above 0x7F has it),
        // and up to the first other one (a borrow marks only bytes above it).
        if (i + 8 <= n) {
            const std::uint64_t w = WordScan::Load8(u + i);
            const std::uint64_t nOther = ((w - kBlanks) | w) & kHighBits;
            if (nOther == 0) {
                i += 8;
                continue;
            }
            i += WordScan::FirstByte(nOther);
        }
        const unsigned char c = u[i];
        nAt = i;
        if (c < 0x80 || !bUtf8) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            bReturnSeen |= c == '\r';
            ++i;
            continue;
        }
        size_t nLen = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) { nLen = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { nLen = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { nLen = 4; cp = c & 0x07; }
        else return false;
        if (i + nLen > n)
            return false;
        for (size_t k = 1; k < nLen; ++k) {
            if ((u[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (u[i + k] & 0x3F);
        }
        const std::uint32_t nMin = nLen == 2 ? 0x80 : nLen == 3 ? 0x800 : 0x10000;
        if (cp < nMin || !IsXmlChar(cp))
            return false;
        i += nLen;
    }
    bReturn = bReturnSeen;
    return true;
}

// An entity or character reference at t[k] ('&') that XML defines.
bool IsKnownReference(std::string_view t, size_t k)
{
    size_t e = k + 1;
    while (e < t.size() && e - k <= 12 && t[e] != ';')
        ++e;
    if (e >= t.size() || t[e] != ';')
        return false;
    const std::string_view name = t.substr(k + 1, e - k - 1);
    if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot")
        return true;
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool bHex = name[1] == 'x';
    const size_t nFirst = bHex ? 2 : 1;
    if (nFirst >= name.size())
        return false;
    std::uint32_t cp = 0;
    for (size_t i = nFirst; i < name.size(); ++i) {
        const char c = name[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (bHex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (bHex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0)
            return false;
        cp = cp * (bHex ? 16 : 10) + static_cast<std::uint32_t>(d);
        if (cp > 0x10FFFF)
            return false;
    }
    return IsXmlChar(cp);
}

// The offset of the first of the characters at or after k (or, with bControl, of a
// byte below a blank), or the end. The runs between them are short (a name, a
// value, an indentation): eight bytes are compared with each character at once,
// where a library call for each run would cost more than the run.
template <bool bControl, char... Set>
size_t FindAnyOf(std::string_view t, size_t k)
{
    const auto* u = reinterpret_cast<const unsigned char*>(t.data());
    const size_t n = t.size();
    for (; k + 8 <= n; k += 8) {
        const std::uint64_t w = WordScan::Load8(u + k);
        std::uint64_t found = (WordScan::BytesEqual(w, static_cast<unsigned char>(Set)) | ...);
        if constexpr (bControl)
            found |= WordScan::BytesBelow(w, ' ');
        if (found != 0)
            return k + WordScan::FirstByte(found);
    }
    for (; k < n; ++k)
        if (((t[k] == Set) || ...) || (bControl && static_cast<unsigned char>(t[k]) < ' '))
            return k;
    return n;
}

template <char... Set>
size_t FindAny(std::string_view t, size_t k)
{
    return FindAnyOf<false, Set...>(t, k);
}

// A blank between the names and values of a tag: in a text the character
// check took, no other byte up to the space is left.
bool IsTagBlank(unsigned char c)
{
    return c <= ' ';
}

// The attribute names of one tag of a text the parser took, as the scan below
// meets their values: a repeated name, or more names than are compared in
// place, sends the document to the walk of its tree that finds and places it.
class CTagNames
{
public:
    void Start()
    {
        m_nNames = 0;
        m_bTagName = true;
    }
    // The name between nFrom (after the tag's '<' or the value before) and the
    // value that opens at nQuote. In a text the parser took, that run is the
    // tag's name at first, then blanks, the name, blanks, '=' and blanks: the
    // name is read forward from nFrom and its end checked at the '=' (most runs
    // are " Name=\"", where a walk back over the run cost most of the scan).
    void Add(std::string_view t, size_t nFrom, size_t nQuote)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(t.data());
        // Most runs after a value are one blank, the name and '=': told by their ends.
        if (!m_bTagName && nFrom + 2 < nQuote && IsTagBlank(u[nFrom]) && !IsTagBlank(u[nFrom + 1])
            && u[nQuote - 1] == '=' && !IsTagBlank(u[nQuote - 2])) {
            Compare(t.data() + nFrom + 1, nQuote - 1 - (nFrom + 1));
            return;
        }
        size_t nStart = nFrom;
        if (std::exchange(m_bTagName, false))
            while (nStart < nQuote && !IsTagBlank(u[nStart]))
                ++nStart;
        while (nStart < nQuote && IsTagBlank(u[nStart]))
            ++nStart;
        size_t nEnd = nQuote;
        while (nEnd > nStart && IsTagBlank(u[nEnd - 1]))
            --nEnd;
        if (nEnd <= nStart || u[nEnd - 1] != '=') {
            m_bMayRepeat = true;
            return;
        }
        --nEnd;
        while (nEnd > nStart && IsTagBlank(u[nEnd - 1]))
            --nEnd;
        Compare(t.data() + nStart, nEnd - nStart);
    }
    bool MayRepeat() const { return m_bMayRepeat; }

private:
    void Compare(const char* pszName, size_t nLength)
    {
        if (nLength == 0 || m_nNames == kFewNames) {
            m_bMayRepeat = true;
            return;
        }
        for (size_t i = 0; i < m_nNames; ++i)
            if (m_names[i].second == nLength && m_names[i].first[0] == pszName[0]
                && std::memcmp(m_names[i].first, pszName, nLength) == 0)
                m_bMayRepeat = true;
        m_names[m_nNames++] = {pszName, nLength};
    }

    static constexpr size_t kFewNames = 8;
    std::pair<const char*, size_t> m_names[kFewNames];
    size_t m_nNames = 0;
    bool m_bTagName = true;
    bool m_bMayRepeat = false;
};

// What the parser lets through and a conforming one refuses: unknown
// references, '<' in attribute values, document type declarations (entities
// are not expanded here). The tags' attribute names go to names; bConverted
// tells whether a reference, or a tab or line end in a value, was met.
bool ScanMarkup(std::string_view t, size_t& nAt, const char*& pszReason, CTagNames& names, bool& bConverted)
{
    const size_t n = t.size();
    auto startsWith = [&](size_t k, const char* psz) { return t.compare(k, std::strlen(psz), psz) == 0; };
    auto skipTo = [&](size_t k, const char* pszEnd) {
        const size_t e = t.find(pszEnd, k);
        return e == std::string::npos ? n : e + std::strlen(pszEnd);
    };
    for (size_t i = FindAny<'&', '<'>(t, 0); i < n; i = FindAny<'&', '<'>(t, i)) {
        const char c = t[i];
        if (c == '&') {
            if (!IsKnownReference(t, i)) {
                nAt = i;
                pszReason = "Reference to undefined entity";
                return false;
            }
            bConverted = true;
            ++i;
            continue;
        }
        if (c != '<') {
            ++i;
            continue;
        }
        // Most tags open an element: only "<!" and "<?" need a closer look.
        if (i + 1 < n && (t[i + 1] == '!' || t[i + 1] == '?')) {
            if (startsWith(i, "<!--")) { i = skipTo(i + 4, "-->"); continue; }
            if (startsWith(i, "<![CDATA[")) { i = skipTo(i + 9, "]]>"); continue; }
            if (startsWith(i, "<?")) { i = skipTo(i + 2, "?>"); continue; }
            nAt = i;
            pszReason = "DTD is prohibited";
            return false;
        }
        char chQuote = 0;
        names.Start();
        for (++i; i < n;) {
            if (chQuote == 0) {
                const size_t nFrom = i;
                i = FindAny<'"', '\'', '>'>(t, i);
                if (i >= n)
                    break;
                if (t[i] == '>') {
                    ++i;
                    break;
                }
                names.Add(t, nFrom, i);
                chQuote = t[i++];
                continue;
            }
            i = chQuote == '"' ? FindAnyOf<true, '"', '<', '&'>(t, i) : FindAnyOf<true, '\'', '<', '&'>(t, i);
            if (i >= n)
                break;
            const char d = t[i];
            if (d == chQuote) {
                chQuote = 0;
            } else if (d == '<' || (d == '&' && !IsKnownReference(t, i))) {
                nAt = i;
                pszReason = d == '<' ? "A '<' character cannot be used in attribute value"
                                     : "Reference to undefined entity";
                return false;
            } else {
                bConverted = true; // a reference, or a blank the parser makes a space
            }
            ++i;
        }
    }
    return true;
}

// The encoding the text declares, in lower case; empty when none.
std::string DeclaredEncoding(std::string_view t)
{
    if (t.compare(0, 5, "<?xml") != 0)
        return std::string();
    const size_t nEnd = t.find("?>");
    const size_t nEnc = t.find("encoding", 0);
    if (nEnd == std::string::npos || nEnc == std::string::npos || nEnc > nEnd)
        return std::string();
    const size_t q = t.find_first_of("\"'", nEnc);
    if (q == std::string::npos || q > nEnd)
        return std::string();
    const size_t e = t.find(t[q], q + 1);
    if (e == std::string::npos || e > nEnd)
        return std::string();
    std::string name(t.substr(q + 1, e - q - 1));
    for (char& ch : name)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
}

bool IsUtf8Name(const std::string& strEncoding)
{
    return strEncoding.empty() || strEncoding == "utf-8" || strEncoding == "utf8";
}

// Files written on Windows often declare its Western code page.
bool IsLatin1Name(const std::string& strEncoding)
{
    return strEncoding == "iso-8859-1" || strEncoding == "latin1" || strEncoding == "iso-8859-15"
        || strEncoding == "windows-1252" || strEncoding == "cp1252";
}

// A text in a 16- or 32-bit encoding is left to the parser's own checks.
bool IsByteEncoded(std::string_view t)
{
    if (t.size() >= 2 && ((t[0] == '\xFE' && t[1] == '\xFF') || (t[0] == '\xFF' && t[1] == '\xFE')))
        return false;
    return t.size() < 2 || (t[0] != '\0' && t[1] != '\0');
}

// Elements whose attributes repeat a name; the walk is not recursive. An
// element has a handful of attributes: each name is compared with those before
// it in place, the first letter first; only a long list is sorted.
pugi::xml_node FindDuplicateAttribute(pugi::xml_node root)
{
    constexpr size_t kFewNames = 8;
    std::vector<const char*> names;
    const auto less = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
    const auto same = [](const char* a, const char* b) { return a[0] == b[0] && std::strcmp(a, b) == 0; };
    for (pugi::xml_node node = root; node;) {
        pugi::xml_attribute attr = node.type() == pugi::node_element ? node.first_attribute() : pugi::xml_attribute();
        if (attr && attr.next_attribute()) {
            names.clear();
            bool bRepeated = false;
            for (; attr && !bRepeated; attr = attr.next_attribute()) {
                const char* pszName = attr.name();
                for (size_t i = 0; i < names.size() && names.size() < kFewNames && !bRepeated; ++i)
                    bRepeated = same(names[i], pszName);
                names.push_back(pszName);
            }
            if (!bRepeated && names.size() > kFewNames) {
                std::sort(names.begin(), names.end(), less);
                bRepeated = std::adjacent_find(names.begin(), names.end(), same) != names.end();
            }
            if (bRepeated)
                return node;
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling())
            node = node.parent();
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
    return pugi::xml_node();
}

// A file's whole text, in a buffer the read fills: a string, made to its size,
// would first write every byte with a zero.
struct ST_TEXT
{
    std::unique_ptr<char[]> pBytes;
    size_t nSize = 0;
    char* Data() { return pBytes.get(); }
    std::string_view View() const { return {pBytes.get(), nSize}; }
};

// The whole text of an open file, from its start.
void ReadText(CFile& file, ST_TEXT& text)
{
    const ULONGLONG nLength = file.GetLength();
    text.pBytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(nLength));
    text.nSize = static_cast<size_t>(nLength);
    file.SeekToBegin();
    if (nLength > 0 && file.Read(text.Data(), static_cast<UINT>(nLength)) != nLength)
        throw CFileException(CFileException::endOfFile);
}

pugi::xml_node Node(pugi::xml_node_struct* p)
{
    return pugi::xml_node(p);
}

} // namespace

struct CAppToolsXML::ST_DOCUMENT
{
    // The file's text, which the document's names and values lie in: it goes after the document.
    ST_TEXT text;
    pugi::xml_document doc;
    long nErrorCode = 0;
    CString strUrl;
    long nLine = 0;
    long nLinePos = 0;
    CString strReason;
    // The children of an element by the value of one attribute, built at the
    // first lookup so that many references into a large file stay cheap;
    // the first child with a value wins; any change to the document drops them.
    std::map<std::pair<pugi::xml_node_struct*, std::string>, std::unordered_map<std::string, pugi::xml_node_struct*>>
        childIndex;
};

struct CAppToolsXML::ST_SCHEMA
{
    CStringArray files;
    CStringArray uris;
};

void CAppToolsXML::TestHR(long hr)
{
    // Result codes are 32 bits wide, whatever the width of long.
    if (static_cast<std::int32_t>(hr) >= 0)
        return;
    APP_THROW("CAppToolsXML Exception hr=0x%08x", static_cast<std::uint32_t>(hr));
}

CString CAppToolsXML::MakeFilePath(const CString& strPrefix, const CString& strName, const char* pszExtension)
{
    return AfxResolvePathNoCase(AfxFromStoredPath(strPrefix + strName + pszExtension));
}

BOOL CAppToolsXML::IsXmlName(const CString& strName)
{
    const char* p = strName.GetString();
    if (*p == '\0')
        return FALSE;
    for (size_t i = 0; p[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const bool bStart = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool bOther = bStart || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (i == 0 ? !bStart : !bOther)
            return FALSE;
    }
    return IsXmlText(strName);
}

BOOL CAppToolsXML::IsXmlText(const CString& strText)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strText.GetString());
    const size_t n = static_cast<size_t>(strText.GetLength());
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return FALSE;
            ++i;
            continue;
        }
        size_t nLen = 0;
        unsigned long cp = 0;
        if ((c & 0xE0) == 0xC0) { nLen = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { nLen = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { nLen = 4; cp = c & 0x07; }
        else return FALSE;
        if (i + nLen > n)
            return FALSE;
        for (size_t k = 1; k < nLen; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return FALSE;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const unsigned long nMin = nLen == 2 ? 0x80 : nLen == 3 ? 0x800 : 0x10000;
        if (cp < nMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return FALSE;
        i += nLen;
    }
    return TRUE;
}

// SchemaCollection

CAppToolsXML::SchemaCollection::SchemaCollection() = default;
CAppToolsXML::SchemaCollection::SchemaCollection(const SchemaCollection& other) = default;
CAppToolsXML::SchemaCollection& CAppToolsXML::SchemaCollection::operator=(const SchemaCollection& other) = default;
CAppToolsXML::SchemaCollection::~SchemaCollection() = default;

BOOL CAppToolsXML::SchemaCollection::Create()
{
    try {
        m_pSchema = std::make_shared<ST_SCHEMA>();
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CAppToolsXML::SchemaCollection::Add(CString strUri, CString strFileName)
{
    try {
        if (!m_pSchema)
            TestHR(kFail);
        const CString strPath = MakeFilePath(m_strSchemaPath, strFileName, ".xdr");
        // Read through the program's file class: a C stream would take a buffer of
        // its own from the system's allocator, one more page fault at every start.
        CFile file;
        ST_TEXT text;
        if (!file.Open(strPath.GetString(), CFile::modeRead))
            TestHR(kParseFailed);
        ReadText(file, text);
        file.Close();
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(text.Data(), text.nSize, pugi::parse_default))
            TestHR(kParseFailed);
        m_pSchema->files.Add(strPath);
        m_pSchema->uris.Add(strUri);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void* CAppToolsXML::SchemaCollection::GetPtr() const
{
    return m_pSchema.get();
}

CStringArray& CAppToolsXML::SchemaCollection::GetFiles() const
{
    if (!m_pSchema)
        APP_THROW("Bad pointer");
    return m_pSchema->files;
}

// Element

CAppToolsXML::Element::Element() = default;
CAppToolsXML::Element::Element(const Element& other) = default;
CAppToolsXML::Element& CAppToolsXML::Element::operator=(const Element& other) = default;
CAppToolsXML::Element::~Element() = default;

void CAppToolsXML::Element::Attach(const Element& other)
{
    m_pDoc = other.m_pDoc;
    m_pNode = other.m_pNode;
}

BOOL CAppToolsXML::Element::Select(CString strPath, Element& result)
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    pugi::xpath_node found;
    try {
        pugi::xpath_query query(strPath.GetString());
        found = query.evaluate_node(Node(m_pNode));
    } catch (const pugi::xpath_exception&) {
        found = pugi::xpath_node();
    }
    if (!found) {
        result.m_pDoc.reset();
        result.m_pNode = nullptr;
        return FALSE;
    }
    // An attribute or text node is not an element.
    if (found.node().type() != pugi::node_element)
        TestHR(kNoInterface);
    result.m_pDoc = m_pDoc;
    result.m_pNode = found.node().internal_object();
    return TRUE;
}

BOOL CAppToolsXML::Element::Select(CString strPath, ListElement& result)
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    pugi::xpath_node_set nodes;
    try {
        pugi::xpath_query query(strPath.GetString());
        nodes = query.evaluate_node_set(Node(m_pNode));
    } catch (const pugi::xpath_exception&) {
        TestHR(kFail);
    }
    nodes.sort();
    result.m_pDoc = m_pDoc;
    result.m_nodes.clear();
    for (const pugi::xpath_node& node : nodes)
        result.m_nodes.push_back(node.node().internal_object());
    return result.m_nodes.empty() ? FALSE : TRUE;
}

BOOL CAppToolsXML::Element::SelectChild(CString strAttribut, CString strValue, Element& result)
{
    if (m_pNode == nullptr || !m_pDoc)
        APP_THROW("Bad pointer");
    const auto key = std::make_pair(m_pNode, std::string(strAttribut.GetString()));
    auto found = m_pDoc->childIndex.find(key);
    if (found == m_pDoc->childIndex.end()) {
        std::unordered_map<std::string, pugi::xml_node_struct*> index;
        for (pugi::xml_node child : Node(m_pNode).children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (pugi::xml_attribute attr = child.attribute(strAttribut.GetString()))
                index.emplace(attr.value(), child.internal_object());
        }
        found = m_pDoc->childIndex.emplace(key, std::move(index)).first;
    }
    const auto child = found->second.find(std::string(strValue.GetString()));
    if (child == found->second.end()) {
        result.m_pDoc.reset();
        result.m_pNode = nullptr;
        return FALSE;
    }
    result.m_pDoc = m_pDoc;
    result.m_pNode = child->second;
    return TRUE;
}

BOOL CAppToolsXML::Element::SelectChildren(CString strAttribut, ListElement& result)
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    result.m_pDoc = m_pDoc;
    result.m_nodes.clear();
    for (pugi::xml_node child : Node(m_pNode).children())
        if (child.type() == pugi::node_element && child.attribute(strAttribut.GetString()))
            result.m_nodes.push_back(child.internal_object());
    return result.m_nodes.empty() ? FALSE : TRUE;
}

void CAppToolsXML::Element::SelectChildrenWith(const char* pszFirst, ListElement& first,
    std::vector<const char*>& firstTexts, const char* pszSecond, ListElement& second) const
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    first.m_pDoc = m_pDoc;
    first.m_nodes.clear();
    firstTexts.clear();
    second.m_pDoc = m_pDoc;
    second.m_nodes.clear();
    for (pugi::xml_node child = Node(m_pNode).first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        bool bFirst = false;
        bool bSecond = false;
        for (pugi::xml_attribute attr = child.first_attribute(); attr && !(bFirst && bSecond);
             attr = attr.next_attribute()) {
            const char* pszName = attr.name();
            // The first letter rules out most names without a call.
            if (!bFirst && pszName[0] == pszFirst[0] && std::strcmp(pszName, pszFirst) == 0) {
                bFirst = true;
                first.m_nodes.push_back(child.internal_object());
                firstTexts.push_back(attr.value());
            } else if (!bSecond && pszName[0] == pszSecond[0] && std::strcmp(pszName, pszSecond) == 0) {
                bSecond = true;
                second.m_nodes.push_back(child.internal_object());
            }
        }
    }
}

BOOL CAppToolsXML::Element::SelectChildrenByName(CString strName, ListElement& result)
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    result.m_pDoc = m_pDoc;
    result.m_nodes.clear();
    for (pugi::xml_node child : Node(m_pNode).children(strName.GetString()))
        if (child.type() == pugi::node_element)
            result.m_nodes.push_back(child.internal_object());
    return result.m_nodes.empty() ? FALSE : TRUE;
}

BOOL CAppToolsXML::Element::GetAttribut(CString strName, CAppVariant& value)
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    pugi::xml_attribute attr = Node(m_pNode).attribute(strName.GetString());
    if (!attr) {
        value.Clear();
        value.vt = VT_NULL;
        return FALSE;
    }
    value = CString(attr.value());
    return TRUE;
}

const char* CAppToolsXML::Element::FindAttribut(const char* pszName) const
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    pugi::xml_attribute attr = Node(m_pNode).attribute(pszName);
    return attr ? attr.value() : nullptr;
}

void CAppToolsXML::Element::FindAttributs(const char* const* apszNames, size_t nCount, const char** apszTexts) const
{
    if (m_pNode == nullptr)
        APP_THROW("Bad pointer");
    std::fill(apszTexts, apszTexts + nCount, nullptr);
    // The attributes' own links, not their range: its iterators cost a call each.
    for (pugi::xml_attribute attr = Node(m_pNode).first_attribute(); attr; attr = attr.next_attribute()) {
        const char* pszName = attr.name();
        for (size_t i = 0; i < nCount; ++i) {
            // The first letter rules out most names without a call.
            if (apszTexts[i] == nullptr && pszName[0] == apszNames[i][0] && std::strcmp(pszName, apszNames[i]) == 0) {
                apszTexts[i] = attr.value();
                break;
            }
        }
    }
}

CString CAppToolsXML::Element::GetName() const
{
    if (m_pNode == nullptr)
        TestHR(kFail);
    return CString(Node(m_pNode).name());
}

BOOL CAppToolsXML::Element::operator==(int nNull) const
{
    if (nNull != 0)
        APP_THROW("Only for NULL test");
    return m_pNode == nullptr ? TRUE : FALSE;
}

BOOL CAppToolsXML::Element::operator!=(int nNull) const
{
    if (nNull != 0)
        APP_THROW("Only for NULL test");
    return m_pNode != nullptr ? TRUE : FALSE;
}

// ListElement

CAppToolsXML::ListElement::ListElement() = default;
CAppToolsXML::ListElement::ListElement(const ListElement& other) = default;
CAppToolsXML::ListElement& CAppToolsXML::ListElement::operator=(const ListElement& other) = default;
CAppToolsXML::ListElement::~ListElement() = default;

UINT CAppToolsXML::ListElement::GetCount()
{
    return static_cast<UINT>(m_nodes.size());
}

void CAppToolsXML::ListElement::GetAt(UINT nIndex, Element& result)
{
    if (nIndex >= m_nodes.size() || m_nodes[nIndex] == nullptr)
        APP_THROW("Bad pointer");
    if (Node(m_nodes[nIndex]).type() != pugi::node_element)
        TestHR(kNoInterface);
    result.m_pDoc = m_pDoc;
    result.m_pNode = m_nodes[nIndex];
}

// Document

CAppToolsXML::Document::Document() = default;
CAppToolsXML::Document::Document(const Document& other) = default;
CAppToolsXML::Document& CAppToolsXML::Document::operator=(const Document& other) = default;
CAppToolsXML::Document::~Document() = default;

void CAppToolsXML::AllocateWithNew()
{
    // Null, never an exception, is how the parser is told that memory ran out.
    pugi::set_memory_management_functions([](size_t nBytes) { return ::operator new(nBytes, std::nothrow); },
        [](void* p) { ::operator delete(p); });
}

void CAppToolsXML::Document::New()
{
    m_pDoc = std::make_shared<ST_DOCUMENT>();
}

void CAppToolsXML::Document::ThrowParseError(const char* pszFile, int nLine)
{
    throw CAppException(pszFile, static_cast<DWORD>(nLine), EscapeFormat(GetParseError()));
}

BOOL CAppToolsXML::Document::Create(Element& root)
{
    try {
        New();
        if (CreateElement("Description", root, nullptr) != TRUE)
            TestHR(kFail);
    } catch (...) {
        ThrowParseError(__FILE__, __LINE__);
    }
    return TRUE;
}

BOOL CAppToolsXML::Document::Load(CString strFileName, SchemaCollection* /*pSchema*/)
{
    bool bLoaded = false;
    try {
        New();
        ST_DOCUMENT& d = *m_pDoc;
        const CString strPath = MakeFilePath(m_strPath, strFileName, ".xml");
        d.strUrl = strPath;
        CFile file;
        CFileException error;
        if (!file.Open(strPath.GetString(), CFile::modeRead | CFile::shareDenyWrite, &error)) {
            d.nErrorCode = kObjectNotFound;
            d.strReason = "The system cannot locate the object specified.";
        } else {
            ReadText(file, d.text);
            // Only a text read byte by byte is scanned, and its attribute names seen. The
            // scan reads the text as the file has it, before the parser works in it.
            const std::string_view text = d.text.View();
            const bool bScanned = IsByteEncoded(text);
            const std::string strEncoding = bScanned ? DeclaredEncoding(text) : std::string();
            CTagNames names;
            ptrdiff_t nScanAt = 0;
            const char* pszScanReason = nullptr;
            bool bReturn = false;
            bool bConverted = false;
            if (bScanned) {
                size_t nAt = 0;
                if (!CheckCharacters(text.data(), text.size(), IsUtf8Name(strEncoding), nAt, bReturn))
                    pszScanReason = "An invalid character was found in text content";
                else
                    ScanMarkup(text, nAt, pszScanReason, names, bConverted);
                nScanAt = static_cast<ptrdiff_t>(nAt);
            }
            // The parser's conversions of references, of line ends and of blanks in
            // values find nothing to convert in a text the scan saw without them
            // (as most files are): left out, the values are read at half the cost.
            unsigned int nOptions = pugi::parse_default | pugi::parse_fragment;
            if (bScanned && pszScanReason == nullptr && !bReturn && !bConverted)
                nOptions &= ~(pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute);
            // As a fragment, so that text or a second element at the top is seen
            // here and refused; in the text itself, which the document keeps, not a
            // copy of it.
            const pugi::xml_parse_result result = d.doc.load_buffer_inplace(d.text.Data(), d.text.nSize, nOptions,
                IsLatin1Name(strEncoding) ? pugi::encoding_latin1 : pugi::encoding_auto);
            ptrdiff_t nOffset = result.offset;
            CString strReason = result.description();
            bool bGood = static_cast<bool>(result);
            if (bGood && pszScanReason != nullptr) {
                bGood = false;
                nOffset = nScanAt;
                strReason = pszScanReason;
            }
            if (bGood) {
                int nRoots = 0;
                for (pugi::xml_node child : d.doc.children()) {
                    if (child.type() == pugi::node_element && ++nRoots == 2) {
                        bGood = false;
                        nOffset = child.offset_debug();
                        strReason = "Only one top level element is allowed in an XML document";
                        break;
                    }
                    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                        bGood = false;
                        nOffset = child.offset_debug();
                        strReason = "Invalid at the top level of the document";
                        break;
                    }
                }
                if (bGood && nRoots == 0) {
                    bGood = false;
                    nOffset = static_cast<ptrdiff_t>(text.size());
                    strReason = "XML document must have a top level element";
                }
            }
            // The walk of the tree costs as much as the parse: it is left out
            // when the scan saw every tag's names differ.
            if (bGood && (!bScanned || names.MayRepeat())) {
                if (pugi::xml_node dup = FindDuplicateAttribute(d.doc.document_element())) {
                    bGood = false;
                    nOffset = dup.offset_debug();
                    strReason = "Duplicate attribute";
                }
            }
            if (bGood) {
                bLoaded = true;
            } else {
                d.nErrorCode = kParseFailed;
                d.strReason = strReason + ".";
                d.doc.reset();
                // The file's text, read again for the place of the error: the
                // parser leaves its own marks in the text it took.
                ReadText(file, d.text);
                OffsetToPosition(d.text.View(), nOffset < 0 ? 0 : static_cast<size_t>(nOffset), d.nLine, d.nLinePos);
                d.text = ST_TEXT();
            }
            file.Close();
        }
    } catch (...) {
        ThrowParseError(__FILE__, __LINE__);
    }
    if (!bLoaded)
        ThrowParseError(__FILE__, __LINE__);
    return TRUE;
}

BOOL CAppToolsXML::Document::Save(CString strFileName)
{
    try {
        if (!m_pDoc)
            TestHR(kFail);
        std::ostringstream out;
        m_pDoc->doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
        const std::string text = out.str();
        const CString strPath = MakeFilePath(m_strPath, strFileName, ".xml");
        CFile file(strPath.GetString(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
        file.Write(text.data(), static_cast<UINT>(text.size()));
        file.Close();
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void CAppToolsXML::Document::GetRootElt(Element& root)
{
    if (!m_pDoc)
        TestHR(kFail);
    pugi::xml_node node = m_pDoc->doc.document_element();
    if (!node)
        TestHR(kFail);
    root.m_pDoc = m_pDoc;
    root.m_pNode = node.internal_object();
}

BOOL CAppToolsXML::Document::CreateElement(CString strName, Element& result, Element* pParent)
{
    try {
        if (!m_pDoc || !IsXmlName(strName))
            TestHR(kFail);
        pugi::xml_node parent;
        if (pParent != nullptr) {
            if (pParent->m_pNode == nullptr || pParent->m_pDoc != m_pDoc)
                TestHR(kFail);
            parent = Node(pParent->m_pNode);
        } else {
            parent = m_pDoc->doc;
            // A document has one root.
            if (m_pDoc->doc.document_element())
                TestHR(kFail);
        }
        m_pDoc->childIndex.clear();
        pugi::xml_node node = parent.append_child(strName.GetString());
        if (!node)
            TestHR(kFail);
        result.m_pDoc = m_pDoc;
        result.m_pNode = node.internal_object();
    } catch (...) {
        ThrowParseError(__FILE__, __LINE__);
    }
    return TRUE;
}

BOOL CAppToolsXML::Document::CreateAttribut(CString strName, CAppVariant value, Element* pElement)
{
    try {
        if (!m_pDoc || pElement == nullptr || pElement->m_pNode == nullptr || !IsXmlName(strName))
            TestHR(kFail);
        CString strText;
        if (value.vt != VT_EMPTY && value.vt != VT_NULL)
            strText = static_cast<CString>(value);
        // A text XML cannot carry would make the saved file unreadable.
        if (!IsXmlText(strText))
            TestHR(kFail);
        m_pDoc->childIndex.clear();
        pugi::xml_node node = Node(pElement->m_pNode);
        pugi::xml_attribute attr = node.attribute(strName.GetString());
        if (!attr)
            attr = node.append_attribute(strName.GetString());
        if (!attr || !attr.set_value(strText.GetString()))
            TestHR(kFail);
    } catch (...) {
        ThrowParseError(__FILE__, __LINE__);
    }
    return TRUE;
}

CString CAppToolsXML::Document::GetParseError()
{
    CString strText = "Unknown Parse Error\n";
    if (!m_pDoc)
        return strText;
    const ST_DOCUMENT& d = *m_pDoc;
    if (d.nErrorCode != 0) {
        if (d.nLine > 0)
            strText.Format("Parse Error at Position==>Line %ld, Character %ld in file \"%s\"\nAssociated Message ==>%s",
                d.nLine, d.nLinePos, d.strUrl.GetString(), d.strReason.GetString());
        else
            strText.Format("(%s) %s", d.strUrl.GetString(), d.strReason.GetString());
    }
    return strText;
}
