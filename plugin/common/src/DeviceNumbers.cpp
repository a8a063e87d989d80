// Board numbers, extended node values and the configuration window's parameter file.
#include "common/DeviceNumbers.h"

#include "common/BaseLnkConfig.h"
#include "common/BaseRules.h"
#include "common/LinkServices.h"
#include "common/PluginCommands.h"
#include "common/PluginGlobals.h"
#include "common/PluginResource.h"

#include "vantor/AppException.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"

#include "platform/Format.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <memory>

#include <unistd.h>

namespace {

// Key of the board number in every node group.
const char kKestrane[] = "KESTRANE NUMBER";

// Every failure in this file throws a CAppException tagged with the module name and line.
[[noreturn]] void Fail(int nLine, const char* pszWhat)
{
    throw CAppException("basedllglobal", nLine, pszWhat);
}

// Throws when there is no user configuration link, so callers never see null.
CBaseLnkConfig* ConfigLink()
{
    CBaseLnkConfig* pLink = GetUserConfigLink();
    if (pLink == nullptr)
        Fail(__LINE__, "Bad pointer");
    return pLink;
}

// A node with no item in the configuration tree, or one found as the root, throws.
HTREEITEM ItemOf(CAppParamGroup* pNode)
{
    HTREEITEM hItem = ConfigLink()->GetTreeNode()->FindItem(pNode);
    if (hItem == nullptr || hItem == TVI_ROOT)
        Fail(__LINE__, "Bad pointer");
    return hItem;
}

// The value as an unsigned number; FALSE when the key is missing.
BOOL ReadNumber(CAppParamGroup* pNode, const char* pszKey, UINT& nValue)
{
    return pNode->GetValue(pszKey, nValue);
}

} // namespace

// A missing board-number key throws rather than returning KESTRANE_NONE; ReadNumber is the soft
// check.
UINT GetKestraneNumber(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        Fail(__LINE__, "Bad pointer");
    UINT nNumber = 0;
    if (!ReadNumber(pNode, kKestrane, nNumber))
        Fail(__LINE__, "KestraneNumber Error");
    return nNumber;
}

// A null node or a missing "EQUIP_TYPE" entry gives EQUIP_TYPE_NONE.
int GetEquipType(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        return EQUIP_TYPE_NONE;
    CAppParam* pType = nullptr;
    if (!pNode->GetAt("EQUIP_TYPE", pType) || pType == nullptr)
        return EQUIP_TYPE_NONE;
    // The entry's text, or its name where it holds no text.
    CString strName;
    pType->GetValue(strName);
    // The entry's text is used when it is one of the two known types; otherwise the entry's name
    // is tried.
    if (strName != "EQUIP_SERVER" && strName != "EQUIP_CLIENT")
        strName = pType->GetName(nullptr);
    if (strName == "EQUIP_SERVER")
        return EQUIP_TYPE_SERVER;
    if (strName == "EQUIP_CLIENT")
        return EQUIP_TYPE_CLIENT;
    return EQUIP_TYPE_NONE;
}

// Builds one flag per number in the key's inclusive range, with 1 for numbers already used by root
// children of the node's equipment type. For example, range 1..4 with siblings on 2 and 4 gives
// [0,1,0,1] and a count of 2. Duplicates and out-of-range values are counted once or not at all.
// Returns TRUE while at least one number is free. On FALSE, nMinimum is untouched and the array
// may be empty.
BOOL BuildUsedNumbers(CAppParamGroup* pNode, const CString& strKey, UINT& nMinimum, CByteArray& arrUsed)
{
    arrUsed.RemoveAll();
    const int nType = GetEquipType(pNode);
    CAppParamNumeric* pNumber = nullptr;
    if (pNode == nullptr || !pNode->GetAt(strKey, pNumber) || pNumber == nullptr)
        return FALSE;
    CAppVariant vMin = pNumber->GetMinValue();
    CAppVariant vMax = pNumber->GetMaxValue();
    // Both limits are converted to unsigned 32-bit before they are compared.
    vMin.ChangeType(VT_UI4, nullptr, TRUE);
    vMax.ChangeType(VT_UI4, nullptr, TRUE);
    const UINT nMin = static_cast<UINT>(static_cast<DWORD>(vMin));
    const UINT nMax = static_cast<UINT>(static_cast<DWORD>(vMax));
    // A range beyond the 16-bit numbers and the "none" mark is no range of board numbers.
    if (nMax < nMin || nMax - nMin > 0x10000)
        return FALSE;
    nMinimum = nMin;
    // Inclusive range: min 1 and max 4 need 4 flags.
    arrUsed.SetSize(static_cast<INT_PTR>(nMax - nMin) + 1);
    for (INT_PTR i = 0; i < arrUsed.GetSize(); ++i)
        arrUsed.SetAt(i, 0);
    INT_PTR nCount = 0;
    CAppParamGroup* pRoot = ConfigLink()->GetConfigRoot();
    if (pRoot != nullptr) {
        POSITION pos = pRoot->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pChild = pRoot->GetNextPtr(pos);
            CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
            UINT nValue = 0;
            if (pGroup == nullptr || GetEquipType(pGroup) != nType || !ReadNumber(pGroup, strKey, nValue))
                continue;
            if (nValue >= nMin && nValue <= nMax && arrUsed.GetAt(nValue - nMin) == 0) {
                arrUsed.SetAt(nValue - nMin, 1);
                ++nCount;
            }
        }
    }
    return nCount < arrUsed.GetSize() ? TRUE : FALSE;
}

// Searches circularly from nStart. With nMinimum 1, five flags and nStart 4, indices 3, 4, 0, 1, 2
// are tried, so numbers 4, 5, 1, 2, 3. A start below the minimum, negative or past the range
// begins at index 0. Returns -1 when the array is empty or every flag is set.
int FindFreeNumber(int nStart, UINT nMinimum, const CByteArray& arrUsed)
{
    const INT_PTR nSize = arrUsed.GetSize();
    if (nSize == 0)
        return -1;
    INT_PTR nFirst = 0;
    if (nStart >= 0 && static_cast<UINT>(nStart) >= nMinimum)
        nFirst = static_cast<INT_PTR>(static_cast<UINT>(nStart) - nMinimum);
    if (nFirst >= nSize)
        nFirst = 0;
    for (INT_PTR n = 0; n < nSize; ++n) {
        const INT_PTR i = (nFirst + n) % nSize;
        if (arrUsed.GetAt(i) == 0)
            return static_cast<int>(nMinimum + static_cast<UINT>(i));
    }
    return -1;
}

// The search starts at the number SaveExtended remembered last. A failed build, whether from a
// missing key, a bad range or a full range, throws "key not found".
UINT GetFreeKestraneNumber(CAppParamGroup* pNode)
{
    UINT nMinimum = 0;
    CByteArray arrUsed;
    if (!BuildUsedNumbers(pNode, kKestrane, nMinimum, arrUsed))
        Fail(__LINE__, "key not found");
    const int nFree = FindFreeNumber(GetNextKestraneNumber(), nMinimum, arrUsed);
    if (nFree < 0)
        Fail(__LINE__, "no resources");
    return static_cast<UINT>(nFree);
}

// FALSE when the build fails, including when every number is taken, or when nNumber lies outside
// the range.
BOOL IsKestraneNumberFree(CAppParamGroup* pNode, UINT nNumber)
{
    UINT nMinimum = 0;
    CByteArray arrUsed;
    if (!BuildUsedNumbers(pNode, kKestrane, nMinimum, arrUsed))
        return FALSE;
    if (nNumber < nMinimum || nNumber - nMinimum >= static_cast<UINT>(arrUsed.GetSize()))
        return FALSE;
    // The minimum counts like any other number, as the free-number search hands it out.
    return arrUsed.GetAt(nNumber - nMinimum) == 0 ? TRUE : FALSE;
}

// Clients are always valid and typeless nodes never are. A server must hold "TOPIC NAME", or this
// throws; its name is checked by the item database when one exists, and accepted otherwise.
BOOL IsTopicValid(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        Fail(__LINE__, "Bad pointer");
    const int nType = GetEquipType(pNode);
    if (nType == EQUIP_TYPE_CLIENT)
        return TRUE;
    if (nType != EQUIP_TYPE_SERVER)
        return FALSE;
    CString strTopic;
    if (!pNode->GetValue("TOPIC NAME", strTopic))
        Fail(__LINE__, "IsTopicValid Error");
    CInterfaceTagConsole* pTags = GetTagConsoleInterface();
    if (pTags == nullptr)
        return TRUE;
    return pTags->CheckEquipmentName(reinterpret_cast<TAG_EQUIP_HANDLE>(ItemOf(pNode)), strTopic);
}

BOOL GetTopicName(CAppParamGroup* pNode, UINT nNumber, CString& strName)
{
    // No deliverable offers the application-parameter interface: only the item database answers.
    CInterfaceTagConsole* pTags = GetTagConsoleInterface();
    if (pTags == nullptr)
        return FALSE;
    // A device the database has no name for keeps the one it holds.
    if (GetCurrentCommand() == ID_CMD_PROPERTIES)
        return pTags->GetEquipmentName(reinterpret_cast<TAG_EQUIP_HANDLE>(ItemOf(pNode)), strName) && !strName.IsEmpty();
    pTags->GetDefaultEquipmentName(strName, static_cast<int>(nNumber));
    return TRUE;
}

// Does nothing without an item database. Otherwise it republishes the node through its tag-console
// rule, when the profile defines one, and then sets the equipment name on the node's item.
void SetTopicName(CAppParamGroup* pNode, UINT /*nNumber*/, CString strName, CAppParamGroup* pPublish)
{
    if (GetTagConsoleInterface() == nullptr)
        return;
    CBaseLnkConfig* pLink = ConfigLink();
    CAppResources* pResources = pLink->GetResources();
    if (pResources != nullptr) {
        CBaseRuleInterfaceTagConsole* pRule = nullptr;
        pResources->LoadRule(pRule, "SYS_TAG_CONSOLE", pResources->FindProfile(pNode));
        // The loaded rule is owned here, so it is deleted even when Publish throws.
        std::unique_ptr<CBaseRuleInterfaceTagConsole> pHold(pRule);
        if (pRule != nullptr) {
            pRule->SetNode(pNode);
            pRule->Publish(pPublish, pLink);
        }
    }
    TagConsoleSetEquipmentName(reinterpret_cast<TAG_EQUIP_HANDLE>(ItemOf(pNode)), strName);
}

// Marks the configuration modified before any check, so a failing call still leaves it marked. A
// node without a board-number key returns early. A server with a real number must have a valid
// topic, which is then published. "COMMENT" and "AUTOLINK" must exist or this throws. The number
// becomes the start of the next free-number search, and the node-management rule, if any, updates
// the node.
void SaveExtended(CAppParamGroup* pNode, CAppParamGroup* pPublish)
{
    SetModified(TRUE);
    if (pNode == nullptr)
        Fail(__LINE__, "Bad pointer");
    UINT nNumber = 0;
    if (!ReadNumber(pNode, kKestrane, nNumber))
        return;
    if (nNumber != KESTRANE_NONE && GetEquipType(pNode) == EQUIP_TYPE_SERVER) {
        if (!IsTopicValid(pNode))
            Fail(__LINE__, "SaveExtended Error");
        CString strTopic;
        if (!pNode->GetValue("TOPIC NAME", strTopic))
            Fail(__LINE__, "SaveExtended Error");
        SetTopicName(pNode, nNumber, strTopic, pPublish);
    }
    CString strComment;
    if (!pNode->GetValue("COMMENT", strComment))
        Fail(__LINE__, "SaveExtended Error");
    long nAutoLink = 0;
    if (!pNode->GetValue("AUTOLINK", nAutoLink))
        Fail(__LINE__, "SaveExtended Error");
    SetNextKestraneNumber(static_cast<int>(nNumber));

    CAppResources* pResources = ConfigLink()->GetResources();
    if (pResources != nullptr) {
        CBaseRuleNodeManagement* pRule = nullptr;
        pResources->LoadRule(pRule, "SYS_NODEMANAGEMENT", pResources->FindProfile(pNode));
        std::unique_ptr<CBaseRuleNodeManagement> pHold(pRule);
        if (pRule != nullptr)
            pRule->UpdateNode(pNode);
    }
}

// Adds the three extended keys to the node from the "SYS_CONST" group. With bKeepValues set it
// stops there. Otherwise the topic name is replaced whenever GetTopicName supplies one.
void LoadExtended(CAppParamGroup* pNode, BOOL bKeepValues)
{
    if (pNode == nullptr)
        Fail(__LINE__, "Bad pointer");
    CAppResources* pResources = ConfigLink()->GetResources();
    CAppParamGroup* pConst = nullptr;
    if (pResources == nullptr || !pResources->GetAt("SYS_CONST", pConst) || pConst == nullptr)
        Fail(__LINE__, "Bad pointer");
    // Built once and shared by every call.
    static CStaticKeyArray s_keys("AUTOLINK", "TOPIC NAME", "COMMENT");
    CAppStreamBin::AddParams(pNode, pConst, s_keys);
    if (bKeepValues)
        return;
    const UINT nNumber = GetKestraneNumber(pNode);
    CString strName;
    if (GetTopicName(pNode, nNumber, strName)) {
        if (!pNode->SetValue("TOPIC NAME", strName))
            Fail(__LINE__, "LoadExtended Error");
    }
}

// Only a server node with a board-number key sends the tree message, carrying its tree item and
// number.
void NotifyServerNode(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        Fail(__LINE__, "Bad pointer");
    UINT nNumber = 0;
    if (GetEquipType(pNode) != EQUIP_TYPE_SERVER || !ReadNumber(pNode, kKestrane, nNumber))
        return;
    HTREEITEM hItem = ItemOf(pNode);
    ConfigLink()->GetTreeNode()->SendTreeMessage(0x400, reinterpret_cast<WPARAM>(hItem), static_cast<LPARAM>(nNumber));
}

// Only typed nodes are handled. GetKestraneNumber is called for its throw on a missing key, and
// ItemOf for its throw on a missing item, both before the item-database check. An empty module is
// then begun and ended at once for the node's item.
void ClearNodeItems(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        Fail(__LINE__, "Bad pointer");
    if (GetEquipType(pNode) == EQUIP_TYPE_NONE)
        return;
    GetKestraneNumber(pNode);
    HTREEITEM hItem = ItemOf(pNode);
    if (GetTagConsoleInterface() == nullptr)
        return;
    TagConsoleModuleBegin(reinterpret_cast<TAG_EQUIP_HANDLE>(hItem), -1, -1, 0, 0);
    TagConsoleModuleEnd();
}

// The file is opened under the size cap only to test it, then closed. A file over the cap is
// reported with the limit in MiB and throws; for example, a cap of 8 MiB is shifted right by 20 to
// print 8. Any other open failure is left for CAppStreamBin::Load to handle.
CAppParamGroup* LoadParameterFile(const CString& strPath)
{
    const int fd = OpenRegularFile(strPath.GetString(), nullptr, MAX_PARAM_FILE_SIZE);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno == EFBIG) {
        WriteOutput(CheckedFormat(LoadPluginString(IDS_PARAM_FILE_TOO_LARGE), strPath,
                                  static_cast<unsigned long>(MAX_PARAM_FILE_SIZE >> 20)),
                    0);
        Fail(__LINE__, "File too large");
    }
    return CAppStreamBin::Load(strPath);
}

void LoadExtendedParams()
{
    SetExtendedTree(LoadParameterFile(ConfigLink()->GetExtendParamFileName()));
}

// The save filter is the "SYS_FILTER_SAVE" rule of the "SYS_CONFIG" profile. Without one, a
// CBaseRuleSave is used, which keeps a parameter when it or anything below it carries the save
// flag. A missing link root or missing resources throw before saving.
void SaveExtendedParams()
{
    CBaseLnkConfig* pLink = ConfigLink();
    CAppResources* pResources = pLink->GetResources();
    if (pResources == nullptr || pLink->GetConfigRoot() == nullptr)
        Fail(__LINE__, "Bad pointer");
    CAppParamGroup* pConfig = nullptr;
    pResources->GetAt("SYS_CONFIG", pConfig);
    CAppRuleParam* pFilter = nullptr;
    if (pConfig != nullptr)
        pResources->LoadRule(pFilter, "SYS_FILTER_SAVE", pConfig);
    if (pFilter == nullptr) {
        pFilter = new CBaseRuleSave;
        if (pConfig != nullptr)
            pFilter->SetProfile(pConfig);
        pFilter->SetResources(pResources);
    }
    // Save takes the filter and deletes it.
    CAppStreamBin::Save(pLink->GetConfigRoot(), pLink->GetExtendParamFileName(), pFilter);
}
