/*
 * Describes a variant parameter that picks one of several EDS entries by a switch value.
 * ReadEdsFields stores the switch reference and the value/entry pairs. GetSwitchValue reads the
 * switch from a referenced parameter or assembly and applies its bit offset and count. SelectEntry
 * matches the value against the pairs, asking the user when several match and remembering that
 * answer. CollectSelectedParams resolves the chosen entry to parameters.
 */
#include "edscore/UserParamVariant.h"

#include "edscore/EdsFields.h"
#include "edscore/EdsKeys.h"
#include "edscore/EdsServices.h"
#include "edscore/NumberParser.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserResource.h"
#include "UserParamProfile.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppRecord.h"
#include "vantor/AppResources.h"

#include <cstdlib>
#include <memory>

IMPLEMENT_DYNCREATE(CUserParamVariant, CAppParam)
IMPLEMENT_REGISTER_CLASS(CUserParamVariant, "Param EDSVariant")

namespace {

// A selector part read as a C long and kept in 8 bits; absent or empty: 0.
BYTE SelectorPart(const CString& strPart)
{
    CString s = strPart;
    s.Trim(" ");
    if (s.IsEmpty())
        return 0;
    // strtol takes the leading decimal digits, and only the low 8 bits are kept. For example,
    // "300" gives 44 and "-1" gives 255.
    const long nValue = std::strtol(s.GetString(), nullptr, 10);
    return static_cast<BYTE>(static_cast<unsigned long>(nValue) & 0xFFu);
}

struct ST_SELECTOR
{
    CString strReference;
    DWORD dwOffset = 0;
    DWORD dwCount = 0;
};

// Splits "reference:offset:count". For example, "Ref:3:4" gives offset 3 and count 4, while
// "Ref:3" gives offset 3 and count 0. Text after a third ':' is part of the count text.
ST_SELECTOR SplitSelector(const CString& strSwitch)
{
    ST_SELECTOR selector;
    const int nFirst = strSwitch.Find(':');
    if (nFirst < 0) {
        selector.strReference = strSwitch;
        return selector;
    }
    selector.strReference = strSwitch.Left(nFirst);
    const int nSecond = strSwitch.Find(':', nFirst + 1);
    if (nSecond < 0) {
        selector.dwOffset = SelectorPart(strSwitch.Mid(nFirst + 1));
        return selector;
    }
    selector.dwOffset = SelectorPart(strSwitch.Mid(nFirst + 1, nSecond - nFirst - 1));
    selector.dwCount = SelectorPart(strSwitch.Mid(nSecond + 1));
    return selector;
}

} // namespace

CUserParamVariant::CUserParamVariant() = default;

CUserParamVariant::CUserParamVariant(CString strName)
{
    SetName(strName);
}

CUserParamVariant::~CUserParamVariant() = default;

void CUserParamVariant::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamVariant", "UserParamVariant", nullptr, nullptr);
}

void CUserParamVariant::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("m_dwSelectionValueArray", m_dwSelectionValueArray);
    pRecord->Do("m_strSelectionEntry", m_strSelectionEntry);
    pRecord->Do("m_strSwitch", m_strSwitch);
}

// Name, help and switch come from fields 3, 4 and 8. Pairs start at field 9: a value at 9+2k with
// its entry at 10+2k. A value without a following entry is still stored, but it does not count as
// a pair. For example, 14 fields give three values and two entries. At least two complete pairs
// are required. Errors are reported as resource ids or parse codes through pError.
BOOL CUserParamVariant::ReadEdsFields(const CStringArray& astrFields, UINT* pError)
{
    UINT nDummy = 0;
    if (pError == nullptr)
        pError = &nDummy;
    SetName(EdsField(astrFields, 3));
    SetHelp(EdsField(astrFields, 4));
    m_strSwitch = EdsField(astrFields, 8).Trim(" ");
    m_dwSelectionValueArray.RemoveAll();
    m_strSelectionEntry.RemoveAll();
    if (m_strSwitch.IsEmpty()) {
        *pError = IDS_VARIANT_NO_SWITCH;
        return FALSE;
    }
    if (astrFields.GetSize() < 11) {
        *pError = IDS_VARIANT_NO_ENTRY;
        return FALSE;
    }
    INT_PTR nPairs = 0;
    for (INT_PTR k = 0; 9 + 2 * k < astrFields.GetSize(); ++k) {
        UINT nError = 0;
        const DWORD dwValue = ParseNumber(astrFields[9 + 2 * k], &nError, FALSE);
        if (nError != 0) {
            *pError = nError;
            return FALSE;
        }
        // Each selection value is masked to 16 bits, so 0x12345 is stored as 0x2345.
        m_dwSelectionValueArray.SetAtGrow(k, dwValue & 0xFFFFu);
        if (10 + 2 * k < astrFields.GetSize()) {
            m_strSelectionEntry.SetAtGrow(k, astrFields[10 + 2 * k]);
            ++nPairs;
        }
    }
    if (nPairs < 2) {
        *pError = IDS_VARIANT_TWO_ENTRIES;
        return FALSE;
    }
    return TRUE;
}

// Reads the switch's current value into ullValue, which starts at 0. Reference kind 2 reads a
// parameter's variant as 32 bits, and kind 3 builds an assembly's bits. Any other kind, or any
// failed lookup, returns FALSE.
BOOL CUserParamVariant::GetSwitchValue(ULONGLONG& ullValue, CAppParamGroup* pModule, CAppParamGroup* pDevice)
{
    ullValue = 0;
    const ST_SELECTOR selector = SplitSelector(m_strSwitch);
    DWORD dwSize = 0;
    CString strReference = selector.strReference;
    strReference.Trim(" ");
    switch (GetMemberRefKind(m_strSwitch)) {
    case 2: {
        CString strLookup = m_strSwitch;
        CAppParamGroup* pSection = FindEdsReference(0, EDS_PARAMS, strLookup, this, pModule, pDevice);
        if (pSection == nullptr)
            return FALSE;
        // When FindEdsReference changes the lookup text, the member name is rewritten from "Proxy"
        // to "Proxied" before it is looked up in the section found.
        if (strLookup != m_strSwitch)
            strReference.Replace("Proxy", "Proxied");
        CAppParam* pParam = pSection->_GetAt(strReference);
        if (pParam == nullptr)
            return FALSE;
        CAppVariant v = pParam->GetVariant();
        // A non-numeric switch is both reported to the module and shown to the user in a message
        // box.
        if (v.IsEmpty() || !TryChangeType(v, VT_UI4)) {
            const CString strText =
                CheckedFormat(LoadUserString(IDS_VARIANT_NOT_NUMERIC), pSection->GetName(nullptr), GetName(nullptr));
            ReportParamError(strText, 0, pModule);
            AfxMessageBox(strText, MB_ICONERROR);
            return FALSE;
        }
        ullValue = v.ulVal;
        if (!GetParamBitSize(pParam, dwSize))
            dwSize = 0;
        break;
    }
    case 3: {
        CString strLookup = m_strSwitch;
        CAppParamGroup* pSection = FindEdsReference(0, EDS_ASSEMBLY, strLookup, this, pModule, pDevice);
        if (pSection == nullptr)
            return FALSE;
        if (strLookup != m_strSwitch)
            strReference.Replace("Proxy", "Proxied");
        auto* pAssembly = dynamic_cast<CUserParamAssembly*>(pSection->_GetAt(strReference));
        if (pAssembly == nullptr)
            return FALSE;
        CByteArray arrBits;
        DWORD dwBits = 0;
        if (!pAssembly->BuildData(arrBits, 1, &dwBits, pModule, pDevice, nullptr, 0, FALSE, nullptr))
            return FALSE;
        dwSize = dwBits;
        // Only as many bits as BuildData reports are turned into the number.
        if (arrBits.GetSize() > static_cast<INT_PTR>(dwSize))
            arrBits.SetSize(dwSize);
        BitsToNumber(ullValue, arrBits);
        break;
    }
    default:
        return FALSE;
    }
    const ULONGLONG ullOffset = selector.dwOffset;
    const ULONGLONG ullCount = selector.dwCount;
    // An offset equal to the size is still accepted here; it fails below unless the count is 0.
    if (ullOffset > dwSize && ullOffset != 0) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_VARIANT_OFFSET_ABOVE), GetKey(), selector.dwOffset, dwSize), 1,
            this);
        return FALSE;
    }
    // An offset of 64 or more cannot be shifted by: it names bits no 64-bit value holds.
    if ((ullOffset + ullCount > dwSize && ullCount != 0) || ullOffset >= 64) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_VARIANT_COUNT_ABOVE), GetKey(), selector.dwOffset,
                             selector.dwCount, dwSize),
            1, this);
        return FALSE;
    }
    // Example: switch value 0xB4 with size 8 and selector "x:2:3" shifts to 0x2D and masks 3 bits,
    // giving 5. A count of 0 keeps every bit from the offset up. The ullUse < 64 test keeps the
    // mask shift below 64 bits.
    ULONGLONG ullUse = ullCount;
    if (ullOffset + ullUse > 64)
        ullUse = 64 - ullOffset;
    ullValue >>= ullOffset;
    if (ullUse != 0 && ullUse < 64)
        ullValue &= (1ull << ullUse) - 1ull;
    return TRUE;
}

void CUserParamVariant::SelectEntry(CAppParamGroup* pModule, CAppParamGroup* pDevice, CString& strEntry)
{
    // Re-entry guard. While the switch value is being computed, a nested call for this variant
    // returns at once and leaves strEntry unchanged.
    if (m_bEvaluating)
        return;
    ULONGLONG ullValue = 0;
    m_bEvaluating = true;
    const BOOL bValue = GetSwitchValue(ullValue, pModule, pDevice);
    m_bEvaluating = false;
    if (!bValue)
        return;
    CStringArray astrCandidates;
    // Candidates are the entries whose stored value equals the switch value, in stored order. Only
    // indexes present in both arrays are compared.
    for (INT_PTR i = 0; i < m_strSelectionEntry.GetSize() && i < m_dwSelectionValueArray.GetSize(); ++i)
        if (static_cast<ULONGLONG>(m_dwSelectionValueArray[i]) == ullValue)
            astrCandidates.Add(m_strSelectionEntry[i]);
    if (astrCandidates.IsEmpty()) {
        WriteEdsMessage(CheckedFormat(LoadUserString(IDS_VARIANT_NO_FIELD), GetKey(), GetName(nullptr)), 1);
        return;
    }
    // A single match needs no question, and clears the remembered list and choice.
    if (astrCandidates.GetSize() == 1) {
        strEntry = astrCandidates[0];
        m_strLastCandidates.RemoveAll();
        m_nLastChoice = -1;
        return;
    }
    // The earlier answer is reused when the remembered list starts with the same candidates in the
    // same order and the remembered index is still in range.
    bool bSame = m_strLastCandidates.GetSize() >= astrCandidates.GetSize() && m_nLastChoice >= 0 &&
                 m_nLastChoice < astrCandidates.GetSize();
    for (INT_PTR i = 0; bSame && i < astrCandidates.GetSize(); ++i)
        bSame = m_strLastCandidates[i] == astrCandidates[i];
    if (bSame) {
        strEntry = astrCandidates[m_nLastChoice];
        return;
    }
    // Ask: a single-choice parameter whose entries are the candidates.
    m_strLastCandidates.Copy(astrCandidates);
    DWORD dwBoard = 0;
    if (pDevice != nullptr && pDevice->_GetAt(KEY_KESTRANE_NUMBER) != nullptr) {
        CAppVariant v = pDevice->_GetAt(KEY_KESTRANE_NUMBER)->GetVariant();
        dwBoard = TryChangeType(v, VT_UI4) ? v.ulVal : 0;
    }
    CString strSlot;
    if (pModule != nullptr && pModule->_GetAt(KEY_INDEX_SLOT) != nullptr) {
        CAppVariant v = pModule->_GetAt(KEY_INDEX_SLOT)->GetVariant();
        strSlot = CheckedFormat(LoadUserString(IDS_VARIANT_SLOT),
            CheckedFormat("%u", TryChangeType(v, VT_UI4) ? v.ulVal : 0u));
    }
    auto pChoice = std::make_unique<CAppParamEnumSingle>();
    pChoice->SetName(CheckedFormat(LoadUserString(IDS_VARIANT_CHOOSE), static_cast<int>(dwBoard), strSlot));
    pChoice->SetHelp(LoadUserString(IDS_VARIANT_CHOOSE_HELP));
    // Each choice is labelled with the name of the parameter its entry refers to, when one is
    // found with a non-empty name. Otherwise the raw entry text is used.
    for (INT_PTR j = 0; j < astrCandidates.GetSize(); ++j) {
        CString strText = astrCandidates[j];
        CString strLookup = astrCandidates[j];
        CAppParamGroup* pSection = FindEdsReference(0, EDS_PARAMS, strLookup, this, pModule, pDevice);
        CAppParam* pParam = pSection != nullptr ? pSection->_GetAt(strLookup.Trim(" ")) : nullptr;
        if (pParam != nullptr && !pParam->GetName(nullptr).IsEmpty())
            strText = pParam->GetName(nullptr);
        pChoice->AddEntry(static_cast<DWORD>(j), strText);
    }
    pChoice->SetValue(static_cast<DWORD>(0));
    // Without the window's resources nobody can be asked: the first candidate stands.
    if (CAppResources* pResources = GetEdsServices().pResources)
        pResources->OnProperties(pChoice.get(), nullptr);
    CAppVariant vChoice = static_cast<CAppParam*>(pChoice.get())->GetVariant();
    const DWORD dwChoice = TryChangeType(vChoice, VT_UI4) ? vChoice.ulVal : 0;
    // A returned index outside the candidates falls back to 0, the default the choice was given.
    m_nLastChoice = dwChoice < static_cast<DWORD>(astrCandidates.GetSize()) ? static_cast<int>(dwChoice) : 0;
    strEntry = astrCandidates[m_nLastChoice];
}

// Resolves the selected entry. An empty or unselected entry adds nothing and returns TRUE. Kind 2
// adds the parameter if it is found. Kind 3 hands over to the assembly's CollectParams with the
// same depth pointer, and returns its result.
BOOL CUserParamVariant::CollectSelectedParams(CPtrArray& arrParams, CAppParamGroup* pModule, CAppParamGroup* pDevice,
    int* pDepth)
{
    CString strEntry;
    SelectEntry(pModule, pDevice, strEntry);
    strEntry.Trim(" ");
    if (strEntry.IsEmpty())
        return TRUE;
    const BYTE byKind = GetMemberRefKind(strEntry);
    if (byKind == 2) {
        CAppParamGroup* pSection = FindEdsReference(0, EDS_PARAMS, strEntry, this, pModule, pDevice);
        CAppParam* pParam = pSection != nullptr ? pSection->_GetAt(strEntry) : nullptr;
        if (pParam != nullptr)
            arrParams.Add(pParam);
    } else if (byKind == 3) {
        CAppParamGroup* pSection = FindEdsReference(0, EDS_ASSEMBLY, strEntry, this, pModule, pDevice);
        auto* pAssembly = dynamic_cast<CUserParamAssembly*>(pSection != nullptr ? pSection->_GetAt(strEntry) : nullptr);
        if (pAssembly != nullptr)
            return pAssembly->CollectParams(arrParams, pModule, pDevice, pDepth);
    }
    return TRUE;
}
