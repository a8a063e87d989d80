/*
 * Holds one device's identity (vendor, type, product code, major and minor revision) together with
 * the catalogue file name built from those numbers or parsed into them, and looks that identity up
 * in the library catalogue. The setters keep the numbers and m_strFileName in step. FindInCatalog
 * and FindModuleInCatalog fill m_strFoundFileName and the product name from matching catalogue
 * entries. A module lookup compares entries against a chassis identity's found name, so the
 * chassis is searched first. Failed lookups go through Fail, which keeps the text in
 * m_strLastMessage and writes it to the host output.
 */
#include "user/EDSIdentity.h"

#include "edscore/EdsCatalog.h"
#include "edscore/EdsServices.h"
#include "edscore/UserResource.h"

#include "platform/Format.h"

#include "nethra/Nethra.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <unistd.h>

namespace {
std::string Text(UINT nId)
{
    // Returns a std::string copy of the resource text for nId.
    return LoadUserString(nId).GetString();
}
} // namespace

CEDSIdentity::CEDSIdentity()
    : m_strProductName(Text(IDS_LIB_EMPTY))
{
}

void CEDSIdentity::Fail(const std::string& strText)
{
    // Every failed lookup is reported on the host's output.
    m_strLastMessage = strText;
    WriteEdsMessage(strText.c_str(), 0);
}

CEDSIdentity& CEDSIdentity::operator=(const CEDSIdentity& other)
{
    // The numbers are parsed again from the other's file name through SetFromFileName rather than
    // copied, and m_strLastMessage keeps its own value.
    if (this != &other) {
        SetFromFileName(other.m_strFileName);
        m_strFoundFileName = other.m_strFoundFileName;
        m_strExternalId = other.m_strExternalId;
        m_strProductName = other.m_strProductName;
    }
    return *this;
}

CEDSIdentity::CEDSIdentity(const ST_NETWORK_STATION& station)
{
    // Only the five numbers reach SetIdentity, which derives the file name from them; the station
    // supplies no product name.
    SetIdentity(station.wVendorID, station.wDeviceType, station.wProductCode, station.byMajorRevision,
        station.byMinorRevision);
}

bool CEDSIdentity::SetIdentity(const uint8_t* pbyRecord, size_t nSize)
{
    // A null pointer or a record under 14 bytes is refused, and the identity is left unchanged.
    if (pbyRecord == nullptr || nSize < 14)
        return false;
    // Words are little-endian: bytes 0x01 then 0x02 at offset 4 give vendor 0x0201.
    auto word = [pbyRecord](size_t n) { return static_cast<uint16_t>(pbyRecord[n] | (pbyRecord[n + 1] << 8)); };
    SetIdentity(word(4), word(6), word(8), pbyRecord[10], pbyRecord[11]);
    return true;
}

bool CEDSIdentity::SetFromDeviceIdentity(const ST_DIAG_IDENTITY& identity)
{
    SetIdentity(identity.wVendorID, identity.wDeviceType, identity.wProductCode, identity.byMajorRevision,
        identity.byMinorRevision);
    // strnlen is bounded by the array, so a name that fills szProductName without a terminator is
    // still read only within the array.
    m_strProductName.assign(identity.szProductName, ::strnlen(identity.szProductName, sizeof(identity.szProductName)));
    return true;
}

void CEDSIdentity::SetIdentity(uint16_t wVendor, uint16_t wType, uint16_t wCode, uint8_t byMajor, uint8_t byMinor)
{
    m_wVendor = wVendor;
    m_wType = wType;
    m_wCode = wCode;
    m_byMajor = byMajor;
    m_byMinor = byMinor;
    // The file name is rebuilt on every call, so it matches the numbers just set.
    m_strFileName = MakeCatalogFileName(wVendor, wType, wCode, byMajor, byMinor);
}

bool CEDSIdentity::SetFromFileName(const std::string& strName)
{
    m_strFileName = strName;
    // The name is stored even when parsing fails, so callers check the result before trusting the
    // numbers.
    return ParseCatalogFileName(strName, m_wVendor, m_wType, m_wCode, m_byMajor, m_byMinor);
}

std::string CEDSIdentity::GetFullPath(const std::string& strLibraryFolder) const
{
    // No separator is inserted, so the folder must end with one.
    return strLibraryFolder + m_strFoundFileName;
}

bool CEDSIdentity::IsFileInLibrary(const std::string& strLibraryFolder) const
{
    // Only a bare name below the library folder is ever opened.
    if (!CEdsCatalog::IsBareFileName(m_strFoundFileName))
        return false;
    // The file must be readable by this process, as access with R_OK reports it.
    return ::access(GetFullPath(strLibraryFolder).c_str(), R_OK) == 0;
}

bool CEDSIdentity::IsSameMajorRevision(const CEDSIdentity& other) const
{
    // True when the other name's first 14 characters appear anywhere in this file name; an other
    // name under 14 characters never matches.
    return other.m_strFileName.size() >= 14
        && m_strFileName.find(other.m_strFileName.substr(0, 14)) != std::string::npos;
}

bool CEDSIdentity::FindInCatalog(const CEdsCatalog& catalog, int nEdsType)
{
    const char* pszSection = "List_EDS";
    // Type 0 searches chassis entries and presets the unknown-chassis product name; types 1 and 2
    // search module entries.
    if (nEdsType == 0) {
        pszSection = "List_EDS\\Chassis";
        m_strProductName = Text(IDS_LIB_UNKNOWN_CHASSIS);
    } else if (nEdsType == 1 || nEdsType == 2) {
        pszSection = "List_EDS\\Module";
    }
    XML_ELEMENT* pDocument = catalog.GetDocument();
    if (pDocument == nullptr) {
        Fail(Text(IDS_LIB_BASE_ERROR));
        return false;
    }
    // The walk over a type outside 0..2 starts at List_EDS itself, which names no file.
    XML_ELEMENT* pFirst = nEdsType >= 0 && nEdsType <= 2 ? XmlGetFirstChild(pDocument, pszSection)
                                                         : XmlFindElement(pDocument, pszSection);
    XML_ELEMENT* pHigher = nullptr;
    std::string strHigher;
    for (XML_ELEMENT* pEntry = pFirst; pEntry != nullptr; pEntry = XmlGetNextSibling(pEntry)) {
        int32_t nType = nEdsType;
        // An entry without EDS_Type gets nEdsType as its default and so counts as matching.
        XmlGetAttributeLong(pEntry, "", "EDS_Type", &nType, nEdsType);
        if (nType != nEdsType)
            continue;
        char szName[51];
        // A missing FileName aborts the whole lookup rather than skipping that entry.
        if (XmlGetAttribute(pEntry, "", "FileName", szName, sizeof(szName), "") != XML_OK) {
            Fail(Text(IDS_LIB_BASE_ERROR));
            return false;
        }
        // Same vendor, type, code and major revision: the entry's name holds this name's first 14 characters.
        uint16_t wVendor, wType, wCode;
        uint8_t byMajor, byMinor;
        if (!ParseCatalogFileName(szName, wVendor, wType, wCode, byMajor, byMinor) || m_strFileName.size() < 14
            || std::string_view(szName).find(std::string_view(m_strFileName).substr(0, 14)) == std::string_view::npos)
            continue;
        // An entry with a higher minor revision is only remembered, with a later one overwriting
        // it, and the walk goes on looking for an equal or lower one.
        if (byMinor > m_byMinor) {
            pHigher = pEntry;
            strHigher = szName;
            continue;
        }
        // The first matching entry whose minor revision is not above ours ends the walk: an equal
        // minor keeps our own name, while a lower one takes the entry's name.
        m_strFoundFileName = byMinor == m_byMinor ? m_strFileName : std::string(szName);
        char szProduct[201];
        if (XmlGetAttribute(pEntry, "", "ProdName", szProduct, sizeof(szProduct), "") == XML_OK)
            m_strProductName = szProduct;
        return true;
    }
    // When only higher revisions were found, the last of them supplies the found name and product,
    // yet the result stays false.
    if (pHigher != nullptr) {
        m_strFoundFileName = strHigher;
        char szProduct[201];
        if (XmlGetAttribute(pHigher, "", "ProdName", szProduct, sizeof(szProduct), "") == XML_OK)
            m_strProductName = szProduct;
    }
    return false;
}

bool CEDSIdentity::FindModuleInCatalog(const CEdsCatalog& catalog, const CEDSIdentity& chassis)
{
    XML_ELEMENT* pDocument = catalog.GetDocument();
    if (pDocument == nullptr) {
        Fail(Text(IDS_LIB_BASE_ERROR));
        return false;
    }
    // The product name is preset to the unknown-module text carrying the external ID, so that text
    // stands when no entry fits.
    m_strProductName = CheckedFormat(LoadUserString(IDS_LIB_UNKNOWN_MODULE), m_strExternalId.c_str()).GetString();
    for (XML_ELEMENT* pEntry = XmlGetFirstChild(pDocument, "List_EDS\\Module"); pEntry != nullptr;
         pEntry = XmlGetNextSibling(pEntry)) {
        int32_t nType = 1;
        // Entries without EDS_Type count as type 1.
        XmlGetAttributeLong(pEntry, "", "EDS_Type", &nType, 1);
        if (nType != 1)
            continue;
        char szId[51];
        if (XmlGetAttribute(pEntry, "", "ExternalID", szId, sizeof(szId), "") != XML_OK) {
            Fail(Text(IDS_LIB_BASE_ERROR));
            return false;
        }
        // External IDs must match exactly, including case.
        if (m_strExternalId != szId)
            continue;
        bool bFits = false;
        // The chassis fits when some child under "Chassis" is named Chassis_Supported and has an
        // EDS_Name equal, ignoring case, to the chassis's found file name; the loop stops at the
        // first fit.
        for (XML_ELEMENT* pRack = XmlGetFirstChild(pEntry, "Chassis"); pRack != nullptr && !bFits;
             pRack = XmlGetNextSibling(pRack)) {
            char szRack[51];
            bFits = std::string_view(XmlGetName(pRack)) == "Chassis_Supported"
                && XmlGetAttribute(pRack, "", "EDS_Name", szRack, sizeof(szRack), "") == XML_OK
                && ::strcasecmp(szRack, chassis.GetFoundFileName().c_str()) == 0;
        }
        if (!bFits)
            continue;
        char szName[51];
        char szProduct[201];
        if (XmlGetAttribute(pEntry, "", "FileName", szName, sizeof(szName), "") != XML_OK
            || XmlGetAttribute(pEntry, "", "ProdName", szProduct, sizeof(szProduct), "") != XML_OK) {
            Fail(Text(IDS_LIB_BASE_ERROR));
            return false;
        }
        // The numbers come from the entry's file name, which also becomes the found name.
        SetFromFileName(szName);
        m_strFoundFileName = szName;
        m_strProductName = szProduct;
        return true;
    }
    // Reached when no module entry both matches the external ID and supports the chassis.
    Fail(CheckedFormat(LoadUserString(IDS_LIB_NO_MODULE), m_strExternalId.c_str()).GetString());
    return false;
}
