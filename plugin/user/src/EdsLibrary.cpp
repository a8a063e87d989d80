/*
 * Gives the plugin one process-wide catalogue and the glue between parameter trees and it.
 * GetLibraryCatalog builds the CEdsCatalog on first use and routes its messages to
 * WriteEdsMessage. MakeCatalogEntry reads an analysed EDS parameter tree into an ST_CATALOG_ENTRY,
 * and SetNodeText writes single values back into such trees. The remaining functions adapt CString
 * and int arguments to the catalogue's std::string and int32_t calls, or check that a name is bare
 * and its library file readable, reporting when it is not.
 */
#include "user/EdsLibrary.h"

#include "edscore/EdsKeys.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamRack.h"
#include "edscore/UserResource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"

#include <unistd.h>

namespace {

// The text at SECTION\KEYWORD below the node; empty when there is none.
CString GetEdsValue(const char* pszSection, const char* pszKeyword, CAppParamGroup* pNode)
{
    // pNode must not be null; the path joins section and keyword with a backslash, for example
    // DEVICE\VENDCODE.
    CString strPath;
    strPath.Format("%s\\%s", pszSection, pszKeyword);
    CAppParam* pParam = pNode->_GetAt(strPath);
    CString strValue;
    // A group at that path yields empty text, and a value that throws while being read also yields
    // empty text.
    if (pParam != nullptr && pParam->GetGroup() == nullptr) {
        try {
            pParam->GetValue(strValue);
        } catch (...) {
            strValue.Empty();
        }
    }
    return strValue;
}

BOOL IsReadable(const CString& strPath)
{
    return ::access(strPath.GetString(), R_OK) == 0;
}

} // namespace

CEdsCatalog& GetLibraryCatalog()
{
    // The catalogue is built once, on the first call; every later call returns the same object.
    static CEdsCatalog s_catalog([](int nLevel, const std::string& strText) {
        WriteEdsMessage(strText.c_str(), nLevel);
    });
    return s_catalog;
}

BOOL MakeCatalogEntry(CAppParamGroup* pNode, ST_CATALOG_ENTRY& entry)
{
    // The entry is reset first, so a null node returns defaults; a missing EDS type returns FALSE
    // with the text fields already filled.
    entry = ST_CATALOG_ENTRY();
    if (pNode == nullptr)
        return FALSE;
    CString strText;
    if (pNode->GetValue(KEY_INF_CATALOG, strText))
        entry.strCatalog = strText.str();
    strText.Empty();
    if (pNode->GetValue(KEY_INF_FILE_NAME, strText))
        entry.strFileName = strText.str();
    entry.strVendCode = GetEdsValue("DEVICE", "VENDCODE", pNode).str();
    entry.strVendName = GetEdsValue("DEVICE", "VENDNAME", pNode).str();
    entry.strProdType = GetEdsValue("DEVICE", "PRODTYPE", pNode).str();
    entry.strProdTypeStr = GetEdsValue("DEVICE", "PRODTYPESTR", pNode).str();
    entry.strMajRev = GetEdsValue("DEVICE", "MAJREV", pNode).str();
    entry.strMinRev = GetEdsValue("DEVICE", "MINREV", pNode).str();
    entry.strProdName = GetEdsValue("DEVICE", "PRODNAME", pNode).str();
    entry.strProdCode = GetEdsValue("DEVICE", "PRODCODE", pNode).str();
    entry.strRevision = GetEdsValue("FILE", "REVISION", pNode).str();
    entry.strExternalID = GetEdsValue("MODULAR", "EXTERNALID", pNode).str();

    CAppParam* pType = pNode->_GetAt(KEY_EDS_TYPE);
    // The EDS type is required and must be a leaf; when it is absent, the error is reported
    // against the node's name.
    if (pType == nullptr || pType->GetGroup() != nullptr) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_LIB_PARAM_NOT_FOUND), KEY_EDS_TYPE, pNode->GetName(nullptr)),
            0, pNode);
        return FALSE;
    }
    long nType = 0;
    pType->GetValue(nType);
    entry.nEdsType = static_cast<int32_t>(nType);

    CAppParam* pModularNode = pNode->_GetAt(EDS_MODULAR);
    CAppParamGroup* pModular = pModularNode != nullptr ? pModularNode->GetGroup() : nullptr;
    // Only a group at EDS_MODULAR makes the entry modular; otherwise the racks, width and slot
    // stay at their defaults.
    if (pModular == nullptr)
        return TRUE;
    entry.bModular = true;
    entry.strWidth = GetEdsValue("MODULAR", "WIDTH", pNode).str();
    if (CAppParam* pSlot = pModular->_GetAt(EDS_CONNECTING_SLOT); pSlot != nullptr && pSlot->GetGroup() == nullptr) {
        CString strSlot;
        pSlot->GetValue(strSlot);
        entry.bHasConnectionSlot = true;
        entry.strConnectionSlot = strSlot.str();
    }
    POSITION pos = pModular->GetStartPosition();
    while (pos != nullptr) {
        // Children matching RACK* that are not CUserParamRack objects are skipped.
        auto* pRack = dynamic_cast<CUserParamRack*>(pModular->GetNextPtr("RACK*", pos));
        if (pRack == nullptr)
            continue;
        ST_CATALOG_RACK rack;
        rack.strEdsName = pRack->GetEdsFileName().str();
        const CDWordArray& slots = pRack->GetLegalSlots();
        for (INT_PTR n = 0; n < slots.GetSize(); ++n)
            rack.vecLegalSlots.push_back(static_cast<int>(slots[n]));
        entry.vecRacks.push_back(std::move(rack));
    }
    return TRUE;
}

void SetNodeText(CAppParamGroup* pNode, const char* pszPath, const CString& strValue)
{
    // An existing leaf is overwritten in place.
    if (CAppParam* pParam = pNode->_GetAt(pszPath); pParam != nullptr && pParam->GetGroup() == nullptr) {
        pParam->SetValue(strValue);
        return;
    }
    // A path whose group is missing takes nothing.
    auto* pValue = new CAppParamValue(pszPath);
    // When SetAt returns null, the new value is deleted here.
    if (pNode->SetAt(pszPath, pValue) == nullptr) {
        delete pValue;
        return;
    }
    pValue->SetValue(strValue);
}

XML_ELEMENT* FindCatalogEntry(const CString& strFileName, int nChassis)
{
    return GetLibraryCatalog().FindCatalogEntry(strFileName.str(), nChassis);
}

void GetRackSlotAndWidth(XML_ELEMENT* pEntry, int& nConnectionSlot, int& nWidth)
{
    // Slot 0 and width 1 are passed in as starting values.
    int32_t nSlot = 0;
    int32_t nSlots = 1;
    CEdsCatalog::GetRackSlotAndWidth(pEntry, nSlot, nSlots);
    nConnectionSlot = nSlot;
    nWidth = nSlots;
}

void GetCatalogEntryLabel(CString& strLabel, XML_ELEMENT* pEntry, int nUseCatalog)
{
    std::string str;
    CEdsCatalog::GetCatalogEntryLabel(str, pEntry, nUseCatalog);
    strLabel = str.c_str();
}

BOOL CheckBareFileName(const CString& strFileName, const char* pszOrigin)
{
    if (CEdsCatalog::IsBareFileName(strFileName.str()))
        return TRUE;
    WriteEdsMessage(CheckedFormat(LoadUserString(IDS_LIB_NOT_BARE), strFileName, pszOrigin), 0);
    return FALSE;
}

int CheckRequiredLibraryFile(const CString& strFileName)
{
    const CString strPath = GetEdsServices().strEdsLibraryPath + strFileName;
    // The message shows the full path even when the name was refused for not being bare.
    if (CEdsCatalog::IsBareFileName(strFileName.str()) && IsReadable(strPath))
        return 1;
    // A stop icon marks the file as required; CheckLibraryFileExists runs the same test and
    // reports with a plain box.
    AfxMessageBox(CheckedFormat(LoadUserString(IDS_LIB_REQUIRED_FILE), strPath), MB_OK | MB_ICONSTOP);
    return 0;
}

int CheckLibraryFileExists(const CString& strFileName)
{
    const CString strPath = GetEdsServices().strEdsLibraryPath + strFileName;
    if (CEdsCatalog::IsBareFileName(strFileName.str()) && IsReadable(strPath))
        return 1;
    AfxMessageBox(CheckedFormat(LoadUserString(IDS_LIB_CANNOT_OPEN), strPath), MB_OK);
    return 0;
}
