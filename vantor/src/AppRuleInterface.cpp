/*
 * Implements the rule kinds that resource profiles refer to. APP_RULE_CLASS makes each one
 * creatable and registered, and its _ResourcesInit adds a profile keyed by the class name. Base
 * kinds either throw where a derived rule must answer or give a fixed default. A rule gets its
 * profile and resources through SetProfile and SetResources before use, and filters and
 * multi-column rules read a CAppParamListKey out of that profile. CAppRuleMultiColumnsGroup drives
 * a table of group rows: AddColumns must run first to learn the template key, the row key and one
 * member key per column, and copying a template or opening a row sheet goes through two
 * process-wide hooks.
 */
#include "vantor/AppRuleInterface.h"

#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppResources.h"
#include "vantor/AppTools.h"

#include "platform/MessageBox.h"

#include <memory>

namespace {

// Shared by every _ResourcesInit the macro below creates; null resources throw.
void CreateRuleProfile(CAppResources* pResources, const char* pszClass)
{
    if (pResources == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    pResources->CreateProfile(pszClass);
}

// Function-local statics, so each hook starts empty and is shared by every instance.
CAppRuleMultiColumnsGroup::Copier& CopierHook()
{
    static CAppRuleMultiColumnsGroup::Copier s_fn;
    return s_fn;
}

CAppRuleMultiColumnsGroup::SheetRunner& SheetRunnerHook()
{
    static CAppRuleMultiColumnsGroup::SheetRunner s_fn;
    return s_fn;
}

// The row actions: only a row inside a group can be acted on; without bPerform
// they only say that they could.
template <class Action>
BOOL ActOnRow(CAppParam* pParam, BOOL bPerform, Action fnAct)
{
    // With bPerform FALSE, any non-null row answers TRUE, even one without a parent; a missing
    // parent gives FALSE only when performing.
    if (pParam == nullptr)
        return FALSE;
    if (!bPerform)
        return TRUE;
    CAppParamGroup* pParent = pParam->GetParent();
    if (pParent == nullptr)
        return FALSE;
    fnAct(pParent, pParam->GetKey());
    return TRUE;
}

} // namespace

// Each use expands to dynamic creation, registration under the alias, and a _ResourcesInit that
// creates the profile named by the class name as a string, e.g. "CAppRuleFilterByKey".
#define APP_RULE_CLASS(class_name, base_name, alias)                                                  \
    IMPLEMENT_DYNCREATE(class_name, base_name)                                                        \
    IMPLEMENT_REGISTER_CLASS(class_name, alias)                                                       \
    void class_name::_ResourcesInit(CAppResources* pResources) { CreateRuleProfile(pResources, #class_name); }

APP_RULE_CLASS(CAppRule, CObject, "")
APP_RULE_CLASS(CAppRuleValue, CAppRule, "")
APP_RULE_CLASS(CAppRuleParam, CAppRule, "")
APP_RULE_CLASS(CAppRuleFilter, CAppRule, "")
APP_RULE_CLASS(CAppRuleCheck, CAppRule, "")
APP_RULE_CLASS(CAppRuleStream, CAppRule, "")
APP_RULE_CLASS(CAppRuleCheckParam, CAppRule, "")
APP_RULE_CLASS(CAppRuleInitParam, CAppRule, "")
APP_RULE_CLASS(CAppRuleMultiColumns, CAppRule, "Rule Multi Columns")
APP_RULE_CLASS(CAppRuleMultiColumnsGroup, CAppRuleMultiColumns, "Rule Multi Columns by Group")
APP_RULE_CLASS(CAppRuleFilterByKey, CAppRuleFilter, "Rule Filter By Key")
APP_RULE_CLASS(CAppRuleFilterByAlias, CAppRuleFilter, "Rule Filter By Alias")
APP_RULE_CLASS(CAppRuleFilterByKeyInParam, CAppRuleFilter, "Rule Filter By Key in Param")
APP_RULE_CLASS(CAppRuleFilterByValue, CAppRuleFilter, "Rule Filter By Value")
APP_RULE_CLASS(CAppRuleArrayDumpExt, CAppRuleValue, "Rule Array Dump Ext")

// ---------------------------------------------------------------------------
// CAppRule

CAppRule::CAppRule() = default;
CAppRule::~CAppRule() = default;

// Stores the profile as given, null included; CAppRuleMultiColumns adds a key-list lookup on top
// of this.
void CAppRule::SetProfile(CAppParam* pProfile)
{
    m_pProfile = pProfile;
}

CAppParam* CAppRule::GetProfile()
{
    return m_pProfile;
}

void CAppRule::SetResources(CAppResources* pResources)
{
    m_pResources = pResources;
}

CAppResources* CAppRule::GetResources()
{
    return m_pResources;
}

// ---------------------------------------------------------------------------
// The kinds and what their bases answer

CAppRuleValue::~CAppRuleValue() = default;

// A base kind that throws here is one a derived rule must answer; calling it on the base is a
// run-time error.
CString CAppRuleValue::GetValue(CAppParam* /*pParam*/)
{
    throw CAppException(__FILE__, __LINE__, "Base class call not allowed");
}

CAppRuleParam::~CAppRuleParam() = default;

BOOL CAppRuleParam::Run(CAppParam* /*pParam*/)
{
    throw CAppException(__FILE__, __LINE__, "Base class call not allowed");
}

CAppRuleFilter::~CAppRuleFilter() = default;

CAppParam* CAppRuleFilter::Find(CAppParam* /*pParam*/, UINT /*nIndex*/)
{
    throw CAppException(__FILE__, __LINE__, "Base class call not allowed");
}

// Goes through GetList, so it throws when the profile has no key list.
UINT CAppRuleFilter::GetCount()
{
    return GetList()->GetCount();
}

// Finds the CAppParamListKey part of the profile through CAppDynamic::GetPtrClass. A null profile
// or a missing list throws, so callers never get null.
CAppParamListKey* CAppRuleFilter::GetList()
{
    CAppParam* pProfile = GetProfile();
    auto* pList = pProfile != nullptr
        ? static_cast<CAppParamListKey*>(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamListKey), pProfile))
        : nullptr;
    if (pList == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    return pList;
}

CString CAppRuleFilter::GetValue(UINT nIndex)
{
    return GetList()->GetAt(nIndex);
}

CAppRuleCheck::~CAppRuleCheck() = default;

void CAppRuleCheck::Check(CAppParam* /*pParam*/)
{
    throw CAppException(__FILE__, __LINE__, "Base class call not allowed");
}

CAppRuleStream::~CAppRuleStream() = default;

BOOL CAppRuleStream::Run(CAppParam* /*pParam*/, CString /*strText*/, UINT /*nValue*/)
{
    throw CAppException(__FILE__, __LINE__, "Base class call not allowed");
}

CAppRuleCheckParam::~CAppRuleCheckParam() = default;

// The check-param defaults accept every input.
BOOL CAppRuleCheckParam::IsDataValid(CByteArray& /*arrData*/)
{
    return TRUE;
}

BOOL CAppRuleCheckParam::IsValueValid(CAppVariant& /*vValue*/)
{
    return TRUE;
}

BOOL CAppRuleCheckParam::IsEnumMultiValid(CDWordArray& /*arrValues*/)
{
    return TRUE;
}

BOOL CAppRuleCheckParam::IsValid()
{
    return TRUE;
}

CAppRuleInitParam::~CAppRuleInitParam() = default;

void CAppRuleInitParam::InitializePage()
{
}

void CAppRuleInitParam::ActivePage()
{
}

// Every link shows unless a derived rule says otherwise.
BOOL CAppRuleInitParam::ShowLink()
{
    return TRUE;
}

// ---------------------------------------------------------------------------
// Multi-column rules

CAppRuleMultiColumns::~CAppRuleMultiColumns() = default;

// The base stores the profile first, then a profile without a key list throws, so a failed call
// still leaves the profile set.
void CAppRuleMultiColumns::SetProfile(CAppParam* pProfile)
{
    CAppRule::SetProfile(pProfile);
    m_pListKey = pProfile != nullptr
        ? static_cast<CAppParamListKey*>(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamListKey), pProfile))
        : nullptr;
    if (m_pListKey == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
}

void CAppRuleMultiColumns::AddColumns(CStringArray& /*arrTitles*/)
{
    throw CAppException(__FILE__, __LINE__, "Base class call not allowed");
}

void CAppRuleMultiColumns::ShowParam(CAppParam* /*pRow*/, CStringArray& /*arrCells*/)
{
    throw CAppException(__FILE__, __LINE__, "Base class call not allowed");
}

// Row actions answer FALSE by default, both as a query and when performing.
BOOL CAppRuleMultiColumns::AddParam(CAppParam* /*pParam*/, BOOL /*bPerform*/)
{
    return FALSE;
}

BOOL CAppRuleMultiColumns::RemoveParam(CAppParam* /*pParam*/, BOOL /*bPerform*/)
{
    return FALSE;
}

BOOL CAppRuleMultiColumns::MoveUpParam(CAppParam* /*pParam*/, BOOL /*bPerform*/)
{
    return FALSE;
}

BOOL CAppRuleMultiColumns::MoveDownParam(CAppParam* /*pParam*/, BOOL /*bPerform*/)
{
    return FALSE;
}

CAppParam* CAppRuleMultiColumns::GetParamToEdit(CAppParam* /*pRow*/, int /*nColumn*/)
{
    return nullptr;
}

CAppRuleMultiColumnsGroup::~CAppRuleMultiColumnsGroup() = default;

// Replaces the one shared copier, which affects every instance.
void CAppRuleMultiColumnsGroup::SetCopier(Copier fnCopier)
{
    CopierHook() = std::move(fnCopier);
}

void CAppRuleMultiColumnsGroup::SetSheetRunner(SheetRunner fnRunner)
{
    SheetRunnerHook() = std::move(fnRunner);
}

// Reads the key list as [0] template key, [1] row key, then n member keys followed by n column
// titles. The count must be 2 plus an even number, e.g. 6 entries give 2 columns, members at 2 and
// 3 and titles at 4 and 5, while 5 entries throw. Member keys are appended to m_arrMemberKeys,
// which this method does not clear.
void CAppRuleMultiColumnsGroup::AddColumns(CStringArray& arrTitles)
{
    arrTitles.RemoveAll();
    CAppParamListKey* pList = GetListKey();
    if (pList == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    const UINT nCount = pList->GetCount();
    if (nCount < 2 || (nCount - 2) % 2 != 0)
        throw CAppException(__FILE__, __LINE__, "Bad Count of Element");
    const UINT nColumns = (nCount - 2) / 2;
    m_strTemplateKey = pList->GetAt(0u);
    m_strRowKey = pList->GetAt(1u);
    for (UINT j = 0; j < nColumns; ++j) {
        m_arrMemberKeys.Add(pList->GetAt(2 + j));
        arrTitles.Add(pList->GetAt(2 + nColumns + j));
    }
}

// One cell per member key: empty when the row is not a group, "-" when the group lacks that
// member, else the member's formatted value.
void CAppRuleMultiColumnsGroup::ShowParam(CAppParam* pRow, CStringArray& arrCells)
{
    arrCells.RemoveAll();
    CAppParamGroup* pGroup = pRow != nullptr ? pRow->GetGroup() : nullptr;
    for (const CString& strKey : m_arrMemberKeys) {
        if (pGroup == nullptr) {
            arrCells.Add("");
            continue;
        }
        CAppParam* pMember = nullptr;
        if (pGroup->GetAt(strKey, pMember))
            arrCells.Add(pMember->GetFmtValue(GetResources()));
        else
            arrCells.Add("-");
    }
}

// Column n maps to m_arrMemberKeys[n]. An out-of-range column or a row that is not a group gives
// null, and a missing member leaves pMember at its initial null.
CAppParam* CAppRuleMultiColumnsGroup::GetParamToEdit(CAppParam* pRow, int nColumn)
{
    if (nColumn < 0 || nColumn >= m_arrMemberKeys.GetSize())
        return nullptr;
    CAppParamGroup* pGroup = pRow != nullptr ? pRow->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return nullptr;
    CAppParam* pMember = nullptr;
    pGroup->GetAt(m_arrMemberKeys[nColumn], pMember);
    return pMember;
}

// The row key is entry 1 of the key list.
void CAppRuleMultiColumnsGroup::GetRootName(CString& strName)
{
    CAppParamListKey* pList = GetListKey();
    if (pList == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    strName = pList->GetAt(1u);
}

// With bPerform FALSE this only checks that the parameter is a group. Otherwise the template
// member (an empty key after no AddColumns gives FALSE) is copied through the copier hook, and no
// hook also gives FALSE. The copy is added under the row key with an auto index and deleted if the
// group refuses it.
BOOL CAppRuleMultiColumnsGroup::AddParam(CAppParam* pParam, BOOL bPerform)
{
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return FALSE;
    if (!bPerform)
        return TRUE;

    CAppParamGroup* pTemplate = nullptr;
    if (m_strTemplateKey.IsEmpty() || !pGroup->GetAt(m_strTemplateKey, pTemplate))
        return FALSE;
    const Copier& fnCopy = CopierHook();
    CAppParam* pCopy = fnCopy ? fnCopy(pTemplate) : nullptr;
    if (pCopy == nullptr)
        return FALSE;

    CAppParam* pRow = pGroup->SetAt(m_strRowKey, pCopy, CAppParamGroup::EN_ADD_AUTO_INDEX);
    if (pRow == nullptr) {
        delete pCopy;
        return FALSE;
    }
    // Names the row after the template and the group's auto index, e.g. template "Channel" with
    // index 3 gives "Channel 3".
    CString strName;
    strName.Format("%s %u", static_cast<const char*>(pTemplate->GetName(nullptr)),
        static_cast<unsigned>(pGroup->GetAutoIndex()));
    pRow->SetName(strName);

    const SheetRunner& fnSheet = SheetRunnerHook();
    // Without a sheet runner the row counts as accepted; IDCANCEL removes it again and answers
    // FALSE.
    const int nResult = fnSheet ? fnSheet(GetResources(), pRow) : IDOK;
    if (nResult == IDCANCEL) {
        pGroup->RemoveParam(pRow->GetKey());
        return FALSE;
    }
    return TRUE;
}

BOOL CAppRuleMultiColumnsGroup::RemoveParam(CAppParam* pParam, BOOL bPerform)
{
    // Removes the row from its parent by the row's key.
    return ActOnRow(pParam, bPerform,
                    [](CAppParamGroup* pParent, const CString& strKey) { pParent->RemoveParam(strKey); });
}

BOOL CAppRuleMultiColumnsGroup::MoveUpParam(CAppParam* pParam, BOOL bPerform)
{
    return ActOnRow(pParam, bPerform,
                    [](CAppParamGroup* pParent, const CString& strKey) { pParent->MoveUp(strKey); });
}

BOOL CAppRuleMultiColumnsGroup::MoveDownParam(CAppParam* pParam, BOOL bPerform)
{
    return ActOnRow(pParam, bPerform,
                    [](CAppParamGroup* pParent, const CString& strKey) { pParent->MoveDown(strKey); });
}

// ---------------------------------------------------------------------------
// Filters

CAppRuleFilterByKey::~CAppRuleFilterByKey() = default;

// Keeps the parameter only if its key appears in the list; nIndex is not used.
CAppParam* CAppRuleFilterByKey::Find(CAppParam* pParam, UINT /*nIndex*/)
{
    if (pParam == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    return GetList()->Find(pParam->GetKey()) ? pParam : nullptr;
}

CAppRuleFilterByAlias::~CAppRuleFilterByAlias() = default;

// Keeps the parameter only if its alias appears in the list; nIndex is not used.
CAppParam* CAppRuleFilterByAlias::Find(CAppParam* pParam, UINT /*nIndex*/)
{
    if (pParam == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    return GetList()->Find(pParam->GetAlias()) ? pParam : nullptr;
}

CAppRuleFilterByKeyInParam::~CAppRuleFilterByKeyInParam() = default;

// Entry nIndex of the list names a member of the parameter's group. An index past the list, an
// empty entry or a missing member gives null, e.g. list {A, B} with nIndex 1 returns member B.
CAppParam* CAppRuleFilterByKeyInParam::Find(CAppParam* pParam, UINT nIndex)
{
    if (pParam == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParamGroup* pGroup = pParam->GetGroup();
    if (pGroup == nullptr)
        return nullptr;
    CAppParamListKey* pList = GetList();
    if (nIndex >= pList->GetCount())
        return nullptr;
    const CString strKey = pList->GetAt(nIndex);
    CAppParam* pMember = nullptr;
    if (strKey.IsEmpty() || !pGroup->GetAt(strKey, pMember))
        return nullptr;
    return pMember;
}

CAppRuleFilterByValue::~CAppRuleFilterByValue() = default;

// Entry 0 names the member whose value is tested, and entries 1 onward are accepted values
// compared without case. E.g. list {MODE, On, Auto} keeps a group whose MODE is "ON" and drops one
// with "Off" or with no MODE. A null parameter gives null instead of throwing.
CAppParam* CAppRuleFilterByValue::Find(CAppParam* pParam, UINT /*nIndex*/)
{
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return nullptr;
    CAppParamListKey* pList = GetList();
    const UINT nCount = pList->GetCount();
    if (nCount == 0)
        return nullptr;
    const CString strKey = pList->GetAt(0u);
    CString strValue;
    if (strKey.IsEmpty() || !pGroup->GetValue(strKey, strValue))
        return nullptr;
    for (UINT i = 1; i < nCount; ++i) {
        if (strValue.CompareNoCase(pList->GetAt(i)) == 0)
            return pParam;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

CAppRuleArrayDumpExt::~CAppRuleArrayDumpExt() = default;

// Only array parameters qualify; any other parameter throws. The bytes are formatted with the
// per-byte pattern "%02X ".
CString CAppRuleArrayDumpExt::GetValue(CAppParam* pParam)
{
    auto* pArray = pParam != nullptr
        ? static_cast<CAppParamArray*>(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamArray), pParam))
        : nullptr;
    if (pArray == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CByteArray arrData;
    pArray->GetData(arrData);
    return CAppTools::Dump(arrData, "%02X ");
}
