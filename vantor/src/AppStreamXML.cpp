/*
 * Reads and writes parameter trees as XML. Saving creates a root, and each parameter gets a
 * SaveRecord that opens a "Param" element; the parameter's Serialize then calls back once per
 * member and value index, producing Property, Array, BitField and nested Param elements. Loading
 * swaps in a fresh g_guard and makes a LoadStream that registers itself, takes its document from a
 * cache shared by the load and fills any Resources profiles. GetParam finds an element by Key, and
 * ReadParam builds the parameter its tag names, whose Serialize pulls members through a
 * LoadRecord. Reference elements open more streams, and Load deletes every stream it registered
 * before restoring the outer g_guard.
 */
#include "vantor/AppStreamXML.h"

#include "vantor/AppDebug.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppResources.h"

#include "ResourceSheets.h"

#include "platform/Resource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TypeCodes.h"

namespace {

using namespace TypeCodes;

// Bits added with ModifyFlags(0, ...): hidden goes on dummy elements and hidden references,
// no-data only on a dummy that has a Data attribute.
constexpr UINT kFlagHidden = 0x1;
constexpr UINT kFlagNoData = 0x100;

// Kinds of parameter elements.
enum EN_PARAM_TAG : UINT { EN_TAG_BY_TYPE, EN_TAG_DUMMY, EN_TAG_HIDDEN_REF, EN_TAG_REF, EN_TAG_GROUP, EN_TAG_VALUE, EN_TAG_LIST_KEY };

// A tag and its kind; tags are matched without regard to case. The tables are
// a handful of entries, read for every element: a walk beats a hashed lookup.
struct ST_TAG
{
    const char* pszTag;
    // An EN_PARAM_TAG value in kParamTags and an EN_FIELD value in the field tables.
    UINT nKind;
};

// Tags and field names are plain ASCII: their case is folded here, inline, as
// the C locale's upper-casing does; most pairs differ at the first letter.
bool EqualNoCase(const char* a, const char* b)
{
    // Only a to z are folded; every other byte, including bytes of 0x80 and above, is compared as
    // it is.
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        // Bytes that differ in more than the case bit (0x20) differ in any case:
        // most pairs end there, without folding either.
        if (ca != cb && (((ca ^ cb) & ~0x20u) != 0 || upper(ca) != upper(cb)))
            return false;
        // Reaching the end of a with no mismatch means b ended too, because 0 and 0x20 pass the
        // first test but fail the fold. For example "param" and "PARAM" match, since 'p'^'P' is
        // 0x20 and both fold to 'P'. '@' (0x40) and '`' (0x60) differ only in bit 0x20 but fold to
        // different bytes, so they do not match.
        if (ca == 0)
            return true;
    }
}

// A linear walk where the first matching entry wins; nKind is written only on a match and is left
// as it was when FALSE is returned.
template <size_t N>
BOOL FindTag(const ST_TAG (&table)[N], const char* pszTag, UINT& nKind)
{
    for (const ST_TAG& entry : table) {
        if (EqualNoCase(entry.pszTag, pszTag)) {
            nKind = entry.nKind;
            return TRUE;
        }
    }
    return FALSE;
}

// Several tags share a kind: Resources, Group, Link and Page all build a plain CAppParamGroup, and
// Filter reads like ListKey.
constexpr ST_TAG kParamTags[] = {{"Param", EN_TAG_BY_TYPE}, {"Dummy", EN_TAG_DUMMY}, {"DummyRef", EN_TAG_HIDDEN_REF},
    {"ParamRef", EN_TAG_REF}, {"Resources", EN_TAG_GROUP}, {"Group", EN_TAG_GROUP}, {"Link", EN_TAG_GROUP},
    {"Page", EN_TAG_GROUP}, {"Define", EN_TAG_VALUE}, {"ListKey", EN_TAG_LIST_KEY}, {"Filter", EN_TAG_LIST_KEY}};

using R = CAppStreamXML::LoadRecord;

// The tag of a member's named child decides how the member is read. The four parameter tags all
// become a parameter list, whose entries ReadParam reads.
constexpr ST_TAG kFieldTags[] = {{"Property", R::EN_FIELD_PROPERTY}, {"Dummy", R::EN_FIELD_PARAM_LIST},
    {"DummyRef", R::EN_FIELD_PARAM_LIST}, {"Param", R::EN_FIELD_PARAM_LIST}, {"ParamRef", R::EN_FIELD_PARAM_LIST},
    {"Array", R::EN_FIELD_ARRAY}, {"BitField", R::EN_FIELD_BIT_FIELD}};

// Fields that need no element of their own: they are read from the
// parameter element itself.
constexpr ST_TAG kImplicitFields[] = {{"Param", R::EN_FIELD_PARAM_LIST}, {"List", R::EN_FIELD_ARRAY}};

// The registry of the load streams; what is left in it when the library
// unloads is destroyed then.
CAppPtrInArray<CAppStreamXML::LoadStream>& Registry()
{
    // A function-local static, so the registry is built on first use by any stream or by Load.
    static CAppPtrInArray<CAppStreamXML::LoadStream> registry(TRUE);
    return registry;
}

// What a load is reading now: the top-level elements being read (file and key,
// upper-cased), so that an element that comes back to itself ends, and the
// nesting depth, so that a deep file cannot exhaust the stack.
struct ST_LOAD_GUARD
{
    // Holds "FILE|KEY" ids, upper-cased, of the GetParam calls still running; an id is pushed
    // before its element is read and popped after.
    std::vector<CString> stack;
    UINT nDepth = 0;
    UINT nElements = 0; // parameter elements read, references multiply them
    // The classes the "Type" texts of this load named: a file names a handful
    // of them hundreds of times, and the registry does not change while it loads.
    struct ST_PARAM_CLASS
    {
        std::string strType;
        CString strClass;
        // The class found for the text; strClass is kept only for the message when CreateObject
        // returns null.
        CRuntimeClass* pClass;
    };
    std::vector<ST_PARAM_CLASS> paramClasses;
};
// Each Load exchanges this for a fresh value and puts the old one back on both exits. A load
// started from inside another one therefore counts depth, elements and classes on its own, and the
// outer load resumes with its own values.
ST_LOAD_GUARD g_guard;
// Read by ReadParam for every element, so a change through SetElementLimit applies from the next
// element read.
UINT g_nElementLimit = CAppStreamXML::MAX_ELEMENTS;

class DepthGuard
{
public:
    explicit DepthGuard(const CAppStreamXML::LoadStream& stream)
    {
        // The count goes up before the check and is undone here. A constructor that throws never
        // runs its destructor, so the count would otherwise stay one too high.
        if (++g_guard.nDepth > CAppStreamXML::MAX_DEPTH) {
            --g_guard.nDepth;
            APP_THROW("Nesting deeper than %u levels on file : %s", CAppStreamXML::MAX_DEPTH, stream.GetFileName());
        }
    }
    ~DepthGuard() { --g_guard.nDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// A new parameter of the class a "Type" text names ("Numeric", "Param Numeric"
// or a class name).
CAppParam* NewParamOfType(const char* pszType)
{
    // The lookup compares the exact text, so "numeric" and "Numeric" make two entries for the same
    // class.
    auto& classes = g_guard.paramClasses;
    auto found = std::find_if(classes.begin(), classes.end(),
        [pszType](const ST_LOAD_GUARD::ST_PARAM_CLASS& entry) { return entry.strType == pszType; });
    if (found == classes.end()) {
        const CString strClass = CAppDynamic::GetClassByAlias(CString(pszType), "Param ");
        CRuntimeClass* pClass = CAppDynamic::FindRegisterClass(strClass, CAppParam::GetThisClass());
        if (pClass == nullptr)
            APP_THROW("%s is not a CAppParamXXX or an alias of CAppParamXXX", strClass);
        // Only a text that resolved to a class is cached; a failing text is resolved again, and
        // throws again, each time it appears.
        found = classes.insert(classes.end(), {pszType, strClass, pClass});
    }
    // A new object is made for every element; only the class lookup is shared.
    CAppParam* pNew = static_cast<CAppParam*>(found->pClass->CreateObject());
    if (pNew == nullptr)
        APP_THROW("%s is not a CAppParamXXX or an alias of CAppParamXXX", found->strClass);
    return pNew;
}

// The attributes of a parameter element, read in one walk of them: those the
// parameter takes, then those that choose its class.
enum EN_ATTRIBUT : UINT { EN_ATTR_NAME, EN_ATTR_VALUE, EN_ATTR_ALIAS, EN_ATTR_HELP, EN_ATTR_FLAGS, EN_ATTR_KEY,
    // Type and Data come last, so ReadAttribut can pass EN_ATTR_TYPE as the count and fetch only
    // the seven attributes a parameter takes.
    EN_ATTR_PARENT, EN_ATTR_TYPE, EN_ATTR_DATA, EN_ATTR_COUNT };
constexpr const char* kAttributNames[EN_ATTR_COUNT] = {"Name", "Value", "Alias", "Help", "Flags", "Key", "Parent",
    "Type", "Data"};

// The parameter takes the attributes its element has (texts null when absent).
void TakeAttributs(CAppParam* pParam, const char* const* apszText)
{
    // Absent attributes leave the parameter's own values, including what its Serialize just read,
    // in place.
    if (apszText[EN_ATTR_NAME] != nullptr)
        pParam->SetName(apszText[EN_ATTR_NAME]);
    if (apszText[EN_ATTR_VALUE] != nullptr)
        pParam->SetVariant(CAppVariant(CString(apszText[EN_ATTR_VALUE])));
    if (apszText[EN_ATTR_ALIAS] != nullptr)
        pParam->SetAlias(apszText[EN_ATTR_ALIAS]);
    if (apszText[EN_ATTR_HELP] != nullptr)
        pParam->SetHelp(apszText[EN_ATTR_HELP]);
    // The Flags text is converted through CAppVariant and its bits are only added, never cleared.
    if (apszText[EN_ATTR_FLAGS] != nullptr)
        pParam->ModifyFlags(0, static_cast<DWORD>(CAppVariant(CString(apszText[EN_ATTR_FLAGS]))));
    if (apszText[EN_ATTR_KEY] != nullptr)
        pParam->SetKey(apszText[EN_ATTR_KEY]);
    // Parent applies only to a parameter that is a group; on any other parameter it is ignored.
    if (CAppParamGroup* pGroup = pParam->GetGroup()) {
        if (apszText[EN_ATTR_PARENT] != nullptr)
            pGroup->SetRef(apszText[EN_ATTR_PARENT]);
    }
}

// In French a text attribute's "_fr" variant, when the element has one, stands for it.
const char* LocalText(const CAppToolsXML::Element& element, const char* pszName, const char* pszText)
{
    // An absent text stays absent: an element that has only Name_fr and no Name gets no name, even
    // in French.
    if (pszText == nullptr || GetResourceLanguage() != LANGUAGE_FRENCH)
        return pszText;
    const char* pszFrench = element.FindAttribut((std::string(pszName) + "_fr").c_str());
    return pszFrench != nullptr ? pszFrench : pszText;
}

// The element's attributes of the first nCount names, a name and a help text in the language's variant.
void FindAttributTexts(const CAppToolsXML::Element& element, size_t nCount, const char** apszText)
{
    // Only the first nCount slots are filled; Name and Help are then swapped for their "_fr"
    // variants where LocalText finds one.
    element.FindAttributs(kAttributNames, nCount, apszText);
    for (const UINT nText : {EN_ATTR_NAME, EN_ATTR_HELP})
        apszText[nText] = LocalText(element, kAttributNames[nText], apszText[nText]);
}

CString AttributText(const CAppToolsXML::Element& element, const char* pszName, BOOL& bPresent)
{
    // bPresent tells an absent attribute from an empty one, which the callers treat differently.
    const char* pszText = element.FindAttribut(pszName);
    bPresent = pszText != nullptr;
    return bPresent ? CString(pszText) : CString();
}

// A file named by a reference stays in the XML folder.
BOOL IsPlainFileName(const CString& strName)
{
    // "a..b" is rejected as well, because any ".", slash or backslash sequence that could leave
    // the folder ends the check with FALSE.
    if (strName.IsEmpty() || strName == "." || strName == "..")
        return FALSE;
    return strName.FindOneOf("/\\") < 0 && strName.Find("..") < 0 ? TRUE : FALSE;
}

} // namespace

// ---------------------------------------------------------------------------
// Writer

BOOL CAppStreamXML::Save(CString strFileName, CAppParam* pParam)
{
    // An empty name writes nothing.
    if (strFileName.IsEmpty())
        return FALSE;
    SaveStream stream;
    return stream.Serialize(strFileName, pParam);
}

BOOL CAppStreamXML::SaveStream::Serialize(CString strFileName, CAppParam* pParam)
{
    CAppToolsXML::Element root;
    // The root is created even when pParam is null, so an empty document is saved.
    Create(root);
    if (pParam != nullptr) {
        SaveRecord record(this, &root, pParam);
        pParam->Serialize(&record);
    }
    return Save(strFileName);
}

CAppStreamXML::SaveRecord::SaveRecord(SaveStream* pStream, CAppToolsXML::Element* pParent, CAppParam* pParam)
{
    Init(pStream, pParent, pParam);
}

CAppStreamXML::SaveRecord::SaveRecord(SaveRecord* pParent, CAppParam* pParam)
{
    if (pParent == nullptr)
        APP_THROW("Bad pointer");
    // A child's Param element is nested inside the parent's parameter element.
    Init(pParent->m_pStream, &pParent->m_eltParam, pParam);
}

CAppStreamXML::SaveRecord::SaveRecord(const SaveRecord& other) = default;
CAppStreamXML::SaveRecord& CAppStreamXML::SaveRecord::operator=(const SaveRecord& other) = default;
CAppStreamXML::SaveRecord::~SaveRecord() = default;

void CAppStreamXML::SaveRecord::Init(SaveStream* pStream, CAppToolsXML::Element* pParent, CAppParam* pParam)
{
    if (pStream == nullptr || pParent == nullptr || pParam == nullptr)
        APP_THROW("Bad pointer");
    m_pStream = pStream;
    // The Type attribute holds the class's alias, which NewParamOfType resolves back to the class
    // on loading.
    pStream->CreateElement("Param", m_eltParam, pParent);
    pStream->CreateAttribut("Type", CAppVariant(CAppDynamic::GetAliasByClass(pParam->GetClassNameA())), &m_eltParam);
}

void CAppStreamXML::SaveRecord::WriteValue(const CAppVariant& value, UINT nIndex)
{
    // Array values must come in index order from 0: index 0 opens the Array element in m_eltField,
    // and every index appends an Element child to it.
    if (GetType() & kVtArray) {
        if (nIndex == 0) {
            m_pStream->CreateElement("Array", m_eltField, &m_eltParam);
            m_pStream->CreateAttribut("Name", CAppVariant(GetName()), &m_eltField);
        }
        CAppToolsXML::Element element;
        m_pStream->CreateElement("Element", element, &m_eltField);
        m_pStream->CreateAttribut("Value", value, &element);
        return;
    }
    // A scalar member has only index 0.
    if (nIndex != 0)
        APP_THROW("Error");
    m_pStream->CreateElement("Property", m_eltField, &m_eltParam);
    m_pStream->CreateAttribut("Name", CAppVariant(GetName()), &m_eltField);
    m_pStream->CreateAttribut("Value", value, &m_eltField);
}

void CAppStreamXML::SaveRecord::Serialize(void* pData, UINT nIndex)
{
    if (pData == nullptr)
        APP_THROW("Bad pointer");
    const UINT nCode = GetType() & ~kVtArray;
    CAppVariant value;
    switch (nCode) {
    // Each parameter value gets its own SaveRecord, so an array of parameters becomes sibling
    // Param elements inside this one.
    case kCodeParam: {
        CAppParam* pChild = *static_cast<CAppParam**>(pData);
        SaveRecord record(this, pChild);
        pChild->Serialize(&record);
        return;
    }
    case kCodeFlags: {
        const DWORD dwFlags = *static_cast<CAppTools::Flags*>(pData);
        // A zero flag set writes no BitField element.
        if (dwFlags == 0)
            return;
        m_pStream->CreateElement("BitField", m_eltField, &m_eltParam);
        m_pStream->CreateAttribut("Name", CAppVariant(GetName()), &m_eltField);
        // One Bit element per set bit, holding its position; for example 0x5 gives Set="0" and
        // Set="2".
        for (UINT nBit = 0; nBit < 32; ++nBit) {
            if ((dwFlags & (1u << nBit)) == 0)
                continue;
            CAppToolsXML::Element bit;
            m_pStream->CreateElement("Bit", bit, &m_eltField);
            CString strBit;
            strBit.Format("%u", nBit);
            m_pStream->CreateAttribut("Set", CAppVariant(strBit), &bit);
        }
        return;
    }
    case kCodeType:
        if (nIndex != 0)
            APP_THROW("Error");
        m_pStream->CreateElement("Property", m_eltField, &m_eltParam);
        m_pStream->CreateAttribut("Name", CAppVariant(GetName()), &m_eltField);
        m_pStream->CreateAttribut("Value",
            CAppVariant(CAppTools::VtToString(static_cast<CAppTools::Type*>(pData)->Get())), &m_eltField);
        return;
    case kCodeString: {
        const CString& strText = *static_cast<CString*>(pData);
        // A string member named Key, in any case, becomes the element's Key attribute, which
        // GetParam selects by on loading.
        if (GetName().CompareNoCase("Key") == 0) {
            m_pStream->CreateAttribut("Key", CAppVariant(strText), &m_eltParam);
            return;
        }
        // Empty scalar strings are skipped, but array entries are always written so that later
        // entries keep their positions.
        if (!(GetType() & kVtArray) && strText.IsEmpty())
            return;
        value = strText;
        break;
    }
    // Integers are written in decimal, also when 0.
    case kVtI1: value.vt = VT_I4; value.lVal = *static_cast<signed char*>(pData); break;
    case kVtI2: value.vt = VT_I4; value.lVal = *static_cast<SHORT*>(pData); break;
    case kVtI4: value.vt = VT_I4; value.lVal = *static_cast<LONG*>(pData); break;
    case kVtUI1: value.vt = VT_UI4; value.ulVal = *static_cast<BYTE*>(pData); break;
    case kVtUI2: value.vt = VT_UI4; value.ulVal = *static_cast<USHORT*>(pData); break;
    case kVtUI4: value.vt = VT_UI4; value.ulVal = *static_cast<DWORD*>(pData); break;
    case kVtVariant: value = *static_cast<CAppVariant*>(pData); break;
    // 64-bit members get a decimal text that the reader takes back.
    case kVtI8: {
        CString strText;
        strText.Format("%lld", static_cast<long long>(*static_cast<LONGLONG*>(pData)));
        value = strText;
        break;
    }
    case kVtUI8: {
        CString strText;
        strText.Format("%llu", static_cast<unsigned long long>(*static_cast<ULONGLONG*>(pData)));
        value = strText;
        break;
    }
    // Other codes write an empty variant as the value.
    default: break;
    }
    WriteValue(value, nIndex);
}

// ---------------------------------------------------------------------------
// Reader: the entry point

CAppParamGroup* CAppStreamXML::Load(CString strFileName, CAppResources* pResources, CString strKey)
{
    if (strFileName.IsEmpty())
        return nullptr;
    CAppToolsXML::SchemaCollection schema;
    // A schema that cannot be set up ends the load with null rather than an exception.
    if (!schema.Create() || !schema.Add("", "EIP-schDescription"))
        return nullptr;
    // One cache for the whole load, so a file that many references name is parsed once.
    DocumentCache cache(TRUE);

    // Streams registered before this load belong to an outer one.
    const INT_PTR nFirstStream = Registry().GetSize();
    ST_LOAD_GUARD outerGuard = std::exchange(g_guard, ST_LOAD_GUARD());
    // Deletes only the streams registered after nFirstStream, newest first, including every stream
    // a reference opened; an outer load's streams stay.
    auto removeStreams = [nFirstStream] {
        CAppPtrInArray<LoadStream>& registry = Registry();
        while (registry.GetSize() > nFirstStream) {
            LoadStream* pStream = registry.GetAt(registry.GetSize() - 1);
            registry.RemoveAt(registry.GetSize() - 1);
            delete pStream;
        }
    };

    CAppParam* pResult = nullptr;
    try {
        LoadStream* pStream = new LoadStream(strFileName, pResources, &cache, &schema);
        pStream->GetParam(pResult, strKey);
        CAppParamGroup* pGroup = pResult != nullptr ? pResult->GetGroup() : nullptr;
        // Only a group may be handed out as one.
        if (pGroup == nullptr || pGroup != pResult)
            APP_THROW("%s is not a group on file : %s", strKey, pStream->GetFileName());
        if (pResources != nullptr) {
            // The returned group takes the key it was asked for.
            pResult->SetKey(strKey);
            // The debug mark: a tree that allows it, loaded with the left Control key held, lets
            // the left Shift key open the debug sheet.
            if (pResult->IsFlagsEnable(CAppResources::EN_MODE_DEBUG) && ResourceSheets::IsDebugKeyHeld())
                pResources->ModifyFlags(0, CAppResources::EN_MODE_DEBUG);
            if (pResources->GetKey().IsEmpty())
                pResources->SetKey(strFileName);
            // The tree is checked first, then the resources themselves.
            pResult->Check(pResources);
            pResources->Check(pResources);
        }
    } catch (...) {
        // The built tree is owned here until it is returned, so a failure frees it.
        delete pResult;
        pResult = nullptr;
        // A failed load frees what it built.
        removeStreams();
        g_guard = std::move(outerGuard);
        throw;
    }
    removeStreams();
    g_guard = std::move(outerGuard);
    // The same object as pResult, as checked above.
    return pResult->GetGroup();
}

UINT CAppStreamXML::SetElementLimit(UINT nLimit)
{
    // Returns the old limit so a caller can put it back.
    return std::exchange(g_nElementLimit, nLimit);
}

// ---------------------------------------------------------------------------
// Reader: streams

CAppStreamXML::LoadStream::LoadStream(CString strFileName, CAppResources* pResources, DocumentCache* pCache,
    CAppToolsXML::SchemaCollection* pSchema)
{
    if (pCache == nullptr || pSchema == nullptr)
        APP_THROW("Bad pointer");
    m_strFileName = strFileName;
    m_pResources = pResources;
    m_pCache = pCache;
    m_pSchema = pSchema;
    Open(strFileName);
}

CAppStreamXML::LoadStream::LoadStream(CString strFileName, LoadStream* pParent)
{
    if (pParent == nullptr || pParent->m_pCache == nullptr || pParent->m_pSchema == nullptr)
        APP_THROW("Bad pointer");
    m_strFileName = strFileName;
    // A stream opened for a reference shares the resources, cache and schema of the stream that
    // named it.
    m_pResources = pParent->m_pResources;
    m_pCache = pParent->m_pCache;
    m_pSchema = pParent->m_pSchema;
    Open(strFileName);
}

void CAppStreamXML::LoadStream::Open(CString strFileName)
{
    // Registering happens before loading. When Load throws, the stream is taken back out, because
    // the throwing constructor frees the object and the registry must not be left holding it.
    Register();
    try {
        Load(strFileName);
    } catch (...) {
        // The object is freed by the failed construction: the registry must
        // not keep it.
        CAppPtrInArray<LoadStream>& registry = Registry();
        for (INT_PTR i = registry.GetSize() - 1; i >= 0; --i) {
            if (registry.GetAt(i) == this) {
                registry.RemoveAt(i);
                break;
            }
        }
        throw;
    }
}

CAppStreamXML::LoadStream::LoadStream(const LoadStream& other) = default;
CAppStreamXML::LoadStream& CAppStreamXML::LoadStream::operator=(const LoadStream& other) = default;
CAppStreamXML::LoadStream::~LoadStream() = default;

void CAppStreamXML::LoadStream::Register()
{
    Registry().Add(this);
}

void CAppStreamXML::LoadStream::RemoveAll(BOOL bDelete)
{
    Registry().RemoveAll(bDelete);
}

INT_PTR CAppStreamXML::LoadStream::GetRegisteredCount()
{
    return Registry().GetSize();
}

CString CAppStreamXML::LoadStream::GetFileName() const
{
    // ".XML" is added only to the name shown in messages.
    return m_strFileName + ".XML";
}

void CAppStreamXML::LoadStream::Load(CString strFileName)
{
    // A cached document only supplies its root: LoadResources runs once per file in a load, on the
    // first stream that opens it.
    if (CAppToolsXML::Document* pDoc = m_pCache->Lookup(strFileName)) {
        pDoc->GetRootElt(m_eltRoot);
        return;
    }
    auto* pDoc = new CAppToolsXML::Document;
    // The document goes into the cache before it is parsed.
    if (!m_pCache->SetAt(strFileName, pDoc)) {
        delete pDoc;
        APP_THROW("Bad pointer");
    }
    pDoc->Load(strFileName, m_pSchema);
    pDoc->GetRootElt(m_eltRoot);
    LoadResources();
}

void CAppStreamXML::LoadStream::LoadResources()
{
    if (m_pResources == nullptr)
        return;
    CAppToolsXML::ListElement list;
    if (!m_eltRoot.SelectChildrenByName("Resources", list))
        return;
    // Each Resources element must carry a non-empty Profile attribute.
    for (UINT i = 0; i < list.GetCount(); ++i) {
        CAppToolsXML::Element element;
        list.GetAt(i, element);
        BOOL bPresent = FALSE;
        const CString strProfile = AttributText(element, "Profile", bPresent);
        // A profile name is one key of the resources, never a path.
        if (!bPresent || strProfile.IsEmpty())
            APP_THROW("Bad pointer");
        if (strProfile.Find('\\') >= 0 || strProfile == "." || strProfile == "..")
            APP_THROW("Bad name :%s on file:%s", strProfile, GetFileName());
        // A profile the resources already hold (a class profile) is filled
        // again rather than created a second time.
        CAppParamGroup* pProfile = nullptr;
        // An existing profile must be a group and the same object as the entry; anything else
        // throws.
        if (CAppParam* pExisting = m_pResources->_GetAt(strProfile)) {
            pProfile = pExisting->GetGroup();
            if (pProfile != pExisting)
                APP_THROW("Bad pointer");
        } else {
            pProfile = m_pResources->CreateProfile(strProfile);
        }
        if (pProfile == nullptr)
            APP_THROW("Bad pointer");
        // Filling a profile counts as one nesting level.
        DepthGuard depth(*this);
        LoadRecord record(this, element);
        pProfile->Serialize(&record);
    }
}

void CAppStreamXML::LoadStream::GetParam(CAppParam*& pParam, CString strKey)
{
    // The key is upper-cased both for the Key lookup and for the loop id.
    strKey.MakeUpper();
    CAppToolsXML::Element element;
    if (!m_eltRoot.SelectChild("Key", strKey, element))
        APP_THROW("Reference not found : %s on file : %s", strKey, GetFileName());

    // Reading an element while it is being read would never end.
    CString strId = m_strFileName + "|" + strKey;
    strId.MakeUpper();
    for (const CString& strOpen : g_guard.stack)
        if (strOpen == strId)
            APP_THROW("Reference loop : %s on file : %s", strKey, GetFileName());
    g_guard.stack.push_back(strId);
    try {
        ReadParam(pParam, element);
    } catch (...) {
        // The id is popped on both exits, so sibling references to one key are allowed; only an
        // element reached again while it is still being read throws.
        g_guard.stack.pop_back();
        throw;
    }
    g_guard.stack.pop_back();
}

void CAppStreamXML::LoadStream::ReadParam(CAppParam*& pParam, const CAppToolsXML::Element& element)
{
    // ReadParam nests through LoadRecord::Serialize, so every level of parameter elements passes
    // through this guard.
    DepthGuard depth(*this);
    // References read their element anew each time: a few of them that name
    // each other in layers would multiply a small file into millions.
    if (++g_guard.nElements > g_nElementLimit)
        APP_THROW("More than %u parameters on file : %s", g_nElementLimit, GetFileName());
    const CString strTag = element.GetName();
    UINT nKind = 0;
    if (!FindTag(kParamTags, strTag, nKind))
        APP_THROW("Bad name :%s", strTag);

    CAppParam* pNew = nullptr;
    UINT nDummyFlags = 0;
    const char* apszText[EN_ATTR_COUNT] = {};
    // Reference elements skip this read; ReadAttribut later applies their attributes to the
    // referenced result.
    if (nKind != EN_TAG_REF && nKind != EN_TAG_HIDDEN_REF)
        FindAttributTexts(element, EN_ATTR_COUNT, apszText);
    switch (nKind) {
    // A Param element without a Type attribute leaves pNew null, and the check below throws.
    case EN_TAG_BY_TYPE:
        if (const char* pszType = apszText[EN_ATTR_TYPE])
            pNew = NewParamOfType(pszType);
        break;
    case EN_TAG_GROUP: pNew = new CAppParamGroup; break;
    // A null result here is caught by the same check below.
    case EN_TAG_VALUE: CAppDynamic::GetRegisterClass(pNew, "CAPPPARAMVALUE"); break;
    case EN_TAG_LIST_KEY: pNew = new CAppParamListKey; break;
    // A Dummy with a Data attribute becomes a plain CAppParam marked hidden and no-data; without
    // one, it becomes a hidden CAppParamArray.
    case EN_TAG_DUMMY:
        if (apszText[EN_ATTR_DATA] != nullptr) {
            pNew = new CAppParam;
            nDummyFlags = kFlagHidden | kFlagNoData;
        } else {
            pNew = new CAppParamArray;
            nDummyFlags = kFlagHidden;
        }
        break;
    case EN_TAG_REF:
    case EN_TAG_HIDDEN_REF:
        // A reference writes its result straight to pParam; a hidden reference then adds the
        // hidden flag.
        ResolveReference(pParam, element, strTag);
        if (nKind == EN_TAG_HIDDEN_REF)
            pParam->ModifyFlags(0, kFlagHidden);
        return;
    default: break;
    }
    if (pNew == nullptr)
        APP_THROW("Bad pointer");

    try {
        LoadRecord record(this, element);
        // Members are read from the child elements first, then the element's attributes overwrite
        // them, then the dummy flags are added.
        pNew->Serialize(&record);
        TakeAttributs(pNew, apszText);
        pNew->ModifyFlags(0, nDummyFlags);
    } catch (...) {
        // On failure the new parameter is freed and pParam is left as it was.
        delete pNew;
        throw;
    }
    pParam = pNew;
}

void CAppStreamXML::LoadStream::ResolveReference(CAppParam*& pParam, const CAppToolsXML::Element& element,
    const CString& strTag)
{
    BOOL bFile = FALSE;
    BOOL bRef = FALSE;
    const CString strFile = AttributText(element, "File", bFile);
    CString strRef = AttributText(element, "Ref", bRef);
    CAppParam* pResult = nullptr;
    if (bFile) {
        // File names that could leave the XML folder are refused before any stream opens.
        if (!IsPlainFileName(strFile))
            APP_THROW("Bad file name :%s on file : %s", strFile, GetFileName());
        // The new stream is registered and deleted by Load's cleanup, not here.
        LoadStream* pStream = new LoadStream(strFile, this);
        // Without Ref, the referenced file's "SYS_ROOT" element is read.
        pStream->GetParam(pResult, bRef ? strRef : CString("SYS_ROOT"));
    } else {
        if (!bRef)
            APP_THROW("Reference error for ref : %s or Attribut Type not found", strTag);
        // Without File, the key is looked up in this stream's own document.
        GetParam(pResult, strRef);
    }
    try {
        // Every reference reads its element anew into a new object, then takes the reference
        // element's own attributes, except Type and Data, on top.
        ReadAttribut(pResult, element);
    } catch (...) {
        delete pResult;
        throw;
    }
    pParam = pResult;
}

void CAppStreamXML::LoadStream::ReadAttribut(CAppParam* pParam, const CAppToolsXML::Element& element)
{
    if (pParam == nullptr)
        APP_THROW("Bad pointer");
    const char* apszText[EN_ATTR_COUNT] = {};
    FindAttributTexts(element, EN_ATTR_TYPE, apszText);
    TakeAttributs(pParam, apszText);
}

// ---------------------------------------------------------------------------
// Reader: records

CAppStreamXML::LoadRecord::LoadRecord(LoadStream* pStream, CAppToolsXML::Element element)
    : m_pStream(pStream), m_eltParam(element), m_eltField(element)
{
    // An element equal to 0 is one that was never found.
    if (pStream == nullptr || element == 0)
        APP_THROW("Bad pointer");
    // The children are gathered once per record: m_named with their names in m_apszNames, and
    // m_keyed for the "Key" children that a parameter list read from this element uses.
    m_eltParam.SelectChildrenWith("Name", m_named, m_apszNames, "Key", m_keyed);
}

CAppStreamXML::LoadRecord::~LoadRecord() = default;

BOOL CAppStreamXML::LoadRecord::IsModeLoad()
{
    return TRUE;
}

CString CAppStreamXML::LoadRecord::GetFileName() const
{
    return m_pStream->GetFileName();
}

// GetCount must run first: it fills m_list and sets m_bListKeyed for the current field.
void CAppStreamXML::LoadRecord::GetAt(UINT nIndex, CAppToolsXML::Element& element)
{
    (m_bListKeyed ? m_keyed : m_list).GetAt(nIndex, element);
}

void CAppStreamXML::LoadRecord::SetFieldType(CString strTag)
{
    UINT nKind = 0;
    // A child tag outside kFieldTags ends the load.
    if (!FindTag(kFieldTags, strTag, nKind))
        APP_THROW("Bad name :%s on file:%s", strTag, GetFileName());
    m_nField = static_cast<EN_FIELD>(nKind);
}

BOOL CAppStreamXML::LoadRecord::GetField()
{
    // A parameter element has a few named children: they are walked, the
    // last of a name winning.
    // The first letter rules out most names without a call.
    const char* pszName = GetName();
    // The walk goes backwards so the last child of a name wins; names are compared
    // case-sensitively, unlike tags.
    for (size_t i = m_apszNames.size(); i-- > 0;) {
        if (m_apszNames[i][0] == pszName[0] && std::strcmp(m_apszNames[i], pszName) == 0) {
            m_named.GetAt(static_cast<UINT>(i), m_eltField);
            m_bFieldIsParam = false;
            SetFieldType(m_eltField.GetName());
            return TRUE;
        }
    }
    UINT nKind = 0;
    // With no named child, a member called Param or List in any case is read from the parameter
    // element itself: Param from its keyed children, List from its Element children.
    if (FindTag(kImplicitFields, pszName, nKind)) {
        m_nField = static_cast<EN_FIELD>(nKind);
        m_eltField = m_eltParam;
        m_bFieldIsParam = true;
        return TRUE;
    }
    // FALSE leaves the member as it was.
    m_nField = EN_FIELD_NONE;
    return FALSE;
}

UINT CAppStreamXML::LoadRecord::GetCount()
{
    if (m_eltField == 0)
        APP_THROW("Bad pointer");
    switch (m_nField) {
    case EN_FIELD_PROPERTY:
    case EN_FIELD_BIT_FIELD: {
        // A scalar property or bit field has one value.
        if (!(GetType() & kVtArray))
            return 1;
        m_arrBytes.RemoveAll();
        BOOL bPresent = FALSE;
        CString strText = AttributText(m_eltField, "Value", bPresent);
        // Value gives a decimal byte list and HexValue a hex one; with neither, the count is 0.
        int nBase = CAppTools::EN_BASE_DEC;
        if (!bPresent) {
            strText = AttributText(m_eltField, "HexValue", bPresent);
            nBase = CAppTools::EN_BASE_HEX;
        }
        if (bPresent) {
            try {
                // A byte list that cannot be parsed is thrown again with the field and file named.
                CAppTools::GetData(m_arrBytes, strText, nBase);
            } catch (const CAppException&) {
                APP_THROW("Bad byte list :%s for field %s on file:%s", strText, GetName(), GetFileName());
            }
        }
        return static_cast<UINT>(m_arrBytes.GetSize());
    }
    case EN_FIELD_PARAM_LIST:
        // A list read from the parameter element uses the keyed children gathered in the
        // constructor; a list read from a named child uses that child's "Key" children, selected
        // now.
        m_bListKeyed = m_bFieldIsParam;
        if (m_bListKeyed)
            return m_keyed.GetCount();
        m_eltField.SelectChildren("Key", m_list);
        return m_list.GetCount();
    case EN_FIELD_ARRAY:
        m_bListKeyed = false;
        m_eltField.SelectChildrenByName("Element", m_list);
        return m_list.GetCount();
    default:
        return 0;
    }
}

// What the "Field of" messages name: the element's class and key.
CString CAppStreamXML::LoadRecord::GetDescClass() const
{
    const char* pszType = m_eltParam.FindAttribut("Type");
    return pszType != nullptr ? CString(pszType) : m_eltParam.GetName();
}

CString CAppStreamXML::LoadRecord::GetDescKey() const
{
    const char* pszKey = m_eltParam.FindAttribut("Key");
    return pszKey != nullptr ? CString(pszKey) : CString();
}

void CAppStreamXML::LoadRecord::ThrowContext(const char* pszFile, int nLine, const char* pszWhat)
{
    throw CAppException(pszFile, static_cast<DWORD>(nLine),
        "\"%s\" Field of %s (Key=%s) in this context can not be associated with an XML element %s on file:%s",
        GetName(), GetDescClass(), GetDescKey(), pszWhat, GetFileName());
}

void CAppStreamXML::LoadRecord::Serialize(void* pData, UINT nIndex)
{
    if (pData == nullptr)
        APP_THROW("Bad pointer");
    const UINT nCode = GetType() & ~kVtArray;
    CAppTools::Type::ST_DATA data;
    data.pVoid = pData;
    switch (m_nField) {
    case EN_FIELD_PROPERTY:
    case EN_FIELD_BIT_FIELD:
        // A BitField element needs a Flags member. A Flags member written as a Property falls
        // through and takes its Value attribute.
        if (m_nField == EN_FIELD_BIT_FIELD || nCode == kCodeFlags) {
            if (nCode != kCodeFlags)
                ThrowContext(__FILE__, __LINE__, "<BitField>");
            if (m_nField == EN_FIELD_BIT_FIELD) {
                ReadBitField(*data.pFlags);
                return;
            }
        }
        if (GetType() & kVtArray) {
            // Only bytes and words take a byte list.
            if (nIndex >= static_cast<UINT>(m_arrBytes.GetSize()) || (nCode != kVtUI1 && nCode != kVtUI4))
                ThrowContext(__FILE__, __LINE__, "<Attribut>");
            if (nCode == kVtUI1)
                *data.pUI1 = m_arrBytes[nIndex];
            else
                *data.pUI4 = (*data.pUI4 & ~0xFFu) | m_arrBytes[nIndex];
            return;
        } else {
            CAppVariant value;
            if (!m_eltField.GetAttribut("Value", value))
                return; // no value: the member keeps its own
            Copy(data, value);
        }
        return;
    case EN_FIELD_PARAM_LIST: {
        if (nCode != kCodeParam)
            ThrowContext(__FILE__, __LINE__, "<Param> or <ParamRef>");
        CAppToolsXML::Element element;
        GetAt(nIndex, element);
        // The element read becomes the member's parameter pointer.
        m_pStream->ReadParam(*static_cast<CAppParam**>(pData), element);
        return;
    }
    case EN_FIELD_ARRAY: {
        if (!(GetType() & kVtArray))
            throw CAppException(__FILE__, __LINE__,
                "\"%s\" Field of %s (Key=%s) in this context can not be associated with an XML element <Array> on file :%s",
                GetName(), GetDescClass(), GetDescKey(), GetFileName());
        CAppToolsXML::Element element;
        GetAt(nIndex, element);
        CAppVariant value;
        // An Element's Value takes its "_fr" variant in French; with no Value, the empty text is
        // converted into the member.
        if (const char* pszText = LocalText(element, "Value", element.FindAttribut("Value")))
            value = CString(pszText);
        else
            value = CString();
        Copy(data, value);
        return;
    }
    default:
        APP_THROW("Invalid Data");
    }
}

void CAppStreamXML::LoadRecord::Copy(CAppTools::Type::ST_DATA& data, CAppVariant& value)
{
    const UINT nCode = GetType() & ~kVtArray;
    switch (nCode) {
    case kVtI1:
    case kVtUI1:
        *data.pUI1 = static_cast<BYTE>(value);
        return;
    case kVtI2:
    case kVtUI2: {
        // A decimal number of 16 bits, signed or unsigned (what the writer
        // writes for either type comes back); anything else ends the load
        // with a message.
        const CString strText = value.GetText();
        errno = 0;
        char* pEnd = nullptr;
        const long long n = std::strtoll(strText.GetString(), &pEnd, 10);
        // The range covers both 16-bit types: "-1" and "65535" both store 0xFFFF, while "70000",
        // "12abc" and "" throw.
        if (strText.IsEmpty() || pEnd == nullptr || *pEnd != '\0' || errno != 0 || n < -32768 || n > 65535)
            APP_THROW("Bad value :%s for field %s on file:%s", strText, GetName(), GetFileName());
        *data.pUI2 = static_cast<USHORT>(n & 0xFFFF);
        return;
    }
    case kVtI4:
    case kVtUI4:
        *data.pUI4 = static_cast<DWORD>(value);
        return;
    case kVtI8:
    case kVtUI8: {
        const CString strText = value.GetText();
        errno = 0;
        char* pEnd = nullptr;
        const bool bSigned = nCode == kVtI8;
        // Only one of the two conversions runs, and it sets pEnd. strtoull would turn "-1" into
        // the largest value without an error, so any '-' is refused for the unsigned type.
        const unsigned long long nUnsigned = bSigned ? 0 : std::strtoull(strText.GetString(), &pEnd, 10);
        const long long nSigned = bSigned ? std::strtoll(strText.GetString(), &pEnd, 10) : 0;
        if (strText.IsEmpty() || pEnd == nullptr || *pEnd != '\0' || errno != 0
            || (!bSigned && strText.Find('-') >= 0))
            APP_THROW("Bad value :%s for field %s on file:%s", strText, GetName(), GetFileName());
        if (bSigned)
            *data.pI8 = nSigned;
        else
            *data.pUI8 = nUnsigned;
        return;
    }
    case kVtVariant:
        *data.pVariant = value;
        return;
    case kCodeString:
        *data.pString = value.GetText();
        return;
    case kCodeType:
        *data.pType = value.GetText();
        return;
    // Other codes, such as parameters and flags, are left unchanged.
    default:
        return;
    }
}

void CAppStreamXML::LoadRecord::ReadBitField(CAppTools::Flags& flags)
{
    CAppToolsXML::ListElement bits;
    // Each Bit child is applied in order. Clr wins when a Bit has both attributes, and a Bit with
    // neither, or with a position of 32 or more, is logged and skipped without ending the load.
    m_eltField.SelectChildrenByName("Bit", bits);
    for (UINT i = 0; i < bits.GetCount(); ++i) {
        CAppToolsXML::Element bit;
        bits.GetAt(i, bit);
        BOOL bClr = FALSE;
        BOOL bSet = FALSE;
        const CString strClr = AttributText(bit, "Clr", bClr);
        const CString strSet = AttributText(bit, "Set", bSet);
        if (!bClr && !bSet) {
            CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
            pLogger->Info(__FILE__, __LINE__);
            pLogger->Trace("Bit position error  on file:%s", GetFileName());
            continue;
        }
        // Set="3" adds 0x8, and Clr="3" removes it.
        const DWORD nBit = static_cast<DWORD>(CAppVariant(bClr ? strClr : strSet));
        if (nBit >= 32) {
            CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
            pLogger->Info(__FILE__, __LINE__);
            pLogger->Trace("Clr nit position error :%u  on file:%s", nBit, GetFileName());
            continue;
        }
        if (bClr)
            flags.ModifyFlags(1u << nBit, 0);
        else
            flags.ModifyFlags(0, 1u << nBit);
    }
}
