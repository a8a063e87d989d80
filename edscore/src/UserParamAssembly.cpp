/*
 * Builds an assembly's data as an array with one byte per bit, least significant bit first, from
 * member entries. Each member holds a size in bits, a reference, and a kind byte whose low seven
 * bits pick the kind and whose 0x80 bit marks the origin. ReadEdsFields fills the three member
 * arrays from an EDS entry. BuildData walks them through BuildMember, which appends zeros,
 * numbers, parameter data, nested assemblies, hex lists, keying IDs, slot masks or slot counts,
 * passing most through the ST_BUILD window that keeps only the asked range; variant members
 * meeting that range are swapped for their selected entries before the walk and restored after it.
 * BuildItemLayout lays the same members out as named items with bit offsets, and CollectParams
 * gathers the referenced parameters. All three recurse into referenced assemblies, share a depth
 * counter, and charge one thread-local work budget that the outermost call resets.
 */
#include "edscore/UserParamAssembly.h"

#include "edscore/EdsFields.h"
#include "edscore/EdsKeys.h"
#include "edscore/NumberParser.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamVariant.h"
#include "edscore/UserResource.h"
#include "UserParamProfile.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppRecord.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

IMPLEMENT_DYNCREATE(CUserParamAssembly, CAppParam)
IMPLEMENT_REGISTER_CLASS(CUserParamAssembly, "Param Assembly")

namespace {

// The largest assembly built, in bits (64 KiB of data): sizes from a file
// beyond it are refused instead of padding gigabytes of zeros.
constexpr std::uint64_t kMaxBits = 65536ull * 8ull;

// Members nested in members multiply: one build (with everything it asks of
// nested assemblies and variants) may spend this many units, a member costing
// one unit plus one per 64 of its bits. Beyond it the build fails (11426).
constexpr std::uint64_t kMaxWork = 1000000;
// Plain values only: a thread-local with a destructor would keep the plug-in
// that links this loaded after it is freed, until the thread ends.
thread_local int t_nActiveBuilds = 0;
// Reset only when an outermost scope opens, so nested builds, layouts and collections all charge
// one running total; it is not cleared when that scope closes.
thread_local std::uint64_t t_ullWork = 0;
// The outermost assembly, named in the too-much-work message. Every caller of Spend runs inside a
// CWorkScope, so this is set whenever Spend reads it.
thread_local const CAppParam* t_pOutermost = nullptr;

// The outermost build, layout or collection starts a fresh budget.
struct CWorkScope
{
    explicit CWorkScope(const CAppParam* pAssembly)
    {
        // Only the step from no active scope to one resets the budget and records the assembly; a
        // nested scope changes only the count.
        if (t_nActiveBuilds++ == 0) {
            t_ullWork = 0;
            t_pOutermost = pAssembly;
        }
    }
    ~CWorkScope()
    {
        if (--t_nActiveBuilds == 0)
            t_pOutermost = nullptr;
    }
    // A copy would decrement the count twice and end the outermost scope early.
    CWorkScope(const CWorkScope&) = delete;
    CWorkScope& operator=(const CWorkScope&) = delete;
};

// The text without the spaces around it, where it lies.
std::string_view TrimSpaces(std::string_view text)
{
    // Plain loops: every member reference is trimmed, and most have no blank to take.
    size_t nFirst = 0;
    // Only the space character is trimmed, not tabs, and the view points into the caller's text,
    // which must outlive it: "  Param1 " gives "Param1".
    size_t nEnd = text.size();
    while (nFirst < nEnd && text[nFirst] == ' ')
        ++nFirst;
    while (nEnd > nFirst && text[nEnd - 1] == ' ')
        --nEnd;
    return text.substr(nFirst, nEnd - nFirst);
}

// A reference "Name:N" gives the name and the bit offset N (0 without one), read
// where it lies: every member of every assembly goes through here.
std::string_view ReferenceName(std::string_view reference, DWORD& dwOffset)
{
    const std::string_view name = TrimSpaces(reference);
    dwOffset = 0;
    // The last colon splits: "Param3 : 8" gives name "Param3" and offset 8. With nothing after the
    // colon, or anything but digits, the whole trimmed text is the name, colon included, and the
    // offset stays 0; "Assem:x" stays "Assem:x".
    const size_t nColon = name.rfind(':');
    if (nColon == std::string_view::npos)
        return name;
    const std::string_view digits = TrimSpaces(name.substr(nColon + 1));
    if (digits.empty())
        return name;
    std::uint64_t ullValue = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return name;
        // The value is clamped at 0xFFFFFFFF on each step, so "P:99999999999" gives offset
        // 0xFFFFFFFF and the product never overflows 64 bits.
        ullValue = std::min<std::uint64_t>(ullValue * 10 + static_cast<unsigned>(c - '0'), 0xFFFFFFFFull);
    }
    dwOffset = static_cast<DWORD>(ullValue);
    return TrimSpaces(name.substr(0, nColon));
}

void SplitReference(const CString& strReference, CString& strName, DWORD& dwOffset)
{
    // The view is copied into a CString so the name outlives the reference text it came from.
    strName = CString(ReferenceName(strReference.str(), dwOffset));
}

void AppendBits64(std::uint64_t ullValue, UINT nCount, CByteArray& arrBits)
{
    // At most 64 bits, least significant first: 5 with a count of 8 gives 1,0,1,0,0,0,0,0.
    for (UINT i = 0; i < nCount && i < 64; ++i)
        arrBits.Add(static_cast<BYTE>((ullValue >> i) & 1u));
}

// Blank-separated bytes, one or two hexadecimal digits each (a longer token
// gives its first two); the list ends at a token that is no such byte.
void HexListBits(const CString& strText, CByteArray& arrBits)
{
    int nPos = 0;
    const int nLength = strText.GetLength();
    // "1A 2 ff" gives the bytes 0x1A, 0x02 and 0xFF, which is 24 bits. "1A G1 05" stops at "G1",
    // so 05 is never read.
    while (nPos < nLength) {
        while (nPos < nLength && strText[nPos] == ' ')
            ++nPos;
        if (nPos >= nLength)
            break;
        const int nHigh = HexDigit(strText[nPos]);
        if (nHigh < 0)
            return;
        int nByte = nHigh;
        ++nPos;
        if (nPos < nLength && HexDigit(strText[nPos]) >= 0) {
            nByte = nByte * 16 + HexDigit(strText[nPos]);
            ++nPos;
        }
        AppendBits64(static_cast<std::uint64_t>(nByte), 8, arrBits);
        // The rest of a longer token is skipped, so "1A3" counts as 0x1A alone.
        while (nPos < nLength && strText[nPos] != ' ')
            ++nPos;
    }
}

void Resize(CByteArray& arrBits, std::uint64_t ullCount)
{
    // Existing bits are kept; growing adds zero bits, and shrinking cuts the tail.
    const INT_PTR nOld = arrBits.GetSize();
    arrBits.SetSize(static_cast<INT_PTR>(ullCount));
    for (INT_PTR i = nOld; i < arrBits.GetSize(); ++i)
        arrBits[i] = 0;
}

// An assembly that names itself as a member (by key, whatever the case) is reported with the
// caller's message and ends the caller's walk.
BOOL NestsItself(CUserParamAssembly* pAssembly, const CUserParamAssembly* pNested, UINT nMessage)
{
    // Only a direct self-reference is caught here, by key and ignoring case. A longer cycle, such
    // as A naming B naming A, is left to the depth limit and the work budget.
    if (pNested->GetKey().CompareNoCase(pAssembly->GetKey()) != 0)
        return FALSE;
    ReportParamError(CheckedFormat(LoadUserString(nMessage), pAssembly->GetKey()), 0, pAssembly);
    return TRUE;
}

} // namespace

// The state of one build.
struct CUserParamAssembly::ST_BUILD
{
    // 1 builds the bits. Any other mode only sizes, and BuildMember then skips members whose size
    // is declared.
    int nMode = 1;
    CAppParamGroup* pModule = nullptr;
    CAppParamGroup* pDevice = nullptr;
    CAppParamGroup* pConnection = nullptr;
    // Bit offset where the window begins, in the assembly's own layout.
    DWORD dwStart = 0;
    BOOL bConfig = FALSE;
    // Shared with nested builds, which raise it before each nested call and lower it after.
    int* pDepth = nullptr;
    // dwWanted 0 means no size was asked for; the window then runs 2^32 - 1 bits from dwStart.
    bool bWanted = false;
    DWORD dwWanted = 0;
    // Bit position of the next member in the assembly's layout; every member's size moves it,
    // inside the window or not.
    std::uint64_t ullPosition = 0;
    // Bits appended to arrAccumulator so far; BuildData stops walking once this reaches dwWanted.
    std::uint64_t ullProduced = 0;
    CByteArray arrAccumulator;
    // Set when numeric members are to be checked by ApplyConfigMarker for configuration size
    // markers.
    bool bConfigWords = false;
    // The connection's output and input sizes in bits, then the bit sizes of the configured
    // assembly's first two members, all filled by ReadConfigSizes.
    DWORD dwO = 0;
    DWORD dwI = 0;
    DWORD dwS0 = 0;
    DWORD dwS1 = 0;

    // The window rule: which of a member's bits enter the accumulator.
    void Window(CByteArray& arrData, std::uint64_t ullM, std::uint64_t ullK)
    {
        const std::uint64_t ullS = bWanted ? dwWanted : 0xFFFFFFFFull;
        const std::uint64_t ullW = dwStart;
        const std::uint64_t ullPos = ullPosition;
        // When [position, position + M) misses [start, start + size), nothing is appended and
        // ullProduced is unchanged.
        if (ullW >= ullPos + ullM || ullW + ullS <= ullPos)
            return;
        // The member's own offset K is added to the bits dropped from its data. Take a member at
        // bit 8, 8 bits long, against a window at 0, 12 bits long. Nothing is dropped for the
        // window, and the window ends at 12, before the member's end at 16, so 12 - 8 = 4 bits are
        // taken.
        const std::uint64_t ullDrop = (ullW > ullPos ? ullW - ullPos : 0) + ullK;
        // Past the window's end only the bits up to it are taken.
        const std::uint64_t ullTake = ullW + ullS >= ullPos + ullM ? ullM : ullW + ullS - std::max(ullW, ullPos);
        CByteArray arrTaken;
        for (std::uint64_t i = ullDrop; i < static_cast<std::uint64_t>(arrData.GetSize()) && i - ullDrop < ullTake; ++i)
            arrTaken.Add(arrData[static_cast<INT_PTR>(i)]);
        // Data shorter than the take is padded with zero bits, so exactly ullTake bits are
        // appended.
        Resize(arrTaken, ullTake);
        arrAccumulator.Append(arrTaken);
        ullProduced += ullTake;
    }
};

CUserParamAssembly::CUserParamAssembly() = default;

CUserParamAssembly::CUserParamAssembly(CString strName)
{
    SetName(strName);
}

CUserParamAssembly::~CUserParamAssembly() = default;

void CUserParamAssembly::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamAssembly", "UserParamAssembly", nullptr, nullptr);
}

void CUserParamAssembly::Serialize(CAppRecord* pRecord)
{
    // The base fields come first, then each member array and origin byte under its own name;
    // m_bVariantsResolved is not recorded.
    CAppParam::Serialize(pRecord);
    pRecord->Do("m_strPath", m_strPath);
    pRecord->Do("m_strSize", m_strSize);
    pRecord->Do("m_strDescriptor", m_strDescriptor);
    pRecord->Do("m_strMemberReferenceArray", m_strMemberReferenceArray);
    pRecord->Do("m_byRefArray", m_byRefArray);
    pRecord->Do("m_dwMemberSizeArray", m_dwMemberSizeArray);
    pRecord->Do("m_bySizeOrigin", m_bySizeOrigin);
    pRecord->Do("m_byDescOrigin", m_byDescOrigin);
    pRecord->Do("m_byPathOrigin", m_byPathOrigin);
}

BOOL CUserParamAssembly::ReadEdsFields(CStringArray& astrFields)
{
    // Fields 3 to 6 are name, path, size and descriptor; members follow from index 9 as
    // size/reference pairs.
    SetName(EdsField(astrFields, 3));
    m_strPath = EdsField(astrFields, 4);
    m_strSize = EdsField(astrFields, 5).Trim(" ");
    m_strDescriptor = EdsField(astrFields, 6);
    m_strMemberReferenceArray.RemoveAll();
    m_byRefArray.RemoveAll();
    m_dwMemberSizeArray.RemoveAll();
    const CString strOwnKey = EdsEntryName(astrFields);
    const INT_PTR nFields = astrFields.GetSize();
    // Members are ceil((fields - 9) / 2). With 12 fields the pairs start at 9 and 11, the second
    // being a size with no reference, and (12 - 8) / 2 = 2.
    const size_t nMembers = nFields > 9 ? static_cast<size_t>(nFields - 8) / 2 : 0;
    m_strMemberReferenceArray.vec().reserve(nMembers);
    m_byRefArray.vec().reserve(nMembers);
    m_dwMemberSizeArray.vec().reserve(nMembers);
    for (INT_PTR i = 9; i < nFields; i += 2) {
        UINT nError = 0;
        // Sizes keep their low 16 bits, so 0x12345 reads as 0x2345; a parse error is not
        // consulted.
        const DWORD dwSize = ParseNumber(astrFields[i], &nError, FALSE) & 0xFFFFu;
        // A size without its reference at the end of the entry is a filler. The
        // reference moves out of the statement, which nothing reads after.
        CString strReference = i + 1 < nFields ? std::move(astrFields[i + 1]) : CString();
        DWORD dwOffset = 0;
        const std::string_view name = ReferenceName(strReference.str(), dwOffset);
        // A member naming the entry itself is reported and its reference emptied. name views
        // strReference, and after Empty the test below stops at IsEmpty before name is read.
        if (!name.empty() && EqualNoCase(name, strOwnKey.str())) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_SELF_REFERENCE), strOwnKey), 1, this);
            strReference.Empty();
        }
        // A reference holding "Param" anywhere is a parameter's: most start with it,
        // which is told here without the search for every kind's word.
        const bool bParam = !strReference.IsEmpty() && StartsNoCase(name, "PARAM");
        m_dwMemberSizeArray.vec().push_back(dwSize);
        m_byRefArray.vec().push_back(bParam ? BYTE(2) : GetMemberRefKind(strReference));
        m_strMemberReferenceArray.vec().push_back(std::move(strReference));
    }
    // Always TRUE: problems are reported, not returned.
    return TRUE;
}

void CUserParamAssembly::SetOrigins(BYTE byPathOrigin, BYTE bySizeOrigin, BYTE byDescOrigin, BYTE byKeepKinds)
{
    m_byPathOrigin = byPathOrigin;
    m_bySizeOrigin = bySizeOrigin;
    m_byDescOrigin = byDescOrigin;
    // Zero marks every member reference with 0x80 and keeps the kind in the low seven bits; a
    // nonzero value leaves the kinds as read.
    if (byKeepKinds == 0)
        for (INT_PTR i = 0; i < m_byRefArray.GetSize(); ++i)
            m_byRefArray[i] = static_cast<BYTE>(m_byRefArray[i] | 0x80);
}

CAppParam* CUserParamAssembly::FindMember(BYTE byKind, const char* pszSection, CString strName,
    CAppParamGroup* pModule, CAppParamGroup* pDevice)
{
    // An empty name, such as an emptied self-reference, looks nothing up.
    if (strName.IsEmpty())
        return nullptr;
    // FindEdsReference gets the kind byte and the section and returns the group to search; the
    // member is the child under strName there.
    CAppParamGroup* pSection = FindEdsReference(byKind, pszSection, strName, this, pModule, pDevice);
    return pSection != nullptr ? pSection->_GetAt(strName) : nullptr;
}

BOOL CUserParamAssembly::Spend(std::uint64_t ullBits)
{
    // Each call costs one unit plus one per 64 bits, so 640 bits cost 11. The total keeps growing
    // past the limit.
    t_ullWork += 1 + ullBits / 64;
    // Only the call that crosses the limit reports: a total of 999995 plus 10 units reports, while
    // every later call starts above the limit and fails silently.
    if (t_ullWork <= kMaxWork)
        return TRUE;
    // Reported once per outermost build.
    if (t_ullWork - (1 + ullBits / 64) <= kMaxWork)
        ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_TOO_MUCH_WORK), t_pOutermost->GetKey()), 0, this);
    return FALSE;
}

BOOL CUserParamAssembly::NestingTooDeep(int* pDepth)
{
    // A missing counter never stops a build. Depth equal to MAX_DEPTH still passes; one more
    // fails, with a message box and a report.
    if (pDepth == nullptr || *pDepth <= MAX_DEPTH)
        return FALSE;
    const CString strText = CheckedFormat(LoadUserString(IDS_ASSEM_NESTING), GetName(nullptr));
    AfxMessageBox(strText, MB_ICONERROR);
    ReportParamError(strText, 0, this);
    return TRUE;
}

void CUserParamAssembly::ResolveVariants(CAppParamGroup* pModule, CAppParamGroup* pDevice, DWORD dwStart,
    DWORD dwWanted, bool bWanted, ST_SAVED& saved)
{
    // The arrays are saved before any change so RestoreVariants can put them back.
    saved.astrReferences.Copy(m_strMemberReferenceArray);
    saved.arrKinds.Copy(m_byRefArray);
    // End of the window; with no wanted size it reaches 2^32 - 1 bits past the start.
    const std::uint64_t ullEnd = static_cast<std::uint64_t>(dwStart) + (bWanted ? dwWanted : 0xFFFFFFFFull);
    std::uint64_t ullPosition = 0;
    for (INT_PTR i = 0; i < m_strMemberReferenceArray.GetSize() && i < m_byRefArray.GetSize(); ++i) {
        const std::uint64_t ullM = i < m_dwMemberSizeArray.GetSize() ? m_dwMemberSizeArray[i] : 0;
        const std::uint64_t ullFirst = ullPosition;
        // Positions move by declared sizes only, so a member of size 0 does not move later
        // members.
        ullPosition += ullM;
        if ((m_byRefArray[i] & 0x7F) != 5)
            continue;
        // [position, position + M) against [start, end); an empty member sits at its position.
        if (!(ullFirst < ullEnd && dwStart < ullFirst + std::max<std::uint64_t>(ullM, 1)))
            continue;
        CString strName;
        DWORD dwOffset = 0;
        SplitReference(m_strMemberReferenceArray[i], strName, dwOffset);
        // The variant is looked up with the member's kind byte, origin bit included.
        auto* pVariant = dynamic_cast<CUserParamVariant*>(FindMember(m_byRefArray[i], EDS_ASSEMBLY, strName, pModule, pDevice));
        if (pVariant == nullptr)
            continue;
        CString strEntry;
        pVariant->SelectEntry(pModule, pDevice, strEntry);
        // A variant that selects nothing stays unresolved and only takes its place in the build.
        if (strEntry.IsEmpty())
            continue;
        m_bVariantsResolved = TRUE;
        // The offset carries over to the selected entry: "Variant2:4" selecting "Assem7" becomes
        // "Assem7:4". A reference that had a colon keeps one even at offset 0.
        if (dwOffset != 0 || m_strMemberReferenceArray[i].Find(':') >= 0)
            strEntry += CheckedFormat(":%u", dwOffset);
        m_strMemberReferenceArray[i] = strEntry;
        // The kind is recomputed from the new reference, so the member is built as whatever its
        // variant chose.
        m_byRefArray[i] = GetMemberRefKind(strEntry);
    }
}

void CUserParamAssembly::RestoreVariants(const ST_SAVED& saved)
{
    // m_bVariantsResolved is set only while some selection is in place, and cleared here.
    m_strMemberReferenceArray.Copy(saved.astrReferences);
    m_byRefArray.Copy(saved.arrKinds);
    m_bVariantsResolved = FALSE;
}

BOOL CUserParamAssembly::BuildData(CByteArray& arrBits, int nMode, DWORD* pSize, CAppParamGroup* pModule,
    CAppParamGroup* pDevice, CAppParamGroup* pConnection, DWORD dwStart, BOOL bConfig, int* pDepth)
{
    // The scope comes first, so an outermost build starts a fresh budget before anything is spent.
    CWorkScope work(this);
    int nLocalDepth = 0;
    // A top-level call gets its own counter; nested calls share the caller's.
    if (pDepth == nullptr)
        pDepth = &nLocalDepth;
    if (NestingTooDeep(pDepth))
        return FALSE;
    ST_BUILD build;
    build.nMode = nMode;
    build.pModule = pModule;
    build.pDevice = pDevice;
    build.pConnection = pConnection;
    build.dwStart = dwStart;
    build.bConfig = bConfig;
    build.pDepth = pDepth;
    // *pSize carries the wanted size in and the built size out; 0 in asks for the whole assembly.
    // It is cleared first, so a failed build leaves 0.
    build.dwWanted = pSize != nullptr ? *pSize : 0;
    build.bWanted = build.dwWanted != 0;
    if (pSize != nullptr)
        *pSize = 0;

    // Configuration words apply only to a real build with a connection. Connection type 0x40 needs
    // no sizes, and type 0x3F reads them but leaves marker words alone.
    if (bConfig && nMode == 1 && pConnection != nullptr) {
        const int nType = GetConnectionType(pConnection);
        if (nType != 0x40) {
            if (!ReadConfigSizes(build))
                return FALSE;
            build.bConfigWords = nType != 0x3F;
        }
    }

    // A real build always walks; a sizing call walks only when no size is declared.
    const bool bWalk = nMode == 1 || m_strSize.IsEmpty();
    if (bWalk) {
        // Saved per build: a nested build of this same assembly saves its own copy.
        ST_SAVED saved;
        ResolveVariants(pModule, pDevice, dwStart, build.dwWanted, build.bWanted, saved);
        // Restores the arrays on every return, failures included.
        struct CRestore
        {
            CUserParamAssembly* p;
            const ST_SAVED& saved;
            ~CRestore() { p->RestoreVariants(saved); }
        } restore{this, saved};
        for (INT_PTR i = 0; i < m_strMemberReferenceArray.GetSize(); ++i) {
            if (!BuildMember(build, i))
                return FALSE;
            // With a wanted size the walk ends once enough bits are produced; later members are
            // neither built nor checked.
            if (build.bWanted && build.ullProduced >= build.dwWanted)
                break;
        }
    }

    std::uint64_t ullSize = build.ullPosition;
    // The wanted size is the result even if fewer bits were produced, and the accumulator is
    // appended as it is.
    if (build.bWanted) {
        ullSize = build.dwWanted;
        if (nMode == 1)
            arrBits.Append(build.arrAccumulator);
    } else {
        // A size naming a parameter takes that parameter's value as bytes, so a value of 6 gives
        // 48 bits. A parameter that cannot be found fails the build.
        if (m_strSize.Find("Param") >= 0) {
            CString strName = m_strSize;
            CAppParamGroup* pSection = FindEdsReference(m_bySizeOrigin, EDS_PARAMS, strName, this, pModule, pDevice);
            CAppParam* pParam = pSection != nullptr ? pSection->_GetAt(strName) : nullptr;
            if (pParam == nullptr)
                return FALSE;
            ullSize = static_cast<std::uint64_t>(AsDword(pParam->GetVariant())) * 8;
        } else if (!m_strSize.IsEmpty()) {
            UINT nError = 0;
            const DWORD dwBytes = ParseNumber(m_strSize, &nError, FALSE);
            if (nError == 0)
                ullSize = static_cast<std::uint64_t>(dwBytes) * 8;
        }
        if (ullSize > kMaxBits) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_TOO_LARGE), GetKey(), static_cast<DWORD>(kMaxBits)),
                0, this);
            return FALSE;
        }
        // The bits are padded or cut to the size: 20 walked bits with size "4" become 32, the last
        // 12 of them zero.
        if (nMode == 1) {
            Resize(build.arrAccumulator, ullSize);
            arrBits.Append(build.arrAccumulator);
        }
    }
    if (pSize != nullptr)
        *pSize = static_cast<DWORD>(std::min<std::uint64_t>(ullSize, 0xFFFFFFFFull));
    return TRUE;
}

BOOL CUserParamAssembly::BuildMember(ST_BUILD& build, INT_PTR nMember)
{
    // byOrigin keeps the 0x80 bit for lookups; byKind, its low seven bits, chooses the case.
    const CString strReference = m_strMemberReferenceArray[nMember];
    const BYTE byOrigin = nMember < m_byRefArray.GetSize() ? m_byRefArray[nMember] : 0;
    const BYTE byKind = byOrigin & 0x7F;
    std::uint64_t ullM = nMember < m_dwMemberSizeArray.GetSize() ? m_dwMemberSizeArray[nMember] : 0;
    CString strName;
    DWORD dwOffset = 0;
    SplitReference(strReference, strName, dwOffset);
    const bool bBuild = build.nMode == 1;
    // Sizing a member with a declared size needs nothing more, not even the budget.
    if (!bBuild && ullM != 0) {
        build.ullPosition += ullM;
        return TRUE;
    }
    // The limit is checked before spending, and again for nested members once their size is known.
    if (build.ullPosition + ullM > kMaxBits) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_TOO_LARGE), GetKey(), static_cast<DWORD>(kMaxBits)), 0,
            this);
        return FALSE;
    }
    // Charges M bits; an undeclared size is charged as 0 here.
    if (!Spend(ullM))
        return FALSE;

    // A hex byte list: cut to the size when it is longer, else it gives the size.
    const auto hexWindow = [&](const CString& strHex) {
        CByteArray arrData;
        HexListBits(strHex, arrData);
        if (ullM != 0 && static_cast<std::uint64_t>(arrData.GetSize()) > ullM)
            arrData.SetSize(static_cast<INT_PTR>(ullM));
        else
            ullM = static_cast<std::uint64_t>(arrData.GetSize());
        if (bBuild)
            build.Window(arrData, ullM, dwOffset);
    };

    switch (byKind) {
    case 0:
        // Zero fill is appended whole, without the window.
        if (bBuild) {
            CByteArray arrZeros;
            Resize(arrZeros, ullM);
            build.arrAccumulator.Append(arrZeros);
            build.ullProduced += ullM;
        }
        break;
    case 1: {
        // The marker rewrites the 16 bits built before this member, if there are that many; the
        // number itself is still appended below.
        if (build.bConfigWords)
            ApplyConfigMarker(build, strName);
        UINT nError = 0;
        const DWORD dwValue = ParseNumber(strName, &nError, FALSE);
        if (nError != 0) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_NOT_NUMERIC), GetName(nullptr)), 0, this);
            return FALSE;
        }
        // An undeclared size follows the value: 1 takes 1 bit and 0x80 takes 8. 0xFF takes 16,
        // since the test is below 0xFF, and 0x10000 takes 32.
        if (ullM == 0)
            ullM = dwValue < 2 ? 1 : dwValue < 0xFF ? 8 : dwValue < 0xFFFF ? 16 : 32;
        if (bBuild) {
            CByteArray arrData;
            // The data is 8, 16 or 32 bits wide and the window takes M of them, so M = 4 with
            // value 0x12 keeps only its low four bits.
            AppendBits64(dwValue, ullM <= 8 ? 8 : ullM <= 16 ? 16 : 32, arrData);
            build.Window(arrData, ullM, dwOffset);
        }
        break;
    }
    case 2: {
        CAppParam* pParam = FindMember(byOrigin, EDS_PARAMS, strName, build.pModule, build.pDevice);
        // A parameter that cannot be found fails the whole build.
        if (pParam == nullptr)
            return FALSE;
        DWORD dwBits = 0;
        if (!GetParamBitSize(pParam, dwBits))
            dwBits = 0;
        // An offset beyond the parameter's bits is reported, and the member then takes no space.
        // An offset on a parameter of unknown size fails the build.
        if (ullM == 0) {
            ullM = dwBits;
        } else if (dwBits != 0 && dwBits < dwOffset) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_TRUNCATED), GetKey()), 0, this);
            ullM = 0;
        }
        if (dwBits == 0 && dwOffset > 0) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_OFFSET_ABOVE_PARAM), GetKey(), dwOffset, dwBits), 0,
                this);
            return FALSE;
        }
        // A sizing walk stops here, as the size is known.
        if (!bBuild)
            break;
        CString strParamName = pParam->GetName(nullptr);
        strParamName.Trim(" ");
        CByteArray arrData;
        // In a configuration build, the "size of config data" parameter is replaced by a word
        // computed from the connection's second config format.
        if (build.bConfig && strParamName.CompareNoCase("size of config data") == 0) {
            if (!ConfigSizeWord(build, arrData))
                return FALSE;
            if (ullM == 0)
                ullM = 16;
        } else {
            AppendParamConfigData(pParam, arrData);
        }
        build.Window(arrData, ullM, dwOffset);
        break;
    }
    case 3: {
        // An empty name, or an assembly that cannot be found, keeps only its declared size.
        if (strName.IsEmpty())
            break;
        auto* pNested =
            dynamic_cast<CUserParamAssembly*>(FindMember(byOrigin, EDS_ASSEMBLY, strName, build.pModule, build.pDevice));
        if (pNested == nullptr)
            break;
        if (NestsItself(this, pNested, IDS_ASSEM_NESTING))
            return FALSE;
        ++*build.pDepth;
        CByteArray arrNested;
        // The declared size becomes the nested build's wanted size and the member's offset its
        // start; 0 asks for all of it. A nested build is never a configuration build.
        DWORD dwNested = static_cast<DWORD>(ullM);
        const BOOL bOk = pNested->BuildData(arrNested, build.nMode, &dwNested, build.pModule, build.pDevice,
            build.pConnection, dwOffset, FALSE, build.pDepth);
        --*build.pDepth;
        if (!bOk)
            return FALSE;
        // An undeclared size takes what the nested build reported, which is why the limit is
        // checked again.
        if (ullM == 0)
            ullM = dwNested;
        if (build.ullPosition + ullM > kMaxBits) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_TOO_LARGE), GetKey(), static_cast<DWORD>(kMaxBits)),
                0, this);
            return FALSE;
        }
        // The nested bits are padded or cut to M and appended whole, outside this build's window.
        if (bBuild) {
            Resize(arrNested, ullM);
            build.arrAccumulator.Append(arrNested);
            build.ullProduced += ullM;
        }
        break;
    }
    case 4:
        hexWindow(strName);
        break;
    case 6: {
        if (build.pConnection == nullptr)
            break;
        // 0xFFFFFFFF stays when the connection has no keying value, and the ID is then empty.
        DWORD dwKeying = 0xFFFFFFFFu;
        NumberValue(build.pConnection, KEY_KEYING, dwKeying);
        CString strId;
        // Keying 1 or 4 takes the device's generic ID, and any other value the module's external
        // ID. The "0x" prefixes are dropped, so "0x1A 0x2B" reads as two bytes, 16 bits.
        if (dwKeying == 1 || dwKeying == 4)
            strId = GetParamText(build.pDevice, EDS_MODULAR_GENERICID);
        else if (dwKeying != 0xFFFFFFFFu)
            strId = GetParamText(build.pModule, EDS_MODULAR_EXTERNALID);
        strId.Replace("0x", "");
        strId.Replace("0X", "");
        // An empty ID gives no bits and, through hexWindow, a size of 0 whatever size was
        // declared.
        hexWindow(strId);
        break;
    }
    case 7: {
        CByteArray arrMask;
        SlotMask(build, strName, arrMask);
        // An undeclared size is the mask length, one bit per slot.
        if (ullM == 0)
            ullM = static_cast<std::uint64_t>(arrMask.GetSize());
        if (bBuild)
            build.Window(arrMask, ullM, dwOffset);
        break;
    }
    case 8: {
        // Slot counts default to 16 bits. Without a device, or outside a real build, nothing is
        // appended.
        if (ullM == 0)
            ullM = 16;
        if (!bBuild || build.pDevice == nullptr)
            break;
        const UINT nSlots = GetRackSlotCount(build.pDevice);
        // A rack with no slots is reported; nothing is appended, but the position still moves by
        // M.
        if (nSlots == 0) {
            ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_NO_RACK_SIZE), build.pDevice->GetName(nullptr)), 0,
                this);
            break;
        }
        CByteArray arrData;
        AppendBits64(nSlots, 16, arrData);
        build.Window(arrData, ullM, dwOffset);
        break;
    }
    default:
        // An unresolved variant only takes its place.
        break;
    }
    // Every case ends here, so the position moves by the final M even when nothing was appended.
    build.ullPosition += ullM;
    return TRUE;
}

BOOL CUserParamAssembly::ReadConfigSizes(ST_BUILD& build)
{
    DWORD dwOutput = 0;
    DWORD dwInput = 0;
    NumberValue(build.pConnection, KEY_GEN_OUTPUT_SIZE, dwOutput);
    NumberValue(build.pConnection, KEY_GEN_INPUT_SIZE, dwInput);
    // Output and input sizes keep their low 16 bits and are turned into bits: 10 bytes give 80.
    build.dwO = static_cast<WORD>(dwOutput) * 8u;
    build.dwI = static_cast<WORD>(dwInput) * 8u;
    CUserParamConnection* pConnection = FindConfiguredConnection(build.pConnection);
    if (pConnection == nullptr)
        return FALSE;
    // The path's assembly: the instance after its class segment "20 04 24".
    CString strPath;
    BYTE byKind = 0;
    pConnection->GetPath(strPath, byKind);
    strPath.MakeUpper();
    // The upper-cased path is searched for the first "24 ", and the two characters after it are
    // read as one hex byte. So "20 04 24 65" gives instance 0x65 and the name "Assem101".
    const int nInstance = strPath.Find("24 ");
    if (nInstance < 0)
        return FALSE;
    CByteArray arrInstance;
    HexListBits(strPath.Mid(nInstance + 3, 2), arrInstance);
    std::uint64_t ullInstance = 0;
    // The eight bits are folded back into the byte, least significant first.
    for (INT_PTR i = 0; i < arrInstance.GetSize(); ++i)
        ullInstance |= static_cast<std::uint64_t>(arrInstance[i]) << i;
    auto* pAssembly = dynamic_cast<CUserParamAssembly*>(
        FindMember(byKind, EDS_ASSEMBLY, CheckedFormat("Assem%u", static_cast<unsigned>(ullInstance)), build.pModule,
            build.pDevice));
    if (pAssembly == nullptr)
        return FALSE;
    const CDWordArray& arrSizes = pAssembly->m_dwMemberSizeArray;
    // Only the first two members count, and their sizes become dwS0 and dwS1. A zero size is
    // worked out from the parameter, or for the second member from a nested assembly that is sized
    // without being built.
    for (INT_PTR i = 0; i < 2 && i < arrSizes.GetSize(); ++i) {
        DWORD dwSize = arrSizes[i];
        if (dwSize == 0 && i < pAssembly->m_strMemberReferenceArray.GetSize()) {
            CString strName;
            DWORD dwOffset = 0;
            SplitReference(pAssembly->m_strMemberReferenceArray[i], strName, dwOffset);
            const BYTE byMember = pAssembly->m_byRefArray[i];
            if ((byMember & 0x7F) == 2) {
                CAppParam* pParam = pAssembly->FindMember(byMember, EDS_PARAMS, strName, build.pModule, build.pDevice);
                if (pParam == nullptr || !GetParamBitSize(pParam, dwSize))
                    dwSize = 0;
            } else if (i == 1 && (byMember & 0x7F) == 3) {
                auto* pNested = dynamic_cast<CUserParamAssembly*>(
                    pAssembly->FindMember(byMember, EDS_ASSEMBLY, strName, build.pModule, build.pDevice));
                // Here the configured assembly, not this one, is checked against its nested
                // member.
                if (pNested != nullptr && pNested->GetKey().CompareNoCase(pAssembly->GetKey()) == 0) {
                    ReportParamError(CheckedFormat(LoadUserString(IDS_ASSEM_NESTING), pAssembly->GetKey()), 0, this);
                    return FALSE;
                }
                DWORD dwNested = 0;
                CByteArray arrNone;
                ++*build.pDepth;
                const BOOL bOk = pNested != nullptr &&
                                 pNested->BuildData(arrNone, 0, &dwNested, build.pModule, build.pDevice, nullptr, 0,
                                     FALSE, build.pDepth);
                --*build.pDepth;
                // A nested assembly that cannot be found, or a failed sizing, counts as size 0.
                dwSize = bOk ? dwNested : 0;
            } else {
                // The first member names no parameter: neither size is known.
                build.dwS0 = build.dwS1 = 0;
                // Also reached for the second member when it is neither a parameter nor an
                // assembly, and then dwS0 is cleared too.
                return TRUE;
            }
        }
        (i == 0 ? build.dwS0 : build.dwS1) = dwSize;
    }
    return TRUE;
}

void CUserParamAssembly::ApplyConfigMarker(ST_BUILD& build, const CString& strText)
{
    DWORD dwWord = 0;
    // Unsigned, so a dwS0 above dwI wraps the rest. With dwI 96, dwS0 32 and dwS1 16 the rest is
    // 64: "0x0a7d" gives 16 and "0x0b7d" gives 48. Only "0x0b7d" is matched with case.
    const DWORD dwRest = build.dwI - build.dwS0;
    if (strText.CompareNoCase("0x0c7d") == 0)
        dwWord = build.dwO;
    else if (strText.CompareNoCase("0x0a7d") == 0)
        dwWord = dwRest >= build.dwS1 ? build.dwS1 : build.dwS0 < dwRest ? dwRest : 0;
    else if (strText == "0x0b7d")
        dwWord = dwRest > build.dwS1 ? dwRest - build.dwS1 : 0;
    else
        return;
    // Fewer than 16 bits built so far: there is no word to replace.
    const INT_PTR nSize = build.arrAccumulator.GetSize();
    if (nSize < 16)
        return;
    // The word replaces the last 16 bits, least significant first.
    for (INT_PTR i = 0; i < 16; ++i)
        build.arrAccumulator[nSize - 16 + i] = static_cast<BYTE>((dwWord >> i) & 1u);
}

BOOL CUserParamAssembly::ConfigSizeWord(ST_BUILD& build, CByteArray& arrWord)
{
    // The size comes from the configured connection's second config format reference.
    CUserParamConnection* pConnection = FindConfiguredConnection(build.pConnection);
    if (pConnection == nullptr)
        return FALSE;
    CString strFormat;
    BYTE byKind = 0;
    pConnection->GetConfig2Format(strFormat, byKind);
    CString strName;
    DWORD dwOffset = 0;
    SplitReference(strFormat, strName, dwOffset);
    DWORD dwBits = 0;
    if ((byKind & 0x7F) == 2) {
        CAppParam* pParam = FindMember(byKind, EDS_PARAMS, strName, build.pModule, build.pDevice);
        if (pParam == nullptr || !GetParamBitSize(pParam, dwBits))
            return FALSE;
    } else if ((byKind & 0x7F) == 3) {
        auto* pAssembly =
            dynamic_cast<CUserParamAssembly*>(FindMember(byKind, EDS_ASSEMBLY, strName, build.pModule, build.pDevice));
        if (pAssembly == nullptr)
            return FALSE;
        if (NestsItself(this, pAssembly, IDS_ASSEM_NESTING))
            return FALSE;
        CByteArray arrData;
        ++*build.pDepth;
        // The format assembly is fully built, not only sized, to learn its bits; dwBits 0 asks for
        // all of it.
        const BOOL bOk =
            pAssembly->BuildData(arrData, 1, &dwBits, build.pModule, build.pDevice, nullptr, 0, FALSE, build.pDepth);
        --*build.pDepth;
        if (!bOk)
            return FALSE;
    } else {
        return FALSE;
    }
    // The word is the bit count over 16, plus 6, kept to 16 bits: 64 bits give 4 + 6 = 10. Any
    // other kind of format reference fails.
    AppendBits64(static_cast<WORD>(dwBits / 16 + 6), 16, arrWord);
    return TRUE;
}

void CUserParamAssembly::SlotMask(ST_BUILD& build, const CString& strReference, CByteArray& arrMask)
{
    // Without the rack there are no slots: the mask is empty.
    if (build.pDevice == nullptr)
        return;
    // Mask1 drops one slot and shifts slot numbers down by one. "Output" in the reference makes
    // this the output mask.
    const bool bMask1 = strReference.Find("Mask1") >= 0;
    const bool bOutput = strReference.Find("Output") >= 0;
    UINT nSlots = GetRackSlotCount(build.pDevice);
    if (bMask1 && nSlots > 0)
        --nSlots;
    // Every bit starts at 0, and the length is capped at kMaxBits.
    Resize(arrMask, std::min<std::uint64_t>(nSlots, kMaxBits));
    CAppParamGroup* pRack = GetRackGroup(build.pDevice);
    if (pRack == nullptr)
        return;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        // Only rack modules with a configured connection entry and a slot index count. With Mask1,
        // slot 0 is skipped and slot 3 sets bit 2.
        if (pModule == nullptr || pModule->_GetAt(KEY_CONFIGURED_CONN) == nullptr)
            continue;
        DWORD dwSlot = 0;
        if (!NumberValue(pModule, KEY_INDEX_SLOT, dwSlot))
            continue;
        if (bMask1) {
            if (dwSlot == 0)
                continue;
            --dwSlot;
        }
        // Slots beyond the mask are ignored.
        if (dwSlot >= static_cast<DWORD>(arrMask.GetSize()))
            continue;
        BYTE byBit = 0;
        CAppParamGroup* pConnections = pModule->_GetAt(KEY_CONFIGURED_CONN)->GetGroup();
        // A bit is 1 only for a module from another EDS file whose first connection is
        // rack-optimized. I/O type 0 sets input masks, 1 sets output masks, and any other type
        // sets both; only the first connection is looked at.
        if (!IsSameEdsFile(pModule, build.pDevice) && pConnections != nullptr) {
            POSITION posConn = pConnections->GetStartPosition();
            auto* pConnection = posConn != nullptr ? dynamic_cast<CUserParamConnection*>(pConnections->GetNextPtr(posConn))
                                                   : nullptr;
            if (pConnection != nullptr && pConnection->GetRackOptimization() == CUserParamConnection::RACK_OPT_MODULE) {
                const int nIO = pConnection->GetIOType();
                byBit = (nIO == 0 && !bOutput) || (nIO == 1 && bOutput) || (nIO != 0 && nIO != 1) ? 1 : 0;
            }
        }
        arrMask[static_cast<INT_PTR>(dwSlot)] = byBit;
    }
}

BOOL CUserParamAssembly::BuildItemLayout(DWORD* pPosition, DWORD dwLimit, CStringArray& astrNames,
    CDWordArray& arrTypes, CDWordArray& arrOffsets, CByteArray& arrSizes, CDWordArray& arrSlots, CDWordArray& arrCounts,
    CAppParamGroup* pModule, CAppParamGroup* pDevice, CUserParamConnection* pConnection, BOOL bKeepFirst, int* pDepth)
{
    CWorkScope work(this);
    int nLocalDepth = 0;
    if (pDepth == nullptr)
        pDepth = &nLocalDepth;
    if (NestingTooDeep(pDepth))
        return FALSE;
    ST_SAVED saved;
    // All variants are resolved, as the layout has no window.
    ResolveVariants(pModule, pDevice, 0, 0, false, saved);
    struct CRestore
    {
        CUserParamAssembly* p;
        const ST_SAVED& saved;
        ~CRestore() { p->RestoreVariants(saved); }
    } restore{this, saved};

    // *pPosition is the absolute bit position, in and out, and item offsets are absolute. dwLimit
    // is checked against the end within this assembly.
    const std::uint64_t ullBase = pPosition != nullptr ? *pPosition : 0;
    std::uint64_t ullP = 0;
    DWORD dwSlot = 0xFFFFFFFFu;
    // Items carry the module's slot only on a modular device; otherwise they carry 0xFFFFFFFF.
    if (pDevice != nullptr && pDevice->_GetAt(KEY_IS_MODULAR) != nullptr)
        NumberValue(pModule, KEY_INDEX_SLOT, dwSlot);
    // On a rack-optimized connection, unless the adapter kind is 2, a 32-bit first member is
    // skipped when bKeepFirst is FALSE; nested layouts always pass TRUE. The skipped member does
    // not move positions.
    const bool bRackOpt = pConnection != nullptr &&
                          pConnection->GetRackOptimization() == CUserParamConnection::RACK_OPT_MODULE &&
                          GetEdsAdapterKind(pDevice) != 2;
    auto addItem = [&](const CString& strName, DWORD dwType, std::uint64_t ullOffset, BYTE bySize, DWORD dwCount) {
        astrNames.Add(strName);
        arrTypes.Add(dwType);
        arrOffsets.Add(static_cast<DWORD>(ullOffset));
        arrSizes.Add(bySize);
        arrSlots.Add(dwSlot);
        arrCounts.Add(dwCount);
    };
    auto withinLimit = [&](std::uint64_t ullEnd) { return dwLimit == 0 || ullEnd <= dwLimit; };

    for (INT_PTR i = 0; i < m_strMemberReferenceArray.GetSize(); ++i) {
        const BYTE byOrigin = i < m_byRefArray.GetSize() ? m_byRefArray[i] : 0;
        std::uint64_t ullM = i < m_dwMemberSizeArray.GetSize() ? m_dwMemberSizeArray[i] : 0;
        CString strName;
        DWORD dwOffset = 0;
        SplitReference(m_strMemberReferenceArray[i], strName, dwOffset);
        if (i == 0 && bRackOpt && ullM == 32 && !bKeepFirst)
            continue;
        // Spending M times 64 bits charges one unit per bit, since each bit may become an item.
        if (ullP + ullM > kMaxBits || !Spend(ullM * 64))
            return FALSE;
        switch (byOrigin & 0x7F) {
        case 1: {
            // A number adds no item, only its size, derived as in BuildMember.
            UINT nError = 0;
            const DWORD dwValue = ParseNumber(strName, &nError, FALSE);
            if (nError != 0)
                return FALSE;
            if (ullM == 0)
                ullM = dwValue < 2 ? 1 : dwValue < 0xFF ? 8 : dwValue < 0xFFFF ? 16 : 32;
            break;
        }
        case 2: {
            CAppParam* pParam = FindMember(byOrigin, EDS_PARAMS, strName, pModule, pDevice);
            if (pParam == nullptr)
                return FALSE;
            DWORD dwBits = 0;
            if (!GetParamBitSize(pParam, dwBits))
                dwBits = 0;
            if (ullM == 0) {
                // An undeclared size is what lies above the offset: 16 bits at offset 4 give 12.
                ullM = dwBits > dwOffset ? dwBits - dwOffset : 0;
                // Items follow the parameter's size: count them against the budget too.
                if (ullP + ullM > kMaxBits || !Spend(ullM * 64))
                    return FALSE;
            }
            const std::uint64_t ullAt = ullBase + ullP;
            // A path parameter with no offset is one item of 8-bit elements. They are counted from
            // the size or, when the size is 0, from the path's own size.
            if (dynamic_cast<CUserParamPath*>(pParam) != nullptr && dwOffset == 0) {
                const DWORD dwCount =
                    ullM != 0 ? static_cast<DWORD>(ullM / 8) : static_cast<CUserParamPath*>(pParam)->GetSize();
                addItem(pParam->GetName(nullptr), GetEipParamDataType(pParam), ullAt, 8, dwCount);
            } else if (dwOffset == 0 && (ullM == 1 || ullM == 8 || ullM == 16 || ullM == 32)) {
                // A 1, 8, 16 or 32-bit parameter at no offset is one item, added only when within
                // the limit and, unless it is a single bit, byte-aligned. Otherwise it adds
                // nothing.
                if ((ullM == 1 || ullAt % 8 == 0) && withinLimit(ullP + ullM))
                    addItem(pParam->GetName(nullptr), GetEipParamDataType(pParam), ullAt, static_cast<BYTE>(ullM), 1);
            } else if (withinLimit(ullP + ullM)) {
                // Anything else becomes one item of type 17 per bit, from the offset up to M:
                // "Speed" of 4 bits gives Speed-BIT-0 to Speed-BIT-3.
                for (std::uint64_t b = dwOffset; b < ullM; ++b)
                    addItem(CheckedFormat("%s-BIT-%d", pParam->GetName(nullptr), static_cast<int>(b)), 17, ullAt + b, 1,
                        1);
            }
            break;
        }
        case 3: {
            auto* pNested = dynamic_cast<CUserParamAssembly*>(FindMember(byOrigin, EDS_ASSEMBLY, strName, pModule, pDevice));
            if (pNested == nullptr)
                break;
            if (NestsItself(this, pNested, IDS_ASSEM_NESTING))
                return FALSE;
            // The nested layout starts at the absolute position and reports where it ended; the
            // difference is its size when none is declared.
            DWORD dwNested = static_cast<DWORD>(ullBase + ullP);
            ++*pDepth;
            const BOOL bOk = pNested->BuildItemLayout(&dwNested, dwLimit, astrNames, arrTypes, arrOffsets, arrSizes,
                arrSlots, arrCounts, pModule, pDevice, pConnection, TRUE, pDepth);
            --*pDepth;
            if (!bOk)
                return FALSE;
            if (ullM == 0)
                ullM = dwNested - static_cast<DWORD>(ullBase + ullP);
            break;
        }
        case 4:
            // A hex list adds no item; an undeclared size is its length in bits.
            if (ullM == 0) {
                CByteArray arrData;
                HexListBits(strName, arrData);
                ullM = static_cast<std::uint64_t>(arrData.GetSize());
            }
            break;
        // Other kinds, unresolved variants included, only take their declared size.
        default:
            break;
        }
        ullP += ullM;
    }
    if (pPosition != nullptr)
        *pPosition = static_cast<DWORD>(ullBase + ullP);
    return TRUE;
}

BOOL CUserParamAssembly::CollectParams(CPtrArray& arrParams, CAppParamGroup* pModule, CAppParamGroup* pDevice,
    int* pDepth)
{
    // Parameters are gathered in member order, with nested assemblies and variants expanded in
    // place. A parameter referenced twice is added twice.
    CWorkScope work(this);
    int nLocalDepth = 0;
    if (pDepth == nullptr)
        pDepth = &nLocalDepth;
    if (NestingTooDeep(pDepth))
        return FALSE;
    for (INT_PTR i = 0; i < m_strMemberReferenceArray.GetSize(); ++i) {
        const BYTE byOrigin = i < m_byRefArray.GetSize() ? m_byRefArray[i] : 0;
        // One unit per member, whatever its size.
        if (!Spend(0))
            return FALSE;
        CString strName;
        DWORD dwOffset = 0;
        SplitReference(m_strMemberReferenceArray[i], strName, dwOffset);
        switch (byOrigin & 0x7F) {
        case 2:
            // A parameter that cannot be found is skipped, unlike in BuildData, where it fails the
            // build.
            if (CAppParam* pParam = FindMember(byOrigin, EDS_PARAMS, strName, pModule, pDevice))
                arrParams.Add(pParam);
            break;
        case 3: {
            auto* pNested = dynamic_cast<CUserParamAssembly*>(FindMember(byOrigin, EDS_ASSEMBLY, strName, pModule, pDevice));
            if (pNested == nullptr)
                break;
            if (NestsItself(this, pNested, IDS_ASSEM_COLLECT_SELF))
                return FALSE;
            ++*pDepth;
            const BOOL bOk = pNested->CollectParams(arrParams, pModule, pDevice, pDepth);
            --*pDepth;
            if (!bOk)
                return FALSE;
            break;
        }
        case 5: {
            // Variants are not resolved here; the variant adds the parameters of its own
            // selection.
            auto* pVariant = dynamic_cast<CUserParamVariant*>(FindMember(byOrigin, EDS_ASSEMBLY, strName, pModule, pDevice));
            if (pVariant == nullptr)
                break;
            ++*pDepth;
            const BOOL bOk = pVariant->CollectSelectedParams(arrParams, pModule, pDevice, pDepth);
            --*pDepth;
            if (!bOk)
                return FALSE;
            break;
        }
        default:
            break;
        }
    }
    return TRUE;
}
