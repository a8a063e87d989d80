/*
 * Keeps an XML catalogue of device description files, with a List_EDS root holding Chassis and
 * Module sections, and names each file by its ids written in hex. A CEdsCatalog owns one document
 * tree and at most one kept copy of it. Create or Load sets up the document, AddEntry and
 * RemoveFileFromCatalog change it, and Save writes it back with the choice value. KeepCopy before
 * a change, then RestoreCopy or DropCopy after it, lets a caller undo the change. Messages go to
 * the sink given at construction: level 0 for failures and level 1 for values that were cut short.
 */
#include "edscore/EdsCatalog.h"
#include "edscore/NumberParser.h"

#include <cstdio>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace {

// Attribute names in the order they are written; AddEntry pairs index n with values[n], so both
// lists must stay aligned at twelve items.
constexpr const char* ATTRIBUTE_ORDER[] = { "FileName", "VendCode", "VendName", "Catalog", "ProdType", "ProdTypeStr",
    "ProdCode", "MajRev", "MinRev", "Revision", "ProdName", "ExternalID" };

// What the catalogue stores of one text: an entry, every text escaped at its longest,
// stays well within what the reader takes of one element.
constexpr size_t CATALOG_TEXT_MAX = 255;

// The text cut to the bound, never inside a UTF-8 character.
std::string BoundedText(const std::string& str)
{
    // Example: a 300-byte text with a two-byte character at bytes 254 and 255 has a continuation
    // byte at 255, so n steps back to 254 and 254 bytes are kept.
    if (str.size() <= CATALOG_TEXT_MAX)
        return str;
    size_t n = CATALOG_TEXT_MAX;
    while (n > 0 && (static_cast<unsigned char>(str[n]) & 0xC0) == 0x80)
        --n;
    return str.substr(0, n);
}

// pszFormat must take exactly one %s; snprintf cuts the result to 1023 characters.
std::string Format(const char* pszFormat, const std::string& strArg)
{
    char sz[1024];
    std::snprintf(sz, sizeof(sz), pszFormat, strArg.c_str());
    return sz;
}

// The caller must make sure that nPos + nLen is within str; a non-hex character fails the whole
// read.
bool ReadHex(const std::string& str, size_t nPos, size_t nLen, unsigned& nValue)
{
    nValue = 0;
    for (size_t n = nPos; n < nPos + nLen; ++n) {
        const int v = HexDigit(str[n]);
        if (v < 0)
            return false;
        nValue = nValue * 16 + static_cast<unsigned>(v);
    }
    return true;
}

} // namespace

// Example: vendor 0x1A, type 0x0C, code 0x2B, revision 1.2 gives "001A000C002B0102.eds", that is,
// sixteen uppercase hex digits and the extension.
std::string MakeCatalogFileName(uint16_t wVendor, uint16_t wType, uint16_t wCode, uint8_t byMajor, uint8_t byMinor)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%04X%04X%04X%02X%02X.eds", wVendor, wType, wCode, byMajor, byMinor);
    return sz;
}

// Only the first sixteen characters are read, so the size check keeps every ReadHex call in range
// and whatever follows them is not checked. On failure the outputs may hold nothing or only some
// of the fields.
bool ParseCatalogFileName(
    const std::string& strName, uint16_t& wVendor, uint16_t& wType, uint16_t& wCode, uint8_t& byMajor, uint8_t& byMinor)
{
    unsigned v[5];
    if (strName.size() < 16 || !ReadHex(strName, 0, 4, v[0]) || !ReadHex(strName, 4, 4, v[1])
        || !ReadHex(strName, 8, 4, v[2]) || !ReadHex(strName, 12, 2, v[3]) || !ReadHex(strName, 14, 2, v[4]))
        return false;
    wVendor = static_cast<uint16_t>(v[0]);
    wType = static_cast<uint16_t>(v[1]);
    wCode = static_cast<uint16_t>(v[2]);
    byMajor = static_cast<uint8_t>(v[3]);
    byMinor = static_cast<uint8_t>(v[4]);
    return true;
}

CEdsCatalog::CEdsCatalog(MessageSink sink)
    : m_sink(std::move(sink))
{
}

CEdsCatalog::~CEdsCatalog()
{
    // Both trees are released, so a copy left kept at destruction is not lost.
    Clear();
    DropCopy();
}

void CEdsCatalog::Report(int nLevel, const std::string& strText) const
{
    if (m_sink)
        m_sink(nLevel, strText);
}

void CEdsCatalog::Clear()
{
    // Releases the whole document and forgets it; later calls then behave as if no catalogue
    // existed.
    if (m_pDocument != nullptr)
        XmlRemoveElement(m_pDocument, "");
    m_pDocument = nullptr;
}

bool CEdsCatalog::KeepCopy()
{
    // A new copy replaces any earlier one. With no document nothing is kept and the result is
    // true; false means only that the copy failed.
    DropCopy();
    if (m_pDocument == nullptr)
        return true;
    m_pKept = XmlCopyElement(m_pDocument);
    return m_pKept != nullptr;
}

void CEdsCatalog::RestoreCopy()
{
    // Nothing kept (or a catalogue without document, which no change reaches): nothing to put back.
    if (m_pKept == nullptr)
        return;
    Clear();
    // The current tree is freed first, and m_pKept is then cleared so that DropCopy or the
    // destructor cannot free the restored tree a second time.
    m_pDocument = m_pKept;
    m_pKept = nullptr;
}

void CEdsCatalog::DropCopy()
{
    if (m_pKept != nullptr)
        XmlRemoveElement(m_pKept, "");
    m_pKept = nullptr;
}

void CEdsCatalog::Create(int32_t nChoice)
{
    // Replaces any document with an empty List_EDS holding both sections; if the root cannot be
    // made, no document remains and AddEntry returns false.
    Clear();
    m_pDocument = XmlCreateElement(nullptr, "", "List_EDS");
    if (m_pDocument == nullptr)
        return;
    XmlAddAttribute(m_pDocument, "List_EDS", "XML_Version", "1.0.0");
    XmlAddAttribute(m_pDocument, "List_EDS", "Choice", std::to_string(nChoice).c_str());
    XML_ELEMENT* pRoot = XmlFindElement(m_pDocument, "List_EDS");
    XmlCreateElement(pRoot, "", "Chassis");
    XmlCreateElement(pRoot, "", "Module");
}

bool CEdsCatalog::Load(const std::string& strPath)
{
    // A missing file returns false with no document, unlike an unreadable file, which is renamed
    // and replaced by an empty catalogue.
    Clear();
    std::error_code ec;
    if (!std::filesystem::exists(strPath, ec))
        return false;
    char szError[256] = "";
    XML_ELEMENT* pDocument = XmlLoadFile(strPath.c_str(), szError, sizeof(szError));
    // A well-formed file without the root is handled like one that cannot be read.
    if (pDocument != nullptr && XmlFindElement(pDocument, "List_EDS") == nullptr) {
        XmlRemoveElement(pDocument, "");
        pDocument = nullptr;
        std::snprintf(szError, sizeof(szError), "%s", "no List_EDS element");
    }
    if (pDocument == nullptr) {
        // Never taken as partial nor overwritten: kept aside for the user.
        const std::string strBad = strPath + ".bad";
        // Passing ec keeps a failed rename from throwing.
        std::filesystem::rename(strPath, strBad, ec);
        Report(0,
            "The device library catalogue " + strPath + " cannot be read (" + szError + "); it was renamed " + strBad
                + ".");
        Create();
        return false;
    }
    m_pDocument = pDocument;
    // Sections that a hand-edited file lacks are added, so additions have a place.
    XML_ELEMENT* pRoot = XmlFindElement(m_pDocument, "List_EDS");
    if (XmlFindElement(pRoot, "Chassis") == nullptr)
        XmlCreateElement(pRoot, "", "Chassis");
    if (XmlFindElement(pRoot, "Module") == nullptr)
        XmlCreateElement(pRoot, "", "Module");
    return true;
}

int32_t CEdsCatalog::GetChoice() const
{
    // 3 is returned when there is no document or no Choice attribute.
    int32_t n = 3;
    if (m_pDocument != nullptr)
        XmlGetAttributeLong(m_pDocument, "List_EDS", "Choice", &n, 3);
    return n;
}

bool CEdsCatalog::Save(const std::string& strPath, int32_t nChoice)
{
    if (m_pDocument == nullptr)
        return true;
    // Choice is stored in the tree before writing, so GetChoice returns it even when the save
    // fails.
    XmlSetAttributeLong(m_pDocument, "List_EDS", "Choice", nChoice);
    if (XmlSaveFile(strPath.c_str(), m_pDocument) != XML_OK) {
        Report(0, Format("Impossible to save %s.", strPath));
        return false;
    }
    return true;
}

bool CEdsCatalog::AddEntry(const ST_CATALOG_ENTRY& entry)
{
    if (m_pDocument == nullptr)
        return false;
    // Built through the tree: every value is escaped, whatever it holds.
    XML_ELEMENT* pHolder = XmlCreateElement(nullptr, "", "File");
    if (pHolder == nullptr)
        return false;
    const std::string* values[] = { &entry.strFileName, &entry.strVendCode, &entry.strVendName, &entry.strCatalog,
        &entry.strProdType, &entry.strProdTypeStr, &entry.strProdCode, &entry.strMajRev, &entry.strMinRev,
        &entry.strRevision, &entry.strProdName, &entry.strExternalID };
    // The holder is a root like the one Create makes; the File element inside it is found by name.
    XML_ELEMENT* pFile = XmlFindElement(pHolder, "File");
    for (size_t n = 0; n < std::size(ATTRIBUTE_ORDER); ++n) {
        const std::string strValue = BoundedText(*values[n]);
        // The warning cuts the file name as well, so the message stays bounded.
        if (strValue.size() < values[n]->size())
            Report(1, "The " + std::string(ATTRIBUTE_ORDER[n]) + " of " + BoundedText(entry.strFileName) + " has "
                          + std::to_string(values[n]->size()) + " characters; the catalogue keeps the first "
                          + std::to_string(strValue.size()) + ".");
        XmlAddAttribute(pFile, "", ATTRIBUTE_ORDER[n], strValue.c_str());
    }
    XmlAddAttribute(pFile, "", "EDS_Type", std::to_string(entry.nEdsType).c_str());
    const char* pszSection = "List_EDS";
    // EDS type 0 goes to Chassis, and 1 or 2 go to Module. Any other type is reported, yet the
    // entry is still added directly under List_EDS.
    if (entry.nEdsType == 0) {
        pszSection = "List_EDS\\Chassis";
    } else if (entry.nEdsType == 1 || entry.nEdsType == 2) {
        pszSection = "List_EDS\\Module";
        if (entry.bModular) {
            XML_ELEMENT* pChassis = XmlCreateElement(pFile, "", "Chassis");
            XmlAddAttribute(pChassis, "", "Width", entry.strWidth.c_str());
            if (entry.bHasConnectionSlot)
                XmlAddAttribute(pChassis, "", "ConnectionSlot", entry.strConnectionSlot.c_str());
            for (const ST_CATALOG_RACK& rack : entry.vecRacks) {
                XML_ELEMENT* pRack = XmlCreateElement(pChassis, "", "Chassis_Supported");
                std::string strSlots;
                // Slots 1 and 3 give "1 3 ", with a trailing space.
                for (int nSlot : rack.vecLegalSlots)
                    strSlots += std::to_string(nSlot) + " ";
                XmlAddAttribute(pRack, "", "EDS_Name", rack.strEdsName.c_str());
                XmlAddAttribute(pRack, "", "LegalSlot", strSlots.c_str());
            }
        }
    } else {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "Bad EDS type %d.", entry.nEdsType);
        Report(0, sz);
    }
    if (OstrelXML_AddElement(m_pDocument, pszSection, pHolder) != XML_OK) {
        Report(0, "Error returned by OstrelXML_AddElement.");
        // The holder is freed only when attaching fails; after success the document owns it.
        XmlRemoveElement(pHolder, "");
        return false;
    }
    return true;
}

bool CEdsCatalog::RemoveFileFromCatalog(const std::string& strFileName)
{
    if (m_pDocument == nullptr)
        return false;
    // Searches every section and compares names without regard to case; only the first match is
    // removed. Stored names longer than 255 bytes are compared as read into sz.
    for (XML_ELEMENT* pSection = XmlGetFirstChild(m_pDocument, "List_EDS"); pSection != nullptr;
         pSection = XmlGetNextSibling(pSection)) {
        for (XML_ELEMENT* pEntry = XmlGetFirstChild(pSection, ""); pEntry != nullptr;
             pEntry = XmlGetNextSibling(pEntry)) {
            char sz[256];
            if (XmlGetAttribute(pEntry, "", "FileName", sz, sizeof(sz), "") != XML_OK)
                continue;
            if (::strcasecmp(sz, strFileName.c_str()) == 0) {
                XmlRemoveElement(pEntry, "");
                // Returning at once means the loops never step on from the element just freed.
                return true;
            }
        }
    }
    return false;
}

XML_ELEMENT* CEdsCatalog::FindCatalogEntry(const std::string& strFileName, int nChassis) const
{
    if (m_pDocument == nullptr)
        return nullptr;
    // Any nChassis other than 1 searches Module; unlike removal, the name match is exact and
    // case-sensitive.
    const char* pszSection = nChassis == 1 ? "List_EDS\\Chassis" : "List_EDS\\Module";
    for (XML_ELEMENT* pEntry = XmlGetFirstChild(m_pDocument, pszSection); pEntry != nullptr;
         pEntry = XmlGetNextSibling(pEntry)) {
        char sz[256];
        if (XmlGetAttribute(pEntry, "", "FileName", sz, sizeof(sz), "") == XML_OK && strFileName == sz)
            return pEntry;
    }
    return nullptr;
}

void CEdsCatalog::GetRackSlotAndWidth(XML_ELEMENT* pEntry, int32_t& nConnectionSlot, int32_t& nWidth)
{
    // The defaults 0 and 1 stay when there is no entry or the Chassis child lacks the attribute.
    nConnectionSlot = 0;
    nWidth = 1;
    if (pEntry == nullptr)
        return;
    XmlGetAttributeLong(pEntry, "Chassis", "ConnectionSlot", &nConnectionSlot, 0);
    XmlGetAttributeLong(pEntry, "Chassis", "Width", &nWidth, 1);
}

std::string CEdsCatalog::GetAttribute(XML_ELEMENT* pEntry, const char* pszName, size_t nMax)
{
    // One extra byte for the terminator; a missing attribute or a failed read gives an empty
    // string.
    std::vector<char> buffer(nMax + 1);
    if (XmlGetAttribute(pEntry, "", pszName, buffer.data(), buffer.size(), "") != XML_OK)
        return {};
    return buffer.data();
}

void CEdsCatalog::GetCatalogEntryLabel(std::string& strLabel, XML_ELEMENT* pEntry, int nUseCatalog)
{
    strLabel.clear();
    if (pEntry == nullptr)
        return;
    // With nUseCatalog 1, "  AB-12 \t" gives "AB-12". A blank Catalog, or any other nUseCatalog,
    // falls back to ProdName.
    if (nUseCatalog == 1) {
        std::string str = GetAttribute(pEntry, "Catalog");
        const size_t nFirst = str.find_first_not_of(" \t");
        if (nFirst != std::string::npos)
            strLabel = str.substr(nFirst, str.find_last_not_of(" \t") - nFirst + 1);
    }
    if (strLabel.empty())
        strLabel = GetAttribute(pEntry, "ProdName");
}

bool CEdsCatalog::IsBareFileName(const std::string& strName)
{
    // Any "..", even inside a name such as "a..b.eds", is rejected, as are separators, colons and
    // control characters, so the name cannot point outside the directory it is joined to.
    if (strName.empty() || strName.size() > 255 || strName.find("..") != std::string::npos)
        return false;
    for (const char c : strName)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}
