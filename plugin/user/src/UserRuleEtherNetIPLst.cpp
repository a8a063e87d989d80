// A remote EtherNet/IP device's listing sections: catalog, general and network
// settings, its connections, its chassis and the modules in the chassis slots.
// In expert mode the connections' saved texts also go to the expert file.
#include "user/UserRuleListing.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"

#include "common/ListingResource.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamArray.h"
#include "vantor/AppResources.h"

#include <initializer_list>

namespace {

// Bytes at the file's position, without the writer's indent.
void WriteRaw(CFile* pFile, const CString& strText)
{
    // Empty text writes nothing. Otherwise the string's characters go out as they are, with no
    // line ending added.
    if (!strText.IsEmpty())
        pFile->Write(strText.GetString(), static_cast<UINT>(strText.GetLength()));
}

// True only when the key exists in the group and its parameter is not flagged hidden; a missing
// key counts as not listed.
BOOL IsListed(CAppParamGroup* pGroup, const char* pszKey)
{
    CAppParam* p = pGroup->_GetAt(pszKey);
    return p != nullptr && !p->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN);
}

// The 34-dash rule for the expert connection-file headers; the chassis section builds its own
// 65-dash rule.
const CString kDashes34(CString('-', 34));

} // namespace

IMPLEMENT_DYNCREATE(CUserRuleEtherNetIPLst, CUserRuleLstTls)
CAppDynamic::ST_REGISTER_CLASS CUserRuleEtherNetIPLst::m_stRegisterClass = {RUNTIME_CLASS(CUserRuleEtherNetIPLst),
    &CUserRuleEtherNetIPLst::_ResourcesInit, "Rule EtherNetIP Lst"};
void CUserRuleEtherNetIPLst::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleEtherNetIPLst"); }

CUserRuleEtherNetIPLst::~CUserRuleEtherNetIPLst() = default;

// Sections go in this order: catalog lines, general section, the Network keys, the device's own
// connections, then the chassis. The device's connections are passed bDevice TRUE so their expert
// header names the equipment number.
void CUserRuleEtherNetIPLst::WriteListing(CAppParamGroup* pDevice, CBaseLstFile* pFile)
{
    // Built once on the first call and reused by every later listing.
    static CStringArray s_network = [] {
        CStringArray arr;
        for (const char* psz :
            {"NET_IPADDR", "NET_TEXT_DHCP", "NET_ENABLE_DHCP", "NET_DHCP_TYPE", "NET_HOST", "NET_MAC_ADDRESS"})
            arr.Add(psz);
        return arr;
    }();
    WriteCatalog(pDevice, pFile);
    WriteGeneral(pDevice, pFile);
    pFile->WriteParamSection(pDevice, "Network", s_network, "=");
    // Devices added with the generic template list their connections by section.
    const BOOL bGeneric = GetParamText(pDevice, KEY_INF_FILE_NAME).CompareNoCase("qngeneric.eds") == 0;
    WriteConnectionSections(pDevice, bGeneric, pFile, TRUE);
    WriteChassis(pDevice, pFile);
}

void CUserRuleEtherNetIPLst::WriteCatalog(CAppParamGroup* pGroup, CBaseLstFile* pFile)
{
    // The product-name line shows the group's own name, with its label left-aligned in a
    // 35-character field after a five-space indent.
    WriteRaw(pFile, CheckedFormat("     %-35s= %s\r\n", LoadListingString(IDS_LST_PRODUCT_NAME), pGroup->GetName(nullptr)));
    WriteKeyLine("INF_CATALOG", pGroup, pFile);
    WriteKeyLine(KEY_INF_FILE_NAME, pGroup, pFile);
}

void CUserRuleEtherNetIPLst::WriteKeyLine(const char* pszKey, CAppParamGroup* pGroup, CBaseLstFile* pFile, int nStyle)
{
    // A null group, a missing key or a line that FormatParamListingLine declines to build writes
    // nothing. nStyle is passed straight through; the keying keys use style 1.
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    CString strLine;
    if (pParam != nullptr && FormatParamListingLine(pParam, strLine, nStyle, nullptr))
        WriteRaw(pFile, strLine);
}

void CUserRuleEtherNetIPLst::WriteConnectionSections(CAppParamGroup* pNode, BOOL bGeneric, CBaseLstFile* pFile,
    BOOL bDevice)
{
    // Keys of a non-generic connection, written in this order, each only when present and not
    // hidden.
    static const char* const s_rawKeys[] = {"GEN_CONN_ID", "GEN_RPI", "GEN_TIMEOUT_MULT", "GEN_INPUT",
        "GEN_INPUT_SIZE", "GEN_INPUT_MODE", "GEN_INPUT_TYPE", "GEN_INPUT_PRIORITY", "GEN_INPUT_TRIGGER",
        "GEN_INPUT_TRANS_INHIBIT", "GEN_INPUT_TRANSFERT", "GEN_OUTPUT", "GEN_OUTPUT_SIZE", "GEN_OUTPUT_MODE",
        "GEN_OUTPUT_TYPE", "GEN_OUTPUT_PRIORITY", "GEN_OUTPUT_MULTICAST", "GEN_OUTPUT_TRANSFERT"};
    // The first five connection keys, written as one section in the generic layout; the rest of
    // that layout is interleaved with the saved Param3, Param2 and Param1 below.
    static CStringArray s_genericKeys = [] {
        CStringArray arr;
        for (const char* psz : {"GEN_CONN_ID", "GEN_RPI", "GEN_TIMEOUT_MULT", "GEN_INPUT", "GEN_INPUT_SIZE"})
            arr.Add(psz);
        return arr;
    }();
    static const char* const s_keyingKeys[] = {"KEYING_CUSTOM", "KEYING_MINOR_VERSION", "KEYING_MAJOR_VERSION",
        "KEYING_PRODUCT_CODE", "KEYING_PRODUCT_TYPE", "KEYING_VENDOR"};

    // A node without the connection display group writes no connection section and opens no expert
    // header.
    CAppParamGroup* pConnections = ChildGroup(pNode, KEY_DISPLAYGRP_CONN);
    if (pConnections == nullptr)
        return;
    // The expert header is written once per node, before its connections. bOpen is FALSE outside
    // expert mode, so no saved texts are appended then.
    const BOOL bOpen = OpenConnectionFile(pNode, bDevice);
    CAppParamGroup* pSaved = ChildGroup(pNode, "ParamsSaved");
    for (POSITION pos = pConnections->GetStartPosition(); pos != nullptr;) {
        // Only children matching PATTERN_DISPLAY_CONN are visited, and a child that is not a group
        // is skipped.
        CAppParam* pChild = pConnections->GetNextPtr(PATTERN_DISPLAY_CONN, pos);
        CAppParamGroup* pConnection = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pConnection == nullptr)
            continue;
        // The saved texts stay in the tree: every listing, the second save's too, shows them.
        if (bOpen)
            AppendSavedListing(pConnection);
        const CString strTitle = LoadListingString(IDS_LST_CONNECTION) + pConnection->GetName(nullptr);
        if (!bGeneric) {
            WriteRaw(pFile, "\r\n  >> " + strTitle + "\r\n");
            // Connection type 63 lists only its connection id; any other type lists every raw key
            // that is present and visible.
            if (GetConnectionType(pConnection) == 63) {
                WriteKeyLine("GEN_CONN_ID", pConnection, pFile);
            } else {
                for (const char* pszKey : s_rawKeys) {
                    if (IsListed(pConnection, pszKey))
                        WriteKeyLine(pszKey, pConnection, pFile);
                }
            }
        } else {
            pFile->WriteParamSection(pConnection, strTitle, s_genericKeys, "=");
            // Param3, Param2 and Param1 come from the node's ParamsSaved group, not from the
            // connection. So every connection of a generic node shows the same three lines, and
            // they are skipped when ParamsSaved is absent.
            WriteKeyLine("Param3", pSaved, pFile);
            WriteKeyLine("GEN_OUTPUT", pConnection, pFile);
            WriteKeyLine("GEN_OUTPUT_SIZE", pConnection, pFile);
            WriteKeyLine("Param2", pSaved, pFile);
            WriteKeyLine("GEN_CONFIGURATION", pConnection, pFile);
            WriteKeyLine("Param1", pSaved, pFile);
        }
        // Configuration, keying and path lines follow in both layouts.
        WriteConfigurationSetting(pConnection, pFile);
        if (IsListed(pConnection, "KEYING"))
            WriteKeyLine("KEYING", pConnection, pFile);
        for (const char* pszKey : s_keyingKeys) {
            if (IsListed(pConnection, pszKey))
                WriteKeyLine(pszKey, pConnection, pFile, 1);
        }
        if (auto* pPath = dynamic_cast<CAppParamArray*>(pConnection->_GetAt(KEY_DISPLAY_PATH)))
            WritePathLine(pPath, pFile);
    }
}

void CUserRuleEtherNetIPLst::WriteChassis(CAppParamGroup* pDevice, CBaseLstFile* pFile)
{
    // A device without a rack writes no chassis section at all.
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    if (pRack == nullptr)
        return;
    const CString strDashes('-', 65);
    pFile->WriteLine("\r\n  Chassis\r\n  " + strDashes + "\r\n", TRUE);
    WriteCatalog(pRack, pFile);
    CPtrArray arrModules;
    GetModulesBySlot(arrModules, pRack);
    for (INT_PTR i = 0; i < arrModules.GetSize(); ++i) {
        auto* pModule = static_cast<CAppParamGroup*>(arrModules[i]);
        // A place without a module group has nothing to show.
        if (pModule == nullptr)
            continue;
        pFile->WriteLine("\r\n     Slot " + GetSlotLabel(pModule) + "\r\n  " + strDashes, TRUE);
        // A module with no INF file name still gets its slot heading and rule, but no catalog or
        // connection lines.
        if (GetParamText(pModule, KEY_INF_FILE_NAME).IsEmpty())
            continue;
        WriteCatalog(pModule, pFile);
        // Module connections always use the non-generic layout with bDevice FALSE, so their expert
        // header names the slot instead of an equipment number.
        WriteConnectionSections(pModule, FALSE, pFile, FALSE);
    }
}

BOOL CUserRuleEtherNetIPLst::OpenConnectionFile(CAppParamGroup* pNode, BOOL bDevice)
{
    // Outside expert mode nothing is written and FALSE is returned. In expert mode TRUE is
    // returned even when the header stays empty, as for a device whose KESTRANE NUMBER cannot be
    // read.
    if (!IsExpertMode())
        return FALSE;
    CString strHeader;
    if (bDevice) {
        DWORD dwNumber = 0;
        if (pNode->_GetAt("KESTRANE NUMBER") != nullptr && pNode->GetValue("KESTRANE NUMBER", dwNumber))
            strHeader = "\r\n" + kDashes34 + "\r\n" + kDashes34 + "\r\n" +
                CheckedFormat("Equipment number %d %s\r\n", dwNumber, pNode->GetName(nullptr));
    } else {
        strHeader = "\r\n" + kDashes34 + "\r\n" + CheckedFormat("  Module %s\r\n", GetSlotLabel(pNode));
    }
    AddToExpertConnectionFile(strHeader);
    return TRUE;
}

void CUserRuleEtherNetIPLst::AppendSavedListing(CAppParamGroup* pConnection)
{
    CString strText;
    // Returns early when not in expert mode, when there is no SAVE_LST key, or when its value
    // cannot be read.
    if (!IsExpertMode() || pConnection->_GetAt("SAVE_LST") == nullptr || !pConnection->GetValue("SAVE_LST", strText))
        return;
    AddToExpertConnectionFile(strText);
}

void CUserRuleEtherNetIPLst::WriteConfigurationSetting(CAppParamGroup* pConnection, CBaseLstFile* pFile)
{
    CString strText;
    // The configuration heading is written only when LST_PARAM exists, reads and is non-empty.
    if (pConnection->_GetAt("LST_PARAM") != nullptr && pConnection->GetValue("LST_PARAM", strText) &&
        !strText.IsEmpty()) {
        WriteRaw(pFile, LoadListingString(IDS_LST_CONFIG_SETTING));
        WriteRaw(pFile, strText);
    }
}

void CUserRuleEtherNetIPLst::WritePathLine(CAppParam* pPath, CBaseLstFile* pFile)
{
    CString strLine = pPath->GetName(nullptr);
    CByteArray arrBytes;
    // Each path byte becomes two uppercase hex digits and a space, so bytes 0x20 0x04 give "= 20
    // 04 ". An empty path writes only the name.
    pPath->GetData(arrBytes);
    if (arrBytes.GetSize() > 0) {
        strLine += "\t\t\t\t= ";
        for (INT_PTR i = 0; i < arrBytes.GetSize(); ++i)
            strLine += CheckedFormat("%02X ", static_cast<unsigned>(arrBytes[i]));
    }
    pFile->WriteLine(strLine + "\r\n", TRUE);
}
