/*
 * Reads one EDS connection entry into pairs of members, each holding a field's text and the
 * reference kind GetMemberRefKind gives for it, then checks and expands that entry. ReadEdsFields
 * fills the pairs from argument fields 3 to 17. CheckConnectionFields tests the
 * trigger-and-transport word and the connection-parameters word against two limit groups that Init
 * takes from the shared library root. BuildConnectionGroup writes a display group with RPI, mode,
 * type, priority, trigger, transfer-format and data-size parameters, and rewrites "[Param" tokens
 * in the path. m_nRackOptimization is shared by all three: -1 means the type comes from bits 24 to
 * 27 of the trigger word, while an explicit module or adapter value overrides it. Kind bytes are
 * tested on their low seven bits: 1 is parsed as a number, 2 is looked up among EDS parameters and
 * 3 among assemblies.
 */
#include "edscore/UserParamConnection.h"

#include "edscore/EdsFields.h"
#include "edscore/EdsKeys.h"
#include "edscore/EdsServices.h"
#include "edscore/NumberParser.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserResource.h"
#include "UserParamProfile.h"

#include "platform/Format.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppRecord.h"

IMPLEMENT_DYNCREATE(CUserParamConnection, CAppParam)
IMPLEMENT_REGISTER_CLASS(CUserParamConnection, "Param Connection")

namespace {

// An EDS parameter whose maximum field is blank gets its type's largest value from its check: that
// bound limits nothing and is no maximum the EDS gives.
bool HasEdsMaximum(const CUserParamNumericEIP* pNumeric)
{
    // An empty maximum counts as none given.
    CAppVariant vMax = pNumeric->GetMaxValue();
    if (vMax.IsEmpty())
        return false;
    CAppVariant vTypeMax;
    // SetVariantTypeMax fills vTypeMax with the largest value of vMax's own type; when it leaves
    // it empty there is no type bound to compare with, so the maximum counts as given.
    CUserParamNumericEIP::SetVariantTypeMax(vTypeMax, vMax.vt);
    if (vTypeMax.IsEmpty())
        return true;
    // Both are compared as doubles so any integer or real type can be matched, and a failed
    // conversion counts as a given maximum. A maximum equal to what SetVariantTypeMax gives for
    // its type returns false; any other value returns true.
    return !TryChangeType(vMax, VT_R8) || !TryChangeType(vTypeMax, VT_R8) || vMax.dblVal != vTypeMax.dblVal;
}

// A limit child's value: its text read as a number, 0 when it is none.
DWORD LimitNumber(CAppParam* pChild)
{
    CString strText;
    // When reading the text throws, the child's variant is read as a DWORD instead.
    try {
        pChild->GetValue(strText);
    } catch (...) {
        return AsDword(pChild->GetVariant());
    }
    UINT nError = 0;
    const DWORD dwValue = ParseNumber(strText, &nError, FALSE);
    // Text that does not parse counts as 0, which IsBitAllowed treats as disallowed and
    // IsAnyBitAllowed as an even, disallowed value.
    return nError == 0 ? dwValue : 0;
}

// Returns the text of the limit child under strKey, or an empty string when the group or child is
// missing or reading the text throws. Callers search it with Find, so an empty text allows no
// value.
CString LimitText(CAppParamGroup* pLimits, const CString& strKey)
{
    CString strText;
    CAppParam* pChild = pLimits != nullptr ? pLimits->_GetAt(strKey) : nullptr;
    if (pChild == nullptr)
        return strText;
    try {
        pChild->GetValue(strText);
    } catch (...) {
        strText.Empty();
    }
    return strText;
}

// Inserts under the key (add mode 0); a refused node is freed and null returned.
template <class T>
T* InsertOrFree(CAppParamGroup* pGroup, const CString& strKey, T* pNode)
{
    // Ownership of pNode always passes in: with no group it is deleted here, so callers never free
    // it themselves.
    if (pGroup == nullptr) {
        delete pNode;
        return nullptr;
    }
    T* pAdded = pGroup->SetAt(strKey, pNode, CAppParamGroup::EN_ADD_KEY);
    // A null result means the group did not take the node; callers keep using the returned
    // pointer, not pNode.
    if (pAdded == nullptr)
        delete pNode;
    return pAdded;
}

CAppParamGroup* LibraryGroup(const char* pszPath)
{
    // The path is looked up under the library root of the shared EDS services; a missing root, a
    // missing path or an entry that gives no group all yield null.
    CAppParamGroup* pLibrary = GetEdsServices().pLibraryRoot;
    CAppParam* pGroup = pLibrary != nullptr ? pLibrary->_GetAt(pszPath) : nullptr;
    return pGroup != nullptr ? pGroup->GetGroup() : nullptr;
}

} // namespace

CUserParamConnection::CUserParamConnection()
{
    Init();
}

CUserParamConnection::CUserParamConnection(CString strName)
{
    Init();
    SetName(strName);
}

CUserParamConnection::~CUserParamConnection() = default;

void CUserParamConnection::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamConnection", "UserParamConnection", nullptr, nullptr);
}

void CUserParamConnection::Init()
{
    // Every field has a kind byte and a text; kind 0 and empty text stand for a field not yet
    // read, which SizeFromSizeField treats as absent.
    m_byTriggerAndTransportMask = m_byConnectionParameters = m_byOTRPI = m_byOTSize = m_byOTFormat = 0;
    m_byTORPI = m_byTOSize = m_byTOFormat = m_byConfig1Size = m_byConfig1Format = 0;
    m_byConfig2Size = m_byConfig2Format = m_byPath = 0;
    for (CString* p : {&m_strTriggerAndTransportMask, &m_strConnectionParameters, &m_strOTRPI, &m_strOTSize,
             &m_strOTFormat, &m_strTORPI, &m_strTOSize, &m_strTOFormat, &m_strConfig1Size, &m_strConfig1Format,
             &m_strConfig2Size, &m_strConfig2Format, &m_strPath})
        p->Empty();
    m_bIsValid = FALSE;
    m_byKeing = 2;
    // -1 means no explicit connection type, so GetRackOptimization derives one from the trigger
    // word; m_nIOType 2 is the value SetIOType gives to "IO".
    m_nRackOptimization = -1;
    m_nIOType = 2;
    m_dwConnectionID = 0;
    // The limit groups are looked up once per object. A missing one is logged at level 2 here and
    // later makes CheckConnectionFields return FALSE with no further report; IsAnyBitAllowed,
    // IsBitAllowed and AddModeEnum treat a null group as imposing no limit.
    m_pConnectionLimitTrigger = LibraryGroup(KEY_CONN_LIMIT_TRIGGER);
    if (m_pConnectionLimitTrigger == nullptr)
        WriteEdsMessage(CheckedFormat(LoadUserString(IDS_EDS_LIST_NOT_FOUND), KEY_CONN_LIMIT_TRIGGER), 2);
    m_pConnectionLimitParams = LibraryGroup(KEY_CONN_LIMIT_PARAMETERS);
    if (m_pConnectionLimitParams == nullptr)
        WriteEdsMessage(CheckedFormat(LoadUserString(IDS_EDS_LIST_NOT_FOUND), KEY_CONN_LIMIT_PARAMETERS), 2);
    m_bAdvanceGeneric = FALSE;
}

void CUserParamConnection::Serialize(CAppRecord* pRecord)
{
    // The base part goes first, then every member under a key spelled like the member. The two
    // limit-group pointers are not recorded; the constructors get them from Init.
    CAppParam::Serialize(pRecord);
    pRecord->Do("m_byTriggerAndTransportMask", m_byTriggerAndTransportMask);
    pRecord->Do("m_strTriggerAndTransportMask", m_strTriggerAndTransportMask);
    pRecord->Do("m_byConnectionParameters", m_byConnectionParameters);
    pRecord->Do("m_strConnectionParameters", m_strConnectionParameters);
    pRecord->Do("m_byOTRPI", m_byOTRPI);
    pRecord->Do("m_strOTRPI", m_strOTRPI);
    pRecord->Do("m_byOTSize", m_byOTSize);
    pRecord->Do("m_strOTSize", m_strOTSize);
    pRecord->Do("m_byOTFormat", m_byOTFormat);
    pRecord->Do("m_strOTFormat", m_strOTFormat);
    pRecord->Do("m_byTORPI", m_byTORPI);
    pRecord->Do("m_strTORPI", m_strTORPI);
    pRecord->Do("m_byTOSize", m_byTOSize);
    pRecord->Do("m_strTOSize", m_strTOSize);
    pRecord->Do("m_byTOFormat", m_byTOFormat);
    pRecord->Do("m_strTOFormat", m_strTOFormat);
    pRecord->Do("m_byConfig1Size", m_byConfig1Size);
    pRecord->Do("m_strConfig1Size", m_strConfig1Size);
    pRecord->Do("m_byConfig1Format", m_byConfig1Format);
    pRecord->Do("m_strConfig1Format", m_strConfig1Format);
    pRecord->Do("m_byConfig2Size", m_byConfig2Size);
    pRecord->Do("m_strConfig2Size", m_strConfig2Size);
    pRecord->Do("m_byConfig2Format", m_byConfig2Format);
    pRecord->Do("m_strConfig2Format", m_strConfig2Format);
    pRecord->Do("m_byPath", m_byPath);
    pRecord->Do("m_strPath", m_strPath);
    pRecord->Do("m_bIsValid", m_bIsValid);
    pRecord->Do("m_byKeing", m_byKeing);
    pRecord->Do("m_nRackOptimization", m_nRackOptimization);
    pRecord->Do("m_nIOType", m_nIOType);
    pRecord->Do("m_dwConnectionID", m_dwConnectionID);
    pRecord->Do("m_bAdvanceGeneric", m_bAdvanceGeneric);
}

CString CUserParamConnection::Name()
{
    return GetName(nullptr);
}

void CUserParamConnection::ReportNameKey(UINT nId, int nLevel)
{
    // The message is formatted with the name and then the key; ReportName passes the name only.
    ReportParamError(CheckedFormat(LoadUserString(nId), Name(), GetKey()), nLevel, this);
}

void CUserParamConnection::ReportName(UINT nId, int nLevel)
{
    ReportParamError(CheckedFormat(LoadUserString(nId), Name()), nLevel, this);
}

DWORD CUserParamConnection::GetTriggerAndTransportMask()
{
    // The text is parsed on every call; a text that is not a number, such as a parameter
    // reference, is reported at level 0 with the key and gives 0.
    UINT nError = 0;
    const DWORD dwWord = ParseNumber(m_strTriggerAndTransportMask, &nError, FALSE);
    if (nError == 0)
        return dwWord;
    ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_NOT_A_DWORD), "TriggerAndTransportMask", GetKey()), 0, this);
    return 0;
}

DWORD CUserParamConnection::GetConnectionParameters()
{
    UINT nError = 0;
    const DWORD dwWord = ParseNumber(m_strConnectionParameters, &nError, FALSE);
    if (nError == 0)
        return dwWord;
    ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_NOT_A_DWORD), "ConnectionParameters", GetKey()), 0, this);
    return 0;
}

int CUserParamConnection::GetRackOptimization()
{
    // An explicit type set by ReadEdsFields or SetRackOptimizedDefaults wins over the trigger
    // word.
    if (m_nRackOptimization != -1)
        return m_nRackOptimization;
    // A word that is a reference has no type yet: 0, without the word getter's report.
    UINT nError = 0;
    const DWORD dwWord = ParseNumber(m_strTriggerAndTransportMask, &nError, FALSE);
    // The type is bits 24 to 27 of the trigger word: 0x02010002 masks to 0x02000000 and shifts to
    // 2.
    return nError == 0 ? static_cast<int>((dwWord & 0x0F000000u) >> 24) : 0;
}

void CUserParamConnection::SetIOType(CString strType)
{
    // Any other text, including lower case, is reported at level 1 and leaves m_nIOType unchanged.
    if (strType == "I")
        m_nIOType = 0;
    else if (strType == "O")
        m_nIOType = 1;
    else if (strType == "IO")
        m_nIOType = 2;
    else
        ReportParamError(LoadUserString(IDS_CONN_BAD_IO_TYPE), 1, this);
}

// ---------------------------------------------------------------------------
// Decoding an EDS entry.

BOOL CUserParamConnection::ReadEdsFields(const CStringArray& astrArgs, CString& strError)
{
    // The key is upper-cased so that "Proxy" or "PROXIED" in any case marks a proxy connection,
    // for which an empty or non-numeric trigger or parameters word is accepted.
    CString strKeyUpper = GetKey();
    strKeyUpper.MakeUpper();
    const bool bProxy = strKeyUpper.Find("PROXIED") >= 0 || strKeyUpper.Find("PROXY") >= 0;

    CString strText = EdsField(astrArgs, 3);
    // The kind is taken from the untrimmed field, then the trimmed text is stored.
    m_byTriggerAndTransportMask = GetMemberRefKind(strText);
    strText.Trim(" ");
    m_strTriggerAndTransportMask = strText;
    if (strText.IsEmpty() && !bProxy) {
        strError = CheckedFormat(LoadUserString(IDS_CONN_NO_TRIGGER), Name(), GetKey());
        return FALSE;
    }
    // Parsed only to test the text; each getter parses it again when the value is needed.
    UINT nError = 0;
    (void)ParseNumber(strText, &nError, FALSE);
    if (nError != 0 && !bProxy) {
        // The analyser reports the reason once, with the line of the entry.
        strError = CheckedFormat(LoadUserString(IDS_CONN_TRIGGER_NOT_32), Name(), GetKey());
        return FALSE;
    }

    strText = EdsField(astrArgs, 4);
    m_byConnectionParameters = GetMemberRefKind(strText);
    strText.Trim(" ");
    m_strConnectionParameters = strText;
    if (strText.IsEmpty() && !bProxy) {
        strError = CheckedFormat(LoadUserString(IDS_CONN_NO_PARAMETERS), Name(), GetKey());
        return FALSE;
    }
    // Reset so that an error code left by the trigger parse cannot leak into this test.
    nError = 0;
    (void)ParseNumber(strText, &nError, FALSE);
    if (nError != 0 && !bProxy) {
        strError = CheckedFormat(LoadUserString(IDS_CONN_PARAMETERS_NOT_32), Name(), GetKey());
        return FALSE;
    }

    // Pairs each text member with its kind byte so the ten remaining fields are read in one loop.
    struct ST_FIELD
    {
        CString* pText;
        BYTE* pKind;
    };
    // The order fixes the mapping: argument 5 goes to the O->T RPI, 6 and 7 to its size and
    // format, 8 to 10 to the T->O triple, and 11 to 14 to the two configuration sizes and formats.
    const ST_FIELD fields[] = {{&m_strOTRPI, &m_byOTRPI}, {&m_strOTSize, &m_byOTSize},
        {&m_strOTFormat, &m_byOTFormat}, {&m_strTORPI, &m_byTORPI}, {&m_strTOSize, &m_byTOSize},
        {&m_strTOFormat, &m_byTOFormat}, {&m_strConfig1Size, &m_byConfig1Size},
        {&m_strConfig1Format, &m_byConfig1Format}, {&m_strConfig2Size, &m_byConfig2Size},
        {&m_strConfig2Format, &m_byConfig2Format}};
    // These ten texts are stored untrimmed and with no presence or number check; GetFieldParam
    // trims references when it resolves them.
    for (INT_PTR i = 0; i < 10; ++i) {
        *fields[i].pText = EdsField(astrArgs, 5 + i);
        *fields[i].pKind = GetMemberRefKind(*fields[i].pText);
    }
    // The path is argument 17, present only when there are at least 18 fields; its kind is set to
    // 4 directly rather than derived, and FindEdsReference later receives that 4 for path lookups.
    if (astrArgs.GetSize() >= 18) {
        m_strPath = astrArgs[17];
        m_strPath.Trim(" ");
        m_byPath = 4;
    } else {
        m_strPath.Empty();
        m_byPath = 0;
    }
    // Keys naming either adapter override the type that would come from the trigger word.
    if (strKeyUpper.Find("579_ADAPTER") >= 0 || strKeyUpper.Find("243_ADAPTER") >= 0)
        m_nRackOptimization = RACK_OPT_ADAPTER;
    CAppParamGroup* pParent = GetParent();
    // The flag is taken from the grandparent of this node; it makes BuildConnectionGroup and
    // FillIOSettings add transfer-format enums, cloned parameters and format limits on the sizes.
    if (pParent != nullptr && pParent->GetParent() != nullptr && IsAdvanceGenericDevice(pParent->GetParent()))
        m_bAdvanceGeneric = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Validation against the connection limits.

BOOL CUserParamConnection::IsAnyBitAllowed(int nFirst, int nLast, DWORD dwWord, CAppParamGroup* pLimits)
{
    // Returns TRUE at the first set bit in nFirst..nLast (bits past 31 are skipped) whose limit
    // child, keyed by the bit number in decimal, is missing or holds an odd number. A range with
    // no set bit returns FALSE. For word 0x00010000 over 16..23, child "16" holding 1 gives TRUE
    // and holding 0 gives FALSE.
    for (int i = nFirst; i <= nLast && i < 32; ++i) {
        if ((dwWord & (1u << i)) == 0)
            continue;
        CAppParam* pChild = pLimits != nullptr ? pLimits->_GetAt(CheckedFormat("%d", i)) : nullptr;
        if (pChild == nullptr || (LimitNumber(pChild) & 1u) != 0)
            return TRUE;
    }
    return FALSE;
}

BOOL CUserParamConnection::IsBitAllowed(int nBit, DWORD dwWord)
{
    // The sense differs from IsAnyBitAllowed: a clear bit, or a bit number outside 0..31, is
    // allowed, and a set bit is refused only when its child exists and reads as 0; any nonzero
    // value allows it.
    if (nBit < 0 || nBit > 31 || (dwWord & (1u << nBit)) == 0)
        return TRUE;
    CAppParam* pChild =
        m_pConnectionLimitParams != nullptr ? m_pConnectionLimitParams->_GetAt(CheckedFormat("%d", nBit)) : nullptr;
    return pChild == nullptr || LimitNumber(pChild) != 0;
}

BOOL CUserParamConnection::IsFieldValueAllowed(int nFirst, int nLast, DWORD dwWord)
{
    const int nBits = nLast - nFirst + 1;
    // Keeping nBits at most 31 keeps the shift 1u << nBits defined; a wider or empty field is
    // refused.
    if (nFirst < 0 || nBits <= 0 || nBits > 31)
        return FALSE;
    // Example: bits 4..5 of 0x30 give (0x30 >> 4) & 3 = 3.
    const DWORD dwValue = (dwWord >> nFirst) & ((1u << nBits) - 1u);
    // The allowed values are the text of the child keyed like "4 - 5", searched as a substring for
    // the value in decimal, so "0 2 3" allows 3 but refuses 1; a missing child refuses every
    // value.
    const CString strAllowed = LimitText(m_pConnectionLimitParams, CheckedFormat("%d - %d", nFirst, nLast));
    return strAllowed.Find(CheckedFormat("%d", static_cast<int>(dwValue))) >= 0;
}

BOOL CUserParamConnection::CheckConnectionFields(int* pType)
{
    // Cleared first so every early return leaves the connection marked invalid.
    m_bIsValid = FALSE;
    const int nType = GetRackOptimization();
    // The derived type is handed back even when the check then fails.
    if (pType != nullptr)
        *pType = nType;
    // An explicit module type is accepted with no check of the words.
    if (m_nRackOptimization == RACK_OPT_MODULE) {
        m_bIsValid = TRUE;
        return TRUE;
    }
    // Both words must be literal numbers; a word given as a reference cannot be checked here, so
    // FALSE is returned with no report.
    if ((m_byTriggerAndTransportMask & 0x7F) != 1 || (m_byConnectionParameters & 0x7F) != 1)
        return FALSE;
    if (m_pConnectionLimitTrigger == nullptr || m_pConnectionLimitParams == nullptr)
        return FALSE;
    // Reports with or without the key and returns FALSE, so each check below is a single return.
    auto refuse = [this](UINT nId, int nLevel, bool bKey) {
        if (bKey)
            ReportNameKey(nId, nLevel);
        else
            ReportName(nId, nLevel);
        return FALSE;
    };
    UINT nError = 0;
    const DWORD dwTrigger = ParseNumber(m_strTriggerAndTransportMask, &nError, FALSE);
    if (nError != 0)
        return refuse(IDS_CONN_TRIGGER_NOT_32, 0, true);
    // Each part of the trigger word is first checked against the limits (reported at level 2),
    // then for a required bit (level 0): bit 1 among bits 0 to 15, bit 16 or 17 among 16 to 23.
    // With limits allowing bits 1 and 16, 0x00010002 passes both pairs but, having no bit among 24
    // to 27, fails the application-type check.
    if (!IsAnyBitAllowed(0, 15, dwTrigger, m_pConnectionLimitTrigger))
        return refuse(IDS_CONN_NO_CLASS1, 2, true);
    if ((dwTrigger & 0x2u) == 0)
        return refuse(IDS_CONN_NO_CLASS1, 0, true);
    if (!IsAnyBitAllowed(16, 23, dwTrigger, m_pConnectionLimitTrigger))
        return refuse(IDS_CONN_NO_CYCLIC, 2, true);
    if ((dwTrigger & 0x30000u) == 0)
        return refuse(IDS_CONN_NO_CYCLIC, 0, true);
    if (!IsAnyBitAllowed(24, 27, dwTrigger, m_pConnectionLimitTrigger))
        return refuse(IDS_CONN_APP_TYPE, 2, false);
    // Bit 31 is tested by looking for "1" or "0" in the text of limit child "31"; a missing child
    // refuses both.
    if (LimitText(m_pConnectionLimitTrigger, "31").Find((dwTrigger & 0x80000000u) != 0 ? "1" : "0") < 0)
        return refuse(IDS_CONN_DIRECTION, 2, false);
    nError = 0;
    const DWORD dwParams = ParseNumber(m_strConnectionParameters, &nError, FALSE);
    if (nError != 0)
        return refuse(IDS_CONN_PARAMETERS_NOT_32, 0, true);
    // Bits 0 to 3 of the parameters word must each be allowed by the limits when set, and then
    // bits 0 and 2 must be set.
    if (!IsBitAllowed(0, dwParams) || !IsBitAllowed(1, dwParams))
        return refuse(IDS_CONN_OT_FIXED, 0, true);
    if (!IsBitAllowed(2, dwParams) || !IsBitAllowed(3, dwParams))
        return refuse(IDS_CONN_TO_FIXED, 0, true);
    if ((dwParams & 0x1u) == 0)
        return refuse(IDS_CONN_OT_FIXED, 0, true);
    if ((dwParams & 0x4u) == 0)
        return refuse(IDS_CONN_TO_FIXED, 0, true);
    // Bit fields 4-5, 6-7, 8-10 and 12-14 must each hold a value listed in the limit text for that
    // range; bits 11 and 15 are not checked.
    if (!IsFieldValueAllowed(4, 5, dwParams))
        return refuse(IDS_CONN_OT_SLOT_BYTES, 0, false);
    if (!IsFieldValueAllowed(6, 7, dwParams))
        return refuse(IDS_CONN_TO_SLOT_BYTES, 0, false);
    if (!IsFieldValueAllowed(8, 10, dwParams))
        return refuse(IDS_CONN_OT_FORMAT, 0, false);
    if (!IsFieldValueAllowed(12, 14, dwParams))
        return refuse(IDS_CONN_TO_FORMAT, 0, false);
    // Each nibble from bit 16 up needs at least one set bit that the limits allow.
    if (!IsAnyBitAllowed(16, 19, dwParams, m_pConnectionLimitParams))
        return refuse(IDS_CONN_OT_TYPE, 0, true);
    if (!IsAnyBitAllowed(20, 23, dwParams, m_pConnectionLimitParams))
        return refuse(IDS_CONN_TO_TYPE, 0, true);
    if (!IsAnyBitAllowed(24, 27, dwParams, m_pConnectionLimitParams))
        return refuse(IDS_CONN_OT_PRIORITY, 0, false);
    if (!IsAnyBitAllowed(28, 31, dwParams, m_pConnectionLimitParams))
        return refuse(IDS_CONN_TO_PRIORITY, 0, false);
    m_bIsValid = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The connection display group.

void CUserParamConnection::BuildConnectionGroup(CAppParamGroup* pGroup, CAppParamGroup* pAdapter,
    CAppParamGroup* pOwner)
{
    // The type and key are written first. The RPI and the mode, type, priority, format and trigger
    // enums are added only for non-module connections, while data sizes and path parameters are
    // always built.
    if (pGroup == nullptr)
        return;
    pGroup->SetValue(KEY_CONNTYPE, static_cast<long>(GetRackOptimization()));
    pGroup->SetValue(KEY_KEY_CONN, GetKey());
    if (m_nRackOptimization != RACK_OPT_MODULE) {
        SetupRpi(pGroup, pAdapter, pOwner);
        FillIOSettings(pGroup);
    }
    // Sizes are built before the advanced-generic step, which looks the size parameters up again
    // by key.
    BuildDataSizes(pGroup, pAdapter, pOwner);
    ResolvePathParams(pGroup, pOwner, pAdapter);
    // An adapter connection keeps its size parameters, but hidden.
    if (m_nRackOptimization == RACK_OPT_ADAPTER) {
        pGroup->FindSetFlags(KEY_GEN_INPUT_SIZE, CAppParam::EN_FLAG_HIDDEN);
        pGroup->FindSetFlags(KEY_GEN_OUTPUT_SIZE, CAppParam::EN_FLAG_HIDDEN);
    }
    // For advanced generic devices the owner's parameters are cloned, and each numeric size
    // parameter gets limits from the transfer format GetConnectionTransfer gives for its
    // direction; a direction for which it returns FALSE, or an enum size, is left as it is.
    if (m_bAdvanceGeneric) {
        CloneGenericParams(pOwner, pGroup);
        const struct
        {
            int nDirection;
            const char* pszKey;
        } sizes[] = {{EN_DIR_INPUT, KEY_GEN_INPUT_SIZE}, {EN_DIR_OUTPUT, KEY_GEN_OUTPUT_SIZE}};
        for (const auto& size : sizes) {
            BYTE byFormat = TRANSFER_FORMAT_NONE;
            if (!GetConnectionTransfer(this, pGroup, size.nDirection, byFormat, pOwner))
                continue;
            auto* pSize = dynamic_cast<CAppParamNumeric*>(pGroup->_GetAt(size.pszKey));
            if (pSize != nullptr)
                ApplyTransferFormatLimits(pSize, byFormat, pGroup, pOwner, TRUE);
        }
    }
}

void CUserParamConnection::SetupRpi(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner)
{
    // Nothing happens unless the group holds a numeric GEN_RPI.
    auto* pRpi = dynamic_cast<CAppParamNumeric*>(pGroup != nullptr ? pGroup->_GetAt(KEY_GEN_RPI) : nullptr);
    if (pRpi == nullptr)
        return;
    // O->T is applied first; the range and value it leaves are the baseline that T->O is compared
    // with.
    SetRpiFromField(m_byOTRPI, m_strOTRPI, pRpi, pAdapter, pOwner);
    const DWORD dwMin = AsDword(pRpi->GetMinValue());
    const DWORD dwMax = AsDword(pRpi->GetMaxValue());
    const DWORD dwValue = AsDword(static_cast<CAppParam*>(pRpi)->GetVariant());
    // Both directions naming the same RPI would set GEN_RPI to what it holds and tell the user twice.
    if ((m_byTORPI & 0x7F) != (m_byOTRPI & 0x7F) || m_strTORPI != m_strOTRPI)
        SetRpiFromField(m_byTORPI, m_strTORPI, pRpi, pAdapter, pOwner);
    // A second RPI that changed the range or the value is reported at level 2, once for each.
    if (AsDword(pRpi->GetMinValue()) != dwMin || AsDword(pRpi->GetMaxValue()) != dwMax)
        ReportName(IDS_CONN_RPI_RANGES, 2);
    if (AsDword(static_cast<CAppParam*>(pRpi)->GetVariant()) != dwValue)
        ReportName(IDS_CONN_RPI_DIFFERENT, 2);
}

void CUserParamConnection::SetRpiFromField(BYTE byKind, const CString& strText, CAppParamNumeric* pRpi,
    CAppParamGroup* pAdapter, CAppParamGroup* pOwner)
{
    // Kind 1 is a literal number and kind 2 a reference to an EDS parameter; any other kind leaves
    // the RPI alone.
    switch (byKind & 0x7F) {
    case 1:
        SetRpiFromText(pRpi, strText, TRUE);
        return;
    case 2:
        break;
    default:
        return;
    }
    CAppParam* pParam = GetFieldParam(byKind, EDS_PARAMS, strText, pAdapter, pOwner);
    if (pParam == nullptr)
        return;
    const CString strClass = pParam->GetClassName();
    // The referenced parameter is handled by its class name; a class not listed here changes
    // nothing.
    if (strClass == "CAppParamValue") {
        CString strValue;
        // Text that cannot be read as a string leaves the RPI alone.
        try {
            pParam->GetValue(strValue);
        } catch (...) {
            return;
        }
        SetRpiFromText(pRpi, strValue, TRUE);
    } else if (strClass == "CUserParamNumericEIP") {
        auto* pNumeric = static_cast<CUserParamNumericEIP*>(pParam);
        const DWORD dwRpiMax = AsDword(pRpi->GetMaxValue());
        const DWORD dwRpiMin = AsDword(pRpi->GetMinValue());
        // EDS values are divided by 1000 before being compared with the RPI range, so an EDS
        // maximum of 5000000 becomes 5000. A maximum above the RPI's own is cut to it, and
        // reported only when HasEdsMaximum shows the EDS gave that maximum.
        DWORD dwMax = AsDword(pNumeric->GetMaxValue()) / 1000;
        if (dwRpiMax < dwMax) {
            if (HasEdsMaximum(pNumeric))
                ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_RPI_MAX_ABOVE), Name(),
                                     static_cast<int>(dwMax), static_cast<int>(dwRpiMax), static_cast<int>(dwRpiMax)),
                    2, this);
            dwMax = dwRpiMax;
        }
        CAppVariant vMax = DwordVariant(dwMax);
        pRpi->SetMaxValue(vMax);
        // A minimum below the RPI's own is always reported and raised to it.
        DWORD dwMin = AsDword(pNumeric->GetMinValue()) / 1000;
        if (dwMin < dwRpiMin) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_RPI_MIN_BELOW), Name(), static_cast<int>(dwMin),
                                 static_cast<int>(dwRpiMin), static_cast<int>(dwRpiMin)),
                2, this);
            dwMin = dwRpiMin;
        }
        CAppVariant vMin = DwordVariant(dwMin);
        pRpi->SetMinValue(vMin);
        // The EDS default, divided likewise, becomes both the default and the current value.
        CAppVariant vDefault = DwordVariant(AsDword(pNumeric->GetDefaultValue()) / 1000);
        pRpi->SetDefaultValue(vDefault);
        pRpi->SetValue(vDefault);
    } else if (strClass == "CUserParamEnumSingleEIP") {
        auto* pEnum = static_cast<CUserParamEnumSingleEIP*>(pParam);
        // The enum's current value, divided by 1000, is clamped to the RPI range and becomes its
        // default and value; the range itself is then replaced by the span of the enum entries.
        DWORD dwValue = AsDword(static_cast<CAppParam*>(pEnum)->GetVariant()) / 1000;
        const DWORD dwRpiMax = AsDword(pRpi->GetMaxValue());
        const DWORD dwRpiMin = AsDword(pRpi->GetMinValue());
        if (dwValue > dwRpiMax) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_RPI_ABOVE_MAX), Name(), static_cast<int>(dwValue),
                                 static_cast<int>(dwRpiMax), static_cast<int>(dwRpiMax)),
                2, this);
            dwValue = dwRpiMax;
        } else if (dwValue < dwRpiMin) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_RPI_BELOW_MIN), Name(), static_cast<int>(dwValue),
                                 static_cast<int>(dwRpiMin), static_cast<int>(dwRpiMin)),
                2, this);
            dwValue = dwRpiMin;
        }
        CAppVariant vValue = DwordVariant(dwValue);
        pRpi->SetDefaultValue(vValue);
        pRpi->SetValue(vValue);
        SetRpiRangeFromEnum(pRpi, pEnum);
    }
}

void CUserParamConnection::SetRpiFromText(CAppParamNumeric* pRpi, const CString& strText, BOOL bDivide)
{
    UINT nError = 0;
    // With bDivide the number is divided by 1000: "10000" gives 10.
    DWORD dwValue = ParseNumber(strText, &nError, FALSE);
    if (bDivide)
        dwValue /= 1000;
    const DWORD dwMax = AsDword(pRpi->GetMaxValue());
    const DWORD dwMin = AsDword(pRpi->GetMinValue());
    // The maximum is applied before the minimum, each cut reported at level 2; the result becomes
    // both default and value.
    if (dwValue > dwMax) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_RPI_ABOVE_MAX), Name(), static_cast<int>(dwValue),
                             static_cast<int>(dwMax), static_cast<int>(dwMax)),
            2, this);
        dwValue = dwMax;
    }
    if (dwValue < dwMin) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_RPI_BELOW_MIN), Name(), static_cast<int>(dwValue),
                             static_cast<int>(dwMin), static_cast<int>(dwMin)),
            2, this);
        dwValue = dwMin;
    }
    CAppVariant vValue = DwordVariant(dwValue);
    pRpi->SetDefaultValue(vValue);
    pRpi->SetValue(vValue);
}

void CUserParamConnection::SetRpiRangeFromEnum(CAppParamNumeric* pRpi, CAppParamEnumSingle* pEnum)
{
    // An enumeration without values leaves the range as it was.
    if (pRpi == nullptr || pEnum == nullptr || pEnum->GetCount() == 0)
        return;
    // Low starts at the largest DWORD and high at 0, so the first entry sets both.
    DWORD dwLow = 0xFFFFFFFFu;
    DWORD dwHigh = 0;
    for (UINT i = 0; i < pEnum->GetCount(); ++i) {
        DWORD dwValue = 0;
        CString strText;
        pEnum->GetEntry(i, dwValue, strText);
        dwLow = dwValue < dwLow ? dwValue : dwLow;
        dwHigh = dwValue > dwHigh ? dwValue : dwHigh;
    }
    // The span is divided like the other RPI values: entries 2000 and 10000 give a range of 2 to
    // 10.
    CAppVariant vMax = DwordVariant(dwHigh / 1000);
    CAppVariant vMin = DwordVariant(dwLow / 1000);
    pRpi->SetMaxValue(vMax);
    pRpi->SetMinValue(vMin);
}

void CUserParamConnection::FillIOSettings(CAppParamGroup* pGroup)
{
    // The parameters word is parsed once; if it is not a number, GetConnectionParameters reports
    // it and the resulting 0 leaves the mode and priority enums with no entries.
    const DWORD dwWord = GetConnectionParameters();
    // Output uses the O->T nibbles that CheckConnectionFields checks at bits 16-19 and 24-27,
    // input the T->O nibbles at 20-23 and 28-31.
    AddModeEnum(pGroup, KEY_GEN_OUTPUT_MODE, IDS_CONN_OUTPUT_MODE, IDS_CONN_OUTPUT_MODE_HELP, dwWord, 16);
    AddModeEnum(pGroup, KEY_GEN_INPUT_MODE, IDS_CONN_INPUT_MODE, IDS_CONN_INPUT_MODE_HELP, dwWord, 20);
    AddTypeEnum(pGroup, KEY_GEN_OUTPUT_TYPE, IDS_CONN_OUTPUT_TYPE, IDS_CONN_OUTPUT_TYPE_HELP);
    AddTypeEnum(pGroup, KEY_GEN_INPUT_TYPE, IDS_CONN_INPUT_TYPE, IDS_CONN_INPUT_TYPE_HELP);
    AddPriorityEnum(pGroup, KEY_GEN_OUTPUT_PRIORITY, IDS_CONN_PRIORITY, IDS_CONN_PRIORITY_HELP, (dwWord >> 24) & 0xFu);
    AddPriorityEnum(pGroup, KEY_GEN_INPUT_PRIORITY, IDS_CONN_PRIORITY, IDS_CONN_PRIORITY_HELP, (dwWord >> 28) & 0xFu);
    if (m_bAdvanceGeneric) {
        // Input transfer format comes from bits 12 to 14 and output from bits 8 to 10, the fields
        // CheckConnectionFields checks as T->O and O->T format.
        AddTransferFormatEnum(pGroup, KEY_GEN_INPUT_TRANSFERT, EN_DIR_INPUT, IDS_CONN_INPUT_TRANSFER,
            IDS_CONN_INPUT_TRANSFER_HELP, static_cast<BYTE>((dwWord >> 12) & 7u));
        AddTransferFormatEnum(pGroup, KEY_GEN_OUTPUT_TRANSFERT, EN_DIR_OUTPUT, IDS_CONN_OUTPUT_TRANSFER,
            IDS_CONN_OUTPUT_TRANSFER_HELP, static_cast<BYTE>((dwWord >> 8) & 7u));
    }
    // The trigger enum uses bits 16 to 18 of the trigger word.
    AddTriggerEnum(pGroup, (GetTriggerAndTransportMask() >> 16) & 7u);
}

CAppParamEnumSingle* CUserParamConnection::AddEnumParam(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId,
    UINT nHelpId, UINT nUnitId)
{
    // Once inserted, the node is owned by the group; a refused key gives null and callers add
    // nothing.
    CAppParamEnumSingle* pEnum = InsertOrFree(pGroup, pszKey, new CAppParamEnumSingle());
    if (pEnum == nullptr)
        return nullptr;
    pEnum->SetName(LoadUserString(nNameId));
    pEnum->SetHelp(LoadUserString(nHelpId));
    // A unit id of 0 means no unit.
    if (nUnitId != 0)
        pEnum->SetUnit(LoadUserString(nUnitId));
    return pEnum;
}

void CUserParamConnection::AddModeEnum(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId, UINT nHelpId,
    DWORD dwWord, int nShift)
{
    CAppParamEnumSingle* pEnum = AddEnumParam(pGroup, pszKey, nNameId, nHelpId, 0);
    if (pEnum == nullptr)
        return;
    // Entry values are the single bits 1, 2, 4 and 8, labelled by string ids counted up from
    // IDS_CONN_MODE0.
    const DWORD dwNibble = (dwWord >> nShift) & 0xFu;
    bool bAny = false;
    DWORD dwLast = 0;
    for (int i = 0; i < 4; ++i) {
        if ((dwNibble & (1u << i)) == 0)
            continue;
        // With a limit group, each offered bit is tested alone by passing a word with only that
        // bit, so a missing or odd child keeps the entry.
        if (m_pConnectionLimitParams != nullptr &&
            !IsAnyBitAllowed(nShift + i, nShift + i, 1u << (nShift + i), m_pConnectionLimitParams))
            continue;
        pEnum->AddEntry(1u << i, LoadUserString(IDS_CONN_MODE0 + static_cast<UINT>(i)));
        dwLast = 1u << i;
        bAny = true;
    }
    // The preferred default is 2 for input mode and 4 otherwise, used only when offered, else the
    // last offered entry. Nibble 0x5 gives entries 1 and 4: output defaults to 4, and input,
    // lacking 2, to the last entry, 4. With no entry no default is set.
    const DWORD dwPreferred = CString(pszKey) == KEY_GEN_INPUT_MODE ? 2u : 4u;
    DWORD dwDefault = dwLast;
    if (pEnum->FindIndex(dwPreferred) != CAppParamEnumSingle::NO_INDEX)
        dwDefault = dwPreferred;
    else if (!bAny)
        return;
    pEnum->SetDefaultValue(dwDefault);
    pEnum->SetValue(dwDefault);
}

void CUserParamConnection::AddTypeEnum(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId, UINT nHelpId)
{
    CAppParamEnumSingle* pEnum = AddEnumParam(pGroup, pszKey, nNameId, nHelpId, 0);
    if (pEnum == nullptr)
        return;
    // The only entry offered is 1, which is also the default and the value.
    pEnum->AddEntry(1, LoadUserString(IDS_CONN_FIXED));
    pEnum->SetDefaultValue(1);
    pEnum->SetValue(static_cast<DWORD>(1));
}

void CUserParamConnection::AddPriorityEnum(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId, UINT nHelpId,
    DWORD dwNibble)
{
    CAppParamEnumSingle* pEnum = AddEnumParam(pGroup, pszKey, nNameId, nHelpId, 0);
    if (pEnum == nullptr)
        return;
    bool bAny = false;
    DWORD dwLast = 0;
    for (int i = 0; i < 4; ++i) {
        if ((dwNibble & (1u << i)) == 0)
            continue;
        pEnum->AddEntry(1u << i, LoadUserString(IDS_CONN_PRIORITY0 + static_cast<UINT>(i)));
        dwLast = 1u << i;
        bAny = true;
    }
    if (!bAny)
        return;
    // The default is 4 when bit 2 is set, else the highest set bit: nibble 0x6 gives 4 and nibble
    // 0x3 gives 2. With no set bit no default is set.
    const DWORD dwDefault = (dwNibble & 4u) != 0 ? 4u : dwLast;
    pEnum->SetDefaultValue(dwDefault);
    pEnum->SetValue(dwDefault);
}

void CUserParamConnection::AddTriggerEnum(CAppParamGroup* pGroup, DWORD dwBits)
{
    CAppParamEnumSingle* pEnum =
        AddEnumParam(pGroup, KEY_GEN_INPUT_TRIGGER, IDS_CONN_TRIGGER, IDS_CONN_TRIGGER_HELP, 0);
    if (pEnum == nullptr)
        return;
    // The default is the lowest set bit: bits 0x6 give entries 2 and 4 and default 2.
    DWORD dwFirst = 0;
    for (int i = 0; i < 3; ++i) {
        if ((dwBits & (1u << i)) == 0)
            continue;
        pEnum->AddEntry(1u << i, LoadUserString(IDS_CONN_TRIGGER0 + static_cast<UINT>(i)));
        if (dwFirst == 0)
            dwFirst = 1u << i;
    }
    // Without an entry there is nothing a value 1 could select: the enumeration stays empty.
    if (dwFirst == 0)
        return;
    pEnum->SetDefaultValue(dwFirst);
    pEnum->SetValue(dwFirst);
}

void CUserParamConnection::AddTransferFormatEnum(CAppParamGroup* pGroup, const char* pszKey, int nDirection,
    UINT nNameId, UINT nHelpId, BYTE byFormat)
{
    CAppParamEnumSingle* pEnum = AddEnumParam(pGroup, pszKey, nNameId, nHelpId, 0);
    if (pEnum == nullptr)
        return;
    // The formats offered depend on the connection type: types 1 and 2 offer 0, 1 and 4 for input
    // and only 3 for output, type 4 offers 0, 1 and 4 in both directions, and any other type
    // offers all four. Labels are string ids counted from IDS_CONN_FORMAT0 by format number.
    static const BYTE kAll[] = {0, 1, 3, 4};
    static const BYTE kInput[] = {0, 1, 4};
    static const BYTE kHeartbeat[] = {3};
    const BYTE* pAllowed = kAll;
    size_t nAllowed = 4;
    const int nType = GetRackOptimization();
    if (nType == 1 || nType == 2) {
        pAllowed = nDirection == EN_DIR_INPUT ? kInput : kHeartbeat;
        nAllowed = nDirection == EN_DIR_INPUT ? 3 : 1;
    } else if (nType == 4) {
        pAllowed = kInput;
        nAllowed = 3;
    }
    bool bCurrent = false;
    for (size_t i = 0; i < nAllowed; ++i) {
        pEnum->AddEntry(pAllowed[i], LoadUserString(IDS_CONN_FORMAT0 + pAllowed[i]));
        bCurrent = bCurrent || pAllowed[i] == byFormat;
    }
    // The word's own format becomes default and value only if it is offered; type 2 output with
    // format 0 offers only 3 and sets no value.
    if (bCurrent) {
        pEnum->SetDefaultValue(byFormat);
        pEnum->SetValue(static_cast<DWORD>(byFormat));
    }
    // The alias is set whatever entries were added.
    pEnum->SetAlias("GEN_ALIAS_TRANSFERT");
}

// ---------------------------------------------------------------------------
// Sizes and references.

CAppParam* CUserParamConnection::GetFieldParam(BYTE byKind, const char* pszGroup, CString strReference,
    CAppParamGroup* pAdapter, CAppParamGroup* pOwner)
{
    // The untrimmed text is kept for the message; the trimmed one is resolved.
    const CString strShown = strReference;
    strReference.Trim(" ");
    // FindEdsReference picks the section from the kind and the group name; an empty reference is
    // never looked up.
    CAppParamGroup* pSection = FindEdsReference(byKind, pszGroup, strReference, this, pOwner, pAdapter);
    CAppParam* pParam = pSection != nullptr && !strReference.IsEmpty() ? pSection->_GetAt(strReference) : nullptr;
    // A missing parameter is reported at level 0 against the owner, not this connection.
    if (pParam == nullptr)
        ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_PARAM_NOT_FOUND), Name(), strShown), 0, pOwner);
    return pParam;
}

void CUserParamConnection::BuildDataSizes(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner)
{
    // Each direction tries its size field first and falls back to its format field only when the
    // size field returns FALSE; output uses the O->T fields and input the T->O fields.
    // CheckDataSizes then reports missing sizes and clamps the others.
    if (!SizeFromSizeField(m_byOTSize, m_strOTSize, MAX_OUTPUT_SIZE, EN_DIR_OUTPUT, pGroup, pAdapter, pOwner))
        SizeFromFormatField(m_byOTFormat, m_strOTFormat, MAX_OUTPUT_SIZE, EN_DIR_OUTPUT, pGroup, pAdapter, pOwner);
    if (!SizeFromSizeField(m_byTOSize, m_strTOSize, MAX_INPUT_SIZE, EN_DIR_INPUT, pGroup, pAdapter, pOwner))
        SizeFromFormatField(m_byTOFormat, m_strTOFormat, MAX_INPUT_SIZE, EN_DIR_INPUT, pGroup, pAdapter, pOwner);
    CheckDataSizes(pGroup);
}

BOOL CUserParamConnection::SizeFromSizeField(BYTE byKind, const CString& strText, DWORD dwLimit, int nDirection,
    CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner)
{
    // FALSE asks for the format field and comes only from kind 0 or a numeric size parameter that
    // could not be added. Every other outcome, including a failed lookup, an enum that could not
    // be added or an unknown kind, returns TRUE.
    switch (byKind & 0x7F) {
    case 0:
        return FALSE;
    case 1: {
        CAppParamNumeric* pSize = AddSizeParam(pGroup, nDirection);
        if (pSize == nullptr)
            return FALSE;
        UINT nError = 0;
        // A literal size gets the range 0 to dwLimit; one that does not parse is reported, and the
        // added parameter is left without the values SetSizeValue would set.
        const DWORD dwValue = ParseNumber(strText, &nError, FALSE);
        if (nError != 0)
            ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_CANNOT_CALCULATE), Name(), strText), 0, pOwner);
        else
            SetSizeValue(pSize, dwValue, dwLimit, 0);
        return TRUE;
    }
    case 2:
        break;
    default:
        return TRUE;
    }
    CAppParam* pParam = GetFieldParam(byKind, EDS_PARAMS, strText, pAdapter, pOwner);
    if (pParam == nullptr)
        return TRUE;
    const CString strClass = pParam->GetClassName();
    if (strClass == "CAppParamValue") {
        CAppParamNumeric* pSize = AddSizeParam(pGroup, nDirection);
        if (pSize == nullptr)
            return FALSE;
        // A plain value becomes the default, with the range 0 to dwLimit.
        SetSizeValue(pSize, AsDword(pParam->GetVariant()), dwLimit, 0);
    } else if (strClass == "CUserParamNumericEIP") {
        auto* pNumeric = static_cast<CUserParamNumericEIP*>(pParam);
        CAppParamNumeric* pSize = AddSizeParam(pGroup, nDirection);
        if (pSize == nullptr)
            return FALSE;
        // A numeric EIP parameter supplies its value and its own range; dwLimit is applied later
        // by LimitSize.
        SetSizeValue(pSize, AsDword(static_cast<CAppParam*>(pNumeric)->GetVariant()), AsDword(pNumeric->GetMaxValue()),
            AsDword(pNumeric->GetMinValue()));
    } else if (strClass == "CUserParamEnumSingleEIP") {
        auto* pSource = static_cast<CUserParamEnumSingleEIP*>(pParam);
        CAppParamEnumSingle* pSize = AddSizeEnum(pGroup, nDirection);
        if (pSize == nullptr)
            return TRUE;
        // An enum source gives an enum size with the same entries; its default is used only when
        // it is among them, while the help text gains the default in every case.
        for (UINT i = 0; i < pSource->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strEntry;
            pSource->GetEntry(i, dwValue, strEntry);
            pSize->AddEntry(dwValue, strEntry);
        }
        const DWORD dwDefault = pSource->GetDefaultValue();
        if (pSize->FindIndex(dwDefault) != CAppParamEnumSingle::NO_INDEX) {
            pSize->SetDefaultValue(dwDefault);
            pSize->SetValue(dwDefault);
        }
        pSize->SetHelp(pSize->GetHelp() + CheckedFormat(LoadUserString(IDS_CONN_EDS_DEFAULT_SIZE), dwDefault));
    }
    return TRUE;
}

void CUserParamConnection::SizeFromFormatField(BYTE byKind, const CString& strText, DWORD dwLimit, int nDirection,
    CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner)
{
    const BYTE byPlain = byKind & 0x7F;
    // Kind 3 names an assembly: BuildData counts its bits and the size is bits >> 3, so 20 bits
    // give 2 bytes.
    if (byPlain == 3) {
        auto* pAssembly = dynamic_cast<CUserParamAssembly*>(GetFieldParam(byKind, EDS_ASSEMBLY, strText, pAdapter, pOwner));
        if (pAssembly == nullptr)
            return;
        CByteArray arrBits;
        DWORD dwBits = 0;
        int nDepth = 0;
        if (!pAssembly->BuildData(arrBits, 1, &dwBits, pOwner, pAdapter, pGroup, 0, FALSE, &nDepth))
            return;
        CAppParamNumeric* pSize = AddSizeParam(pGroup, nDirection);
        if (pSize != nullptr)
            SetSizeValue(pSize, dwBits >> 3, dwLimit, 0);
        return;
    }
    if (byPlain != 2)
        return;
    CAppParam* pParam = GetFieldParam(byKind, EDS_PARAMS, strText, pAdapter, pOwner);
    if (pParam == nullptr)
        return;
    const CString strClass = pParam->GetClassName();
    DWORD dwSize = 0;
    // Text-like parameters give their text length as the size, an unreadable text counting as 0;
    // EIP numeric, enum and path parameters give GetEipParamDataSize; any other class adds no
    // size.
    if (strClass == "CAppParamValue" || strClass == "CUserParamString") {
        CString strValue;
        try {
            pParam->GetValue(strValue);
        } catch (...) {
            strValue.Empty();
        }
        dwSize = static_cast<DWORD>(strValue.GetLength());
    } else if (strClass == "CUserParamNumericEIP" || strClass == "CUserParamEnumSingleEIP" ||
               strClass == "CUserParamPath") {
        dwSize = GetEipParamDataSize(pParam);
    } else {
        return;
    }
    CAppParamNumeric* pSize = AddSizeParam(pGroup, nDirection);
    if (pSize != nullptr)
        SetSizeValue(pSize, dwSize, dwLimit, 0);
}

CAppParamNumeric* CUserParamConnection::AddSizeParam(CAppParamGroup* pGroup, int nDirection)
{
    // Output and input sizes share this builder and differ only by key and texts; the value type
    // is a 32-bit unsigned integer.
    const bool bOutput = nDirection == EN_DIR_OUTPUT;
    auto* pSize = InsertOrFree(pGroup, bOutput ? KEY_GEN_OUTPUT_SIZE : KEY_GEN_INPUT_SIZE, new CAppParamNumeric());
    if (pSize == nullptr)
        return nullptr;
    pSize->SetType(VT_UI4);
    pSize->SetName(LoadUserString(bOutput ? IDS_CONN_OUTPUT_SIZE : IDS_CONN_INPUT_SIZE));
    pSize->SetHelp(LoadUserString(bOutput ? IDS_CONN_OUTPUT_SIZE_HELP : IDS_CONN_INPUT_SIZE_HELP));
    pSize->SetUnit(LoadUserString(IDS_CONN_BYTES));
    return pSize;
}

CAppParamEnumSingle* CUserParamConnection::AddSizeEnum(CAppParamGroup* pGroup, int nDirection)
{
    const bool bOutput = nDirection == EN_DIR_OUTPUT;
    return AddEnumParam(pGroup, bOutput ? KEY_GEN_OUTPUT_SIZE : KEY_GEN_INPUT_SIZE,
        bOutput ? IDS_CONN_OUTPUT_SIZE : IDS_CONN_INPUT_SIZE,
        bOutput ? IDS_CONN_OUTPUT_SIZE_HELP : IDS_CONN_INPUT_SIZE_HELP, IDS_CONN_BYTES);
}

void CUserParamConnection::SetSizeValue(CAppParamNumeric* pSize, DWORD dwDefault, DWORD dwMax, DWORD dwMin)
{
    // Minimum, maximum, default and value are set in that order, and the default is appended to
    // the help text on every call.
    CAppVariant vMin = DwordVariant(dwMin);
    CAppVariant vMax = DwordVariant(dwMax);
    CAppVariant vDefault = DwordVariant(dwDefault);
    pSize->SetMinValue(vMin);
    pSize->SetMaxValue(vMax);
    pSize->SetDefaultValue(vDefault);
    pSize->SetValue(vDefault);
    pSize->SetHelp(pSize->GetHelp() + CheckedFormat(LoadUserString(IDS_CONN_EDS_DEFAULT_SIZE), dwDefault));
}

void CUserParamConnection::CheckDataSizes(CAppParamGroup* pGroup)
{
    if (pGroup == nullptr)
        return;
    // A missing size is reported at level 0 against this connection; a present one is held to the
    // direction's maximum.
    CAppParam* pInput = pGroup->_GetAt(KEY_GEN_INPUT_SIZE);
    if (pInput == nullptr)
        ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_NO_INPUT_SIZE), pGroup->GetName(nullptr)), 0, this);
    else
        LimitSize(pInput, MAX_INPUT_SIZE, LoadUserString(IDS_CONN_WORD_INPUT));
    CAppParam* pOutput = pGroup->_GetAt(KEY_GEN_OUTPUT_SIZE);
    if (pOutput == nullptr)
        ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_NO_OUTPUT_SIZE), pGroup->GetName(nullptr)), 0, this);
    else
        LimitSize(pOutput, MAX_OUTPUT_SIZE, LoadUserString(IDS_CONN_WORD_OUTPUT));
}

void CUserParamConnection::LimitSize(CAppParam* pSize, DWORD dwLimit, const CString& strDirection)
{
    // A numeric size has its maximum, value and default each cut to dwLimit with a level 1 report,
    // so a maximum of 1000 with limit 500 becomes 500. An enum size is only reported, at level 0,
    // when its value is above the limit, and is left unchanged; any other class is ignored.
    const CString strClass = pSize->GetClassName();
    auto report = [&](UINT nId, int nLevel) {
        ReportParamError(CheckedFormat(LoadUserString(nId), strDirection, Name(), dwLimit, dwLimit), nLevel, pSize);
    };
    if (strClass == "CAppParamNumeric") {
        auto* pNumeric = static_cast<CAppParamNumeric*>(pSize);
        CAppVariant vLimit = DwordVariant(dwLimit);
        if (dwLimit < AsDword(pNumeric->GetMaxValue())) {
            pNumeric->SetMaxValue(vLimit);
            report(IDS_CONN_MAX_LIMITED, 1);
        }
        if (AsDword(static_cast<CAppParam*>(pNumeric)->GetVariant()) > dwLimit) {
            pNumeric->SetValue(vLimit);
            report(IDS_CONN_SIZE_LIMITED, 1);
        }
        if (AsDword(pNumeric->GetDefaultValue()) > dwLimit) {
            pNumeric->SetDefaultValue(vLimit);
            report(IDS_CONN_DEFAULT_LIMITED, 1);
        }
    } else if (strClass == "CAppParamEnumSingle") {
        if (AsDword(pSize->GetVariant()) > dwLimit)
            ReportParamError(
                CheckedFormat(LoadUserString(IDS_CONN_ENUM_ABOVE_LIMIT), strDirection, Name(), dwLimit), 0, pSize);
    }
}

// ---------------------------------------------------------------------------
// Path parameters, generic devices, rack-optimised defaults.

namespace {

// The blank-free token from nStart on.
CString TokenAt(const CString& strPath, int nStart)
{
    const int nEnd = strPath.Find(' ', nStart);
    return nEnd < 0 ? strPath.Mid(nStart) : strPath.Mid(nStart, nEnd - nStart);
}

} // namespace

void CUserParamConnection::ResolvePathParams(CAppParamGroup* pGroup, CAppParamGroup* pOwner, CAppParamGroup* pAdapter)
{
    // A path of SYMBOL_ANSI, in any case, shows the GEN_SYMBOL parameter.
    if (m_strPath.CompareNoCase("SYMBOL_ANSI") == 0 && pGroup != nullptr)
        pGroup->FindResetFlags("GEN_SYMBOL", CAppParam::EN_FLAG_HIDDEN);
    int nPos = 0;
    while (nPos < m_strPath.GetLength()) {
        // Each "[Param" token, up to the next blank, names an EDS parameter; the brackets are
        // stripped to get its key, so "[Param5]" gives "Param5".
        const int nStart = m_strPath.Find("[Param", nPos);
        if (nStart < 0)
            break;
        const CString strToken = TokenAt(m_strPath, nStart);
        CString strKey = strToken;
        strKey.Remove('[');
        strKey.Remove(']');
        // Moving past "[Param" before the lookup means a token that cannot be resolved is skipped
        // rather than found again.
        nPos = nStart + 6;
        CString strLookup = strKey;
        CAppParamGroup* pSection = FindEdsReference(m_byPath, EDS_PARAMS, strLookup, this, pOwner, pAdapter);
        CAppParam* pParam = pSection != nullptr ? pSection->_GetAt(strLookup) : nullptr;
        if (pParam == nullptr) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_PARAM_NOT_FOUND), Name(), strKey), 0, pOwner);
            continue;
        }
        // The copy key joins "243_", the found parameter's key, the owner's key and this
        // connection's key with underscores: Param5 under owner M1 and connection C1 gives
        // "243_Param5_M1_C1". The copy goes into the same section, and the token is replaced by
        // that key wherever it occurs in the path.
        const CString strCopyKey = CheckedFormat("243_%s_%s_%s", pParam->GetKey(),
            pOwner != nullptr ? pOwner->GetKey() : CString(), GetKey());
        CAppParam* pCopy = CopyParamTree(pParam);
        if (pCopy != nullptr)
            InsertOrFree(pSection, strCopyKey, pCopy);
        m_strPath.Replace(strToken, strCopyKey);
        // A key that itself holds "[Param" is not searched again (the path would grow for ever).
        nPos = nStart + strCopyKey.GetLength();
    }
}

void CUserParamConnection::FindPathParamRefs(const CString& strPrefix, CAppParamGroup* pOwner, CAppParamGroup* pAdapter)
{
    // An empty prefix would match at every position, so nothing is done.
    if (strPrefix.IsEmpty())
        return;
    int nPos = 0;
    while (nPos < m_strPath.GetLength()) {
        const int nStart = m_strPath.Find(strPrefix, nPos);
        if (nStart < 0)
            break;
        // Each token starting with the prefix is taken as a parameter key and removed from the
        // section FindEdsReference gives; with the prefix "243_" these are the copies
        // ResolvePathParams makes.
        CString strKey = TokenAt(m_strPath, nStart);
        CAppParamGroup* pSection = FindEdsReference(m_byPath, EDS_PARAMS, strKey, this, pOwner, pAdapter);
        if (pSection != nullptr)
            pSection->RemoveParam(strKey);
        // The step of 4 equals the length of "243_".
        nPos = nStart + 4;
    }
}

void CUserParamConnection::CloneGenericParams(CAppParamGroup* pOwner, CAppParamGroup* pGroup)
{
    if (pOwner == nullptr || pGroup == nullptr)
        return;
    // Earlier clones are dropped so each call starts from an empty cloned group.
    pGroup->RemoveParam(KEY_PARAMS_CLONED);
    CAppParamGroup* pCloned = InsertOrFree(pGroup, KEY_PARAMS_CLONED, new CAppParamGroup());
    if (pCloned == nullptr)
        return;
    // Param3 to Param6 are copied from the owner's EDS parameter section under their own keys; a
    // missing one is skipped.
    for (int i = 3; i <= 6; ++i) {
        const CString strKey = CheckedFormat("Param%d", i);
        CAppParam* pParam = pOwner->_GetAt(CString(EDS_PARAMS) + "\\" + strKey);
        if (pParam == nullptr)
            continue;
        CAppParam* pCopy = CopyParamTree(pParam);
        if (pCopy != nullptr)
            InsertOrFree(pCloned, strKey, pCopy);
    }
    // The display groups are created once per owner; an existing set is left untouched.
    if (pOwner->_GetAt(KEY_DISPLAY_GROUPS) != nullptr)
        return;
    CAppParamGroup* pDisplay = InsertOrFree(pOwner, KEY_DISPLAY_GROUPS, new CAppParamGroup());
    if (pDisplay == nullptr)
        return;
    const struct
    {
        const char* pszKey;
        const char* pszSource;
    } groups[] = {{KEY_INPUT_GROUP, KEY_GEN_INPUT}, {KEY_OUTPUT_GROUP, KEY_GEN_OUTPUT},
        {KEY_CONFIG_GROUP, KEY_GEN_CONFIGURATION}};
    for (const auto& entry : groups) {
        // Each entry is an empty value given flag 0x40 and named after the matching generic group
        // when this connection's group has a name for it.
        CAppParamValue* pValue = InsertOrFree(pDisplay, entry.pszKey, new CAppParamValue());
        if (pValue == nullptr)
            continue;
        pValue->ModifyFlags(0, 0x40);
        CString strName;
        if (pGroup->FindName(entry.pszSource, strName, nullptr))
            pValue->SetName(strName);
    }
}

void CUserParamConnection::SetRackOptimizedDefaults(CAppParamGroup* pModule)
{
    // A module connection gets literal RPIs of "0" and a path of kind 4; the adapter is the
    // grandparent of the module.
    m_nRackOptimization = RACK_OPT_MODULE;
    m_strOTRPI = "0";
    m_byOTRPI = 1;
    m_strTORPI = "0";
    m_byTORPI = 1;
    m_byPath = 4;
    CAppParamGroup* pRack = pModule != nullptr ? pModule->GetParent() : nullptr;
    CAppParamGroup* pAdapter = pRack != nullptr ? pRack->GetParent() : nullptr;
    const int nKind = GetEdsAdapterKind(pAdapter);
    // Adapter kind 1 gets a fixed path, kind 0 edits the existing one, and any other kind keeps
    // the path as read.
    if (nKind == 1) {
        m_strPath = "20 04 24 03 2C 01 2C 02";
        return;
    }
    if (nKind != 0)
        return;
    // Two characters after each "2C " are replaced only when both are there.
    auto replaceAfter = [this](int nFrom, const char* pszBy) {
        // Each replacement swaps two characters for two, so positions found earlier stay valid for
        // the second search.
        const int nAt = m_strPath.Find("2C ", nFrom);
        if (nAt < 0)
            return -1;
        if (nAt + 5 <= m_strPath.GetLength())
            m_strPath = m_strPath.Left(nAt + 3) + pszBy + m_strPath.Mid(nAt + 5);
        return nAt;
    };
    // The second search starts just after the first "2C ", so "2C 05 2C 06" becomes "2C C2 2C C1".
    const int nFirst = replaceAfter(0, "C2");
    if (nFirst >= 0)
        replaceAfter(nFirst + 1, "C1");
}
