// In-memory copies of parameters: CloneStore captures the source's members by
// field name, CloneRecord fills the destination from them through its own
// Serialize, so every member that the class serialises is copied.
#include "vantor/AppStreamBin.h"

#include "vantor/AppException.h"
#include "vantor/AppParam.h"

#include <cstring>

#include "TypeCodes.h"

namespace {

using namespace TypeCodes;

// TRUE when pAncestor is pParam or one of the groups above it.
bool IsSelfOrAncestor(const CAppParam* pAncestor, const CAppParam* pParam)
{
    for (const CAppParam* p = pParam; p != nullptr; p = p->GetParent())
        if (p == pAncestor)
            return true;
    return false;
}

// A deep copy of the source (a new object of its class).
CAppParam* DeepCopy(CAppParam* pSrc)
{
    CAppParam* pCopy = nullptr;
    CAppStreamBin::CloneRecord clone(CAppParamGroup::EN_ADD_KEY);
    try {
        clone.GetClone(pCopy, pSrc);
    } catch (...) {
        delete pCopy;
        throw;
    }
    return pCopy;
}

// Adds a copy to the group under the key; "Error" when the group refuses it.
void AddCopy(CAppParamGroup* pGroup, const CString& strKey, CAppParam* pSrc)
{
    CAppParam* pCopy = DeepCopy(pSrc);
    if (pGroup->SetAt(strKey, pCopy, CAppParamGroup::EN_ADD_KEY) == nullptr) {
        delete pCopy;
        APP_THROW("Error");
    }
}

// The member of the group at a key (path); null for an empty key.
CAppParam* FindMember(CAppParamGroup* pGroup, const CString& strKey)
{
    if (pGroup == nullptr || strKey.IsEmpty())
        return nullptr;
    return pGroup->_GetAt(strKey);
}

// The child of the group under a child's own key, which never leads elsewhere.
CAppParam* FindChild(CAppParamGroup* pGroup, const CString& strKey)
{
    return strKey.Find('\\') >= 0 ? nullptr : FindMember(pGroup, strKey);
}

// Where the store keeps its own copy of a value of the type, if it keeps one.
enum EN_COPY { EN_COPY_NONE, EN_COPY_STRING, EN_COPY_NUMBER, EN_COPY_FLAGS, EN_COPY_TYPE };

EN_COPY CopyKind(UINT nType)
{
    switch (nType & kTypeMask) {
    case kCodeString:
        return EN_COPY_STRING;
    case kVtI1:
    case kVtUI1:
    case kVtI2:
    case kVtUI2:
    case kVtI4:
    case kVtUI4:
    case kVtI8:
    case kVtUI8:
        return EN_COPY_NUMBER;
    case kCodeFlags:
        return EN_COPY_FLAGS;
    case kCodeType:
        return EN_COPY_TYPE;
    default:
        return EN_COPY_NONE;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// CloneStore

CAppStreamBin::CloneStore::CloneStore() = default;

CAppStreamBin::CloneStore::~CloneStore() = default;

BOOL CAppStreamBin::CloneStore::Find(const CString& strName)
{
    m_nCurrent = NO_ENTRY;
    if (strName.IsEmpty())
        return FALSE;
    // Names of a length are told apart by their first letter most often, and
    // the one that matches is most often spelt the same (the class's own
    // name): both are seen without a letter-by-letter comparison.
    const char chFirst = CString::LowerChar(strName[0]);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CString& strEntry = m_entries[i].strName;
        if (strEntry.GetLength() == strName.GetLength() && CString::LowerChar(strEntry[0]) == chFirst
            && (strEntry == strName || strEntry.CompareNoCase(strName) == 0)) {
            m_nCurrent = i;
            return TRUE;
        }
    }
    return FALSE;
}

void* CAppStreamBin::CloneStore::GetValue(UINT nIndex)
{
    const ST_ENTRY* pEntry = GetCurrent();
    if (pEntry == nullptr || nIndex >= pEntry->nCount)
        APP_THROW("Clone Error");
    const size_t nValue = pEntry->nFirst + nIndex;
    switch (CopyKind(pEntry->nType)) {
    case EN_COPY_STRING:
        return &m_strings[m_copies[nValue]];
    case EN_COPY_NUMBER:
        return &m_numbers[m_copies[nValue]];
    case EN_COPY_FLAGS:
        return &m_flags[m_copies[nValue]];
    case EN_COPY_TYPE:
        return &m_types[m_copies[nValue]];
    default:
        return m_values[nValue];
    }
}

void CAppStreamBin::CloneStore::Clear()
{
    m_nCurrent = NO_ENTRY;
    m_entries.clear();
    m_values.clear();
    m_copies.clear();
    m_strings.clear();
    m_numbers.clear();
    m_flags.clear();
    m_types.clear();
}

BOOL CAppStreamBin::CloneStore::GetField()
{
    ST_ENTRY& entry = m_entries.emplace_back();
    entry.strName = GetName();
    entry.nType = GetType();
    entry.nFirst = m_values.size();
    m_nCurrent = m_entries.size() - 1;
    return TRUE;
}

UINT CAppStreamBin::CloneStore::GetCount()
{
    const ST_ENTRY* pEntry = GetCurrent();
    return pEntry != nullptr ? pEntry->nCount : 0;
}

void CAppStreamBin::CloneStore::Validate()
{
    m_nCurrent = NO_ENTRY;
}

void CAppStreamBin::CloneStore::Serialize(void* pData, UINT nIndex)
{
    if (pData == nullptr || m_nCurrent == NO_ENTRY)
        APP_THROW("Bad pointer");
    ST_ENTRY& entry = m_entries[m_nCurrent];
    if (nIndex != entry.nCount)
        APP_THROW("Clone Error");
    // A value's slot is taken in both arrays, so that the values of an entry
    // stay side by side whatever their kind.
    void* pValue = (entry.nType & kTypeMask) == kCodeParam ? *static_cast<CAppParam**>(pData) : pData;
    size_t nCopy = 0;
    switch (CopyKind(entry.nType)) {
    case EN_COPY_STRING:
        nCopy = m_strings.size();
        m_strings.push_back(*static_cast<CString*>(pData));
        break;
    case EN_COPY_NUMBER:
        // Numbers too may be a Serialize's local copies: keep the value, not its address.
        nCopy = m_numbers.size();
        m_numbers.push_back(0);
        std::memcpy(&m_numbers.back(), pData, VariantBytes(entry.nType & kTypeMask));
        break;
    case EN_COPY_FLAGS:
        nCopy = m_flags.size();
        m_flags.push_back(*static_cast<CAppTools::Flags*>(pData));
        break;
    case EN_COPY_TYPE:
        nCopy = m_types.size();
        m_types.push_back(*static_cast<CAppTools::Type*>(pData));
        break;
    default:
        break;
    }
    m_values.push_back(pValue);
    m_copies.push_back(nCopy);
    ++entry.nCount;
}

// ---------------------------------------------------------------------------
// CloneRecord

CAppStreamBin::CloneRecord::CloneRecord(CAppParamGroup::EN_ADD_MODE nAddMode) : m_nAddMode(nAddMode)
{
}

CAppStreamBin::CloneRecord::CloneRecord(CloneRecord* pParent) : m_nAddMode(pParent->GetAddMode())
{
}

CAppStreamBin::CloneRecord::~CloneRecord() = default;

BOOL CAppStreamBin::CloneRecord::IsModeLoad()
{
    return TRUE;
}

CAppParamGroup::EN_ADD_MODE CAppStreamBin::CloneRecord::GetAddMode()
{
    return m_nAddMode;
}

void CAppStreamBin::CloneRecord::GetClone(CAppParam*& pDest, CAppParam* pSrc)
{
    if (pSrc == nullptr)
        APP_THROW("Bad pointer");
    if (pDest == pSrc)
        return;
    // A plain copy empties the destination's groups first: it must not hold
    // the source.
    if (pDest != nullptr && m_nAddMode != CAppParamGroup::EN_ADD_IF_ABSENT && IsSelfOrAncestor(pDest, pSrc))
        APP_THROW("Clone Error");

    m_pMergeGroup = (pDest != nullptr && m_nAddMode == CAppParamGroup::EN_ADD_IF_ABSENT) ? pDest->GetGroup() : nullptr;
    m_store.Clear();
    pSrc->Serialize(&m_store);

    if (pDest == nullptr) {
        CAppParam* pNew = nullptr;
        if (!CAppDynamic::GetRegisterClass(pNew, pSrc->GetClassNameA()))
            APP_THROW("Bad pointer");
        pDest = pNew;
    }
    pDest->Serialize(this);
}

BOOL CAppStreamBin::CloneRecord::GetField()
{
    if (!m_store.Find(GetName()))
        return FALSE;
    // A member whose kind changed between the classes is left as it is
    // (arrays and groups are not even resized or emptied).
    return m_store.GetCurrent()->nType == GetType();
}

UINT CAppStreamBin::CloneRecord::GetCount()
{
    const CloneStore::ST_ENTRY* pEntry = m_store.GetCurrent();
    return pEntry != nullptr ? pEntry->nCount : 0;
}

void CAppStreamBin::CloneRecord::Serialize(void* pData, UINT nIndex)
{
    void* pValue = m_store.GetValue(nIndex);
    const UINT nType = m_store.GetCurrent()->nType;
    if (nType != GetType())
        return;
    if (pData == nullptr)
        APP_THROW("Bad pointer");

    CAppTools::Type::ST_DATA to;
    CAppTools::Type::ST_DATA from;
    to.pVoid = pData;
    from.pVoid = pValue;
    if (CopyKind(nType) == EN_COPY_NUMBER) {
        std::memcpy(pData, pValue, VariantBytes(nType & kTypeMask));
        return;
    }
    switch (nType & kTypeMask) {
    case kCodeFlags:
        *to.pFlags = *from.pFlags;
        break;
    case kCodeType:
        *to.pType = *from.pType;
        break;
    case kVtVariant:
        *to.pVariant = *from.pVariant;
        break;
    case kCodeString:
        *to.pString = *from.pString;
        break;
    case kCodeParam: {
        CAppParam* pSrcChild = static_cast<CAppParam*>(pValue);
        CAppParam* pExisting = m_pMergeGroup != nullptr ? FindChild(m_pMergeGroup, pSrcChild->GetKey()) : nullptr;
        CAppParam* pDestChild = pExisting;
        if (m_pChild == nullptr)
            m_pChild.reset(new CloneRecord(this));
        try {
            m_pChild->GetClone(pDestChild, pSrcChild);
        } catch (...) {
            // A child merged in place stays with its group; a new one is ours.
            if (pExisting == nullptr)
                delete pDestChild;
            throw;
        }
        *static_cast<CAppParam**>(pData) = pDestChild;
        break;
    }
    default:
        APP_THROW("Invalid Data");
    }
}

// ---------------------------------------------------------------------------
// Merges and completions

void CAppStreamBin::MergeParam(CAppParam* pDest, CAppParam* pSrc)
{
    if (pDest == nullptr)
        APP_THROW("Bad pointer");
    CloneRecord clone(CAppParamGroup::EN_ADD_IF_ABSENT);
    clone.GetClone(pDest, pSrc);
}

void CAppStreamBin::AddGroupParams(CAppParam* pDest, CAppParamGroup* pSrcParent)
{
    if (pDest == nullptr || pSrcParent == nullptr)
        return;
    CAppParamGroup* pDestGroup = pDest->GetGroup();
    if (pDestGroup == nullptr)
        return;
    CAppParam* pSrcMember = FindMember(pSrcParent, pDest->GetKey());
    CAppParamGroup* pSrcGroup = pSrcMember != nullptr ? pSrcMember->GetGroup() : nullptr;
    if (pSrcGroup == nullptr || pSrcGroup == pDestGroup)
        return;
    for (POSITION pos = pSrcGroup->GetStartPosition(); pos != nullptr;) {
        CAppParam* pChild = pSrcGroup->GetNextPtr(pos);
        const CString strKey = pChild->GetKey();
        if (strKey.IsEmpty() || FindChild(pDestGroup, strKey) != nullptr)
            continue;
        AddCopy(pDestGroup, strKey, pChild);
    }
}

void CAppStreamBin::AddParams(CAppParamGroup* pDest, CAppParamGroup* pSrc, CStringArray& keys)
{
    if (pDest == nullptr || pSrc == nullptr)
        APP_THROW("Bad pointer");
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        const CString strKey = keys[i];
        if (CAppParam* pMember = FindMember(pDest, strKey)) {
            AddGroupParams(pMember, pSrc);
        } else if (CAppParam* pSrcMember = FindMember(pSrc, strKey)) {
            AddCopy(pDest, strKey, pSrcMember);
        }
    }
}
