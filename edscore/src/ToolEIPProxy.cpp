// The adapter's proxy entries merged into a module's proxied ones: a proxy
// field that is not "Module" replaces the module's value and is marked as the
// adapter's (origin bit 0x80), so its references resolve in the adapter's data.
#include "edscore/ToolEIP.h"

#include "edscore/EdsKeys.h"
#include "edscore/EdsParamBuilder.h"
#include "edscore/NumberParser.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamProx.h"
#include "edscore/UserResource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "vantor/AppParamGroup.h"

#include <memory>

namespace {

// A proxy token equal to this text keeps the module's own value; every other text, the empty one
// included, replaces it.
constexpr char kModule[] = "Module";

// Keys of the children of this class; the merge replaces children under the walk.
template <class T>
CStringArray KeysOf(CAppParamGroup* pGroup)
{
    CStringArray astrKeys;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = pGroup->GetNextPtr(pos);
        // Children of any other type are left out, so their keys are never tried as proxied keys.
        if (dynamic_cast<T*>(p) != nullptr)
            astrKeys.Add(p->GetKey());
    }
    return astrKeys;
}

bool ContainsOnce(const CString& strText, const char* pszWord)
{
    const int nFirst = strText.Find(pszWord);
    // Searching again from nFirst + 1 finds a second occurrence even when it overlaps the first,
    // so "ProxiedParam5" passes and "ProxiedParamProxiedParam5" is rejected.
    return nFirst >= 0 && strText.Find(pszWord, nFirst + 1) < 0;
}

// The counterpart key: the word replaced by its proxy form.
CString Counterpart(const CString& strKey, const char* pszProxied, const char* pszProxy)
{
    CString strRest = strKey;
    // Every occurrence is removed, but callers have checked there is exactly one. Whatever stood
    // before the word ends up after the proxy word: "ProxiedConnect3" gives "ProxyConnect3", and
    // "XProxiedConnect3" gives "ProxyConnectX3".
    strRest.Replace(pszProxied, "");
    return CString(pszProxy) + strRest;
}

// Token i, or the empty text past the end (short proxy entries read as empty).
CString Token(const CStringArray& astr, INT_PTR i)
{
    return i >= 0 && i < astr.GetSize() ? astr[i] : CString();
}

CString ProxyName(const CStringArray& astrProxy)
{
    // Token 9 of the proxy entry names the proxy in warnings; an entry with fewer than ten tokens
    // gives the empty text.
    return Token(astrProxy, 9);
}

void ReportProxyParam(const CStringArray& astrProxy, const CString& strText, CAppParamGroup* pGroup)
{
    // The loaded warning is filled with the proxy's name and the error text, which may be empty.
    ReportParamError(CheckedFormat(LoadUserString(IDS_PROXY_PARAM_WARNING), ProxyName(astrProxy), strText), 0, pGroup);
}

// Blanks trimmed from each pair, an empty value removed, then an empty text.
void CleanEnumTokens(CStringArray& astr)
{
    // Tokens from index 3 on are read as value/text pairs, and the first three are left as they
    // are. A last token with no partner is neither trimmed nor removed. A removal shifts every
    // later token one place left, while the index still steps by two.
    for (INT_PTR i = 3; i + 1 < astr.GetSize(); i += 2) {
        astr[i].Trim();
        astr[i + 1].Trim();
        if (astr[i].IsEmpty())
            astr.RemoveAt(i);
        if (i + 1 < astr.GetSize() && astr[i + 1].IsEmpty())
            astr.RemoveAt(i + 1);
    }
}

// The sum in 32-bit unsigned arithmetic, kept in the limit's own type when it fits.
CAppVariant AddTo(const CAppVariant& vLimit, DWORD dwAdder)
{
    // AsDword plus the adder wraps at 2^32: a limit of 0xFFFFFFF0 plus 0x20 gives 0x10.
    CAppVariant v = DwordVariant(AsDword(vLimit) + dwAdder);
    CAppVariant vTyped = v;
    // An empty limit, or a type that TryChangeType refuses, leaves the DWORD variant. Otherwise a
    // limit held as a short 100, with adder 5, comes back as a short 105.
    if (!vLimit.IsEmpty() && TryChangeType(vTyped, vLimit.vt))
        return vTyped;
    return v;
}

} // namespace

void MergeProxyConnection(CUserParamConnection* pProxy, CUserParamConnection* pProxied)
{
    if (pProxy == nullptr || pProxied == nullptr)
        return;
    using FGET = void (CUserParamConnection::*)(CString&, BYTE&) const;
    using FSET = void (CUserParamConnection::*)(CString, BYTE);
    // One getter/setter pair for each of the thirteen connection fields, built once and shared by
    // every call; the fields are merged in this order.
    static const struct
    {
        FGET get;
        FSET set;
    } kFields[] = {
        {&CUserParamConnection::GetTriggerAndTransportMask, &CUserParamConnection::SetTriggerAndTransportMask},
        {&CUserParamConnection::GetConnectionParameters, &CUserParamConnection::SetConnectionParameters},
        {&CUserParamConnection::GetOTRPI, &CUserParamConnection::SetOTRPI},
        {&CUserParamConnection::GetOTSize, &CUserParamConnection::SetOTSize},
        {&CUserParamConnection::GetOTFormat, &CUserParamConnection::SetOTFormat},
        {&CUserParamConnection::GetTORPI, &CUserParamConnection::SetTORPI},
        {&CUserParamConnection::GetTOSize, &CUserParamConnection::SetTOSize},
        {&CUserParamConnection::GetTOFormat, &CUserParamConnection::SetTOFormat},
        {&CUserParamConnection::GetConfig1Size, &CUserParamConnection::SetConfig1Size},
        {&CUserParamConnection::GetConfig1Format, &CUserParamConnection::SetConfig1Format},
        {&CUserParamConnection::GetConfig2Size, &CUserParamConnection::SetConfig2Size},
        {&CUserParamConnection::GetConfig2Format, &CUserParamConnection::SetConfig2Format},
        {&CUserParamConnection::GetPath, &CUserParamConnection::SetPath},
    };
    for (const auto& field : kFields) {
        CString strText;
        BYTE byKind = 0;
        (pProxy->*field.get)(strText, byKind);
        // A field whose proxy text is not "Module" is copied with 0x80 added to the kind byte the
        // proxy reported. A "Module" field keeps the module's text and kind byte as they are.
        if (strText != kModule)
            (pProxied->*field.set)(strText, static_cast<BYTE>(byKind + 0x80));
    }
    // Name and help are copied whatever their text, with no "Module" check.
    pProxied->SetName(pProxy->GetName(nullptr));
    pProxied->SetHelp(pProxy->GetHelp());
}

void MergeProxyAssembly(CUserParamProx* pProxy, CUserParamProx* pProxied, CAppParamGroup* pAssemblies)
{
    if (pProxy == nullptr || pProxied == nullptr || pAssemblies == nullptr)
        return;
    CStringArray P;
    CStringArray Q;
    pProxy->GetArrayFields(P);
    pProxied->GetArrayFields(Q);
    // Short entries read their missing tokens as empty: the proxied entry is padded first.
    while (Q.GetSize() < 9)
        Q.Add(CString());
    // Origins for path, size and descriptor (tokens 4 to 6), in the order SetOrigins takes them. A
    // proxy entry too short to have one of these tokens reads it as empty. That is not "Module",
    // so the field is cleared and marked 0x80.
    BYTE byOrigins[3] = {0, 0, 0};
    for (INT_PTR i = 4; i <= 6; ++i) {
        const CString strToken = Token(P, i);
        if (strToken != kModule) {
            Q[i] = strToken;
            byOrigins[i - 4] = 0x80;
        }
    }
    // Member tokens start at index 9. A proxy token "ModuleMemberList" anywhere among them keeps
    // the module's members. Otherwise the module's members are cut off and all the proxy's tokens
    // from 9 on are appended.
    bool bModuleMembers = false;
    for (INT_PTR i = 9; i < P.GetSize(); ++i)
        if (P[i] == "ModuleMemberList")
            bModuleMembers = true;
    if (!bModuleMembers) {
        Q.SetSize(9);
        for (INT_PTR i = 9; i < P.GetSize(); ++i)
            Q.Add(P[i]);
    }
    // The new key is tokens 0 and 1 of the merged fields joined together. If both are empty,
    // nothing is added and the memory message is shown.
    const CString strKey = Token(Q, 0) + Token(Q, 1);
    // The proxied entry leaves the group before the assembly is added; pProxied is not used after
    // this.
    pAssemblies->RemoveParam(pProxied->GetKey());
    auto pAssembly = std::make_unique<CUserParamAssembly>();
    // The unique_ptr keeps the assembly until SetAt has returned it and the assembly reports this
    // group as its parent; only then is it released.
    if (strKey.IsEmpty() || pAssemblies->SetAt(strKey, pAssembly.get(), CAppParamGroup::EN_ADD_KEY) != pAssembly.get() ||
        pAssembly->GetParent() != pAssemblies) {
        AfxMessageBox(LoadUserString(IDS_EDS_MEMORY), MB_OK);
        return;
    }
    CUserParamAssembly* pAdded = pAssembly.release();
    // ReadEdsFields moves member references out of Q; Q is not used afterwards.
    pAdded->ReadEdsFields(Q);
    // A fourth argument of 1 keeps the member kinds as read. With 0, SetOrigins marks every member
    // reference 0x80, because those members came from the proxy.
    pAdded->SetOrigins(byOrigins[0], byOrigins[1], byOrigins[2], bModuleMembers ? 1 : 0);
}

CAppParam* BuildEnumFromProxy(CAppParam* pElement, CAppParam* pParam, CAppParamGroup* pGroup)
{
    // pElement must be a proxy entry. Any other type, or a missing parameter or group, gives
    // nullptr and changes nothing.
    auto* pProx = dynamic_cast<CUserParamProx*>(pElement);
    if (pProx == nullptr || pParam == nullptr || pGroup == nullptr)
        return nullptr;
    CStringArray F;
    pProx->GetArrayFields(F);
    CleanEnumTokens(F);
    auto pEnum = std::make_unique<CUserParamEnumSingleEIP>();
    // Each cleaned pair from index 3 becomes one entry, value then text. The parse error is not
    // consulted here, unlike in AddMissingEnumEntries.
    for (INT_PTR i = 3; i + 1 < F.GetSize(); i += 2) {
        UINT nError = 0;
        pEnum->AddEntry(ParseNumber(F[i], &nError, FALSE), F[i + 1]);
    }
    const CString strKey = pParam->GetKey();
    pEnum->SetKey(strKey);
    pEnum->SetName(pParam->GetName(nullptr));
    pEnum->SetHelp(pParam->GetHelp());
    pEnum->ModifyFlags(0, pParam->GetFlags());
    // The built parameter's current value becomes the enum's value and default only when some
    // entry has it (0xFFFFFFFF from FindIndex means none). Otherwise neither is set, and a warning
    // names the parameter.
    const DWORD dwValue = AsDword(pParam->GetVariant());
    if (pEnum->FindIndex(dwValue) != 0xFFFFFFFFu) {
        pEnum->SetValue(dwValue);
        pEnum->SetDefaultValue(dwValue);
        // A numeric parameter also gets that value as its default, in DWORD form.
        if (auto* pNumeric = dynamic_cast<CUserParamNumericEIP*>(pParam)) {
            CAppVariant v = DwordVariant(dwValue);
            pNumeric->SetDefaultValue(v);
        }
    } else {
        ReportParamError(CheckedFormat(LoadUserString(IDS_PROXY_ENUM_DEFAULT), pParam->GetName(nullptr)), 0, pGroup);
    }
    // The enum takes the parameter's place under the same key. If the key cannot be removed, or
    // the add fails, nullptr is returned and the enum is not released.
    if (!pGroup->RemoveParam(strKey))
        return nullptr;
    if (pGroup->SetAt(strKey, pEnum.get(), CAppParamGroup::EN_ADD_KEY) != pEnum.get() || pEnum->GetParent() != pGroup)
        return nullptr;
    return pEnum.release();
}

void AddMissingEnumEntries(CAppParam* pParam, CAppParam* pElement)
{
    // pParam is nullptr when BuildEnumFromProxy failed, and pElement is nullptr when there is no
    // proxied enum; either case returns with nothing added.
    auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pParam);
    auto* pProx = dynamic_cast<CUserParamProx*>(pElement);
    if (pEnum == nullptr || pProx == nullptr)
        return;
    CStringArray F;
    pProx->GetArrayFields(F);
    CleanEnumTokens(F);
    for (INT_PTR i = 3; i + 1 < F.GetSize(); i += 2) {
        UINT nError = 0;
        const DWORD dwValue = ParseNumber(F[i], &nError, FALSE);
        // Values that fail to parse, and values the enum already has, are skipped, so the proxy's
        // text wins for a shared value. Proxy {1 On} with proxied {1 Enabled, 2 Fault} gives {1
        // On, 2 Fault}.
        if (nError != 0 || pEnum->FindIndex(dwValue) != 0xFFFFFFFFu)
            continue;
        pEnum->AddEntry(dwValue, F[i + 1]);
    }
}

void MergeProxyParam(CUserParamProx* pProxy, CUserParamProx* pProxied, CAppParamGroup* pModuleParams,
    CAppParamGroup* pAdapterParams)
{
    if (pProxy == nullptr || pProxied == nullptr || pModuleParams == nullptr)
        return;
    CStringArray P;
    CStringArray Q;
    pProxy->GetArrayFields(P);
    pProxied->GetArrayFields(Q);
    // Only tokens from index 3 up to the shorter entry's length are merged. Tokens 0 to 2 stay the
    // proxied entry's. A proxy token past the proxied entry's end is dropped, and proxied tokens
    // past the proxy's end stay.
    const INT_PTR nCount = P.GetSize() < Q.GetSize() ? P.GetSize() : Q.GetSize();
    for (INT_PTR i = 3; i < nCount; ++i)
        if (P[i] != kModule)
            Q[i] = P[i];
    // The number is read from the merged tokens before the entry goes; the enum and size-adder
    // lookups below are keyed by it.
    const CString strNumber = Token(Q, 1);
    // The group holding the proxy, where its ProxyEnum entry is looked for.
    CAppParamGroup* pProxyGroup = pProxy->GetParent();
    pModuleParams->RemoveParam(pProxied->GetKey());
    // The entry is out of the group, and the pointer is cleared so nothing below uses it.
    pProxied = nullptr;

    CString strError;
    CAppParam* pParam = nullptr;
    WORD wDescriptor = 0;
    BOOL bWarning = FALSE;
    const bool bBuilt = BuildParamFromEdsEntry(Q, pModuleParams, strError, pParam, wDescriptor, bWarning);
    // A build with a warning is reported under the proxy's name. A failed build with error text is
    // reported as it is, and again below under the proxy's name if no parameter came back.
    if (bBuilt && bWarning)
        ReportProxyParam(P, strError, pModuleParams);
    else if (!bBuilt && !strError.IsEmpty())
        ReportParamError(strError, 0, pModuleParams);
    if (pParam == nullptr) {
        ReportProxyParam(P, strError, pModuleParams);
        return;
    }

    // A ProxyEnum entry, numbered by the proxy's token 1, takes precedence: the enum is built from
    // it and then given the proxied enum's missing values. Without one, the module's ProxiedEnum
    // entry is used alone.
    CAppParam* pProxyEnum = pProxyGroup != nullptr ? pProxyGroup->_GetAt("ProxyEnum" + Token(P, 1)) : nullptr;
    CAppParam* pProxiedEnum = pModuleParams->_GetAt("ProxiedEnum" + strNumber);
    if (pProxyEnum != nullptr || pProxiedEnum != nullptr) {
        if (pProxyEnum != nullptr) {
            pParam = BuildEnumFromProxy(pProxyEnum, pParam, pModuleParams);
            AddMissingEnumEntries(pParam, pProxiedEnum);
        } else {
            pParam = BuildEnumFromProxy(pProxiedEnum, pParam, pModuleParams);
        }
        if (pParam == nullptr) {
            ReportProxyParam(P, strError, pModuleParams);
            return;
        }
    }
    const CString strClass = pParam->GetClassName();
    // Path and string parameters get no size adder and skip ConvertBoolParam.
    if (strClass == "CUserParamPath" || strClass == "CUserParamString")
        return;

    // The adder entry is looked for among the adapter's parameters under the proxied number.
    // Without it the merge ends here, and ConvertBoolParam is not run.
    auto* pAdder = pAdapterParams != nullptr
                       ? dynamic_cast<CUserParamProx*>(pAdapterParams->_GetAt("ProxyParamSizeAdder" + strNumber))
                       : nullptr;
    if (pAdder == nullptr)
        return;
    CStringArray A;
    pAdder->GetArrayFields(A);
    DWORD dwAdders[3] = {0, 0, 0};
    // Tokens 3, 4 and 5 of the adder entry add to the minimum, maximum and default. A missing
    // token adds 0, and parse errors are not consulted.
    for (INT_PTR i = 0; i < 3; ++i) {
        UINT nError = 0;
        if (i + 3 < A.GetSize())
            dwAdders[i] = ParseNumber(A[i + 3], &nError, FALSE);
    }
    // Each value changes only if the adder entry has its token. Min 0, max 100 and default 10 with
    // adders 1, 2, 3 become 1, 102 and 13, and the current value becomes 13 too.
    if (auto* pNumeric = dynamic_cast<CUserParamNumericEIP*>(pParam)) {
        if (A.GetSize() >= 4) {
            CAppVariant v = AddTo(pNumeric->GetMinValue(), dwAdders[0]);
            pNumeric->SetMinValue(v);
        }
        if (A.GetSize() >= 5) {
            CAppVariant v = AddTo(pNumeric->GetMaxValue(), dwAdders[1]);
            pNumeric->SetMaxValue(v);
        }
        if (A.GetSize() >= 6) {
            CAppVariant v = AddTo(pNumeric->GetDefaultValue(), dwAdders[2]);
            pNumeric->SetDefaultValue(v);
            static_cast<CAppParam*>(pNumeric)->SetVariant(v);
        }
    } else if (auto* pEnum = dynamic_cast<CUserParamEnumSingleEIP*>(pParam)) {
        // Every entry's value moves by the default adder, and the text set for it is the new value
        // in decimal: entry 5 with adder 3 becomes 8, shown as "8".
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            dwValue += dwAdders[2];
            pEnum->SetData(dwValue, i);
            pEnum->SetData(CheckedFormat("%lu", static_cast<unsigned long>(dwValue)), i);
        }
    }
    CString strBool;
    // The text ConvertBoolParam fills is not used here.
    ConvertBoolParam(pParam, pModuleParams, strBool);
}

void MergeProxyEntries(CAppParamGroup* pModule, CAppParamGroup* pAdapter, BOOL bMergeParams)
{
    if (pModule == nullptr || pAdapter == nullptr)
        return;
    // Each module connection whose key holds "ProxiedConnect" exactly once is merged in place with
    // the adapter connection under the counterpart key.
    CAppParamGroup* pConnections = ChildGroup(pModule, EDS_CONNECTIONMANAGER);
    CAppParamGroup* pAdapterConnections = ChildGroup(pAdapter, EDS_CONNECTIONMANAGER);
    if (pConnections != nullptr && pAdapterConnections != nullptr) {
        const CStringArray astrKeys = KeysOf<CUserParamConnection>(pConnections);
        for (INT_PTR i = 0; i < astrKeys.GetSize(); ++i) {
            if (!ContainsOnce(astrKeys[i], "ProxiedConnect"))
                continue;
            auto* pProxy = dynamic_cast<CUserParamConnection*>(
                pAdapterConnections->_GetAt(Counterpart(astrKeys[i], "ProxiedConnect", "ProxyConnect")));
            auto* pProxied = dynamic_cast<CUserParamConnection*>(pConnections->_GetAt(astrKeys[i]));
            if (pProxy != nullptr && pProxied != nullptr)
                MergeProxyConnection(pProxy, pProxied);
        }
    }
    CAppParamGroup* pAssemblies = ChildGroup(pModule, EDS_ASSEMBLY);
    CAppParamGroup* pAdapterAssemblies = ChildGroup(pAdapter, EDS_ASSEMBLY);
    if (pAssemblies != nullptr && pAdapterAssemblies != nullptr) {
        // Only proxy entries are listed: "ProxiedAssem7" pairs with the adapter's "ProxyAssem7",
        // and "ProxiedAssemExa2" pairs with "ProxyAssemExa2".
        const CStringArray astrKeys = KeysOf<CUserParamProx>(pAssemblies);
        for (INT_PTR i = 0; i < astrKeys.GetSize(); ++i) {
            CString strCounterpart;
            if (ContainsOnce(astrKeys[i], "ProxiedAssemExa"))
                strCounterpart = Counterpart(astrKeys[i], "ProxiedAssemExa", "ProxyAssemExa");
            else if (ContainsOnce(astrKeys[i], "ProxiedAssem"))
                strCounterpart = Counterpart(astrKeys[i], "ProxiedAssem", "ProxyAssem");
            else
                continue;
            auto* pProxy = dynamic_cast<CUserParamProx*>(pAdapterAssemblies->_GetAt(strCounterpart));
            auto* pProxied = dynamic_cast<CUserParamProx*>(pAssemblies->_GetAt(astrKeys[i]));
            if (pProxy != nullptr && pProxied != nullptr)
                MergeProxyAssembly(pProxy, pProxied, pAssemblies);
        }
    }
    // Only a BOOL equal to exactly 1 merges parameters; any other value, nonzero ones included,
    // stops after connections and assemblies.
    if (bMergeParams != 1)
        return;
    CAppParamGroup* pParams = ChildGroup(pModule, EDS_PARAMS);
    CAppParamGroup* pAdapterParams = ChildGroup(pAdapter, EDS_PARAMS);
    if (pParams == nullptr || pAdapterParams == nullptr)
        return;
    // "ProxiedParam4" pairs with the adapter's "ProxyParam4". The adapter group is also passed on,
    // so the size adder can be found there.
    const CStringArray astrKeys = KeysOf<CUserParamProx>(pParams);
    for (INT_PTR i = 0; i < astrKeys.GetSize(); ++i) {
        if (!ContainsOnce(astrKeys[i], "ProxiedParam"))
            continue;
        auto* pProxy = dynamic_cast<CUserParamProx*>(
            pAdapterParams->_GetAt(Counterpart(astrKeys[i], "ProxiedParam", "ProxyParam")));
        auto* pProxied = dynamic_cast<CUserParamProx*>(pParams->_GetAt(astrKeys[i]));
        if (pProxy != nullptr && pProxied != nullptr)
            MergeProxyParam(pProxy, pProxied, pParams, pAdapterParams);
    }
}
