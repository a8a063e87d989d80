/*
 * Holds the application's resource tree: a parameter group of profiles, each keyed by a class
 * name, plus an image list of 16x16 icons with a map from an upper-cased "class_name" key to an
 * image index. Init creates the image list, adds the built-in icon table and then passes itself to
 * CAppDynamic::ResourcesInit, so it must run before icons are looked up. Property lookups go from
 * a parameter to its profile (by alias, else by class name), then along the chain of SYS_DEFAULT
 * profiles until an entry is found. GetLink walks the numbered SYS_LINK entries of a profile, and
 * the sheet handlers are one process-wide set of replaceable callbacks.
 */
#include "vantor/AppResources.h"
#include "ResourceSheets.h"

#include "vantor/AppDebug.h"
#include "vantor/AppKeyToPtr.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppStreamBin.h"
#include "vantor/AppLog.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"

#include <iterator>
#include <memory>
#include <set>
#include <string>

IMPLEMENT_DYNCREATE(CAppResources, CAppParamGroup)

IMPLEMENT_REGISTER_CLASS(CAppResources, "")

namespace {

// Each row becomes the key UPPER(class)_UPPER(name). The row with an empty class and name yields
// "_", the last fallback of GetImageIndex. The Tree Line and Tree Node rows with name RO give a
// second key for the same resource id.
const CAppResources::ST_ICON_ID kBuiltInIcons[] = {
    {"Tags", "", 13625},
    {"Tag", "", 13624},
    {"Book", "", 13610},
    {"Books", "", 13611},
    {"Books2", "", 13612},
    {"BroadCast", "", 13629},
    {"Padlock", "", 13613},
    {"Open PadLock", "", 13608},
    {"Board", "", 13615},
    {"Channel", "", 13616},
    {"", "", 13577},
    {"Library", "", 13617},
    {"Equipment Library 1", "", 13618},
    {"Equipment Library 2", "", 13619},
    {"Equipment Network", "", 13628},
    {"Equipment Active", "", 13628},
    {"Equipment InActive", "", 13627},
    {"Expert", "", 13630},
    {"Folder Info", "", 13614},
    {"Info", "", 13609},
    {"Module", "", 13621},
    {"Modules Inactifs", "", 13622},
    {"Modules", "", 13620},
    {"Network", "", 13623},
    {"None", "", 13607},
    {"Layer", "", 13626},
    {"Tree Line", "", 13632},
    {"Tree Line", "RO", 13632},
    {"Tree Node", "", 13631},
    {"Tree Node", "RO", 13631},
};

// Works on a copy and returns it upper-cased, so icon keys and the loop check in
// _LookupWithDefault ignore case.
CString Upper(CString str)
{
    str.MakeUpper();
    return str;
}

} // namespace

CAppResources::CAppResources()
{
    SetAlias("CAppParamGroup");
    SetName("Resources");
}

CAppResources::~CAppResources()
{
    // The tree goes first: profile entries may still point at the map's owner.
    RemoveAll();
}

// Creates the profile keyed "CAppResources", which FindProfile can reach through the class name.
void CAppResources::_ResourcesInit(CAppResources* pResources)
{
    if (pResources == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    pResources->CreateProfile("CAppResources");
}

// The image list must exist before AddIcon runs, and a failed creation throws "Memory error".
void CAppResources::Init()
{
    SetName("Resources");
    if (!m_imageList.Create(16, 16, 0, 32))
        throw CAppException(__FILE__, __LINE__, "Memory error");
    AddIcon(kBuiltInIcons, static_cast<UINT>(std::size(kBuiltInIcons)));
    CAppDynamic::ResourcesInit(this);
}

// Adds an empty group with EN_ADD_KEY; a null answer from SetAt throws, so callers never receive
// null.
CAppParamGroup* CAppResources::CreateProfile(CString strKey)
{
    CAppParamGroup* pProfile = SetAt(strKey, new CAppParamGroup(), EN_ADD_KEY);
    if (pProfile == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    return pProfile;
}

// The alias is tried first and must name an entry that is a group. A non-empty alias that fails is
// traced, and the class name is tried next. If neither gives a group the method throws, so it
// never returns null.
CAppParamGroup* CAppResources::FindProfile(CAppParam* pParam)
{
    if (pParam == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParam* pFound = nullptr;
    const CString strAlias = pParam->GetAlias();
    if (!strAlias.IsEmpty()) {
        if (GetAt(strAlias, pFound) && pFound->GetGroup() != nullptr)
            return pFound->GetGroup();
        CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
        pLogger->Info(__FILE__, __LINE__);
        pLogger->Trace("Bad Alias:%s for key:%s on resources:%s", strAlias, pParam->GetKey(), GetKey());
    }
    if (GetAt(pParam->GetClassNameA(), pFound) && pFound->GetGroup() != nullptr)
        return pFound->GetGroup();
    throw CAppException(__FILE__, __LINE__, "Bad pointer");
}

// Follows "<key>\SYS_DEFAULT": that entry's name is an alias which CAppDynamic, given "Param ",
// turns into a class name, and the profile under that class is the default. Any missing step
// returns null, which ends a default chain.
CAppParamGroup* CAppResources::DefaultProfile(CString strKey)
{
    CAppParam* pEntry = nullptr;
    if (strKey.IsEmpty() || !GetAt(strKey + "\\SYS_DEFAULT", pEntry))
        return nullptr;
    const CString strClass = CAppDynamic::GetClassByAlias(pEntry->GetName(nullptr), "Param ");
    CAppParam* pProfile = nullptr;
    if (strClass.IsEmpty() || !GetAt(strClass, pProfile))
        return nullptr;
    return pProfile->GetGroup();
}

// A profile with no parent cannot sit in this tree, so it yields null.
CAppParam* CAppResources::_LookupWithDefault(CAppParamGroup* pProfile, const CString& strName)
{
    if (pProfile == nullptr || pProfile->GetParent() == nullptr)
        return nullptr;

    // A profile nested in a class profile is searched as a key path there.
    CString strPath = strName;
    // Climbs from a nested profile to the one directly under this tree, prefixing each key it
    // passes. E.g. profile B inside class profile A, searched for NAME, becomes a search of A for
    // "B\NAME". Reaching a parentless profile first gives null.
    CAppParamGroup* pClassProfile = pProfile;
    while (pClassProfile->GetParent() != this) {
        strPath = pClassProfile->GetKey() + "\\" + strPath;
        pClassProfile = pClassProfile->GetParent();
        if (pClassProfile == nullptr || pClassProfile->GetParent() == nullptr)
            return nullptr;
    }

    // A chain of defaults that comes back to a profile already searched is a
    // fault of the profiles: it is reported and the search ends there.
    std::set<std::string> seen;
    for (CAppParamGroup* pSearch = pClassProfile; pSearch != nullptr;) {
        // Keys are stored upper-cased, so a chain that returns to a key spelled in another case
        // still counts as a loop.
        if (!seen.insert(static_cast<const char*>(Upper(pSearch->GetKey()))).second) {
            const CString strText = CheckedFormat(VantorLoadString(IDS_APP_DEFAULT_LOOP), pClassProfile->GetKey(),
                pSearch->GetKey());
            CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
            pLogger->Info(__FILE__, __LINE__);
            pLogger->Trace("%s", strText);
            CAppLog::DisplayErrorMessage(strText);
            return nullptr;
        }
        CAppParam* pFound = nullptr;
        // The first hit wins: the class profile itself, then each default in turn.
        if (pSearch->GetAt(strPath, pFound))
            return pFound;
        pSearch = DefaultProfile(pSearch->GetKey());
    }
    return nullptr;
}

// The found entry's name is the value; the answer is FALSE when LookupWithDefault finds nothing.
BOOL CAppResources::FindNameWithDefault(CAppParamGroup* pProfile, CString strName, CString& strValue)
{
    CAppParam* pEntry = nullptr;
    if (!LookupWithDefault(pProfile, strName, pEntry))
        return FALSE;
    strValue = pEntry->GetName(nullptr);
    return TRUE;
}

// A rule wins over a stored value. "<property>_RULE" in the profile gives a CAppRuleValue that
// computes the value and is deleted after use. Otherwise "<property>_VALUE" is looked up through
// the defaults. E.g. SYS_ICON tries SYS_ICON_RULE, then SYS_ICON_VALUE. FindProfile throws when
// the parameter has no profile.
BOOL CAppResources::Load(CString& strValue, CAppParam* pParam, CString strProperty)
{
    CAppParamGroup* pProfile = FindProfile(pParam);
    CAppRuleValue* pRule = nullptr;
    if (LoadRule(pRule, strProperty + "_RULE", pProfile)) {
        std::unique_ptr<CAppRuleValue> pHold(pRule);
        strValue = pRule->GetValue(pParam);
        return TRUE;
    }
    return FindNameWithDefault(pProfile, strProperty + "_VALUE", strValue);
}

CString CAppResources::IconKey(const CString& strClass, const CString& strName)
{
    return Upper(strClass + "_" + strName);
}

// Falls back in steps: the exact key, then the class with an empty name, then "_", and it throws
// only when all three miss. E.g. class Foo with name x tries "FOO_X", "FOO_", then "_". The index
// is kept in the map as a pointer-sized integer.
UINT CAppResources::GetImageIndex(CString strClass, CString strName)
{
    void* pIndex = nullptr;
    if (m_mapIcons.Lookup(IconKey(strClass, strName), pIndex))
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(pIndex));
    if (!strName.IsEmpty())
        return GetImageIndex(strClass, CString());
    if (m_mapIcons.Lookup("_", pIndex))
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(pIndex));
    throw CAppException(__FILE__, __LINE__, "Error");
}

// The class comes from the parameter's SYS_ICON property. When Load finds nothing the class stays
// empty, so a name x leads to the keys "_X" and then "_".
UINT CAppResources::GetImageIndex(CAppParam* pParam, CString strName)
{
    CString strClass;
    Load(strClass, pParam, "SYS_ICON");
    return GetImageIndex(strClass, strName);
}

// A duplicate key keeps the first image and only traces when bWarning is set. The new index is the
// image count read before Add, e.g. with 5 images the icon gets index 5. If Add fails, no key is
// stored. The handle is destroyed whether or not it was added.
void CAppResources::AddIcon(CString strClass, CString strName, HAPPICON hIcon, BOOL bWarning)
{
    if (hIcon == nullptr)
        throw CAppException(__FILE__, __LINE__, "Icon error");
    const CString strKey = IconKey(strClass, strName);
    void* pIndex = nullptr;
    if (m_mapIcons.Lookup(strKey, pIndex)) {
        if (bWarning) {
            CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
            pLogger->Info(__FILE__, __LINE__);
            pLogger->Trace("Ajout icon error name:%s id : %u", strKey,
                static_cast<UINT>(reinterpret_cast<uintptr_t>(pIndex)));
        }
    } else {
        const int nIndex = m_imageList.GetImageCount();
        if (m_imageList.Add(hIcon) >= 0)
            m_mapIcons.SetAt(strKey, reinterpret_cast<void*>(static_cast<uintptr_t>(nIndex)));
    }
    CAppImageList::DestroyIcon(hIcon);
}

void CAppResources::AddIcon(CString strClass, CString strName, UINT nResourceId, BOOL bWarning)
{
    AddIcon(strClass, strName, CAppImageList::LoadIconResource(nResourceId), bWarning);
}

void CAppResources::AddIcon(CString strClass, CString strName, CString strFile)
{
    AddIcon(strClass, strName, CAppImageList::LoadIconFile(strFile, 16, 16), TRUE);
}

// A null table adds nothing, and a null class or name field counts as an empty string.
void CAppResources::AddIcon(const ST_ICON_ID* pTable, UINT nCount)
{
    if (pTable == nullptr)
        return;
    for (UINT i = 0; i < nCount; ++i)
        AddIcon(pTable[i].pszClass ? pTable[i].pszClass : "", pTable[i].pszName ? pTable[i].pszName : "",
            pTable[i].nId, TRUE);
}

namespace ResourceSheets {
// A function-local static, so the handlers exist from first use and every CAppResources shares the
// one set.
CAppResources::ST_SHEET_HANDLERS& SheetHandlers()
{
    static CAppResources::ST_SHEET_HANDLERS s_handlers;
    return s_handlers;
}

// Answers whether at least one link would show. With no profile given, FindProfile looks one up
// and may throw. The SYS_INIT rule, if any, gets the parameter, vets the links through GetLink and
// is deleted on return. Only the first link from index 0 is needed.
BOOL HasSheetLinks(CAppResources* pResources, CAppParam* pParam, CAppParamGroup* pProfile)
{
    if (pProfile == nullptr)
        pProfile = pResources->FindProfile(pParam);
    CAppRuleInitParam* pInitRaw = nullptr;
    pResources->LoadRule(pInitRaw, "SYS_INIT", pProfile);
    std::unique_ptr<CAppRuleInitParam> pInit(pInitRaw);
    if (pInit)
        pInit->SetParam(pParam);
    UINT nIndex = 0;
    return pResources->GetLink(pProfile, nIndex, pInit.get()) != nullptr ? TRUE : FALSE;
}
} // namespace ResourceSheets

using ResourceSheets::SheetHandlers;

// Swaps in the new handlers and returns the old set, so a caller can put them back later.
CAppResources::ST_SHEET_HANDLERS CAppResources::SetSheetHandlers(ST_SHEET_HANDLERS handlers)
{
    ST_SHEET_HANDLERS previous = SheetHandlers();
    SheetHandlers() = std::move(handlers);
    return previous;
}

// Walks SYS_LINK_0, SYS_LINK_1 and onward from nIndex, leaving nIndex one past the entry returned
// so the next call continues after it. The first missing number ends the walk with null. An entry
// is skipped when its name is empty, when it needs any of the mode bits 0x04 to 0x20 this tree
// lacks, or when the rule's ShowLink refuses it. E.g. from 0, with SYS_LINK_0 unnamed and
// SYS_LINK_1 valid, SYS_LINK_1 is returned and nIndex becomes 2.
CAppParamGroup* CAppResources::GetLink(CAppParamGroup* pProfile, UINT& nIndex, CAppRuleInitParam* pRule)
{
    if (pProfile == nullptr)
        return nullptr;
    for (;;) {
        CString strKey;
        strKey.Format("%s_%u", "SYS_LINK", nIndex);
        ++nIndex;
        CAppParamGroup* pEntry = nullptr;
        if (!LookupWithDefault(pProfile, strKey, pEntry) || pEntry == nullptr)
            return nullptr;
        if (pEntry->GetName(nullptr).IsEmpty())
            continue;
        bool bMissingMode = false;
        for (UINT nBit : {0x04u, 0x08u, 0x10u, 0x20u})
            if (pEntry->IsFlagsEnable(nBit) && !IsFlagsEnable(nBit))
                bMissingMode = true;
        if (bMissingMode)
            continue;
        if (pRule != nullptr) {
            pRule->SetProfile(pEntry);
            if (!pRule->ShowLink())
                continue;
        }
        return pEntry;
    }
}
