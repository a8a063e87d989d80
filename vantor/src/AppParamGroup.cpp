/*
 * Implements a named group of parameters held in an ordered key-to-pointer container, which every
 * lookup, insertion and removal goes through. Paths use backslashes between groups. _FindGroup
 * walks every part but the last, starting at this group or at the root, and leaves the last part
 * as the key to look up in the group it reached. _SetAt inserts under a given or auto-numbered
 * key, then sets the member's key and parent; ExchangeParam and DetachParam swap a member out or
 * take it out, and clear the old member's parent. Serialize, DataSerialize, ObjectSize and
 * ObjectCount all descend into the members.
 */
#include "vantor/AppParamGroup.h"

#include "vantor/AppDataRecord.h"
#include "vantor/AppRecord.h"
#include "vantor/VantorResource.h"
#include "ParamSupport.h"

#include <utility>

#ifdef TARVIC_LOOKUP_LOG
#include "vantor/AppResources.h"

#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#endif

IMPLEMENT_DYNCREATE(CAppParamGroup, CAppParam)

IMPLEMENT_REGISTER_CLASS(CAppParamGroup, "Param Group")

namespace {

constexpr UINT kIdsKeyEmpty = IDS_APP_KEY_EMPTY;
constexpr UINT kIdsParamNotFound = IDS_APP_PARAM_NOT_FOUND;

// A path route is cut into runs of one class: key characters, dots or backslashes.
enum class EN_RUN { KEY, DOT, BACKSLASH };

EN_RUN RunClass(char ch)
{
    if (ch == '.')
        return EN_RUN::DOT;
    if (ch == '\\')
        return EN_RUN::BACKSLASH;
    return EN_RUN::KEY;
}

// A key, compared upper-cased, against a pattern of upper-case characters, "*" and "?".
bool MatchPattern(const CString& strPattern, const CString& strKey)
{
    const int nPattern = strPattern.GetLength();
    const int nKey = strKey.GetLength();
    // Key characters are upper-cased and pattern characters are not, so a lower-case pattern
    // letter never matches. For example, "AB*" matches "abc", and "A?C" matches "axc" but not
    // "axcd"; a "*" accepts whatever follows.
    for (int i = 0;; ++i) {
        if (i == nPattern)
            return i == nKey;
        const char ch = strPattern[i];
        if (ch == '*')
            return true;
        if (i == nKey)
            return false;
        if (ch != '?' && ch != CString::UpperChar(strKey[i]))
            return false;
    }
}

} // namespace

CAppParamGroup::CAppParamGroup() : m_mapChildren(TRUE)
{
}

CAppParamGroup::CAppParamGroup(CString strName) : CAppParamGroup()
{
    SetName(strName);
}

CAppParamGroup::CAppParamGroup(CString strName, CString strRef) : CAppParamGroup()
{
    SetName(strName);
    SetRef(strRef);
}

CAppParamGroup::~CAppParamGroup() = default;

void CAppParamGroup::SetRef(CString strRef)
{
    // The string is allocated only for a non-empty reference; once allocated it is reused, even
    // for an empty one.
    if (m_pRef)
        *m_pRef = std::move(strRef);
    else if (!strRef.IsEmpty())
        m_pRef = std::make_unique<CString>(std::move(strRef));
}

void CAppParamGroup::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateGroupProfile(pResources);
}

CAppParamGroup* CAppParamGroup::GetGroup()
{
    return this;
}

UINT CAppParamGroup::GetCount() const
{
    return static_cast<UINT>(m_mapChildren.GetCount());
}

POSITION CAppParamGroup::GetStartPosition() const
{
    return m_mapChildren.GetStartPosition();
}

CAppParam* CAppParamGroup::GetNextPtr(POSITION& pos) const
{
    return m_mapChildren.GetNext(pos);
}

CAppParam* CAppParamGroup::GetNextPtr(CString strPattern, POSITION& pos) const
{
    // The member's key as the group stores it, beside the pointer: the walk
    // reads no member it does not return.
    while (pos != nullptr) {
        // Read before GetNext moves pos on. pos is left just past the match so the next call
        // resumes after it, and nullptr with pos at the end means there are no more matches.
        const CString& strKey = m_mapChildren.GetKeyAt(pos);
        CAppParam* pParam = m_mapChildren.GetNext(pos);
        if (MatchPattern(strPattern, strKey))
            return pParam;
    }
    return nullptr;
}

CString CAppParamGroup::GetKeyAt(UINT nIndex) const
{
    if (nIndex >= GetCount())
        return CString();
    // The index counts in container order, and the key returned is the member's own key.
    POSITION pos = m_mapChildren.FindIndex(static_cast<int>(nIndex));
    if (pos == nullptr)
        return CString();
    return m_mapChildren.GetNext(pos)->GetKey();
}

// The container moves an entry towards the start with MoveDown.
void CAppParamGroup::MoveUp(CString strKey)
{
    m_mapChildren.MoveDown(strKey);
}

void CAppParamGroup::MoveDown(CString strKey)
{
    m_mapChildren.MoveUp(strKey);
}

void CAppParamGroup::RemoveAll()
{
    m_mapChildren.RemoveAll(TRUE);
}

void CAppParamGroup::SetAutoDelete(BOOL bAutoDelete)
{
    m_mapChildren.SetAutoDelete(bAutoDelete);
}

BOOL CAppParamGroup::Holds(const CAppParam* pParam) const
{
    // True only when the pointer is the one stored under its own key, so a member of another group
    // with the same key does not count.
    return pParam != nullptr && m_mapChildren.Lookup(pParam->GetKey()) == pParam;
}

CAppParamGroup* CAppParamGroup::GetRoot()
{
    CAppParamGroup* pGroup = this;
    while (pGroup->GetParent() != nullptr)
        pGroup = pGroup->GetParent();
    return pGroup;
}

CAppParamGroup* CAppParamGroup::_FindGroup(CString& strPath)
{
    // Without a backslash the whole path is a key in this group, and strPath is left as it is.
    const int nLast = strPath.ReverseFind('\\');
    if (nLast < 0)
        return this;
    const CString strRoute = strPath.Left(nLast);
    // strPath keeps only the last part: "..\\Net\\Port" leaves "Port" and walks the route
    // "..\\Net", and a path ending in a backslash leaves strPath empty.
    strPath = strPath.Mid(nLast + 1);

    CAppParamGroup* pGroup = this;
    const int nLength = strRoute.GetLength();
    for (int i = 0; i < nLength;) {
        const EN_RUN nClass = RunClass(strRoute[i]);
        int j = i + 1;
        // j runs over characters of the same class, so "..\\Net" splits into "..", "\\" and "Net".
        while (j < nLength && RunClass(strRoute[j]) == nClass)
            ++j;
        const CString strRun = strRoute.Mid(i, j - i);
        const bool bFirst = i == 0;
        i = j;

        // A leading single backslash starts at the root; anywhere else it only separates. A run of
        // two or more backslashes matches none of these cases and is looked up as a key.
        if (strRun == "\\") {
            if (bFirst)
                pGroup = pGroup->GetRoot();
        } else if (strRun == ".") {
        } else if (strRun == "..") {
            pGroup = pGroup->GetParent();
            if (pGroup == nullptr)
                return nullptr;
        } else {
            // A missing member ends the walk with nullptr, and so does a member whose GetGroup
            // gives none.
            CAppParam* pMember = pGroup->m_mapChildren.Lookup(strRun);
            pGroup = pMember != nullptr ? pMember->GetGroup() : nullptr;
            if (pGroup == nullptr)
                return nullptr;
        }
    }
    return pGroup;
}

#ifdef TARVIC_LOOKUP_LOG
namespace {

// Test builds only: each path a lookup did not find, once per process, appended to the
// file TARVIC_LOOKUP_LOG names, with the groups searched (key and alias, from the root;
// "@" marks a window's resources) and the code that asked. The end-to-end run compares
// these with the installed descriptions.
void LogMissedLookup(CAppParamGroup* pGroup, const CString& strPath)
{
    // Read once, at the first missed lookup; an unset or empty variable turns the log off.
    static const char* const s_pszFile = std::getenv("TARVIC_LOOKUP_LOG");
    if (s_pszFile == nullptr || *s_pszFile == '\0')
        return;
    std::string strLine;
    CAppParamGroup* pRoot = pGroup;
    // Walks from the group up to the root, putting each step in front, so the line reads from the
    // root down.
    for (CAppParamGroup* p = pGroup; p != nullptr; p = p->GetParent()) {
        std::string strStep(p->GetKey().GetString());
        const CString strAlias = p->GetAlias();
        if (!strAlias.IsEmpty())
            strStep += "|" + std::string(strAlias.GetString());
        strLine = strLine.empty() ? strStep : strStep + "\\" + strLine;
        pRoot = p;
    }
    if (dynamic_cast<CAppResources*>(pRoot) != nullptr)
        strLine.insert(0, "@");
    strLine += "\t" + std::string(strPath.GetString());

    static std::mutex s_mutex;
    static std::set<std::string> s_seen;
    const std::lock_guard<std::mutex> lock(s_mutex);
    // Each distinct line is written at most once per process; the check and the write both run
    // under the one lock.
    if (!s_seen.insert(strLine).second)
        return;
    // The callers: the first frames outside this file name the lookup.
    void* frames[6] = {};
    const int nFrames = backtrace(frames, 6);
    // Frame 0 is this function; each later frame is written as its module and the offset of the
    // byte before its return address.
    for (int i = 1; i < nFrames; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr) {
            char szFrame[64];
            std::snprintf(szFrame, sizeof szFrame, "+0x%zx",
                static_cast<size_t>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_fbase) - 1));
            strLine += "\t" + std::string(info.dli_fname) + szFrame;
        }
    }
    // The file is opened again for each line in append mode. O_NOFOLLOW refuses a symbolic link as
    // the last part of the path, and the descriptor is closed if fdopen fails.
    const int fd = ::open(s_pszFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    FILE* pFile = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!pFile && fd >= 0)
        ::close(fd);
    if (pFile) {
        std::fprintf(pFile, "%s\n", strLine.c_str());
        std::fclose(pFile);
    }
}

} // namespace
#endif

CAppParam* CAppParamGroup::_GetAt(CString strPath)
{
    if (strPath.IsEmpty()) {
        ParamSupport::ReportError(kIdsKeyEmpty, {GetKey(), GetName(nullptr)});
        return nullptr;
    }
#ifdef TARVIC_LOOKUP_LOG
    const CString strAsked = strPath;
#endif
    CAppParamGroup* pGroup = _FindGroup(strPath);
    // An empty last part, from a path ending in a backslash, returns the group itself; otherwise
    // the last part is looked up in that group.
    CAppParam* pFound = pGroup == nullptr ? nullptr : strPath.IsEmpty() ? pGroup : pGroup->m_mapChildren.Lookup(strPath);
#ifdef TARVIC_LOOKUP_LOG
    // The group the path led to and the key it lacked; the whole path when a group on the way was missing.
    if (pFound == nullptr)
        LogMissedLookup(pGroup != nullptr ? pGroup : this, pGroup != nullptr ? strPath : strAsked);
#endif
    return pFound;
}

CAppParam* CAppParamGroup::_SetAt(CString& strPath, CAppParam* pParam, EN_ADD_MODE nMode)
{
    // From here on the member belongs to this call: any exception deletes it before rethrowing,
    // but a nullptr return leaves it with the caller.
    if (pParam == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    try {
        CAppParamGroup* pGroup = _FindGroup(strPath);
        if (pGroup == nullptr) {
            ParamSupport::ReportError(kIdsParamNotFound, {strPath, GetKey(), GetName(nullptr)});
            return nullptr;
        }

        CString strKey;
        switch (nMode) {
        case EN_ADD_KEY:
        case EN_ADD_IF_ABSENT:
            if (strPath.IsEmpty()) {
                ParamSupport::ReportError(kIdsKeyEmpty, {GetKey(), GetName(nullptr)});
                return nullptr;
            }
            strKey = std::move(strPath);
            break;
        case EN_ADD_AUTO_INDEX:
            do {
                // The key is the path, an underscore and the counter of the group this was called
                // on, e.g. "SYS_LINK_3". The counter advances on every try, so a clash in the
                // target group skips a number.
                strKey.Format("%s_%u", static_cast<const char*>(strPath), static_cast<unsigned>(m_dwAutoIndex));
                ++m_dwAutoIndex;
            } while (pGroup->m_mapChildren.Lookup(strKey) != nullptr);
            break;
        default:
            throw CAppException(__FILE__, __LINE__, "Invalid Data");
        }

        // With a member and a key, only a key the group already holds is refused: the
        // merge hands such members back and expects them back untouched; a plain add is refused.
        if (pGroup->m_mapChildren.SetAt(strKey, pParam, nullptr) == nullptr)
            return nMode == EN_ADD_IF_ABSENT ? pParam : nullptr;
        // Key and parent are set only after the container has accepted the member.
        pParam->SetKey(std::move(strKey));
        pParam->SetParent(pGroup);
        return pParam;
    } catch (...) {
        delete pParam;
        throw;
    }
}

BOOL CAppParamGroup::FindName(CString strPath, CString& strName, CAppResources* pResources)
{
    CAppParam* pParam = nullptr;
    // GetAt returns FALSE when the path is not found, and pParam is then not used.
    if (!GetAt(strPath, pParam))
        return FALSE;
    strName = pParam->GetName(pResources);
    return TRUE;
}

BOOL CAppParamGroup::FindFmtValue(CString strPath, CString& strText, CAppResources* pResources)
{
    CAppParam* pParam = nullptr;
    if (!GetAt(strPath, pParam))
        return FALSE;
    strText = pParam->GetFmtValue(pResources);
    return TRUE;
}

BOOL CAppParamGroup::FindSetFlags(CString strPath, UINT nBits)
{
    CAppParam* pParam = nullptr;
    if (!GetAt(strPath, pParam))
        return FALSE;
    pParam->ModifyFlags(0, nBits);
    return TRUE;
}

BOOL CAppParamGroup::FindResetFlags(CString strPath, UINT nBits)
{
    CAppParam* pParam = nullptr;
    if (!GetAt(strPath, pParam))
        return FALSE;
    pParam->ModifyFlags(nBits, 0);
    return TRUE;
}

BOOL CAppParamGroup::RemoveParam(CString strPath)
{
    CAppParamGroup* pGroup = _FindGroup(strPath);
    if (pGroup == nullptr) {
        ParamSupport::ReportError(kIdsParamNotFound, {strPath, GetKey(), GetName(nullptr)});
        return FALSE;
    }
    // Only the last part of the path, left in strPath by _FindGroup, names the removed key.
    return pGroup->m_mapChildren.RemoveKey(strPath, TRUE);
}

BOOL CAppParamGroup::ReplaceParam(CString strKey, CAppParam* pParam)
{
    CAppParam* pOld = ExchangeParam(std::move(strKey), pParam);
    // The old member is deleted here. When no member had the key, pParam was not taken, stays with
    // the caller, and FALSE is returned.
    delete pOld;
    return pOld != nullptr;
}

CAppParam* CAppParamGroup::ExchangeParam(CString strKey, CAppParam* pParam, const ST_PLACE& place)
{
    if (pParam == nullptr)
        return nullptr;
    CAppParam* pOld = m_mapChildren.ReplaceAtTail(strKey, pParam, place);
    if (pOld == nullptr)
        return nullptr;
    // The key goes in once the member is in place, moved: nothing here can throw.
    pParam->SetKey(std::move(strKey));
    pParam->SetParent(this);
    // The old member is detached, not deleted: the caller owns the returned pointer.
    pOld->SetParent(nullptr);
    return pOld;
}

CAppParam* CAppParamGroup::DetachParam(CString strKey)
{
    CAppParam* pParam = m_mapChildren.Lookup(strKey);
    // Removed with FALSE, unlike RemoveParam's TRUE, and handed back without a parent for the
    // caller to own.
    if (pParam == nullptr || !m_mapChildren.RemoveKey(strKey, FALSE))
        return nullptr;
    pParam->SetParent(nullptr);
    return pParam;
}

void CAppParamGroup::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("AutoIndex", m_dwAutoIndex);
    // Goes through a local string so that a reference read as empty leaves no string allocated,
    // following SetRef.
    CString strRef = GetRef();
    pRecord->Do("Parent", strRef);
    SetRef(std::move(strRef));
    pRecord->Do("Param", *this);
}

void CAppParamGroup::DataSerialize(CAppDataRecord* pRecord)
{
    // Its result does not stop the members from being written; each member follows in container
    // order.
    IsDataSerializable(pRecord, 0);
    for (POSITION pos = GetStartPosition(); pos != nullptr;)
        GetNextPtr(pos)->DataSerialize(pRecord);
}

void CAppParamGroup::_Check()
{
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamGroup), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParam::_Check();
}

UINT CAppParamGroup::ObjectSize()
{
    UINT nSize = CAppParam::ObjectSize();
    for (POSITION pos = GetStartPosition(); pos != nullptr;)
        nSize += GetNextPtr(pos)->ObjectSize();
    return nSize;
}

UINT CAppParamGroup::ObjectCount()
{
    // Counts 1 for the group itself, so a group with no members counts 1.
    UINT nCount = 1;
    for (POSITION pos = GetStartPosition(); pos != nullptr;)
        nCount += GetNextPtr(pos)->ObjectCount();
    return nCount;
}
