/*
 * Formats string-table errors for the log, reads and writes the 32-bit content of variants, and
 * builds and queries class profiles in the resources. Every profile call returns at once when
 * there are no resources. The group and kind profiles add a link group and an icon-value entry
 * under fixed keys, then register icons for the title. AddEntry either hands the new entry to the
 * profile or deletes it and throws. RunCheckRule loads a check rule from the parameter's profile
 * and owns it while it checks.
 */
#include "ParamSupport.h"

#include "vantor/AppDebug.h"
#include "vantor/AppLog.h"
#include "vantor/AppTools.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"

#include <memory>
#include <vector>

namespace ParamSupport {

void ReportError(UINT nId, std::initializer_list<CString> args)
{
    std::vector<CFormatArg> list;
    // Reserving the size up front means the list is filled without reallocating.
    list.reserve(args.size());
    for (const CString& str : args)
        list.emplace_back(str);
    CString strText;
    // The checked formatter is given the argument count, so the placeholders in the loaded text
    // are filled in order from the list.
    CheckedFormatList(strText, CAppTools::LoadStringA(nId), list.data(), list.size());
    CAppLog::DisplayErrorMessage(strText);
}

UINT GetRaw32(const CAppVariant& vValue)
{
    // The conversion works on a copy, so the caller's const variant keeps its type.
    CAppVariant vCopy(vValue);
    return static_cast<UINT>(static_cast<ULONG>(vCopy));
}

void SetRaw32(CAppVariant& vValue, UINT nValue)
{
    switch (vValue.vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_BOOL: case VT_ERROR: case VT_CY: case VT_DATE:
        // Writing all 64 bits zero-extends the value, so each narrower field reads its low bytes.
        // For example, 5 into a VT_I2 reads back as iVal 5. For VT_R4, VT_R8 and VT_DATE the bits
        // are stored as they are, not converted.
        vValue.ullVal = nValue;
        break;
    default:
        // Clear frees any held content, such as a string or an array, before the variant is
        // retyped to VT_UI4.
        vValue.Clear();
        vValue.vt = VT_UI4;
        vValue.ullVal = nValue;
        break;
    }
}

CAppVariant MakeVariant(WORD wType, UINT nValue)
{
    CAppVariant v;
    v.vt = wType;
    // Zeroing all 8 bytes first keeps the bytes above a narrow write at zero. For example, VT_I1
    // with 0x1FF stores cVal 0xFF and nothing else.
    v.ullVal = 0;
    switch (wType) {
    case VT_I1: v.cVal = static_cast<CHAR>(nValue); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(nValue); break;
    case VT_I2: v.iVal = static_cast<SHORT>(nValue); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(nValue); break;
    case VT_I4: v.lVal = static_cast<LONG>(nValue); break;
    // Every other type code, VT_UI4 and VT_I8 among them, takes the 32 bits unchanged, and the
    // upper bytes stay zero.
    default: v.ulVal = nValue; break;
    }
    return v;
}

void CreateEmptyProfile(CAppResources* pResources, const char* pszClass)
{
    if (pResources == nullptr)
        return;
    pResources->CreateProfile(pszClass);
}

namespace {

// A profile entry added under the key; a refused add is "Bad pointer".
template <class T>
void AddEntry(CAppParamGroup* pProfile, const char* pszKey, T* pEntry, CAppParamGroup::EN_ADD_MODE nMode)
{
    // A null result means the profile did not take the entry, so it is deleted here before the
    // throw.
    if (pProfile->SetAt(pszKey, pEntry, nMode) == nullptr) {
        delete pEntry;
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    }
}

void AddKindIcons(CAppResources* pResources, const char* pszTitle)
{
    // The same title gets a plain icon and icons with the "RO" and "EX" suffixes.
    pResources->AddIcon(pszTitle, "", 13607u, TRUE);
    pResources->AddIcon(pszTitle, "RO", 13613u, TRUE);
    pResources->AddIcon(pszTitle, "EX", 13630u, TRUE);
}

} // namespace

void CreateGroupProfile(CAppResources* pResources)
{
    if (pResources == nullptr)
        return;
    CAppParamGroup* pProfile = pResources->CreateProfile("CAppParamGroup");
    AddEntry(pProfile, "SYS_LINK", new CAppParamGroup("List"), CAppParamGroup::EN_ADD_AUTO_INDEX);
    AddEntry(pProfile, "SYS_ICON_VALUE", new CAppParamValue("Param Group"), CAppParamGroup::EN_ADD_KEY);
    pResources->AddIcon("Param Group", "", 13580u, TRUE);
    pResources->AddIcon("Param Group", "RO", 13581u, TRUE);
}

void CreateKindProfile(CAppResources* pResources, const char* pszClass, const char* pszLink, const char* pszTitle,
    BOOL bIcons)
{
    if (pResources == nullptr)
        return;
    CAppParamGroup* pProfile = pResources->CreateProfile(pszClass);
    AddEntry(pProfile, "SYS_LINK", new CAppParamGroup(pszLink), CAppParamGroup::EN_ADD_AUTO_INDEX);
    AddEntry(pProfile, "SYS_ICON_VALUE", new CAppParamValue(pszTitle), CAppParamGroup::EN_ADD_KEY);
    // Icons are added only on request. The two entries are added either way.
    if (bIcons)
        AddKindIcons(pResources, pszTitle);
}

void CreateListKeyProfile(CAppResources* pResources)
{
    if (pResources == nullptr)
        return;
    // This profile gets no entries, only the three kind icons under "Param ListKey".
    pResources->CreateProfile("CAppParamListKey");
    AddKindIcons(pResources, "Param ListKey");
}

BOOL LoadProfileText(CAppResources* pResources, CAppParam* pParam, const char* pszEntry, CString& strText)
{
    if (pResources == nullptr)
        return FALSE;
    // Without resources the result is FALSE and strText is left as it was.
    return pResources->Load(strText, pParam, pszEntry);
}

void RunCheckRule(CAppResources* pResources, CAppParam* pParam)
{
    if (pResources == nullptr)
        return;
    CAppParamGroup* pProfile = pResources->FindProfile(pParam);
    CAppRuleCheck* pRule = nullptr;
    // When no rule loads, no check runs.
    if (!pResources->LoadRule(pRule, "SYS_CHECK_RULE", pProfile))
        return;
    // Holding the rule means it is deleted even if Check throws.
    std::unique_ptr<CAppRuleCheck> pHold(pRule);
    pRule->Check(pParam);
}

} // namespace ParamSupport
