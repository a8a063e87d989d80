/*
 * Turns one EDS text, from a file or from memory, into a tree of parameter nodes under a caller's
 * root group. Init builds the keyword table once from a list group of the device library: each
 * entry's kind picks a reader method and a minimum argument count, and an upper-case copy of each
 * key is added. Run and RunMemory open the tokenizer and hand over to RunOpened. RunOpened reads
 * statement after statement, looks up the keyword of the first argument and calls its reader.
 * Readers add values, numbers and enumerations to the current section group, which the section
 * headers set. Warnings are logged and the run goes on; a reader returning FALSE, a read failure
 * or an exception ends the run with an error line giving the file and line.
 */
#include "user/AnalyzeEDS.h"

#include "user/EdsParamBuilder.h"
#include "user/NumberParser.h"
#include "user/EdsServices.h"
#include "user/ToolEIP.h"
#include "user/UserParamNumericEIP.h"
#include "user/UserResource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The names the exception report gives the readers.
const char* const kReaderNames[EN_READ_KIND_COUNT] = {"CAnalyzeEDS::ReadGroupStart", "CAnalyzeEDS::ReadParamString",
    "CAnalyzeEDS::ReadParamNumeric", "CAnalyzeEDS::ReadParamStringIncrement", "CAnalyzeEDS::ReadParamPort",
    "CAnalyzeEDS::ReadConfigParam", "CAnalyzeEDS::ReadEnum", "CAnalyzeEDS::ReadGroup", "CAnalyzeEDS::ReadConnexion",
    "CAnalyzeEDS::ReadAssem", "CAnalyzeEDS::ReadVariant", "CAnalyzeEDS::ReadRack", "CAnalyzeEDS::ReadProx",
    "CAnalyzeEDS::ReadWidth", "CAnalyzeEDS::ReadQuery", "CAnalyzeEDS::ReadTSpec"};

// A list entry's kind: its value as a whole signed number, -1 when it has none.
int EntryKind(CAppParam* pEntry)
{
    // Integer variants are taken as they are; any other variant is read as text, so a list entry
    // whose kind is written as " 7 " still gives 7.
    const CAppVariant v = pEntry->GetVariant();
    if (v.IsEmpty())
        return -1;
    if (v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_I1 || v.vt == VT_UI1 || v.vt == VT_UI2 || v.vt == VT_UI4)
        return static_cast<LONG>(v);
    CString strText;
    // A variant that cannot become text throws here; that entry then counts as having no kind, and
    // Init skips it.
    try {
        strText = static_cast<CString>(v);
    } catch (...) {
        return -1;
    }
    strText.Trim();
    if (strText.IsEmpty())
        return -1;
    char* pEnd = nullptr;
    const long nValue = std::strtol(strText.GetString(), &pEnd, 10);
    // The whole trimmed text must be one base-10 number within plus or minus one million: "12"
    // gives 12, while "12a" or "3000000" give -1.
    if (pEnd == nullptr || *pEnd != 0 || nValue < -1000000 || nValue > 1000000)
        return -1;
    return static_cast<int>(nValue);
}

// The log names the analysed file while a run lasts, and nothing afterwards.
struct CLogNamesReset
{
    // RunSource creates this object before its try block, so the log names are cleared on every
    // return and after every caught exception.
    ~CLogNamesReset()
    {
        CAppLog::SetFileName("");
        CAppLog::SetParentName("");
    }
};

// The part of a path after its last "\" or "/".
CString FileNameOf(const CString& strPath)
{
    // Both separators are searched and the later one wins, so "lib/a\\b.eds" gives "b.eds"; a path
    // with no separator comes back whole.
    const int nBack = strPath.ReverseFind('\\');
    const int nSlash = strPath.ReverseFind('/');
    const int nLast = nBack > nSlash ? nBack : nSlash;
    return nLast >= 0 ? strPath.Mid(nLast + 1) : strPath;
}

} // namespace

// This table is indexed by the kind of a list entry, as kReaderNames is, so the two must keep the
// same order. The number is the argument count RunOpened requires before it calls the reader. For
// example, a string value needs key, "=" and value (3), and a section header needs only its name
// (1).
const CAnalyzeEDS::ST_READER_KIND CAnalyzeEDS::s_kinds[EN_READ_KIND_COUNT] = {
    {&CAnalyzeEDS::ReadGroupStart, 1},
    {&CAnalyzeEDS::ReadParamString, 3},
    {&CAnalyzeEDS::ReadParamNumeric, 3},
    {&CAnalyzeEDS::ReadParamStringIncrement, 3},
    {&CAnalyzeEDS::ReadParamPort, 3},
    {&CAnalyzeEDS::ReadConfigParam, 3},
    {&CAnalyzeEDS::ReadEnum, 3},
    {&CAnalyzeEDS::ReadGroup, 5},
    {&CAnalyzeEDS::ReadConnexion, 5},
    {&CAnalyzeEDS::ReadAssem, 5},
    {&CAnalyzeEDS::ReadVariant, 5},
    {&CAnalyzeEDS::ReadRack, 5},
    {&CAnalyzeEDS::ReadProx, 5},
    {&CAnalyzeEDS::ReadWidth, 3},
    {&CAnalyzeEDS::ReadQuery, 3},
    {&CAnalyzeEDS::ReadTSpec, 4},
};

// The default key accepts any statement (zero minimum arguments) and ignores it, so an unknown
// keyword is skipped rather than failing. Its kind of -1 makes an exception report name
// ReadIgnore.
CAnalyzeEDS::CAnalyzeEDS()
    : m_oDefaultKey{" ", " ", &CAnalyzeEDS::ReadIgnore, 0, -1}
{
    Reset();
}

CAnalyzeEDS::~CAnalyzeEDS()
{
    Clear();
}

// The current key is pointed back at the default before the map's entries are freed, so m_pCurKey
// never refers to a freed keyword.
void CAnalyzeEDS::Clear()
{
    m_mapKeys.clear();
    m_pCurKey = &m_oDefaultKey;
    m_tokenizer.Close();
    m_astrArgs.RemoveAll();
}

// Only the per-run state is reset; the keyword table and m_bInit survive, so one Init serves any
// number of runs.
void CAnalyzeEDS::Reset()
{
    m_bWarning = FALSE;
    m_bOK = TRUE;
    m_strError.Empty();
    m_pGroup = nullptr;
    m_pRoot = nullptr;
    m_bPortSection = FALSE;
    m_bEnumPar = FALSE;
    m_pCurKey = &m_oDefaultKey;
}

void CAnalyzeEDS::ReportUnexpected(const char* pszFunction)
{
    // The report overwrites m_strError, so when FailAtLine follows, the error line carries this
    // text.
    m_strError = CheckedFormat(LoadUserString(IDS_EDS_UNEXPECTED), m_strFileName, pszFunction);
    WriteEdsMessage(m_strError, 0);
}

const CAnalyzeEDS::ST_EDS_KEYWORD* CAnalyzeEDS::GetKeyword(const CString& strKey) const
{
    // An exact lookup that returns null for a missing key; unlike FindKey, it does not map Port
    // entries.
    const auto it = m_mapKeys.find(strKey.str());
    return it != m_mapKeys.end() ? it->second.get() : nullptr;
}

BOOL CAnalyzeEDS::Init(int nMode)
{
    try {
        // Init runs once: a later call returns TRUE whatever mode it is given, and the first mode
        // stays in force.
        if (m_bInit)
            return TRUE;
        const char* pszList = nullptr;
        if (nMode == EN_MODE_FULL)
            pszList = KEY_EDS_LIST_FULL;
        else if (nMode == EN_MODE_FAST)
            pszList = KEY_EDS_LIST_FAST;
        // Any mode other than full or fast stops here, before the mode or the table is touched.
        if (pszList == nullptr) {
            AfxMessageBox(LoadUserString(IDS_EDS_BAD_MODE));
            return FALSE;
        }
        m_nMode = nMode;
        Clear();
        // The parameter classes the readers create are registered wherever the analyser is linked.
        int nClasses = 0;
        (void)EdsParamClasses(nClasses);
        m_nSectionCount = 0;

        CAppParamGroup* pLibrary = GetEdsServices().pLibraryRoot;
        if (pLibrary == nullptr) {
            AfxMessageBox(LoadUserString(IDS_EDS_NO_LIBRARY_ROOT));
            return FALSE;
        }
        // The list must be a group under the library root; an entry that is not a group is
        // reported as not found.
        CAppParamGroup* pList = pLibrary->_GetAt(pszList) != nullptr ? pLibrary->_GetAt(pszList)->GetGroup() : nullptr;
        if (pList == nullptr) {
            m_strError = CheckedFormat(LoadUserString(IDS_EDS_LIST_NOT_FOUND), pszList);
            AfxMessageBox(m_strError);
            return FALSE;
        }

        std::vector<std::pair<std::string, ST_EDS_KEYWORD>> capitals;
        POSITION pos = pList->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pEntry = pList->GetNextPtr(pos);
            if (pEntry == nullptr)
                continue;
            // Entries whose kind is missing or outside the reader table are left out without any
            // message.
            const int nKind = EntryKind(pEntry);
            if (nKind < 0 || nKind >= EN_READ_KIND_COUNT)
                continue;
            auto pKeyword = std::make_unique<ST_EDS_KEYWORD>();
            pKeyword->m_strKey = pEntry->GetKey();
            pKeyword->m_strName = pEntry->GetName(nullptr);
            if (pKeyword->m_strName.IsEmpty())
                pKeyword->m_strName = pKeyword->m_strKey;
            pKeyword->m_pfnRead = s_kinds[nKind].pfnRead;
            pKeyword->m_nMinArgs = s_kinds[nKind].nMinArgs;
            pKeyword->m_nKind = nKind;
            if (nKind == EN_READ_GROUP_START)
                ++m_nSectionCount;
            // The keys of one group cannot differ only in case, so the list holds
            // one spelling and its capitals are added here (an entry of its own wins).
            CString strUpper = pKeyword->m_strKey;
            strUpper.MakeUpper();
            // For example, "Device" also gets "DEVICE" with the same reader. The copy is taken
            // before the move below, and it is inserted after the loop only when the list has no
            // "DEVICE" entry of its own.
            if (strUpper != pKeyword->m_strKey)
                capitals.emplace_back(strUpper.str(), *pKeyword);
            // A later entry with the same key takes the slot.
            m_mapKeys[pKeyword->m_strKey.str()] = std::move(pKeyword);
        }
        // Only capitals with no entry of their own are added, so an explicit list entry always
        // keeps its reader.
        for (auto& [key, entry] : capitals)
            if (m_mapKeys.find(key) == m_mapKeys.end())
                m_mapKeys[key] = std::make_unique<ST_EDS_KEYWORD>(entry);
        m_bInit = TRUE;
        return TRUE;
    } catch (...) {
        ReportUnexpected("CAnalyzeEDS::Init");
        return FALSE;
    }
}

BOOL CAnalyzeEDS::RunSource(const CString& strName, const std::function<BOOL()>& fnOpen, CAppParamGroup* pRoot,
                            BOOL* pWarning)
{
    CLogNamesReset logNames;
    try {
        // The warning flag is cleared first, so a caller sees FALSE even when the run stops before
        // reading anything.
        if (pWarning != nullptr)
            *pWarning = FALSE;
        // Init must have succeeded first; otherwise no keyword could be found.
        if (!m_bInit) {
            AfxMessageBox(LoadUserString(IDS_EDS_INIT_FIRST));
            return FALSE;
        }
        m_strPath = strName;
        m_strFileName = FileNameOf(strName);
        CAppLog::SetFileName(m_strFileName);
        // State left over from an earlier run is cleared before the new source opens.
        Reset();
        if (!fnOpen())
            return FALSE;
        return RunOpened(pRoot, pWarning);
    } catch (...) {
        m_tokenizer.Close();
        ReportUnexpected("CAnalyzeEDS::Run");
        return FALSE;
    }
}

BOOL CAnalyzeEDS::Run(CString strPath, CAppParamGroup* pRoot, BOOL* pWarning)
{
    // The lambda runs inside RunSource, before RunSource returns, so capturing strPath by
    // reference is enough; an open failure is logged here and the run returns FALSE.
    return RunSource(strPath, [&] {
        if (m_tokenizer.OpenFile(strPath))
            return TRUE;
        m_strError = CheckedFormat(LoadUserString(IDS_EDS_CANNOT_OPEN), strPath);
        WriteEdsMessage(m_strError, 0);
        return FALSE;
    }, pRoot, pWarning);
}

BOOL CAnalyzeEDS::RunMemory(CString strName, const void* pData, size_t nSize, CAppParamGroup* pRoot, BOOL* pWarning)
{
    // A memory source cannot fail to open; problems show up later as read failures.
    return RunSource(strName, [&] {
        m_tokenizer.OpenMemory(pData, nSize);
        return TRUE;
    }, pRoot, pWarning);
}

// The run from the open file on; the file is closed on every way out.
BOOL CAnalyzeEDS::RunOpened(CAppParamGroup* pRoot, BOOL* pWarning)
{
    // This guard closes the tokenizer on every way out of RunOpened, including exceptions that
    // reach RunSource's catch.
    struct CCloseFile
    {
        CEdsTokenizer& tokenizer;
        ~CCloseFile() { tokenizer.Close(); }
    } closeFile{m_tokenizer};

    // This throw is caught by RunSource and reported as an unexpected error from CAnalyzeEDS::Run.
    if (pRoot == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    m_nSectionsLeft = m_nSectionCount;
    m_pRoot = pRoot;

    // Statements, with their warnings and errors.
    for (;;) {
        // The flag is cleared for each statement, so a warning is reported only for the line that
        // raised it.
        m_bWarning = FALSE;
        CEdsTokenizer::EN_READ nRead = CEdsTokenizer::EN_READ_FAILED;
        try {
            nRead = m_tokenizer.GetArg(m_astrArgs, m_nSectionsLeft);
        } catch (...) {
            ReportUnexpected("CAnalyzeEDS::GetArg");
            m_bOK = FALSE;
            return FailAtLine();
        }
        // A bad byte gives the number-format text; a general failure gives the cannot-open text
        // with the path filled in.
        if (nRead == CEdsTokenizer::EN_READ_BAD_BYTE || nRead == CEdsTokenizer::EN_READ_FAILED) {
            m_strError = LoadUserString(nRead == CEdsTokenizer::EN_READ_BAD_BYTE ? IDS_NUMBER_FORMAT : IDS_EDS_CANNOT_OPEN);
            if (nRead == CEdsTokenizer::EN_READ_FAILED)
                m_strError = CheckedFormat(m_strError, m_strPath);
            m_bOK = FALSE;
            return FailAtLine();
        }
        // While no section is open, m_pGroup stays null and the value readers return TRUE without
        // adding anything.
        if (m_tokenizer.ClosedSection())
            m_pGroup = nullptr; // a "]" ends the current section until the next header is read

        if (!m_astrArgs.IsEmpty()) {
            // The sink sees every non-empty statement with its line number, before any lookup or
            // check.
            if (m_sink)
                m_sink(m_tokenizer.GetLine(), m_astrArgs);
            FindKey(m_astrArgs[0]);
            // When there are too few arguments the reader is never called, so readers may index up
            // to their minimum without checking.
            if (m_astrArgs.GetSize() < m_pCurKey->m_nMinArgs) {
                m_strError = CheckedFormat(LoadUserString(IDS_EDS_TOO_FEW_ARGUMENTS), m_astrArgs[0]);
                m_bOK = FALSE;
            } else {
                try {
                    // The reader is called through the member-function pointer stored in the
                    // keyword entry.
                    m_bOK = (this->*(m_pCurKey->m_pfnRead))();
                } catch (...) {
                    // The report names the reader by the keyword's kind; the default key has kind
                    // -1 and is reported as ReadIgnore.
                    ReportUnexpected(m_pCurKey->m_nKind >= 0 ? kReaderNames[m_pCurKey->m_nKind] : "CAnalyzeEDS::ReadIgnore");
                    m_bOK = FALSE;
                }
            }
        }
        // Warnings are logged at level 1 and errors at level 0. The run goes on after a warning
        // unless the reader also returned FALSE.
        if (m_bWarning) {
            WriteEdsMessage(CheckedFormat(LoadUserString(IDS_EDS_WARNING_AT_LINE), m_strFileName,
                                m_tokenizer.GetLine(), m_strError),
                1);
            m_bWarning = FALSE;
            // A reader that warns and stops keeps its reason for the error line.
            if (m_bOK)
                m_strError.Empty();
            if (pWarning != nullptr)
                *pWarning = TRUE;
        }
        if (!m_bOK)
            return FailAtLine();
        // The last statement has already been handled above before the loop ends.
        if (nRead == CEdsTokenizer::EN_READ_LAST) {
            OnEDSEnd();
            break;
        }
    }

    // The end-of-file steps.
    CAppParamValue* pProdName = dynamic_cast<CAppParamValue*>(pRoot->_GetAt("Device\\ProdName"));
    // The product name from the Device section becomes the root's name; without it the root keeps
    // its name.
    if (pProdName != nullptr) {
        CString strName;
        pProdName->GetValue(strName);
        pRoot->SetName(strName);
    }
    // SetEDSType below always returns TRUE, so this branch is not taken at present.
    if (!SetEDSType(pRoot)) {
        m_strError = CheckedFormat(LoadUserString(IDS_EDS_TYPE_ERROR), m_strFileName, m_strError);
        WriteEdsMessage(m_strError, 0);
        return FALSE;
    }
    m_tokenizer.Close();
    // Rack-optimised connections are added only in full mode.
    if (m_nMode != EN_MODE_FAST)
        AddRackOptConnection(pRoot);
    CheckRequiredKey(pRoot);
    // This line is reached only when the loop and the type step got through; every earlier return
    // leaves the root's flags as they were.
    pRoot->ModifyFlags(CAppParam::EN_FLAG_HIDDEN, 0);
    return m_bOK;
}

// The text already in m_strError is wrapped with the file name and line number, logged at level 0
// and the file closed; the result is always FALSE, so callers can return it directly.
BOOL CAnalyzeEDS::FailAtLine()
{
    m_strError = CheckedFormat(LoadUserString(IDS_EDS_ERROR_AT_LINE), m_strFileName, m_tokenizer.GetLine(), m_strError);
    WriteEdsMessage(m_strError, 0);
    m_tokenizer.Close();
    return FALSE;
}

BOOL CAnalyzeEDS::FindKey(const CString& strKey)
{
    // Every [Port] entry ("Port1", "Port2" ...) shares one list entry.
    const bool bPort = m_bPortSection && strKey.GetLength() >= 4 && strKey.Left(4) == "Port";
    // Lookup is exact: a key matches only its list spelling or the upper-case copy, so "device"
    // finds neither and falls to the default key. "Port" followed by anything maps to one entry
    // only inside a Port section, and the test for that prefix is case-sensitive.
    const auto it = m_mapKeys.find(bPort ? std::string(EDS_PORT_KEYWORD) : strKey.str());
    if (it != m_mapKeys.end()) {
        m_pCurKey = it->second.get();
        return TRUE;
    }
    m_pCurKey = &m_oDefaultKey;
    return FALSE;
}

BOOL CAnalyzeEDS::ReadIgnore()
{
    return TRUE;
}

namespace {

bool IsEquals(const CStringArray& astrArgs, INT_PTR nIndex)
{
    // The bounds check turns a statement that is too short into a syntax error instead of an index
    // past the end.
    return nIndex < astrArgs.GetSize() && astrArgs[nIndex].CompareNoCase("=") == 0;
}

// The smallest n of 1 or more with v below 2 to the n.
UINT GetNBit(DWORD dwValue)
{
    // For example, 0 and 1 give 1, 2 gives 2, 255 gives 8 and 256 gives 9; a DWORD never gives
    // more than 32.
    UINT n = 1;
    while (n < 64 && static_cast<ULONGLONG>(dwValue) >= (1ull << n))
        ++n;
    return n;
}

} // namespace

// Adds a new node under the key. A key the group already holds keeps its
// first node (the new one is freed, *pAdded FALSE, TRUE returned); any other
// refusal is 11064 and FALSE.
template <class T>
BOOL CAnalyzeEDS::AddNode(CAppParamGroup* pGroup, const CString& strKey, T*& pNode, BOOL* pAdded)
{
    *pAdded = FALSE;
    // AddNode owns pNode on every path: after a duplicate or a refusal the node is freed and the
    // pointer nulled. Callers must test *pAdded before they use the node.
    if (pGroup->_GetAt(strKey) != nullptr) {
        delete pNode;
        pNode = nullptr;
        return TRUE;
    }
    if (pGroup->SetAt(strKey, pNode, CAppParamGroup::EN_ADD_KEY) == nullptr) {
        delete pNode;
        pNode = nullptr;
        m_strError = LoadUserString(IDS_EDS_MEMORY);
        return FALSE;
    }
    *pAdded = TRUE;
    return TRUE;
}

BOOL CAnalyzeEDS::SyntaxError()
{
    m_strError = LoadUserString(IDS_EDS_SYNTAX);
    return FALSE;
}

BOOL CAnalyzeEDS::ReadGroupStart()
{
    // The first argument is the section name; the Port flag is set whether the header matches or
    // not.
    const CString strName = m_astrArgs[0];
    m_bPortSection = strName.CompareNoCase("Port") == 0;
    if (strName.CompareNoCase("EnumPar") == 0) {
        m_bEnumPar = TRUE;
        // EnumPar adds no group of its own: its statements go into the params group, which an
        // earlier section must have created.
        CAppParam* pParams = m_pRoot->_GetAt(EDS_PARAMS);
        m_pGroup = pParams != nullptr ? pParams->GetGroup() : nullptr;
        if (m_pGroup == nullptr) {
            m_strError = LoadUserString(IDS_EDS_ENUMPAR_NO_PARAMS);
            return FALSE;
        }
        --m_nSectionsLeft;
        return TRUE;
    }
    m_bEnumPar = FALSE;
    // "File" in any case is stored under "File"; other names keep their spelling. A header that
    // repeats reuses the existing group, and the first value of each key wins.
    const CString strKey = strName.CompareNoCase("File") == 0 ? CString("File") : strName;
    CAppParam* pExisting = m_pRoot->_GetAt(strKey);
    m_pGroup = pExisting != nullptr ? pExisting->GetGroup() : nullptr;
    // An existing entry that is not a group leaves m_pGroup null and is reported as a memory error
    // below.
    if (m_pGroup == nullptr && pExisting == nullptr) {
        auto* pGroup = new CAppParamGroup();
        BOOL bAdded = FALSE;
        if (!AddNode(m_pRoot, strKey, pGroup, &bAdded))
            return FALSE;
        m_pGroup = pGroup;
    }
    if (m_pGroup == nullptr) {
        m_strError = LoadUserString(IDS_EDS_MEMORY);
        return FALSE;
    }
    // The group's display name comes from the keyword entry, which falls back to the key when the
    // list gives no name.
    m_pGroup->SetName(m_pCurKey->m_strName);
    --m_nSectionsLeft;
    return TRUE;
}

BOOL CAnalyzeEDS::ReadParamString()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 1))
        return SyntaxError();
    auto* pValue = new CAppParamValue();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0], pValue, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    CString strText = m_astrArgs[2];
    // Both replacements always run because "+" does not short-circuit: "<a>" becomes " a " with a
    // warning, and the cleaned text replaces the argument.
    if (strText.Replace('<', ' ') + strText.Replace('>', ' ') > 0) {
        m_bWarning = TRUE;
        m_strError = LoadUserString(IDS_EDS_ANGLE_BRACKETS);
    }
    m_astrArgs[2] = strText;
    // A Catalog value becomes the log's parent name until the run ends.
    if (m_astrArgs[0].CompareNoCase("Catalog") == 0)
        CAppLog::SetParentName(strText);
    pValue->SetValue(strText);
    pValue->SetName(m_pCurKey->m_strName);
    return TRUE;
}

BOOL CAnalyzeEDS::ReadParamNumeric()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 1))
        return SyntaxError();
    const CString strKey = m_astrArgs[0];
    auto* pNumeric = new CAppParamNumeric();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, strKey, pNumeric, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    UINT nError = 0;
    // A value that fails to parse still gets stored, with a warning. For identity keys the node is
    // removed instead and FALSE ends the run, and the warning text becomes the error line.
    const DWORD dwValue = ParseNumber(m_astrArgs[2], &nError, TRUE);
    if (nError != 0) {
        m_bWarning = TRUE;
        m_strError = LoadUserString(nError);
        static const char* const kIdentity[] = {"VENDCODE", "PRODTYPE", "PRODCODE", "MAJREV", "MINREV"};
        for (const char* pszIdentity : kIdentity) {
            if (strKey.CompareNoCase(pszIdentity) == 0) {
                m_pGroup->RemoveParam(strKey);
                return FALSE;
            }
        }
    }
    pNumeric->SetValue(dwValue);
    pNumeric->SetName(m_pCurKey->m_strName);
    return TRUE;
}

BOOL CAnalyzeEDS::ReadParamStringIncrement()
{
    if (m_pGroup == nullptr)
        return TRUE;
    // The form is key, suffix, "=", entries. For example, "Key 2 = A B" gives node "Key2" with
    // entries 0 "A" and 1 "B".
    if (!IsEquals(m_astrArgs, 2) || m_astrArgs.GetSize() < 3)
        return SyntaxError();
    auto* pEnum = new CAppParamEnumSingle();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pEnum, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    pEnum->SetName(pEnum->GetKey());
    for (INT_PTR i = 0; i + 3 < m_astrArgs.GetSize(); ++i)
        pEnum->AddEntry(static_cast<DWORD>(i), m_astrArgs[i + 3]);
    return TRUE;
}

BOOL CAnalyzeEDS::ReadConfigParam()
{
    if (m_pGroup == nullptr)
        return TRUE;
    // Inside EnumPar, configuration-parameter statements describe enumerations of the existing
    // ParamN nodes instead of new parameters.
    if (m_bEnumPar)
        return ReadEnumDeviceNet();
    CAppParam* pParam = nullptr;
    WORD wDescriptor = 0;
    BOOL bWarning = FALSE;
    // The builder's warning is logged here at level 0 and cleared, apart from RunOpened's
    // m_bWarning path, so the run continues without it.
    const bool bBuilt = BuildParamFromEdsEntry(m_astrArgs, m_pGroup, m_strError, pParam, wDescriptor, bWarning);
    if (bBuilt && bWarning) {
        WriteEdsMessage(
            CheckedFormat(LoadUserString(IDS_EDS_WARNING_AT_LINE), m_strFileName, m_tokenizer.GetLine(), m_strError), 0);
        m_strError.Empty();
    }
    return bBuilt ? TRUE : FALSE;
}

BOOL CAnalyzeEDS::ReadEnumDeviceNet()
{
    const CString strNumber = m_astrArgs.GetSize() > 1 ? m_astrArgs[1] : CString();
    const CString strParamKey = "Param" + strNumber;
    // The number in the second argument names the parameter. A missing or non-EIP parameter only
    // logs a level-1 message, and the run goes on.
    auto* pParam = dynamic_cast<CUserParamNumericEIP*>(m_pGroup->_GetAt(strParamKey));
    if (pParam == nullptr) {
        WriteEdsMessage(CheckedFormat(LoadUserString(IDS_EDS_NO_ENUMPAR_PARAM), strParamKey, m_strFileName), 1);
        return TRUE;
    }
    CAppVariant vMin = pParam->GetMinValue();
    // Values count up from the parameter's minimum: a minimum of 2 numbers the texts 2, 3, 4 and
    // so on, and a minimum that cannot be read starts at 0.
    DWORD dwNext = TryChangeType(vMin, VT_UI4) ? vMin.ulVal : 0;
    auto* pEnum = new CAppParamGroup();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, "Enum" + strNumber, pEnum, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    pEnum->SetName(pEnum->GetKey());
    // A binary parameter numbers only as many texts as its maximum has bits.
    const bool bBinary = EdsTypeToBase(pParam->GetEdsType()) == CAppTools::EN_BASE_BIN;
    // A binary parameter numbers only as many texts as its maximum has bits. With a maximum of 5
    // (3 bits), Value0 to Value2 get 0, 1 and 2, and any later Value nodes stay unset.
    UINT nSettable = 0xFFFFFFFFu;
    if (bBinary) {
        CAppVariant vMax = pParam->GetMaxValue();
        nSettable = GetNBit(TryChangeType(vMax, VT_UI4) ? vMax.ulVal : 0);
    }
    for (INT_PTR i = 0; i + 3 < m_astrArgs.GetSize(); ++i) {
        auto* pValue = new CUserParamNumericEIP();
        if (!AddNode(pEnum, CheckedFormat("Value%d", static_cast<int>(i)), pValue, &bAdded))
            return FALSE;
        if (bAdded && static_cast<UINT>(i) < nSettable)
            pValue->SetValue(dwNext++);
        auto* pText = new CAppParamValue();
        if (!AddNode(pEnum, CheckedFormat("Text%d", static_cast<int>(i)), pText, &bAdded))
            return FALSE;
        if (bAdded)
            pText->SetValue(m_astrArgs[i + 3]);
    }
    return TRUE;
}

BOOL CAnalyzeEDS::ReadEnum()
{
    if (m_pGroup == nullptr)
        return TRUE;
    auto* pEnum = new CAppParamGroup();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pEnum, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    pEnum->SetName(pEnum->GetKey());
    int n = 0;
    // Arguments from the fourth on come in value-and-text pairs: the 4th and 5th give Value0 and
    // Text0, the 6th and 7th give Value1 and Text1.
    for (INT_PTR i = 3; i < m_astrArgs.GetSize(); i += 2, ++n) {
        auto* pValue = new CUserParamNumericEIP();
        if (!AddNode(pEnum, CheckedFormat("Value%d", n), pValue, &bAdded))
            return FALSE;
        UINT nError = 0;
        const DWORD dwValue = ParseNumber(m_astrArgs[i], &nError, TRUE);
        if (bAdded)
            pValue->SetValue(dwValue);
        // A value without its text gets an empty one.
        auto* pText = new CAppParamValue();
        if (!AddNode(pEnum, CheckedFormat("Text%d", n), pText, &bAdded))
            return FALSE;
        if (bAdded)
            pText->SetValue(i + 1 < m_astrArgs.GetSize() ? m_astrArgs[i + 1] : CString());
    }
    return TRUE;
}

BOOL CAnalyzeEDS::ReadGroup()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 2))
        return SyntaxError();
    auto* pEnum = new CAppParamEnumSingle();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pEnum, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    // The enumeration's name is the fourth argument and its entries start at the sixth, numbered
    // from 0.
    pEnum->SetName(m_astrArgs.GetSize() > 3 ? m_astrArgs[3] : CString());
    for (INT_PTR i = 0; i + 5 < m_astrArgs.GetSize(); ++i)
        pEnum->AddEntry(static_cast<DWORD>(i), m_astrArgs[i + 5]);
    return TRUE;
}

// The port, connection, assembly, capacity and modular readers come later; until
// then their statements are ignored.
BOOL CAnalyzeEDS::ReadParamPort() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadConnexion() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadAssem() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadVariant() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadRack() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadProx() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadWidth() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadQuery() { return ReadIgnore(); }
BOOL CAnalyzeEDS::ReadTSpec() { return ReadIgnore(); }

// The end-of-file steps (enumerations, EDS type, rack-optimised connections,
// required keys) come with the readers; until then they succeed.
BOOL CAnalyzeEDS::OnEDSEnd()
{
    // RunOpened ignores this result.
    return TRUE;
}

// Returning TRUE keeps RunOpened's type-error branch out of use.
BOOL CAnalyzeEDS::SetEDSType(CAppParamGroup*)
{
    return TRUE;
}

void CAnalyzeEDS::AddRackOptConnection(CAppParamGroup*) {}

void CAnalyzeEDS::CheckRequiredKey(CAppParamGroup*) {}
