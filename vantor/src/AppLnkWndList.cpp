// The link services of parameter lists: columns and rows from a group,
// selection and property walks, and in-place editing of cells.
#include "vantor/AppLnkWnd.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppSheet.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"

#include "LnkRuleSupport.h"

#include <memory>

namespace {

// Class numbers of the parameter kinds that have an in-place editor.
enum : UINT { EN_CLASS_NUMERIC = 3, EN_CLASS_VALUE = 4, EN_CLASS_ENUM_SINGLE = 5, EN_CLASS_ADDRESS = 11 };

// Looks up the profile group for the parameter's class, or gives null when there are no resources
// or when FindProfile throws CAppException. Other exception types still propagate. With this, a
// class without a profile simply has no check rule, and the edit is not aborted.
CAppParamGroup* ClassProfileOrNone(CAppResources* pResources, CAppParam* pParam)
{
    if (pResources == nullptr)
        return nullptr;
    try {
        return pResources->FindProfile(pParam);
    } catch (const CAppException&) {
        return nullptr;
    }
}

} // namespace

// Appends three titles from the string table: name, value and unit, in that order. The order must
// match the three cells that DefaultValueColumn adds for each row, because AddItem places cell i
// in column i.
void CAppLnkWnd::DefaultNameColumn(CStringArray& arrTitles)
{
    arrTitles.Add(VantorLoadString(IDS_APP_NAME));
    arrTitles.Add(VantorLoadString(IDS_APP_VALUE));
    arrTitles.Add(VantorLoadString(IDS_APP_UNIT));
}

// Adds one row's default cells in column order. GetName(nullptr) skips the profile lookup and so
// returns the stored name. The unit comes from GetUnit, which prefers a SYS_UNIT profile text.
void CAppLnkWnd::DefaultValueColumn(CStringArray& arrCells, CAppParam* pParam)
{
    arrCells.Add(pParam->GetName(nullptr));
    // A masked parameter always shows the fixed text, whatever its stored value is.
    arrCells.Add(pParam->IsFlagsEnable(EN_PARAM_MASKED) ? CString("###") : pParam->GetFmtValue(m_pResources));
    arrCells.Add(pParam->GetUnit(m_pResources));
}

// Adds columns from the rule's titles when a rule is given, otherwise from the three default
// titles. A null list throws, but a null rule is allowed.
void CAppLnkWnd::AddColumn(CAppCtrlList* pList, CAppRuleMultiColumns* pRule)
{
    if (pList == nullptr)
        throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
    CStringArray arrTitles;
    if (pRule != nullptr)
        pRule->AddColumns(arrTitles);
    else
        DefaultNameColumn(arrTitles);
    for (INT_PTR i = 0; i < arrTitles.GetSize(); ++i)
        pList->AddColumn(arrTitles[i]);
}

// Builds one row. The cells come from the rule or from the defaults. The parameter pointer becomes
// the row's item data, which GetParam reads back later. The unnamed int argument is not used. A
// null list or null parameter throws before anything is added.
void CAppLnkWnd::AddItem(CAppCtrlList* pList, CAppParam* pParam, CAppRuleMultiColumns* pRule, int)
{
    if (pList == nullptr || pParam == nullptr)
        throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
    CStringArray arrCells;
    if (pRule != nullptr)
        pRule->ShowParam(pParam, arrCells);
    else
        DefaultValueColumn(arrCells, pParam);
    // Read-only is tested first, so a parameter flagged both read-only and expert gets "RO". A
    // parameter with neither flag gets an empty variant.
    const char* pszVariant = pParam->IsFlagsEnable(EN_PARAM_READONLY) ? "RO"
                             : pParam->IsFlagsEnable(EN_PARAM_EXPERT) ? "EX"
                                                                       : "";
    // Without resources, every row uses image 0.
    const int nImage = m_pResources != nullptr ? static_cast<int>(m_pResources->GetImageIndex(pParam, pszVariant)) : 0;
    // Cell 0 becomes the item's own text. If the rule produced no cells, the row still exists,
    // with empty text.
    const int nRow = pList->AddItem(reinterpret_cast<DWORD_PTR>(pParam),
                                    arrCells.GetSize() > 0 ? arrCells[0] : CString(), nImage);
    // Starts at 1 because cell 0 is already the item text. For example, cells {name, value, unit}
    // put the value in column 1 and the unit in column 2.
    for (INT_PTR i = 1; i < arrCells.GetSize(); ++i)
        pList->SetText(arrCells[i], nRow, static_cast<int>(i));
}

// Refills the list from the group's members, in the group's own order. Each member that passes
// CanShowParam goes through AddItem with -1. The filter is loaded from strFilter, with
// "SYS_FILTER_0" as the default, and the unique_ptr frees it on return or on a throw. A null
// member throws part way through, and the rows added so far stay in the list.
void CAppLnkWnd::SetValue(CAppCtrlList* pList, CAppParamGroup* pGroup, CAppRuleMultiColumns* pRule,
                          CString strFilter)
{
    if (pList == nullptr || pGroup == nullptr)
        throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
    pList->RemoveAll();
    const std::unique_ptr<CAppRuleFilter> pHold =
        LnkRuleSupport::LoadFilter(m_pResources, m_pProfile, strFilter, "SYS_FILTER_0");
    CAppRuleFilter* pFilter = pHold.get();
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pMember = pGroup->GetNextPtr(pos);
        if (pMember == nullptr)
            throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
        if (CanShowParam(pMember, pFilter))
            AddItem(pList, pMember, pRule, -1);
    }
}

// Returns null for a row outside 0..GetCount()-1, including the -1 that no current item gives. It
// also returns null for null item data and for data whose runtime class does not derive from
// CAppParam. Only then is the static cast made.
CAppParam* CAppLnkWnd::GetParam(CAppCtrlList* pList, int nRow)
{
    if (pList == nullptr || nRow < 0 || nRow >= pList->GetCount())
        return nullptr;
    auto* pObject = reinterpret_cast<CObject*>(pList->GetValue(nRow));
    if (pObject == nullptr || CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParam), pObject) == nullptr)
        return nullptr;
    return static_cast<CAppParam*>(pObject);
}

// Dispatches on the list's change type. Select shows the current row's description, which may be
// for null. Begin-edit opens an editor and shows the description only if that succeeded. End-edit
// commits the edited value. Any other type returns TRUE. Every exception, including GetCtrl's and
// the bad-pointer throws of the edit methods, becomes FALSE.
BOOL CAppLnkWnd::OnListChange(UINT nID, CAppRuleMultiColumns* pRule)
{
    try {
        CAppCtrlList* pList = nullptr;
        GetCtrl(nID, pList);
        switch (pList->GetOnChangeType()) {
        case EN_OPERATION_SELECT:
            SetDescription(GetParam(pList, pList->GetCurrentItem()));
            return TRUE;
        case EN_OPERATION_BEGIN_EDIT: {
            CAppParam* pParam = nullptr;
            const BOOL bResult = BeginEditInPlace(pList, pRule, pParam);
            if (bResult && pParam != nullptr)
                SetDescription(pParam);
            return bResult;
        }
        case EN_OPERATION_END_EDIT:
            return EndEditInPlace(pList, pRule);
        default:
            return TRUE;
        }
    } catch (...) {
        return FALSE;
    }
}

// Runs only for a properties change. It walks rows from the current item, showing each parameter
// on one shared sheet. Next and Previous are enabled only when the neighbouring row holds a
// parameter that IsProperties accepts. A Next or Previous result moves to that neighbour. Any
// other result ends the walk, and so does a row without a parameter.
void CAppLnkWnd::OnListProperties(UINT nID)
{
    CAppCtrlList* pList = nullptr;
    GetCtrl(nID, pList);
    if (pList->GetOnChangeType() != EN_OPERATION_PROPERTIES)
        return;
    // One sheet for the whole walk; Previous and Next close it with 500 and 501.
    CAppSheet sheet(0);
    // A read-only link makes every page shown during the walk read-only.
    if (IsFlagsEnable(EN_FLAG_READONLY))
        sheet.SetReadOnly(TRUE);
    int nRow = pList->GetCurrentItem();
    for (;;) {
        CAppParam* pParam = GetParam(pList, nRow);
        if (pParam == nullptr)
            break;
        pList->SetCurrentItem(static_cast<UINT>(nRow));
        // The neighbours are taken before OnProperties runs, so the walk moves by the row indexes
        // as they stood when the sheet opened.
        const int nNext = pList->GetNextItem(static_cast<UINT>(nRow));
        const int nPrevious = pList->GetPreviousItem(static_cast<UINT>(nRow));
        sheet.EnableNext(IsProperties(GetParam(pList, nNext)));
        sheet.EnablePrevious(IsProperties(GetParam(pList, nPrevious)));
        const UINT nResult = OnProperties(pParam, &sheet);
        if (nResult == EN_RESULT_NEXT)
            nRow = nNext;
        else if (nResult == EN_RESULT_PREVIOUS)
            nRow = nPrevious;
        else
            break;
    }
}

// Opens an in-place editor for the cell being edited and reports the edited parameter through
// pParam. pParam is reset to null first, so early returns leave it null. A read-only link refuses
// before the cell is read. Returns TRUE only when an editor was shown.
BOOL CAppLnkWnd::BeginEditInPlace(CAppCtrlList* pList, CAppRuleMultiColumns* pRule, CAppParam*& pParam)
{
    pParam = nullptr;
    if (pList == nullptr)
        throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
    if (IsFlagsEnable(EN_FLAG_READONLY))
        return FALSE;
    const int nRow = pList->GetInPlaceRow();
    const int nColumn = pList->GetInPlaceColumn();
    pParam = GetParam(pList, nRow);
    // If GetCustomInPlaceParam returns FALSE, the rule maps the row parameter and the column to
    // the parameter to edit. Without a rule, only the link's own in-place column can be edited.
    if (!GetCustomInPlaceParam(pParam, nRow, nColumn, TRUE)) {
        if (pRule != nullptr)
            pParam = pRule->GetParamToEdit(pParam, nColumn);
        else if (nColumn != GetInPlaceColumn())
            return FALSE;
    }
    // The parameter's own read-only flag refuses the edit even when IsEditable accepts it.
    if (pParam == nullptr || !IsEditable(pParam) || pParam->IsFlagsEnable(EN_PARAM_READONLY))
        return FALSE;
    // The class index picks the editor, using the numbers of the enum at the top of the file. Any
    // other class gets no editor and FALSE.
    switch (CAppDynamic::GetClassIndex(pParam)) {
    case EN_CLASS_NUMERIC: {
        auto* pNumeric = static_cast<CAppParamNumeric*>(pParam);
        CAppVariant vValue;
        pNumeric->GetValue(vValue);
        // The numeric editor receives the allowed bases, the current base, the raw value, the
        // formatted text and the text limit.
        pList->ShowEditNumeric(pNumeric->GetAllowedBases(m_pResources), pNumeric->GetBase(m_pResources), vValue,
                               pNumeric->GetFmtValue(m_pResources), pNumeric->GetTextLimit());
        return TRUE;
    }
    case EN_CLASS_VALUE:
        pList->ShowEditString(static_cast<CAppParamValue*>(pParam)->GetTextLimit());
        return TRUE;
    case EN_CLASS_ENUM_SINGLE: {
        auto* pEnum = static_cast<CAppParamEnumSingle*>(pParam);
        // Entries are added in index order, so the combo's index i is enum entry i, and the
        // current index preselects the stored entry. Only the texts are passed on. EndEditInPlace
        // maps the chosen text back to a value.
        CStringList entries;
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            entries.AddTail(strText);
        }
        pList->ShowCombo(entries, static_cast<int>(pEnum->GetCurrentIndex()));
        return TRUE;
    }
    case EN_CLASS_ADDRESS: {
        auto* pAddress = static_cast<CAppParamAddress*>(pParam);
        CByteArray arrBytes;
        pAddress->GetData(arrBytes);
        CString strSeparator;
        pAddress->GetSeparator(strSeparator);
        CString strFormat;
        pAddress->GetFormat(strFormat);
        // Uses the first character of the separator, or '.' when the address has none.
        pList->ShowAddressEdit(arrBytes, pAddress->GetPartNumber(), strSeparator.IsEmpty() ? '.' : strSeparator[0],
                               strFormat, pAddress->GetMax());
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Commits the editor's value. It resolves the parameter as BeginEditInPlace does, but without the
// default-column restriction. It loads the SYS_VALID check rule of the parameter's class, then
// validates and stores the value by class. Only an accepted value reaches OnActive and TRUE. Any
// refusal returns FALSE, and the unique_ptr frees the rule on every path.
BOOL CAppLnkWnd::EndEditInPlace(CAppCtrlList* pList, CAppRuleMultiColumns* pRule)
{
    if (pList == nullptr)
        throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
    const int nRow = pList->GetInPlaceRow();
    const int nColumn = pList->GetInPlaceColumn();
    CAppParam* pParam = GetParam(pList, nRow);
    if (!GetCustomInPlaceParam(pParam, nRow, nColumn, FALSE) && pRule != nullptr)
        pParam = pRule->GetParamToEdit(pParam, nColumn);
    if (pParam == nullptr)
        return FALSE;

    // The editor's text as a variant is the input that the numeric and string checks see.
    CAppVariant vText(pList->GetInPlaceValue());
    // The edited parameter's own check, loaded for this edit only.
    CAppRuleCheckParam* pCheck = nullptr;
    // LoadRule runs only when a profile was found. Otherwise pCheck stays null and no rule check
    // applies.
    if (CAppParamGroup* pClass = ClassProfileOrNone(m_pResources, pParam))
        m_pResources->LoadRule(pCheck, "SYS_VALID", pClass);
    std::unique_ptr<CAppRuleCheckParam> pHold(pCheck);
    // The rule is given the link and the parameter before any validity call.
    if (pCheck != nullptr) {
        pCheck->SetLink(this);
        pCheck->SetParam(pParam);
    }

    switch (CAppDynamic::GetClassIndex(pParam)) {
    case EN_CLASS_NUMERIC: {
        // The rule judges the raw text first. Conversion and bounds come only after it accepts.
        if (pCheck != nullptr && !pCheck->IsValueValid(vText))
            return FALSE;
        auto* pNumeric = static_cast<CAppParamNumeric*>(pParam);
        CAppVariant vMin = pNumeric->GetMinValue();
        CAppVariant vMax = pNumeric->GetMaxValue();
        bool bStored = false;
        try {
            CAppVariant vValue = vText;
            // A text that is no number fails here and is refused with the bounds.
            vValue.ChangeTypeThrow(static_cast<USHORT>(static_cast<UINT>(pNumeric->GetType())));
            // The bounds are inclusive and use only operator<. With min 0 and max 100, 100 is
            // stored and 101 is refused.
            if (!(vValue < vMin) && !(vMax < vValue)) {
                pNumeric->SetValue(vValue);
                // The base is set after the value. The cell is then rewritten with the parameter's
                // formatted text, so it shows the stored form in the chosen base.
                pNumeric->SetBase(pList->GetInPlaceBase(), m_pResources);
                pList->SetInPlaceValue(pNumeric->GetFmtValue(m_pResources));
                bStored = true;
            }
        } catch (...) {
            bStored = false;
        }
        // Both a failed conversion and an out-of-range value end here. The message is filled with
        // the minimum and maximum as text.
        if (!bStored) {
            CAppTools::MessageBoxA(CheckedFormat(VantorLoadString(IDS_APP_INTERVAL), static_cast<CString>(vMin),
                                                 static_cast<CString>(vMax)),
                                   MB_ICONEXCLAMATION | MB_OK);
            return FALSE;
        }
        break;
    }
    case EN_CLASS_VALUE:
        if (pCheck != nullptr && !pCheck->IsValueValid(vText))
            return FALSE;
        // A string value is stored as typed, once the rule accepts it.
        pParam->SetValue(vText);
        break;
    // The text is compared exactly with each entry. The first match is checked as a DWORD value
    // and then stored. A text that matches no entry stores nothing, and the edit still reaches
    // OnActive and TRUE.
    case EN_CLASS_ENUM_SINGLE: {
        auto* pEnum = static_cast<CAppParamEnumSingle*>(pParam);
        const CString strText = pList->GetInPlaceValue();
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strEntry;
            pEnum->GetEntry(i, dwValue, strEntry);
            if (strEntry != strText)
                continue;
            CAppVariant vValue;
            vValue = static_cast<DWORD>(dwValue);
            if (pCheck != nullptr && !pCheck->IsValueValid(vValue))
                return FALSE;
            pEnum->SetValue(static_cast<ULONG>(dwValue));
            // This break leaves only the entry loop. The following break leaves the switch.
            break;
        }
        break;
    }
    case EN_CLASS_ADDRESS: {
        CByteArray arrBytes;
        // The address editor's bytes are checked with IsDataValid, stored with SetData, and the
        // cell is reformatted from the stored data.
        pList->GetInPlaceArray(arrBytes);
        if (pCheck != nullptr && !pCheck->IsDataValid(arrBytes))
            return FALSE;
        pParam->SetData(arrBytes);
        pList->SetInPlaceValue(pParam->GetFmtValue(m_pResources));
        break;
    }
    default:
        return FALSE;
    }
    // Runs only after an accepted value has been stored.
    OnActive();
    return TRUE;
}
