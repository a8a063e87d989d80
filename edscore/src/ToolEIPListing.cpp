// A configured connection's parameters: collected from its path and
// configuration fields without repeats, ordered under the EDS's parameter
// groups, and written as the listing text of its display group.
#include "edscore/ToolEIP.h"

#include "edscore/EdsKeys.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserResource.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"

#include "platform/TextColumns.h"

#include <memory>

namespace {

// Key of the header that gathers parameters which no EDS parameter group claims. It is found again
// by substring match, so one such header serves the whole list.
constexpr char kNotSpecified[] = "NOT_SPECIFIED_GRP";
constexpr char kDisplayRoot[] = "DISPLAY_GRP_ROOT";
constexpr char kListing[] = "LST_PARAM";

// The number of "ParamN" or "VariantN"; 0 when it does not start with digits.
DWORD ParamNumber(CString strKey)
{
    strKey.Trim();
    strKey.Replace("Param", "");
    strKey.Replace("Variant", "");
    DWORD dwNumber = 0;
    // Replace removes "Param" and "Variant" anywhere in the key, and then only the leading digits
    // count. For example, "Param12" gives 12, "Param12x" gives 12, and "ParamX" gives 0.
    for (int i = 0; i < strKey.GetLength() && strKey[i] >= '0' && strKey[i] <= '9'; ++i) {
        dwNumber = dwNumber * 10 + static_cast<DWORD>(strKey[i] - '0');
        // Above the cap the number is treated as invalid rather than left to wrap, so a very long
        // run of digits also gives 0.
        if (dwNumber > 100000000u)
            return 0;
    }
    return dwNumber;
}

// Padded by characters, so that a name with accents lines up; a longer name is kept whole.
CString Padded(const CString& strText, int nWidth)
{
    // For example, with width 33, a name of 30 columns gets 3 spaces, while a name of 40 columns
    // stays 40 columns long.
    const int nColumns = TextColumns(strText);
    return nColumns >= nWidth ? strText : strText + CString(' ', nWidth - nColumns);
}

} // namespace

void AddParamToArray(CPtrArray& arrList, const char* pszKey, CAppParamGroup* pGroup)
{
    // Adds nothing when the group is null or lacks the key. Repeats are not checked here;
    // CollectConnectionDisplayGroups removes them after ordering.
    if (CAppParam* p = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr)
        arrList.Add(p);
}

void AddDisplayGroupHeader(CAppParamGroup* pRoot, const CString& strKey, const CString& strName, CPtrArray& arrList,
    BOOL bVisible)
{
    if (pRoot == nullptr)
        return;
    // The header stays owned by the unique_ptr until SetAt returns this same object with pRoot as
    // its parent. On any other outcome it is destroyed on return and the list is left unchanged,
    // which callers detect by comparing sizes.
    auto pHeader = std::make_unique<CAppParamValue>();
    if (pRoot->SetAt(strKey, pHeader.get(), CAppParamGroup::EN_ADD_KEY) != pHeader.get() ||
        pHeader->GetParent() != pRoot)
        return;
    CAppParamValue* p = pHeader.release();
    p->SetName(strName);
    p->ModifyFlags(0, 0x40);
    // The header is marked hidden when bVisible is 0 and not hidden otherwise.
    if (bVisible == 0)
        p->ModifyFlags(0, CAppParam::EN_FLAG_HIDDEN);
    else
        p->ModifyFlags(CAppParam::EN_FLAG_HIDDEN, 0);
    // Callers rely on a new header landing at index 0.
    arrList.InsertAt(0, p);
}

void InsertUnderNotSpecifiedGroup(CAppParamGroup* pRoot, CPtrArray& arrList, CAppParam* pParam, BOOL bVisible)
{
    for (INT_PTR i = 0; i < arrList.GetSize(); ++i) {
        if (static_cast<CAppParam*>(arrList[i])->GetKey().Find(kNotSpecified) >= 0) {
            // Each parameter goes directly after the header, so parameters in this group end up in
            // the reverse of the order they arrived.
            arrList.InsertAt(i + 1, pParam);
            return;
        }
    }
    const INT_PTR nBefore = arrList.GetSize();
    AddDisplayGroupHeader(pRoot, kNotSpecified, LoadUserString(IDS_DEV_NO_GROUP), arrList, bVisible);
    // If the header could not be created (a null root or a refused SetAt), the parameter goes to
    // the front with no header above it.
    arrList.InsertAt(arrList.GetSize() > nBefore ? 1 : 0, pParam);
}

void PlaceParamInDisplayGroups(CAppParam* pParam, CAppParamGroup* pRoot, CAppParamGroup* pNode, CPtrArray& arrList,
    CAppParamGroup* pTarget, BOOL bVisible)
{
    // Hidden parameters are dropped from the ordered list, not just moved.
    if (pParam == nullptr || pParam->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN))
        return;
    const CString strKey = pParam->GetKey();
    if (strKey.Find("Param") != 0 && strKey.Find("Variant") != 0) {
        InsertUnderNotSpecifiedGroup(pRoot, arrList, pParam, bVisible);
        return;
    }
    const DWORD dwNumber = ParamNumber(strKey);
    // A key such as "ParamX", with no usable number, is dropped rather than filed as not
    // specified.
    if (dwNumber == 0)
        return;
    CAppParamGroup* pGroups = ChildGroup(pNode, "GROUPS");
    if (pGroups == nullptr) {
        InsertUnderNotSpecifiedGroup(pRoot, arrList, pParam, bVisible);
        return;
    }
    // The prefix keeps a device group and a module group with the same key under separate headers,
    // as "TS_<key>" and "MODULE_<key>".
    const CString strPrefix = pNode == pTarget ? "TS" : "MODULE";
    BOOL bPlaced = FALSE;
    POSITION pos = pGroups->GetStartPosition();
    while (pos != nullptr) {
        auto* pGroup = dynamic_cast<CAppParamEnumSingle*>(pGroups->GetNextPtr(pos));
        if (pGroup == nullptr)
            continue;
        for (UINT i = 0; i < pGroup->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pGroup->GetEntry(i, dwValue, strText);
            // An entry matches by number alone. For example, entry text "Param7" matches both key
            // "Param7" and key "Variant7", but entries that mention Variant are never used.
            if (strText.Find("Variant") >= 0 || ParamNumber(strText) != dwNumber)
                continue;
            const CString strHeader = strPrefix + "_" + pGroup->GetKey();
            INT_PTR nHeader = -1;
            for (INT_PTR j = 0; j < arrList.GetSize() && nHeader < 0; ++j)
                if (static_cast<CAppParam*>(arrList[j])->GetKey() == strHeader)
                    nHeader = j;
            if (nHeader < 0) {
                const INT_PTR nBefore = arrList.GetSize();
                AddDisplayGroupHeader(pRoot, strHeader, pGroup->GetName(nullptr), arrList, bVisible);
                // If the header cannot be added, the entry search stops with bPlaced still FALSE.
                // Later groups are then tried, and failing those the parameter falls back to the
                // not-specified group.
                if (arrList.GetSize() == nBefore)
                    break;
                nHeader = 0;
            }
            arrList.InsertAt(nHeader + 1, pParam);
            bPlaced = TRUE;
            // This break leaves only the entry loop. A later group that also lists the number
            // inserts the parameter again, and that repeat is removed after ordering.
            break;
        }
    }
    if (!bPlaced)
        InsertUnderNotSpecifiedGroup(pRoot, arrList, pParam, bVisible);
}

void AddReferencedParams(CString& strText, BYTE byKind, CUserParamConnection* pConnection, CAppParamGroup* pDevice,
    CPtrArray& arrList)
{
    CAppParamGroup* pOwner = Grandparent(pConnection);
    // References are resolved against the owner only when it is not the device itself; otherwise
    // the device alone is searched.
    CAppParamGroup* pOther = pOwner != pDevice ? pOwner : nullptr;
    strText.Trim();
    // Kind 2 names one parameter in the EDS params section, and kind 3 names an assembly whose own
    // parameters are all added. Other kinds add nothing.
    switch (byKind & 0x7F) {
    case 2: {
        CAppParamGroup* pSection = FindEdsReference(byKind, EDS_PARAMS, strText, pConnection, pOther, pDevice);
        AddParamToArray(arrList, strText, pSection);
        break;
    }
    case 3: {
        CAppParamGroup* pSection = FindEdsReference(byKind, EDS_ASSEMBLY, strText, pConnection, pOther, pDevice);
        auto* pAssembly = dynamic_cast<CUserParamAssembly*>(pSection != nullptr ? pSection->_GetAt(strText) : nullptr);
        if (pAssembly != nullptr)
            pAssembly->CollectParams(arrList, pOther, pDevice, nullptr);
        break;
    }
    default: break;
    }
}

void CollectPathParams(const char* pszMarker, CUserParamConnection* pConnection, CAppParamGroup* pOwner,
    CAppParamGroup* pDevice, CPtrArray& arrList)
{
    CString strPath;
    BYTE byKind = 0;
    pConnection->GetPath(strPath, byKind);
    int nPosition = 0;
    for (;;) {
        const int nFound = strPath.Find(pszMarker, nPosition);
        if (nFound < 0)
            break;
        const int nBlank = strPath.Find(' ', nFound);
        // The word runs from the marker to the next blank or to the end of the path.
        CString strWord = strPath.Mid(nFound, nBlank < 0 ? strPath.GetLength() - nFound : nBlank - nFound);
        CAppParamGroup* pSection = FindEdsReference(byKind, EDS_PARAMS, strWord, pConnection, pOwner, pDevice);
        AddParamToArray(arrList, strWord, pSection);
        // Moving past the marker start guarantees progress. For example, in "Param1 Param2" the
        // matches fall at 0 and 7. The marker "Param" also matches inside "579_Param3" and yields
        // "Param3".
        nPosition = nFound + 4;
    }
}

CAppParamGroup* ResetDisplayGroupRoot(CAppParamGroup* pDisplayGroup)
{
    if (pDisplayGroup == nullptr)
        return nullptr;
    // The new root takes the old one's place: each save rebuilds it, and a root moved to the end would
    // write the channel's tree in another order at every save of an unchanged configuration.
    const CAppParam* pOld = pDisplayGroup->_GetAt(kDisplayRoot);
    int nPlace = -1;
    int nCount = 0;
    // The loop counts the position of the old root, so nPlace stays -1 when there is none.
    for (POSITION pos = pOld != nullptr ? pDisplayGroup->GetStartPosition() : nullptr; pos != nullptr; ++nCount)
        if (pDisplayGroup->GetNextPtr(pos) == pOld)
            nPlace = nCount;
    if (nPlace >= 0)
        pDisplayGroup->RemoveParam(kDisplayRoot);
    auto pRoot = std::make_unique<CAppParamGroup>();
    if (pDisplayGroup->SetAt(kDisplayRoot, pRoot.get(), CAppParamGroup::EN_ADD_KEY) != pRoot.get() ||
        pRoot->GetParent() != pDisplayGroup)
        return nullptr;
    // The new root is moved up from the end. For example, an old root at index 2 among 5 entries
    // gives 5 entries again after the remove and add, and two MoveUp calls bring the new root back
    // to index 2.
    for (int n = static_cast<int>(pDisplayGroup->GetCount()) - 1; nPlace >= 0 && n > nPlace; --n)
        pDisplayGroup->MoveUp(kDisplayRoot);
    return pRoot.release();
}

void OrderParamsByDisplayGroup(CAppParamGroup* pDisplayGroup, CPtrArray& arrList, CAppParamGroup* pDevice,
    BOOL bVisible)
{
    CAppParamGroup* pRoot = ResetDisplayGroupRoot(pDisplayGroup);
    if (pRoot == nullptr)
        return;
    CPtrArray arrOrdered;
    for (INT_PTR i = 0; i < arrList.GetSize(); ++i) {
        auto* pParam = static_cast<CAppParam*>(arrList[i]);
        // Each parameter's grandparent decides where its EDS groups are looked up. Comparing it
        // with pDevice chooses the TS or MODULE header prefix.
        PlaceParamInDisplayGroups(pParam, pRoot, Grandparent(pParam), arrOrdered, pDevice, bVisible);
    }
    // The list now holds the group headers in front of their parameters; dropped parameters are
    // gone.
    arrList.Copy(arrOrdered);
}

void RemoveDuplicateParams(CPtrArray& arrList, INT_PTR nKeep, void* pElement, BOOL& bRemoved)
{
    bRemoved = FALSE;
    for (INT_PTR i = 0; i < arrList.GetSize(); ++i) {
        if (i != nKeep && arrList[i] == pElement) {
            arrList.RemoveAt(i);
            bRemoved = TRUE;
            if (i < nKeep)
                --nKeep;
        }
    }
}

void CollectConnectionDisplayGroups(CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection, BOOL bGeneric,
    BOOL bAdvanced, CAppParamGroup* pDevice, CPtrArray& arrList, BOOL bVisible)
{
    // The list is cleared first, so a null connection or a missing group yields an empty list.
    arrList.RemoveAll();
    if (pConnection == nullptr)
        return;
    CAppParamGroup* pOwner = Grandparent(pConnection);
    // The advanced generic case returns a fixed sequence that is not ordered under display groups
    // and not deduplicated.
    if (bAdvanced == 1) {
        CAppParamGroup* pGroups = ChildGroup(pOwner, KEY_DISPLAY_GROUPS);
        CAppParamGroup* pCloned = ChildGroup(pDisplayGroup, KEY_PARAMS_CLONED);
        if (pGroups == nullptr || pCloned == nullptr)
            return;
        AddParamToArray(arrList, KEY_INPUT_GROUP, pGroups);
        AddParamToArray(arrList, KEY_GEN_INPUT_SIZE, pDisplayGroup);
        AddParamToArray(arrList, "Param5", pCloned);
        AddParamToArray(arrList, KEY_OUTPUT_GROUP, pGroups);
        AddParamToArray(arrList, KEY_GEN_OUTPUT_SIZE, pDisplayGroup);
        AddParamToArray(arrList, "Param4", pCloned);
        AddParamToArray(arrList, KEY_CONFIG_GROUP, pGroups);
        AddParamToArray(arrList, "Param6", pCloned);
        AddParamToArray(arrList, "Param3", pCloned);
        return;
    }
    if (bGeneric == 0) {
        // Non-generic devices take every parameter named in the connection path, with and without
        // the numbered prefixes.
        for (const char* pszMarker : {"Param", "579_Param", "243_Param"})
            CollectPathParams(pszMarker, pConnection, pOwner, pDevice, arrList);
    } else {
        CString strReference = "Param6";
        AddParamToArray(arrList, strReference,
            FindEdsReference(2, EDS_PARAMS, strReference, pConnection, pDisplayGroup, pDevice));
    }
    using FGET = void (CUserParamConnection::*)(CString&, BYTE&) const;
    // The size and format fields of both configurations may each reference a single parameter or a
    // whole assembly.
    for (FGET get : {&CUserParamConnection::GetConfig1Size, &CUserParamConnection::GetConfig2Size,
             &CUserParamConnection::GetConfig1Format, &CUserParamConnection::GetConfig2Format}) {
        CString strText;
        BYTE byKind = 0;
        (pConnection->*get)(strText, byKind);
        AddReferencedParams(strText, byKind, pConnection, pDevice, arrList);
    }
    OrderParamsByDisplayGroup(pDisplayGroup, arrList, pDevice, bVisible);
    for (INT_PTR i = 0; i < arrList.GetSize(); ++i) {
        BOOL bRemoved = TRUE;
        // RemoveDuplicateParams skips the element that shifts into a removed slot. It is therefore
        // called again until a pass removes nothing, and only the first occurrence survives.
        while (bRemoved && i < arrList.GetSize())
            RemoveDuplicateParams(arrList, i, arrList[i], bRemoved);
    }
}

int FormatParamListingLine(CAppParam* pParam, CString& strLine, int nStyle, CAppResources* pResources)
{
    const CString strName = pParam != nullptr ? pParam->GetName(pResources) : CString();
    // A null parameter or one without a name produces no line, and the 0 result tells the caller
    // to skip it.
    if (strName.IsEmpty())
        return 0;
    // Both styles put "=" at column 40: 7 + 33 or 5 + 35. A longer name pushes the "=" further
    // right.
    strLine = nStyle == 1 ? "       " + Padded(strName, 33) : "     " + Padded(strName, 35);
    strLine += "= " + pParam->GetFmtValue(pResources);
    const CString strUnit = pParam->GetUnit(pResources);
    if (!strUnit.IsEmpty())
        strLine += " " + strUnit;
    strLine += "\r\n";
    return 1;
}

void WriteConnectionParamsListing(CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection,
    CAppParamGroup* pDevice)
{
    if (pDisplayGroup == nullptr)
        return;
    CPtrArray arrList;
    // Headers are created hidden here, but their names still appear in the listing text.
    CollectConnectionDisplayGroups(pDisplayGroup, pConnection, IsGenericDevice(pDevice), IsAdvanceGenericDevice(pDevice),
        pDevice, arrList, 0);
    CString strText;
    for (INT_PTR i = 0; i < arrList.GetSize(); ++i) {
        CString strLine;
        if (FormatParamListingLine(static_cast<CAppParam*>(arrList[i]), strLine, 1, nullptr))
            strText += strLine;
    }
    CAppParam* pListing = pDisplayGroup->_GetAt(kListing);
    if (pListing == nullptr)
        pListing = pDisplayGroup->SetAt(kListing, new CAppParamValue(), CAppParamGroup::EN_ADD_KEY);
    // The text is written only when the listing key holds a direct child of the display group for
    // which GetGroup returns null.
    if (pListing != nullptr && pListing->GetParent() == pDisplayGroup && pListing->GetGroup() == nullptr)
        pListing->SetValue(strText);
}
