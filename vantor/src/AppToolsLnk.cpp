/*
 * Moves values between application parameters and dialog controls in both directions: ParamToCtrl
 * fills a control from its parameter, and CtrlToParam writes the control's state back. Each
 * exchange gets its control at construction and its parameter through SetParam, which mostly
 * checks the parameter's type with Checked before keeping it. The dump exchanges for arrays and
 * mailboxes also translate display options (base, sign, byte order, word width, visible columns,
 * bytes per row, space character, hidden menus) between a bit mask stored in the array parameter,
 * the lists of a resource profile, and the edit control's menus and settings.
 */
#include "vantor/AppToolsLnk.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppException.h"
#include "vantor/AppLnkWnd.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamMail.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"

#include <cstdint>
#include <cstring>

namespace {

template <class T>
T* Checked(CAppParam* pParam, int nLine)
{
    // The parameter is accepted only if both the language cast and the framework's own class check
    // agree; a null parameter fails both.
    T* p = pParam != nullptr ? dynamic_cast<T*>(pParam) : nullptr;
    if (p == nullptr || CAppDynamic::GetPtrClass(T::GetThisClass(), pParam) == nullptr)
        ThrowBadPointer("AppToolsLnk", nLine);
    return p;
}

ULONG ToUlong(CAppVariant v)
{
    // The copy is converted in place to a 32-bit unsigned value before the cast.
    v.ChangeType(VT_UI4, nullptr, TRUE);
    return static_cast<ULONG>(v);
}

CString Number(ULONG n)
{
    // Zero-padded to three digits: 7 gives "007", while 1234 stays "1234".
    return CheckedFormat("%03u", static_cast<unsigned>(n));
}

using DA = CAppToolsLnk::DumpExchArray;

// The menu entries in the order they are offered, with their command ids.
struct ST_MENU_BIT
{
    ULONG dwBit;
    UINT nCommand;
};
// SetMenuOptions shows or hides each of these commands by its bit. A bit with no entry here, such
// as EN_BASE_OCTAL, has no menu command.
constexpr ST_MENU_BIT kMenuBits[] = {
    {DA::EN_BASE_BINARY, 32773}, {DA::EN_BASE_HEXA, 32774}, {DA::EN_BASE_DECIMAL, 32775},
    {DA::EN_SIGNED, 32778},      {DA::EN_UNSIGNED, 32779},  {DA::EN_INTEL, 32776},
    {DA::EN_MOTOROLA, 32777},    {DA::EN_8BITS, 32780},     {DA::EN_16BITS, 32781},
    {DA::EN_32BITS, 32782},      {DA::EN_VIEW_ADDRESS, 32790}, {DA::EN_VIEW_48, 32793},
    {DA::EN_VIEW_DATA, 32791},   {DA::EN_VIEW_ASCII, 32792}, {DA::EN_BPR_1, 32785},
    {DA::EN_BPR_2, 32786},       {DA::EN_BPR_4, 32787},      {DA::EN_BPR_8, 32788},
    {DA::EN_BPR_16, 32789},
};

struct ST_BPR_BIT
{
    ULONG dwBit;
    int nBytes;
};
// The order matters: SetMenuOptions takes the first set bit, so a mask holding both EN_BPR_4 and
// EN_BPR_16 gives 4 bytes per row.
constexpr ST_BPR_BIT kBprBits[] = {
    {DA::EN_BPR_1, 1}, {DA::EN_BPR_2, 2}, {DA::EN_BPR_4, 4}, {DA::EN_BPR_8, 8}, {DA::EN_BPR_16, 16}};

// Parses the profile entry as a number and looks it up; a value not in the table gives 0, which
// callers skip as unrecognised.
ULONG BitOfNumber(const CString& strEntry, std::initializer_list<std::pair<ULONG, ULONG>> table)
{
    const ULONG n = CAppTools::StringToDword(strEntry, 0, 4);
    for (const auto& [nValue, dwBit] : table) {
        if (n == nValue)
            return dwBit;
    }
    return 0;
}

ULONG BitOfText(const CString& strEntry, std::initializer_list<std::pair<const char*, ULONG>> table)
{
    for (const auto& [psz, dwBit] : table) {
        // The match is exact and case-sensitive, so "intel" gives 0.
        if (std::strcmp(strEntry.GetString(), psz) == 0)
            return dwBit;
    }
    return 0;
}

ULONG BitOfFormat(const CString& strEntry)
{
    // Any base not listed falls back to decimal, so every format entry yields a bit.
    switch (CAppTools::GetFormatBase(strEntry)) {
    case CAppTools::EN_BASE_BIN: return DA::EN_BASE_BINARY;
    case CAppTools::EN_BASE_OCT: return DA::EN_BASE_OCTAL;
    case CAppTools::EN_BASE_HEX: return DA::EN_BASE_HEXA;
    case CAppTools::EN_BASE_FLOAT: return DA::EN_BASE_FLOAT;
    default: return DA::EN_BASE_DECIMAL;
    }
}

} // namespace

// --- interface and view ------------------------------------------------------------------

CAppToolsLnk::RuleExchData::~RuleExchData() = default;

CAppToolsLnk::View::View(CWnd* pParent) : m_pParent(pParent)
{
    if (pParent == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
}

CAppToolsLnk::View::~View()
{
    m_exch.RemoveAll(TRUE);
    m_ctrls.RemoveAll(TRUE);
}

void CAppToolsLnk::View::AddExchData(RuleExchData* pExch)
{
    if (pExch == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    // The null check runs before the add, so the lists never hold null.
    m_exch.Add(pExch);
}

void CAppToolsLnk::View::AddCtrlChild(CWnd* pCtrl)
{
    if (pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    m_ctrls.Add(pCtrl);
}

// --- structure ------------------------------------------------------------------------------

CAppToolsLnk::DumpExchStruct::DumpExchStruct(CAppCtrlEditDump* pCtrl) : m_pCtrl(pCtrl) {}
CAppToolsLnk::DumpExchStruct::~DumpExchStruct() = default;

void CAppToolsLnk::DumpExchStruct::SetParam(CAppParam* pParam)
{
    // The pointer is stored before the check, so a null call leaves m_pParam null and later
    // exchanges throw too.
    m_pParam = pParam;
    if (pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
}

int CAppToolsLnk::DumpExchStruct::ParamToCtrl()
{
    if (m_pParam == nullptr || m_pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    // Empty data and mode 0, with the bytes read back afterwards, make the parameter serialise
    // itself into the record; those bytes are what the control shows.
    m_record.SetData(CByteArray());
    m_record.SetModeLoad(0);
    m_pParam->DataSerialize(&m_record);
    CByteArray arrData;
    m_record.GetData(arrData);
    const auto nSize = static_cast<UINT>(arrData.GetSize());
    // The user may change the bytes, never the length.
    m_pCtrl->SetMaxLength(nSize);
    m_pCtrl->SetMinLength(nSize);
    m_pCtrl->SetData(arrData);
    return 1;
}

int CAppToolsLnk::DumpExchStruct::CtrlToParam()
{
    if (m_pParam == nullptr || m_pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    CByteArray arrData;
    m_pCtrl->GetData(arrData);
    // Mode 1 with the edited bytes makes DataSerialize take its values from the record.
    m_record.SetModeLoad(1);
    m_record.SetData(arrData);
    try {
        m_pParam->DataSerialize(&m_record);
    } catch (...) {
        // A parameter that rejects the bytes yields 0 instead of an exception.
        return 0;
    }
    return 1;
}

// --- array ----------------------------------------------------------------------------------

CAppToolsLnk::DumpExchArray::DumpExchArray(CAppCtrlEditDump* pCtrl) : m_pCtrl(pCtrl)
{
    if (pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
}

CAppToolsLnk::DumpExchArray::~DumpExchArray() = default;

void CAppToolsLnk::DumpExchArray::SetParam(CAppParam* pParam)
{
    // On a wrong type Checked throws and m_pArray keeps its previous value.
    m_pArray = Checked<CAppParamArray>(pParam, __LINE__);
}

void CAppToolsLnk::DumpExchArray::SetResources(CAppResources* pResources)
{
    if (pResources == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    m_pExchResources = pResources;
}

int CAppToolsLnk::DumpExchArray::ParamToCtrl()
{
    if (m_pArray == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    CByteArray arrData;
    // The bytes are fetched first, the display options are applied, and then the bytes are shown.
    // The result is SetDataToCtrl's, which is always 1.
    m_pArray->GetData(arrData);
    const int nResult = SetDataToCtrl();
    m_pCtrl->SetData(arrData);
    return nResult;
}

int CAppToolsLnk::DumpExchArray::CtrlToParam()
{
    if (m_pArray == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    CByteArray arrData;
    m_pCtrl->GetData(arrData);
    // The edited bytes go back before the options are read from the control.
    m_pArray->SetData(arrData);
    return GetCtrlToData();
}

int CAppToolsLnk::DumpExchArray::SetDataToCtrl()
{
    if (m_pArray == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    ULONG dwVisible = 0;
    ULONG dwOptions = 0;
    char cSpace = ' ';
    ULONG dwStored = m_pArray->GetDumpOptions();
    GetMenuOptions(dwVisible, dwOptions, cSpace);
    // The profile's first choices become the array's own once.
    if (dwStored == 0) {
        dwStored = dwOptions;
        m_pArray->SetDumpOptions(dwStored);
    }
    // Visibility always comes from the profile, while the selection comes from the stored mask, so
    // the user's earlier choices survive.
    SetMenuOptions(dwVisible, dwStored, cSpace);
    return 1;
}

int CAppToolsLnk::DumpExchArray::GetCtrlToData()
{
    if (m_pArray == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    ULONG dwOptions = 0;
    GetMenuOptions(dwOptions);
    m_pArray->SetDumpOptions(dwOptions);
    return 1;
}

// Every bit passed in becomes visible, but only the first one in a group is selected: for the list
// "16","8", both are shown and 16 is chosen.
void CAppToolsLnk::DumpExchArray::SetOptionBit(ULONG& dwVisible, ULONG& dwOptions, ULONG dwBit, int& bFirst)
{
    dwVisible |= dwBit;
    if (bFirst) {
        dwOptions |= dwBit;
        bFirst = 0;
    }
}

int CAppToolsLnk::DumpExchArray::GetMenuOptions(ULONG& dwVisible, ULONG& dwOptions, char& cSpace)
{
    // Both masks are cleared first, so each early return reports nothing offered and nothing
    // chosen; cSpace stays as the caller passed it.
    dwVisible = 0;
    dwOptions = 0;
    if (m_pExchResources == nullptr || m_pArray == nullptr)
        return 1;
    CAppParamGroup* pProfile = nullptr;
    try {
        pProfile = m_pExchResources->FindProfile(m_pArray);
    } catch (const CAppException&) {
        return 1; // no profile: nothing offered, nothing chosen
    }
    if (pProfile == nullptr)
        return 1;

    // Each recognised entry is offered, the first recognised one chosen.
    auto walk = [&](const char* pszKey, auto&& bitOf, std::initializer_list<ULONG> defaults) {
        // A fresh flag for each call, so each group gets at most one selection.
        int bFirst = 1;
        CAppParamListKey* pList = nullptr;
        // When the key is found, only its recognised entries count, and an empty list selects
        // nothing. The defaults apply only when no list is found, and their first item is
        // selected: decimal for the format, 8 bytes per row for the columns.
        if (m_pExchResources->LookupWithDefault(pProfile, pszKey, pList)) {
            POSITION pos = pList->GetStartPosition();
            while (pos != nullptr) {
                const ULONG dwBit = bitOf(pList->GetNext(pos));
                if (dwBit != 0)
                    SetOptionBit(dwVisible, dwOptions, dwBit, bFirst);
            }
            return;
        }
        for (ULONG dwBit : defaults)
            SetOptionBit(dwVisible, dwOptions, dwBit, bFirst);
    };
    walk("SYS_FORMAT_VALUE", BitOfFormat, {EN_BASE_DECIMAL, EN_BASE_BINARY, EN_BASE_OCTAL, EN_BASE_HEXA});
    walk("SYS_OPTION_BITS",
         [](const CString& s) { return BitOfNumber(s, {{8, EN_8BITS}, {16, EN_16BITS}, {32, EN_32BITS}}); },
         {EN_8BITS, EN_16BITS, EN_32BITS});
    walk("SYS_OPTION_IM", [](const CString& s) { return BitOfText(s, {{"Intel", EN_INTEL}, {"Motorola", EN_MOTOROLA}}); },
         {EN_INTEL, EN_MOTOROLA});
    walk("SYS_OPTION_VIEW",
         [](const CString& s) {
             return BitOfText(s, {{"Address", EN_VIEW_ADDRESS}, {"Data", EN_VIEW_DATA}, {"Ascii", EN_VIEW_ASCII},
                                  {"4/8", EN_VIEW_48}});
         },
         {EN_VIEW_DATA, EN_VIEW_ADDRESS, EN_VIEW_ASCII, EN_VIEW_48});
    walk("SYS_OPTION_NBCOL",
         [](const CString& s) {
             return BitOfNumber(s, {{1, EN_BPR_1}, {2, EN_BPR_2}, {4, EN_BPR_4}, {8, EN_BPR_8}, {16, EN_BPR_16}});
         },
         {EN_BPR_8, EN_BPR_1, EN_BPR_2, EN_BPR_4, EN_BPR_16});

    // The last two lists act only when present.
    CAppParamListKey* pList = nullptr;
    if (m_pExchResources->LookupWithDefault(pProfile, "SYS_OPTION_SPACE", pList)) {
        int bFirst = 1;
        POSITION pos = pList->GetStartPosition();
        while (pos != nullptr) {
            const CString strEntry = pList->GetNext(pos);
            // Only single-character entries count. EN_SPACE is selected once, but cSpace keeps the
            // last one, so "_" then "." leaves '.'.
            if (strEntry.GetLength() == 1) {
                SetOptionBit(dwVisible, dwOptions, EN_SPACE, bFirst);
                cSpace = strEntry[0];
            }
        }
    }
    if (m_pExchResources->LookupWithDefault(pProfile, "SYS_OPTION_MENU_HIDE", pList)) {
        int bFirst = 1;
        POSITION pos = pList->GetStartPosition();
        while (pos != nullptr) {
            const ULONG dwBit =
                BitOfText(pList->GetNext(pos), {{"Format", EN_HIDE_FORMAT}, {"Clipboard", EN_HIDE_CLIPBOARD}});
            if (dwBit != 0)
                SetOptionBit(dwVisible, dwOptions, dwBit, bFirst);
        }
    }
    return 1;
}

void CAppToolsLnk::DumpExchArray::SetMenuOptions(ULONG dwVisible, ULONG dwOptions, char cSpace)
{
    for (const ST_MENU_BIT& entry : kMenuBits)
        m_pCtrl->SetMenuVisible(entry.nCommand, (dwVisible & entry.dwBit) != 0);
    // Binary, then hexa, then decimal wins. The sign is set only with decimal. A mask with none of
    // these, such as octal alone, leaves the control's base unchanged. The codes 0, 1 and 2 match
    // the switch in GetMenuOptions.
    if (dwOptions & EN_BASE_BINARY) {
        m_pCtrl->SetBase(0);
    } else if (dwOptions & EN_BASE_HEXA) {
        m_pCtrl->SetBase(1);
    } else if (dwOptions & EN_BASE_DECIMAL) {
        m_pCtrl->SetBase(2);
        m_pCtrl->SetSigne((dwOptions & EN_SIGNED) != 0);
    }
    if (dwOptions & EN_INTEL)
        m_pCtrl->SetTypeAffichage(0);
    else if (dwOptions & EN_MOTOROLA)
        m_pCtrl->SetTypeAffichage(1);
    for (const ST_BPR_BIT& entry : kBprBits) {
        if (dwOptions & entry.dwBit) {
            m_pCtrl->SetBPR(entry.nBytes);
            break;
        }
    }
    // All four flags are passed, so any view missing from the mask is switched off.
    m_pCtrl->SetOptions((dwOptions & EN_VIEW_ADDRESS) != 0, (dwOptions & EN_VIEW_DATA) != 0,
                        (dwOptions & EN_VIEW_ASCII) != 0, (dwOptions & EN_VIEW_48) != 0);
    // These three use dwVisible, not dwOptions: they act whenever the profile lists them, even
    // though the stored mask read back from the control never holds their bits.
    if (dwVisible & EN_SPACE)
        m_pCtrl->SetSpaceChar(cSpace);
    if (dwVisible & EN_HIDE_FORMAT)
        m_pCtrl->RemoveAllItems();
    if (dwVisible & EN_HIDE_CLIPBOARD)
        m_pCtrl->RemoveClipboardItems();
}

// Rebuilds the mask from the control's current state. For example, hexa, Intel, 16 bytes per row
// and address and data views give EN_BASE_HEXA, EN_INTEL, EN_BPR_16, EN_VIEW_ADDRESS and
// EN_VIEW_DATA. EN_UNSIGNED, space and hide bits are never set here.
void CAppToolsLnk::DumpExchArray::GetMenuOptions(ULONG& dwOptions)
{
    ULONG dwRead = 0;
    switch (m_pCtrl->GetBase()) {
    case 0: dwRead |= EN_BASE_BINARY; break;
    case 1: dwRead |= EN_BASE_HEXA; break;
    case 2:
        dwRead |= EN_BASE_DECIMAL;
        if (m_pCtrl->GetSigne())
            dwRead |= EN_SIGNED;
        break;
    default: break;
    }
    if (m_pCtrl->GetTypeAffichage() == 0)
        dwRead |= EN_INTEL;
    else if (m_pCtrl->GetTypeAffichage() == 1)
        dwRead |= EN_MOTOROLA;
    for (const ST_BPR_BIT& entry : kBprBits) {
        // A byte count not in the table, such as 3, adds no bytes-per-row bit.
        if (m_pCtrl->GetBPR() == entry.nBytes)
            dwRead |= entry.dwBit;
    }
    BOOL bAddress = FALSE;
    BOOL bData = FALSE;
    BOOL bAscii = FALSE;
    BOOL b48 = FALSE;
    m_pCtrl->GetOptions(bAddress, bData, bAscii, b48);
    if (bAddress)
        dwRead |= EN_VIEW_ADDRESS;
    if (bData)
        dwRead |= EN_VIEW_DATA;
    if (bAscii)
        dwRead |= EN_VIEW_ASCII;
    if (b48)
        dwRead |= EN_VIEW_48;
    // If nothing was read, the caller's mask is kept. GetCtrlToData passes 0, so it then stores 0,
    // which SetDataToCtrl later treats as unset and fills again from the profile.
    if (dwRead != 0)
        dwOptions = dwRead;
}

// --- mailbox --------------------------------------------------------------------------------

CAppToolsLnk::DumpExchMail::DumpExchMail(CAppCtrlEditDump* pCtrl) : DumpExchArray(pCtrl) {}
CAppToolsLnk::DumpExchMail::~DumpExchMail() = default;

void CAppToolsLnk::DumpExchMail::SetParam(CAppParam* pParam)
{
    // The parameter is checked as a mailbox and then again as an array by the base class, so both
    // pointers refer to the same object. If the second check throws, m_pMail is already set.
    m_pMail = Checked<CAppParamMail>(pParam, __LINE__);
    DumpExchArray::SetParam(pParam);
}

int CAppToolsLnk::DumpExchMail::ParamToCtrl()
{
    if (m_pMail == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    CByteArray arrData;
    // Only the data field is shown. The options are applied before the bytes, and only a maximum
    // length is set, so the user may shorten the data.
    m_pMail->GetField(EN_MAIL_DATA_FIELD, arrData);
    SetDataToCtrl();
    m_pCtrl->SetData(arrData);
    m_pCtrl->SetMaxLength(EN_MAIL_MAX_DATA);
    return 1;
}

int CAppToolsLnk::DumpExchMail::CtrlToParam()
{
    // The bytes stay as they are; only the display options are kept.
    return GetCtrlToData();
}

// --- check box and combos ---------------------------------------------------------------

CAppToolsLnk::CheckExchEnumSingle::CheckExchEnumSingle(CAppCtrlCheck* pCtrl) : m_pCtrl(pCtrl)
{
    if (pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
}

CAppToolsLnk::CheckExchEnumSingle::~CheckExchEnumSingle() = default;

void CAppToolsLnk::CheckExchEnumSingle::SetParam(CAppParam* pParam)
{
    m_pParam = Checked<CAppParamEnumSingle>(pParam, __LINE__);
}

int CAppToolsLnk::CheckExchEnumSingle::ParamToCtrl()
{
    if (m_pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    UINT nValue = 0;
    m_pParam->GetValue(nValue);
    m_pCtrl->SetValue(nValue);
    return 1;
}

int CAppToolsLnk::CheckExchEnumSingle::CtrlToParam()
{
    if (m_pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    // Any nonzero check state is stored as 1.
    m_pParam->SetValue(static_cast<ULONG>(m_pCtrl->GetValue() != 0 ? 1 : 0));
    return 1;
}

CAppToolsLnk::ComboExchNumeric::ComboExchNumeric(CAppCtrlCombo* pCtrl) : m_pCtrl(pCtrl)
{
    if (pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
}

CAppToolsLnk::ComboExchNumeric::~ComboExchNumeric() = default;

void CAppToolsLnk::ComboExchNumeric::SetParam(CAppParam* pParam)
{
    m_pParam = Checked<CAppParamNumeric>(pParam, __LINE__);
}

int CAppToolsLnk::ComboExchNumeric::ParamToCtrl()
{
    if (m_pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    m_pCtrl->RemoveAll();
    // The range is read as unsigned values: minimum 1 and maximum 5 give the items "001" to "005".
    // A reversed range, or one of kMaxItems or more values, returns 0 with the combo left empty.
    const ULONG nMin = ToUlong(m_pParam->GetMinValue());
    const ULONG nMax = ToUlong(m_pParam->GetMaxValue());
    if (nMax < nMin || nMax - nMin >= kMaxItems)
        return 0;
    UINT nValue = 0;
    m_pParam->GetValue(nValue);
    // The counter is 64-bit, so the loop ends even when nMax is the largest ULONG; a ULONG counter
    // would wrap and never exceed it.
    for (std::uint64_t n = nMin; n <= nMax; ++n)
        m_pCtrl->AddItem(static_cast<DWORD>(n), Number(static_cast<ULONG>(n)));
    // Item positions follow the values from nMin, so value 3 with minimum 1 selects item 2. A
    // value outside the range selects nothing.
    if (nValue >= nMin && nValue <= nMax)
        m_pCtrl->SetCurrentItem(nValue - nMin);
    return 1;
}

int CAppToolsLnk::ComboExchNumeric::CtrlToParam()
{
    if (m_pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    // With no current item, the parameter keeps its value.
    if (m_pCtrl->GetCurrentItem() >= 0)
        m_pParam->SetValue(static_cast<ULONG>(m_pCtrl->GetValue(m_pCtrl->GetCurrentItem())));
    return 1;
}

CAppToolsLnk::ComboExchEnumSingle::ComboExchEnumSingle(CAppCtrlCombo* pCtrl) : m_pCtrl(pCtrl)
{
    if (pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
}

CAppToolsLnk::ComboExchEnumSingle::~ComboExchEnumSingle() = default;

void CAppToolsLnk::ComboExchEnumSingle::SetParam(CAppParam* pParam)
{
    m_pParam = Checked<CAppParamEnumSingle>(pParam, __LINE__);
}

int CAppToolsLnk::ComboExchEnumSingle::ParamToCtrl()
{
    if (m_pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    m_pCtrl->RemoveAll();
    UINT nValue = 0;
    m_pParam->GetValue(nValue);
    int nSelect = -1;
    for (UINT i = 0; i < m_pParam->GetCount(); ++i) {
        DWORD dwValue = 0;
        CString strText;
        m_pParam->GetEntry(i, dwValue, strText);
        // The position AddItem returns is used, and only the first entry with the current value is
        // selected.
        const int nPos = m_pCtrl->AddItem(dwValue, strText);
        if (nSelect < 0 && dwValue == nValue)
            nSelect = nPos;
    }
    if (nSelect >= 0)
        m_pCtrl->SetCurrentItem(static_cast<UINT>(nSelect));
    return 1;
}

int CAppToolsLnk::ComboExchEnumSingle::CtrlToParam()
{
    if (m_pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    if (m_pCtrl->GetCurrentItem() >= 0)
        m_pParam->SetValue(static_cast<ULONG>(m_pCtrl->GetValue(m_pCtrl->GetCurrentItem())));
    return 1;
}

CAppToolsLnk::ComboExchUniqueNum::ComboExchUniqueNum(CAppCtrlCombo* pCtrl) : m_pCtrl(pCtrl) {}
CAppToolsLnk::ComboExchUniqueNum::~ComboExchUniqueNum() = default;

void CAppToolsLnk::ComboExchUniqueNum::SetParam(CAppParam* pParam)
{
    // There is no type check: a parameter that is not numeric leaves m_pParam null, and GetValues
    // then throws.
    m_pParam = pParam != nullptr ? dynamic_cast<CAppParamNumeric*>(pParam) : nullptr;
}

// Marks which values in [min, max] are already taken. Each member of the parameter's grandparent
// group is a sibling, whose group is searched for the same key. With minimum 1, maximum 4 and
// siblings holding 2 and 4, the result is {0,1,0,1}. The parameter's own group is among them, so
// its own value is marked as well.
int CAppToolsLnk::ComboExchUniqueNum::GetValues(CByteArray& arrUsed)
{
    // The array is cleared first, so a 0 result leaves it empty.
    arrUsed.RemoveAll();
    if (m_pParam == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    const CString strKey = m_pParam->GetKey();
    CAppParamGroup* pGroup = m_pParam->GetParent();
    CAppParamGroup* pSiblings = pGroup != nullptr ? pGroup->GetParent() : nullptr;
    if (pSiblings == nullptr)
        return 0;
    const ULONG nMin = ToUlong(m_pParam->GetMinValue());
    const ULONG nMax = ToUlong(m_pParam->GetMaxValue());
    if (nMax < nMin || nMax - nMin >= ComboExchNumeric::kMaxItems)
        return 0;
    arrUsed.SetSize(static_cast<INT_PTR>(nMax - nMin) + 1);
    for (INT_PTR i = 0; i < arrUsed.GetSize(); ++i)
        arrUsed[i] = 0;
    POSITION pos = pSiblings->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pMember = pSiblings->GetNextPtr(pos);
        CAppParamGroup* pSibling = pMember != nullptr ? pMember->GetGroup() : nullptr;
        UINT nValue = 0;
        if (pSibling != nullptr && pSibling->GetValue(strKey, nValue) && nValue >= nMin && nValue <= nMax)
            arrUsed[static_cast<INT_PTR>(nValue - nMin)] = 1;
    }
    return 1;
}

int CAppToolsLnk::ComboExchUniqueNum::ParamToCtrl()
{
    if (m_pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    m_pCtrl->RemoveAll();
    CByteArray arrUsed;
    if (GetValues(arrUsed) == 0)
        return 0;
    const ULONG nMin = ToUlong(m_pParam->GetMinValue());
    UINT nOwn = 0;
    m_pParam->GetValue(nOwn);
    // Signed and 64-bit, so an own value below the minimum gives a negative index that matches no
    // item.
    const std::int64_t nOwnAt = static_cast<std::int64_t>(nOwn) - static_cast<std::int64_t>(nMin);
    int nSelect = -1;
    for (INT_PTR i = 0; i < arrUsed.GetSize(); ++i) {
        // Values used by other siblings are skipped, but the parameter's own value stays offered.
        if (arrUsed[i] != 0 && i != nOwnAt)
            continue;
        const ULONG n = nMin + static_cast<ULONG>(i);
        const int nPos = m_pCtrl->AddItem(n, Number(n));
        if (i == nOwnAt)
            nSelect = nPos;
    }
    if (m_pCtrl->GetCount() > 0)
        m_pCtrl->SetCurrentItem(nSelect >= 0 ? static_cast<UINT>(nSelect) : 0);
    return 1;
}

int CAppToolsLnk::ComboExchUniqueNum::CtrlToParam()
{
    if (m_pParam == nullptr || m_pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    m_pParam->SetValue(static_cast<ULONG>(m_pCtrl->GetValue(-1)));
    return 1;
}

// --- list ---------------------------------------------------------------------------------

CAppToolsLnk::ListExchGroup::ListExchGroup(CAppCtrlList* pCtrl) : m_pCtrl(pCtrl)
{
    if (pCtrl == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
}

CAppToolsLnk::ListExchGroup::~ListExchGroup() = default;

void CAppToolsLnk::ListExchGroup::SetParam(CAppParam* pParam)
{
    // The parameter must carry a group; otherwise this throws and m_pGroup is unchanged.
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    m_pGroup = pGroup;
}

int CAppToolsLnk::ListExchGroup::ParamToCtrl()
{
    CAppLnkWnd* pLink = m_pCtrl->GetLink();
    if (pLink == nullptr || m_pGroup == nullptr)
        ThrowBadPointer("AppToolsLnk", __LINE__);
    // Filling the list is left to the control's link window, which is given the whole group.
    pLink->SetValue(m_pCtrl, m_pGroup, nullptr, CString());
    return 1;
}
