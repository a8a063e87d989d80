#include "edscore/AnalyzeEDS.h"

#include "edscore/EdsFields.h"
#include "edscore/EdsParamBuilder.h"
#include "edscore/NumberParser.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamProx.h"
#include "edscore/UserParamRack.h"
#include "edscore/UserParamVariant.h"
#include "edscore/UserResource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <typeinfo>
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
    const CAppVariant v = pEntry->GetVariant();
    if (v.IsEmpty())
        return -1;
    if (v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_I1 || v.vt == VT_UI1 || v.vt == VT_UI2 || v.vt == VT_UI4)
        return static_cast<LONG>(v);
    // The value is nearly always a text of a digit or two, read here in place: no
    // copy, trim or library call (any other text goes the general way below).
    if (v.vt == VT_BSTR && v.bstrVal != nullptr) {
        const UINT nLength = SysStringByteLen(v.bstrVal);
        int nValue = 0;
        UINT i = 0;
        for (; i < nLength && i < 6 && v.bstrVal[i] >= '0' && v.bstrVal[i] <= '9'; ++i)
            nValue = nValue * 10 + (v.bstrVal[i] - '0');
        if (i == nLength && nLength > 0)
            return nValue;
    }
    CString strText;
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
    if (pEnd == nullptr || *pEnd != 0 || nValue < -1000000 || nValue > 1000000)
        return -1;
    return static_cast<int>(nValue);
}

// The log names the analysed file while a run lasts, and nothing afterwards.
struct CLogNamesReset
{
    ~CLogNamesReset()
    {
        CAppLog::SetFileName("");
        CAppLog::SetParentName("");
    }
};

// The part of a path after its last "\" or "/".
CString FileNameOf(const CString& strPath)
{
    const int nBack = strPath.ReverseFind('\\');
    const int nSlash = strPath.ReverseFind('/');
    const int nLast = nBack > nSlash ? nBack : nSlash;
    return nLast >= 0 ? strPath.Mid(nLast + 1) : strPath;
}

} // namespace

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

CAnalyzeEDS::CAnalyzeEDS()
    : m_oDefaultKey{" ", " ", &CAnalyzeEDS::ReadIgnore, 0, -1}, m_pEnumValue(std::make_unique<CUserParamNumericEIP>())
{
    Reset();
}

CAnalyzeEDS::~CAnalyzeEDS()
{
    Clear();
}

void CAnalyzeEDS::Clear()
{
    m_mapKeys.clear();
    for (ST_FOUND_KEY& found : m_aFoundKeys)
        found = ST_FOUND_KEY();
    m_nFoundNext = 0;
    m_pCurKey = &m_oDefaultKey;
    m_tokenizer.Close();
    m_astrArgs.RemoveAll();
}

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
    m_pParams = nullptr;
    m_bParamsEnumKeys = false;
    m_lastParam = ST_BUILT_PARAM();
    m_prevParam = ST_BUILT_PARAM();
}

void CAnalyzeEDS::ReportUnexpected(const char* pszFunction)
{
    m_strError = CheckedFormat(LoadUserString(IDS_EDS_UNEXPECTED), m_strFileName, pszFunction);
    WriteEdsMessage(m_strError, 0);
}

const CAnalyzeEDS::ST_EDS_KEYWORD* CAnalyzeEDS::GetKeyword(const CString& strKey) const
{
    const auto it = m_mapKeys.find(strKey.str());
    return it != m_mapKeys.end() ? it->second.get() : nullptr;
}

BOOL CAnalyzeEDS::Init(int nMode)
{
    try {
        if (m_bInit)
            return TRUE;
        const char* pszList = nullptr;
        if (nMode == EN_MODE_FULL)
            pszList = KEY_EDS_LIST_FULL;
        else if (nMode == EN_MODE_FAST)
            pszList = KEY_EDS_LIST_FAST;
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
        CAppParamGroup* pList = pLibrary->_GetAt(pszList) != nullptr ? pLibrary->_GetAt(pszList)->GetGroup() : nullptr;
        if (pList == nullptr) {
            m_strError = CheckedFormat(LoadUserString(IDS_EDS_LIST_NOT_FOUND), pszList);
            AfxMessageBox(m_strError);
            return FALSE;
        }

        // Room for every entry and its capitals at once: the tables are not
        // grown, and their entries moved, a step at a time.
        std::vector<std::pair<std::string, std::unique_ptr<ST_EDS_KEYWORD>>> capitals;
        capitals.reserve(pList->GetCount());
        m_mapKeys.reserve(2 * static_cast<size_t>(pList->GetCount()));
        POSITION pos = pList->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pEntry = pList->GetNextPtr(pos);
            if (pEntry == nullptr)
                continue;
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
            if (strUpper != pKeyword->m_strKey)
                capitals.emplace_back(strUpper.str(), std::make_unique<ST_EDS_KEYWORD>(*pKeyword));
            // A later entry with the same key takes the slot.
            m_mapKeys[pKeyword->m_strKey.str()] = std::move(pKeyword);
        }
        // Each capital goes in, key and entry, only where no entry is yet.
        for (auto& [key, pEntry] : capitals)
            m_mapKeys.try_emplace(std::move(key), std::move(pEntry));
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
        if (pWarning != nullptr)
            *pWarning = FALSE;
        if (!m_bInit) {
            AfxMessageBox(LoadUserString(IDS_EDS_INIT_FIRST));
            return FALSE;
        }
        m_strPath = strName;
        m_strFileName = FileNameOf(strName);
        CAppLog::SetFileName(m_strFileName);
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
    return RunSource(strPath, [&] {
        if (m_tokenizer.OpenFile(strPath))
            return TRUE;
        const int nError = errno;
        m_strError = CheckedFormat(LoadUserString(IDS_EDS_CANNOT_OPEN), strPath);
        if (nError == EFBIG || nError == EINVAL || nError == EISDIR) {
            m_strError.TrimRight("\n.");
            m_strError += (": the file " + RefusedFileReason(nError, MAX_DESCRIPTION_FILE_SIZE) + ".\n").c_str();
        }
        WriteEdsMessage(m_strError, 0);
        return FALSE;
    }, pRoot, pWarning);
}

BOOL CAnalyzeEDS::RunMemory(CString strName, const void* pData, size_t nSize, CAppParamGroup* pRoot, BOOL* pWarning)
{
    return RunSource(strName, [&] {
        m_tokenizer.OpenMemory(pData, nSize);
        return TRUE;
    }, pRoot, pWarning);
}

// The run from the open file on.
BOOL CAnalyzeEDS::RunOpened(CAppParamGroup* pRoot, BOOL* pWarning)
{
    // Enumerations still waiting get their nodes on every way out, the file is closed.
    struct CCloseFile
    {
        CAnalyzeEDS& analyzer;
        ~CCloseFile()
        {
            try {
                analyzer.BuildPendingEnums();
            } catch (...) {
                // Out of memory on the way out of a run that already failed.
            }
            analyzer.m_tokenizer.Close();
        }
    } closeFile{*this};

    if (pRoot == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    m_nSectionsLeft = m_nSectionCount;
    m_pRoot = pRoot;

    // Statements, with their warnings and errors.
    for (;;) {
        m_bWarning = FALSE;
        CEdsTokenizer::EN_READ nRead = CEdsTokenizer::EN_READ_FAILED;
        try {
            nRead = m_tokenizer.GetArg(m_astrArgs, m_nSectionsLeft);
        } catch (...) {
            ReportUnexpected("CAnalyzeEDS::GetArg");
            m_bOK = FALSE;
            return FailAtLine();
        }
        if (nRead == CEdsTokenizer::EN_READ_BAD_BYTE || nRead == CEdsTokenizer::EN_READ_FAILED) {
            m_strError = LoadUserString(nRead == CEdsTokenizer::EN_READ_BAD_BYTE ? IDS_NUMBER_FORMAT : IDS_EDS_CANNOT_OPEN);
            if (nRead == CEdsTokenizer::EN_READ_FAILED)
                m_strError = CheckedFormat(m_strError, m_strPath);
            m_bOK = FALSE;
            return FailAtLine();
        }
        if (m_tokenizer.ClosedSection())
            m_pGroup = nullptr; // a "]" ends the current section until the next header is read

        if (!m_astrArgs.IsEmpty()) {
            if (m_sink)
                m_sink(m_tokenizer.GetLine(), m_astrArgs);
            m_prevParam = std::exchange(m_lastParam, ST_BUILT_PARAM());
            FindKey(m_astrArgs[0]);
            if (m_astrArgs.GetSize() < m_pCurKey->m_nMinArgs) {
                m_strError = CheckedFormat(LoadUserString(IDS_EDS_TOO_FEW_ARGUMENTS), m_astrArgs[0]);
                m_bOK = FALSE;
            } else {
                try {
                    m_bOK = (this->*(m_pCurKey->m_pfnRead))();
                } catch (...) {
                    ReportUnexpected(m_pCurKey->m_nKind >= 0 ? kReaderNames[m_pCurKey->m_nKind] : "CAnalyzeEDS::ReadIgnore");
                    m_bOK = FALSE;
                }
            }
        }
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
        if (nRead == CEdsTokenizer::EN_READ_LAST) {
            OnEDSEnd();
            break;
        }
    }

    // The end-of-file steps, over the whole tree.
    BuildPendingEnums();
    CAppParamValue* pProdName = dynamic_cast<CAppParamValue*>(pRoot->_GetAt("Device\\ProdName"));
    if (pProdName != nullptr) {
        CString strName;
        pProdName->GetValue(strName);
        pRoot->SetName(strName);
    }
    if (!SetEDSType(pRoot)) {
        m_strError = CheckedFormat(LoadUserString(IDS_EDS_TYPE_ERROR), m_strFileName, m_strError);
        WriteEdsMessage(m_strError, 0);
        return FALSE;
    }
    SetCatalogFromEds(pRoot);
    m_tokenizer.Close();
    if (m_nMode != EN_MODE_FAST)
        AddRackOptConnection(pRoot);
    CheckRequiredKey(pRoot);
    pRoot->ModifyFlags(CAppParam::EN_FLAG_HIDDEN, 0);
    return m_bOK;
}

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
    const bool bPort = m_bPortSection && strKey.str().compare(0, 4, "Port") == 0;
    const std::string_view key = bPort ? std::string_view(EDS_PORT_KEYWORD) : std::string_view(strKey.str());
    const ST_FOUND_KEY* pFound = nullptr;
    for (const ST_FOUND_KEY& found : m_aFoundKeys)
        if (found.bUsed && key == found.strKey)
            pFound = &found;
    if (pFound == nullptr) {
        // The older of the two makes room.
        const auto it = m_mapKeys.find(std::string(key));
        ST_FOUND_KEY& slot = m_aFoundKeys[m_nFoundNext];
        m_nFoundNext ^= 1;
        slot = {true, std::string(key), it != m_mapKeys.end() ? it->second.get() : nullptr};
        pFound = &slot;
    }
    const ST_EDS_KEYWORD* pKeyword = pFound->pKeyword;
    m_pCurKey = pKeyword != nullptr ? pKeyword : &m_oDefaultKey;
    return pKeyword != nullptr ? TRUE : FALSE;
}

BOOL CAnalyzeEDS::ReadIgnore()
{
    return TRUE;
}

namespace {

bool IsEquals(const CStringArray& astrArgs, INT_PTR nIndex)
{
    return nIndex < astrArgs.GetSize() && astrArgs[nIndex].CompareNoCase("=") == 0;
}

// The number a keyword ends with, written without leading zeros and below 2^24 (so
// that one number has one spelling and a bit per number stays small); false otherwise.
bool EnumNumber(std::string_view digits, size_t& nNumber)
{
    if (digits.empty() || digits.size() > 8 || (digits[0] == '0' && digits.size() > 1))
        return false;
    nNumber = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        nNumber = nNumber * 10 + static_cast<size_t>(c - '0');
    }
    return nNumber < (size_t(1) << 24);
}

// A key the end-of-file enumeration step walks: "ENUM*" in any case.
bool IsEnumKey(std::string_view key)
{
    return StartsNoCase(key, "ENUM");
}

// Asks the cache for the lines of nBytes at p (null: none); a hint, which reads nothing.
void PrefetchBytes(const void* p, size_t nBytes)
{
    if (p == nullptr)
        return;
    const auto nFirst = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
    for (uintptr_t nLine = nFirst; nLine < reinterpret_cast<uintptr_t>(p) + nBytes; nLine += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(nLine));
}

// The parameter when its class is CUserParamNumericEIP itself (not a class built on
// it); its class name is read without the copy GetClassName makes.
CUserParamNumericEIP* AsExactNumeric(CAppParam* pParam)
{
    // The class itself is told by its type at once: nearly every parameter of a large file.
    if (pParam != nullptr && typeid(*pParam) == typeid(CUserParamNumericEIP))
        return static_cast<CUserParamNumericEIP*>(pParam);
    auto* pNumeric = dynamic_cast<CUserParamNumericEIP*>(pParam);
    return pNumeric != nullptr && std::strcmp(pParam->GetRuntimeClass()->m_lpszClassName, "CUserParamNumericEIP") == 0
        ? pNumeric
        : nullptr;
}

// The smallest n of 1 or more with v below 2 to the n.
UINT GetNBit(DWORD dwValue)
{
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
    // An enumeration waiting without its group holds its key as the group would.
    if (pGroup == m_pParams && HoldsGroupless(strKey)) {
        delete pNode;
        pNode = nullptr;
        return TRUE;
    }
    // One lookup when the key is free, as it nearly always is.
    if (pGroup->SetAt(strKey, pNode, CAppParamGroup::EN_ADD_KEY) != nullptr) {
        if (pGroup == m_pParams)
            NoteParamsKey(strKey.str());
        *pAdded = TRUE;
        return TRUE;
    }
    delete pNode;
    pNode = nullptr;
    if (pGroup->_GetAt(strKey) != nullptr)
        return TRUE;
    m_strError = LoadUserString(IDS_EDS_MEMORY);
    return FALSE;
}

BOOL CAnalyzeEDS::SyntaxError()
{
    m_strError = LoadUserString(IDS_EDS_SYNTAX);
    return FALSE;
}

BOOL CAnalyzeEDS::ReadGroupStart()
{
    const CString strName = m_astrArgs[0];
    m_bPortSection = strName.CompareNoCase("Port") == 0;
    if (strName.CompareNoCase("EnumPar") == 0) {
        m_bEnumPar = TRUE;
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
    const CString strKey = strName.CompareNoCase("File") == 0 ? CString("File") : strName;
    CAppParam* pExisting = m_pRoot->_GetAt(strKey);
    m_pGroup = pExisting != nullptr ? pExisting->GetGroup() : nullptr;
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
    if (m_pParams == nullptr && strKey.CompareNoCase(EDS_PARAMS) == 0)
        SetParamsGroup(m_pGroup);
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
    if (strText.Replace('<', ' ') + strText.Replace('>', ' ') > 0) {
        m_bWarning = TRUE;
        m_strError = LoadUserString(IDS_EDS_ANGLE_BRACKETS);
    }
    m_astrArgs[2] = strText;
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
    if (m_bEnumPar)
        return ReadEnumDeviceNet();
    CAppParam* pParam = nullptr;
    WORD wDescriptor = 0;
    BOOL bWarning = FALSE;
    const bool bBuilt = BuildParamFromEdsEntry(m_astrArgs, m_pGroup, m_strError, pParam, wDescriptor, bWarning);
    size_t nNumber = 0;
    if (bBuilt && pParam != nullptr) {
        // "Param" in any case, told without a lower-cased comparison of each character.
        const std::string_view keyword = m_astrArgs[0].str();
        if (keyword.size() != 5 || !StartsNoCase(keyword, "PARAM")) {
            if (m_pGroup == m_pParams)
                NoteParamsKey(pParam->GetKey().str());
        } else if (EnumNumber(m_astrArgs[1].str(), nNumber)) {
            m_lastParam = {pParam, m_pGroup, nNumber};
        }
    }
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
    auto* pParam = dynamic_cast<CUserParamNumericEIP*>(m_pGroup->_GetAt(strParamKey));
    if (pParam == nullptr) {
        WriteEdsMessage(CheckedFormat(LoadUserString(IDS_EDS_NO_ENUMPAR_PARAM), strParamKey, m_strFileName), 1);
        return TRUE;
    }
    CAppVariant vMin = pParam->GetMinValue();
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
    bool bPending = true;
    for (INT_PTR i = 4; i < m_astrArgs.GetSize(); i += 2)
        bPending = bPending && m_astrArgs[i].str().size() <= 0xFFFFFFFFu;
    const UINT nBefore = static_cast<UINT>(m_pGroup->GetCount());
    CAppParamGroup* pEnum = nullptr;
    // Nearly every entry follows its numeric parameter, which the end of the file
    // replaces by the enumeration: such an entry waits without a group (its node,
    // made and freed for each parameter, was a quarter of a large file's memory).
    size_t nNumber = 0;
    CUserParamNumericEIP* pFolded = bPending ? FoldTarget(nNumber) : nullptr;
    if (pFolded != nullptr) {
        // A repeated key ("Enum<n>") keeps the first, as a group's key would.
        if (IsGroupless(nNumber) || (m_bParamsEnumKeys && m_pGroup->_GetAt(m_astrArgs[0] + m_astrArgs[1]) != nullptr))
            return TRUE;
    } else {
        pEnum = new CAppParamGroup();
        BOOL bAdded = FALSE;
        if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pEnum, &bAdded))
            return FALSE;
        if (!bAdded)
            return TRUE;
        pEnum->SetName(pEnum->GetKey());
    }
    // A value without its text gets an empty one.
    auto text = [this](INT_PTR i) { return i + 1 < m_astrArgs.GetSize() ? m_astrArgs[i + 1] : CString(); };
    const size_t nFirst = m_pendingEntries.size();
    const size_t nText = m_strPendingTexts.size();
    for (INT_PTR i = 3, n = 0; i < m_astrArgs.GetSize(); i += 2, ++n) {
        UINT nError = 0;
        const DWORD dwValue = ParseNumber(m_astrArgs[i], &nError, TRUE);
        // A text too long for the list (4 GiB) gets its nodes at once.
        if (!bPending) {
            if (!AddEnumEntry(pEnum, static_cast<int>(n), dwValue, text(i)))
                return FALSE;
            continue;
        }
        const size_t nLength = i + 1 < m_astrArgs.GetSize() ? m_astrArgs[i + 1].str().size() : 0;
        // Written where it is kept: a copy of an entry just made waits for its stores to land.
        ST_PENDING_ENTRY& entry = m_pendingEntries.emplace_back();
        entry.dwValue = dwValue;
        entry.nLength = static_cast<UINT>(nLength);
        if (nLength > 0)
            m_strPendingTexts += m_astrArgs[i + 1].str();
    }
    if (bPending) {
        // Written where it is kept, as the entries are.
        ST_PENDING_ENUM& pending = m_pendingEnums.emplace_back();
        pending.pGroup = pEnum;
        pending.pParam = pFolded;
        pending.nFirst = nFirst;
        pending.nText = nText;
        pending.nCount = static_cast<UINT>(m_pendingEntries.size() - nFirst);
        pending.nBefore = nBefore;
        pending.bDone = false;
        if (pFolded != nullptr)
            pending.place = m_pParams->GetLastPlace(pFolded);
    }
    if (pFolded != nullptr) {
        // Its key is taken from now on.
        // Grown by half again at least: numbers mostly come one more at a time.
        if (nNumber >= m_grouplessNumbers.size())
            m_grouplessNumbers.resize(std::max(nNumber + 1, m_grouplessNumbers.size() * 3 / 2));
        m_grouplessNumbers[nNumber] = true;
    }
    return TRUE;
}

CUserParamNumericEIP* CAnalyzeEDS::FoldTarget(size_t& nNumber)
{
    // The end of the file looks for "Enum<n>" under "Param<n>": only that spelling folds.
    if (m_astrArgs[0] != "Enum" || !EnumNumber(m_astrArgs[1].str(), nNumber))
        return nullptr;
    if (m_pParams == nullptr) {
        CAppParam* pParamsNode = m_pRoot->_GetAt(EDS_PARAMS);
        SetParamsGroup(pParamsNode != nullptr ? pParamsNode->GetGroup() : nullptr);
    }
    if (m_pParams == nullptr || m_pGroup != m_pParams)
        return nullptr;
    // The parameter just built under "Param<n>" is the one a lookup of that key would find.
    const bool bJustBuilt = m_prevParam.pParam != nullptr && m_prevParam.pGroup == m_pParams &&
        m_prevParam.nNumber == nNumber;
    CAppParam* pParam = bJustBuilt ? m_prevParam.pParam : m_pParams->_GetAt("Param" + m_astrArgs[1]);
    return AsExactNumeric(pParam);
}

bool CAnalyzeEDS::HoldsGroupless(const CString& strKey) const
{
    const std::string_view key = strKey.str();
    size_t nNumber = 0;
    return !m_grouplessNumbers.empty() && IsEnumKey(key) && EnumNumber(key.substr(4), nNumber) && IsGroupless(nNumber);
}

bool CAnalyzeEDS::IsGroupless(size_t nNumber) const
{
    return nNumber < m_grouplessNumbers.size() && m_grouplessNumbers[nNumber];
}

void CAnalyzeEDS::SetParamsGroup(CAppParamGroup* pParams)
{
    m_pParams = pParams;
    // Nearly always taken at the section's start, when it holds what the template gave.
    for (POSITION pos = pParams != nullptr ? pParams->GetStartPosition() : nullptr; pos != nullptr;)
        NoteParamsKey(pParams->GetNextPtr(pos)->GetKey().str());
}

void CAnalyzeEDS::NoteParamsKey(std::string_view key)
{
    m_bParamsEnumKeys = m_bParamsEnumKeys || IsEnumKey(key);
}

BOOL CAnalyzeEDS::AddEnumEntry(CAppParamGroup* pEnum, int n, DWORD dwValue, const CString& strText)
{
    auto* pValue = new CUserParamNumericEIP();
    BOOL bAdded = FALSE;
    if (!AddNode(pEnum, CheckedFormat(FMT_EDS_ENUM_VALUE, n), pValue, &bAdded))
        return FALSE;
    if (bAdded)
        pValue->SetValue(dwValue);
    auto* pText = new CAppParamValue();
    if (!AddNode(pEnum, CheckedFormat(FMT_EDS_ENUM_TEXT, n), pText, &bAdded))
        return FALSE;
    if (bAdded)
        pText->SetValue(strText);
    return TRUE;
}

DWORD CAnalyzeEDS::NodeValue(DWORD dwValue)
{
    // A value up to 2^31 - 1 comes back unchanged from the node's signed type: the
    // node is asked only for the others, as it costs more than the rest of the entry.
    if (dwValue <= 0x7FFFFFFFu)
        return dwValue;
    m_pEnumValue->SetValue(dwValue);
    CAppVariant v = static_cast<CAppParam*>(m_pEnumValue.get())->GetVariant();
    return TryChangeType(v, VT_UI4) ? v.ulVal : 0;
}

template <class FN>
void CAnalyzeEDS::ForPendingEntries(const ST_PENDING_ENUM& pending, FN fn) const
{
    size_t nText = pending.nText;
    for (size_t n = 0; n < pending.nCount; ++n) {
        const ST_PENDING_ENTRY& entry = m_pendingEntries[pending.nFirst + n];
        const std::string_view text = std::string_view(m_strPendingTexts).substr(nText, entry.nLength);
        nText += entry.nLength;
        if (!fn(n, entry.dwValue, text))
            return;
    }
}

void CAnalyzeEDS::AddPendingEntries(CAppParamGroup* pEnum, const ST_PENDING_ENUM& pending)
{
    ForPendingEntries(pending, [&](size_t n, DWORD dwValue, std::string_view text) {
        return AddEnumEntry(pEnum, static_cast<int>(n), dwValue, CString(text)) != FALSE;
    });
}

void CAnalyzeEDS::IndexPendingEnums()
{
    m_pendingIndex.resize(m_pendingEnums.size());
    for (size_t i = 0; i < m_pendingEnums.size(); ++i)
        m_pendingIndex[i] = i;
    std::sort(m_pendingIndex.begin(), m_pendingIndex.end(), [this](size_t a, size_t b) {
        return std::less<const CAppParamGroup*>()(m_pendingEnums[a].pGroup, m_pendingEnums[b].pGroup);
    });
}

CAnalyzeEDS::ST_PENDING_ENUM* CAnalyzeEDS::FindPendingEnum(const CAppParamGroup* pGroup)
{
    if (pGroup == nullptr)
        return nullptr;
    // The groups are nearly always asked for in the order they were read: the one after
    // the last found is tried first, and the sorted index (a search that misses the
    // cache at every step in a large file) is made only when that fails.
    if (m_nNextPending < m_pendingEnums.size() && m_pendingEnums[m_nNextPending].pGroup == pGroup) {
        ST_PENDING_ENUM& pending = m_pendingEnums[m_nNextPending++];
        return pending.bDone ? nullptr : &pending;
    }
    if (m_pendingIndex.size() != m_pendingEnums.size())
        IndexPendingEnums();
    const auto it = std::lower_bound(m_pendingIndex.begin(), m_pendingIndex.end(), pGroup,
        [this](size_t i, const CAppParamGroup* p) { return std::less<const CAppParamGroup*>()(m_pendingEnums[i].pGroup, p); });
    if (it == m_pendingIndex.end() || m_pendingEnums[*it].pGroup != pGroup)
        return nullptr;
    m_nNextPending = *it + 1;
    return m_pendingEnums[*it].bDone ? nullptr : &m_pendingEnums[*it];
}

void CAnalyzeEDS::PlaceGrouplessEnums()
{
    std::vector<ST_PENDING_ENUM*> left;
    for (ST_PENDING_ENUM& pending : m_pendingEnums)
        if (pending.pGroup == nullptr && !pending.bDone)
            left.push_back(&pending);
    if (left.empty() || m_pParams == nullptr)
        return;
    // A group only goes in at the end: the members from the first group's place on
    // come out and go back in their order, each group before the member read after it.
    const UINT nFrom = left.front()->nBefore;
    std::vector<CAppParam*> members;
    UINT nPlace = 0;
    for (POSITION pos = m_pParams->GetStartPosition(); pos != nullptr; ++nPlace) {
        CAppParam* pMember = m_pParams->GetNextPtr(pos);
        if (nPlace >= nFrom)
            members.push_back(pMember);
    }
    for (CAppParam* pMember : members)
        m_pParams->DetachParam(pMember->GetKey());
    size_t nLeft = 0;
    for (size_t i = 0; i <= members.size(); ++i) {
        for (; nLeft < left.size() && (i == members.size() || left[nLeft]->nBefore <= nFrom + i); ++nLeft) {
            ST_PENDING_ENUM& pending = *left[nLeft];
            pending.bDone = true;
            // The key as read: "Enum" and the number of its parameter's key.
            auto* pEnum = new CAppParamGroup();
            if (m_pParams->SetAt("Enum" + pending.pParam->GetKey().Mid(5), pEnum, CAppParamGroup::EN_ADD_KEY) == nullptr) {
                delete pEnum;
                continue;
            }
            pEnum->SetName(pEnum->GetKey());
            AddPendingEntries(pEnum, pending);
        }
        if (i < members.size() && m_pParams->SetAt(members[i]->GetKey(), members[i], CAppParamGroup::EN_ADD_KEY) == nullptr)
            delete members[i];
    }
}

void CAnalyzeEDS::BuildPendingEnums()
{
    // After a whole fold nothing waits: the walks over a large file's entries are spared.
    if (m_nPendingFolded != m_pendingEnums.size()) {
        PlaceGrouplessEnums();
        for (ST_PENDING_ENUM& pending : m_pendingEnums) {
            CAppParamGroup* pEnum = pending.pGroup;
            if (pending.bDone || pEnum == nullptr)
                continue;
            pending.bDone = true;
            AddPendingEntries(pEnum, pending);
        }
    }
    std::vector<ST_PENDING_ENUM>().swap(m_pendingEnums);
    std::vector<ST_PENDING_ENTRY>().swap(m_pendingEntries);
    std::string().swap(m_strPendingTexts);
    std::vector<size_t>().swap(m_pendingIndex);
    std::vector<bool>().swap(m_grouplessNumbers);
    m_nNextPending = 0;
    m_nPendingFolded = 0;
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
    pEnum->SetName(m_astrArgs.GetSize() > 3 ? m_astrArgs[3] : CString());
    for (INT_PTR i = 0; i + 5 < m_astrArgs.GetSize(); ++i)
        pEnum->AddEntry(static_cast<DWORD>(i), m_astrArgs[i + 5]);
    return TRUE;
}

BOOL CAnalyzeEDS::ReadParamPort()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 2) || m_astrArgs.GetSize() < 7)
        return SyntaxError();
    auto* pPort = new CAppParamGroup();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pPort, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    pPort->SetName(pPort->GetKey());
    const char* const kTexts[] = {EDS_PORT_TYPE_NAME, EDS_PORT_NAME, EDS_PORT_OBJECT};
    for (int i = 0; i < 3; ++i) {
        auto* pValue = new CAppParamValue();
        if (!AddNode(pPort, kTexts[i], pValue, &bAdded))
            return FALSE;
        if (bAdded) {
            pValue->SetName(kTexts[i]);
            pValue->SetValue(m_astrArgs[3 + i]);
        }
    }
    auto* pNumber = new CUserParamNumericEIP();
    if (!AddNode(pPort, EDS_PORT_NUMBER, pNumber, &bAdded))
        return FALSE;
    if (bAdded) {
        pNumber->SetName(EDS_PORT_NUMBER);
        if (m_astrArgs[6] != " ") {
            UINT nError = 0;
            pNumber->SetValue(ParseNumber(m_astrArgs[6], &nError, FALSE));
        }
    }
    return TRUE;
}

BOOL CAnalyzeEDS::ReadConnexion()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 2))
        return SyntaxError();
    const CString strKey = m_astrArgs[0] + m_astrArgs[1];
    auto* pConnection = new CUserParamConnection();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, strKey, pConnection, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    if (m_astrArgs.GetSize() < 17) {
        m_pGroup->RemoveParam(strKey);
        return SyntaxError();
    }
    pConnection->SetName(m_astrArgs[15]);
    pConnection->SetHelp(m_astrArgs[16]);
    CString strReason;
    if (!pConnection->ReadEdsFields(m_astrArgs, strReason)) {
        WriteEdsMessage(
            CheckedFormat(LoadUserString(IDS_EDS_ERROR_AT_LINE), m_strFileName, m_tokenizer.GetLine(), strReason), 0);
        m_pGroup->RemoveParam(strKey);
    }
    return TRUE;
}

BOOL CAnalyzeEDS::ReadAssem()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 2))
        return SyntaxError();
    auto* pAssembly = new CUserParamAssembly();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pAssembly, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    if (m_astrArgs.GetSize() < 6)
        return SyntaxError();
    pAssembly->ReadEdsFields(m_astrArgs);
    return TRUE;
}

// The variant, rack and proxy readers: the class reads the statement and names its reason.
template <class T, class READ>
BOOL CAnalyzeEDS::ReadFamily(READ fnRead)
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 2))
        return SyntaxError();
    auto* pNode = new T();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pNode, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    UINT nReason = 0;
    if (!fnRead(pNode, nReason)) {
        m_strError = LoadUserString(nReason);
        return FALSE;
    }
    return TRUE;
}

BOOL CAnalyzeEDS::ReadVariant()
{
    return ReadFamily<CUserParamVariant>(
        [this](CUserParamVariant* p, UINT& nReason) { return p->ReadEdsFields(m_astrArgs, &nReason); });
}

BOOL CAnalyzeEDS::ReadRack()
{
    return ReadFamily<CUserParamRack>(
        [this](CUserParamRack* p, UINT& nReason) { return p->ReadEdsFields(m_astrArgs, &nReason); });
}

BOOL CAnalyzeEDS::ReadProx()
{
    return ReadFamily<CUserParamProx>(
        [this](CUserParamProx* p, UINT& nReason) { return p->SetArrayFields(m_astrArgs, &nReason); });
}

BOOL CAnalyzeEDS::ReadWidth()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 1))
        return SyntaxError();
    auto* pWidth = new CAppParamNumeric();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0], pWidth, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    UINT nError = 0;
    pWidth->SetValue(static_cast<long>(ParseNumber(m_astrArgs[2], &nError, TRUE)));
    pWidth->SetName(m_astrArgs[0]);
    if (m_astrArgs.GetSize() == 3)
        return TRUE;
    auto* pSlot = new CAppParamNumeric();
    if (!AddNode(m_pGroup, EDS_CONNECTING_SLOT, pSlot, &bAdded))
        return FALSE;
    if (bAdded) {
        nError = 0;
        pSlot->SetValue(static_cast<long>(ParseNumber(m_astrArgs[3], &nError, TRUE)));
        pSlot->SetName("Connection Slot");
    }
    return TRUE;
}

BOOL CAnalyzeEDS::ReadQuery()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 1) || m_astrArgs.GetSize() < 6)
        return SyntaxError();
    auto* pQuery = new CAppParamGroup();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0], pQuery, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    pQuery->SetName(m_astrArgs[0]);
    auto* pPath = new CAppParamValue();
    if (!AddNode(pQuery, "PATH", pPath, &bAdded))
        return FALSE;
    if (bAdded) {
        pPath->SetName("PATH");
        pPath->SetValue(m_astrArgs[2]);
    }
    const char* const kNumbers[] = {"SERVICE", "PATTERN_SIZE"};
    for (int i = 0; i < 2; ++i) {
        auto* pNumber = new CAppParamNumeric();
        if (!AddNode(pQuery, kNumbers[i], pNumber, &bAdded))
            return FALSE;
        UINT nError = 0;
        if (bAdded) {
            pNumber->SetName(kNumbers[i]);
            pNumber->SetValue(static_cast<long>(ParseNumber(m_astrArgs[3 + i], &nError, TRUE)));
        }
    }
    auto* pPattern = new CAppParamValue();
    if (!AddNode(pQuery, "PATTERN", pPattern, &bAdded))
        return FALSE;
    if (bAdded) {
        pPattern->SetName("PATTERN");
        pPattern->SetValue(m_astrArgs[5]);
    }
    return TRUE;
}

BOOL CAnalyzeEDS::ReadTSpec()
{
    if (m_pGroup == nullptr)
        return TRUE;
    if (!IsEquals(m_astrArgs, 2) || m_astrArgs.GetSize() < 6)
        return SyntaxError();
    auto* pValue = new CAppParamValue();
    BOOL bAdded = FALSE;
    if (!AddNode(m_pGroup, m_astrArgs[0] + m_astrArgs[1], pValue, &bAdded))
        return FALSE;
    if (!bAdded)
        return TRUE;
    pValue->SetName(pValue->GetKey());
    pValue->SetValue(CheckedFormat(FMT_EDS_TSPEC, m_astrArgs[3], m_astrArgs[4], m_astrArgs[5]));
    return TRUE;
}

// ---------------------------------------------------------------------------
// End-of-file steps.

BOOL CAnalyzeEDS::OnEDSEnd()
{
    const BOOL bOk = EndCheckEnum();
    if (bOk) {
        m_bWarning = FALSE;
        m_bOK = TRUE;
    }
    return bOk;
}

BOOL CAnalyzeEDS::EndCheckEnum()
{
    CAppParam* pParamsNode = m_pRoot != nullptr ? m_pRoot->_GetAt(EDS_PARAMS) : nullptr;
    CAppParamGroup* pParams = pParamsNode != nullptr ? pParamsNode->GetGroup() : nullptr;
    if (pParams == nullptr)
        return TRUE;
    // Members first: the walk replaces members of the group. An "Enum" member is only
    // taken out by its own turn, so each stays where it was found until then. Its place
    // tells which entries without a group were read before it: they take their turns first.
    // The Boolean parameters become enumerations once the folds are done, in the order
    // of the group, which the folds keep for the members they leave. The walk reads the
    // keys the group stores, and of the parameters only those no entry without a group
    // will replace: those are most of a large file's. Members are cold by now: the walks
    // fetch those a few turns ahead into the cache while they work (a prefetch changes
    // nothing). A list node is a few words.
    constexpr size_t kAhead = 8;
    constexpr size_t kNodeBytes = 64;
    std::vector<std::pair<UINT, CAppParam*>> enums;
    std::vector<CAppParam*> booleans;
    size_t nTarget = 0; // the next entry without a group that may replace a member ahead
    UINT nPlace = 0;
    for (POSITION pos = pParams->GetStartPosition(); pos != nullptr; ++nPlace) {
        const std::string_view key = pParams->GetStoredKey(pos).str();
        CAppParam* pChild = pParams->GetNextPtr(pos);
        if (pChild == nullptr)
            continue;
        if (IsEnumKey(key)) {
            enums.emplace_back(nPlace, pChild);
            continue;
        }
        // ConvertBoolParams's "PARAM*", on the upper-cased key.
        if (key.substr(0, 5) != "PARAM")
            continue;
        if (nTarget + kAhead < m_pendingEnums.size())
            PrefetchBytes(m_pendingEnums[nTarget + kAhead].place.pos, kNodeBytes);
        // An entry whose parameter was the last member when it was read: it sat at
        // nBefore - 1 then, and nearly always still does (one that does not is read).
        auto behind = [&](const ST_PENDING_ENUM& pending) {
            return pending.place.pos == nullptr || pending.nBefore - 1 < nPlace;
        };
        while (nTarget < m_pendingEnums.size() && behind(m_pendingEnums[nTarget]))
            ++nTarget;
        if (nTarget < m_pendingEnums.size() && m_pendingEnums[nTarget].nBefore - 1 == nPlace &&
            m_pendingEnums[nTarget].pParam == pChild) {
            ++nTarget;
            continue;
        }
        if (AsBooleanParam(pChild) != nullptr)
            booleans.push_back(pChild);
    }
    // The Boolean parameters folded into an enumeration of the file, one found above
    // among them: their addresses, compared only, as they are freed.
    std::vector<uintptr_t> foldedBooleans;
    auto fold = [&](CUserParamNumericEIP* pNumeric, ST_PENDING_ENUM* pPending, CAppParamGroup* pEnumGroup) {
        const bool bBoolean = AsBooleanParam(pNumeric) != nullptr;
        const BOOL bConverted = FoldEnum(pNumeric, pPending, pEnumGroup, pParams);
        if (bConverted && bBoolean)
            foldedBooleans.push_back(reinterpret_cast<uintptr_t>(pNumeric));
        return bConverted;
    };
    // The parameters, nodes and entries of the folds a few turns ahead.
    auto prefetch = [this](size_t n) {
        if (n >= m_pendingEnums.size() || m_pendingEnums[n].pParam == nullptr)
            return;
        const ST_PENDING_ENUM& ahead = m_pendingEnums[n];
        PrefetchBytes(ahead.pParam, sizeof(CUserParamNumericEIP));
        PrefetchBytes(ahead.place.pos, kNodeBytes);
        if (ahead.nCount != 0) {
            PrefetchBytes(&m_pendingEntries[ahead.nFirst], sizeof(ST_PENDING_ENTRY));
            PrefetchBytes(m_strPendingTexts.data() + ahead.nText, 1);
        }
    };
    for (size_t n = 0; n < kAhead; ++n)
        prefetch(n);
    size_t nNext = 0;
    auto foldGroupless = [&](UINT nUpTo) {
        for (; nNext < m_pendingEnums.size(); ++nNext) {
            ST_PENDING_ENUM& pending = m_pendingEnums[nNext];
            if (pending.pGroup != nullptr || pending.bDone)
                continue;
            if (pending.nBefore > nUpTo)
                break;
            prefetch(nNext + kAhead);
            m_nNextPending = nNext + 1;
            if (!fold(pending.pParam, &pending, nullptr))
                return FALSE;
        }
        return TRUE;
    };
    for (const auto& [nAt, pEnumNode] : enums) {
        if (!foldGroupless(nAt))
            return FALSE;
        CAppParamGroup* pEnumGroup = pEnumNode->GetGroup();
        if (pEnumGroup == nullptr)
            continue;
        const CString strEnumKey = pEnumNode->GetKey();
        CString strParamKey = strEnumKey;
        strParamKey.Replace("Enum", "Param");
        CAppParam* pParam = pParams->_GetAt(strParamKey);
        if (pParam == nullptr) {
            WriteEdsMessage(CheckedFormat(LoadUserString(IDS_EDS_NO_ENUMPAR_PARAM), strEnumKey, m_strFileName), 1);
            continue;
        }
        CUserParamNumericEIP* pNumeric = AsExactNumeric(pParam);
        if (pNumeric == nullptr)
            continue;
        const BOOL bConverted = fold(pNumeric, FindPendingEnum(pEnumGroup), pEnumGroup);
        if (!pParams->RemoveParam(strEnumKey)) {
            m_strError = LoadUserString(IDS_EDS_MEMORY);
            return FALSE;
        }
        if (!bConverted)
            return FALSE;
    }
    if (!foldGroupless(~0u))
        return FALSE;
    std::sort(foldedBooleans.begin(), foldedBooleans.end());
    for (CAppParam* pBoolean : booleans) {
        if (std::binary_search(foldedBooleans.begin(), foldedBooleans.end(), reinterpret_cast<uintptr_t>(pBoolean)))
            continue;
        if (!ConvertBoolParam(pBoolean, pParams, m_strError))
            return FALSE;
    }
    return TRUE;
}

BOOL CAnalyzeEDS::FoldEnum(CUserParamNumericEIP* pNumeric, ST_PENDING_ENUM* pPending, CAppParamGroup* pEnumGroup,
    CAppParamGroup* pParams)
{
    auto pEnum = std::make_unique<CUserParamEnumSingleEIP>();
    if (pPending != nullptr) {
        // Room for every entry at once: grown entry by entry the lists made and freed
        // two blocks each per parameter.
        pEnum->Reserve(pPending->nCount);
        ForPendingEntries(*pPending, [&](size_t, DWORD dwValue, std::string_view text) {
            pEnum->AddEntryView(NodeValue(dwValue), text);
            return true;
        });
        pPending->bDone = true;
        ++m_nPendingFolded;
    }
    for (int n = 0; pEnumGroup != nullptr && pEnumGroup->GetCount() != 0; ++n) {
        CAppParam* pValue = pEnumGroup->_GetAt(CheckedFormat(FMT_EDS_ENUM_VALUE, n));
        CAppParam* pText = pEnumGroup->_GetAt(CheckedFormat(FMT_EDS_ENUM_TEXT, n));
        if (pValue == nullptr || pText == nullptr)
            break;
        CAppVariant v = pValue->GetVariant();
        CString strText;
        try {
            pText->GetValue(strText);
        } catch (...) {
            strText.Empty();
        }
        pEnum->AddEntry(TryChangeType(v, VT_UI4) ? v.ulVal : 0, strText);
    }
    // The group takes it (and frees it if it throws); a refusal leaves it to be freed here.
    CUserParamEnumSingleEIP* pTaken = pEnum.release();
    if (ConvertNumericToEnumParam(pNumeric, pTaken, pParams, m_strError,
            pPending != nullptr && pEnumGroup == nullptr ? pPending->place : CAppParamGroup::ST_PLACE()))
        return TRUE;
    delete pTaken;
    return FALSE;
}

BOOL CAnalyzeEDS::SetEDSType(CAppParamGroup* pRoot)
{
    int nType = EN_EDS_TYPE_MODULE;
    bool bEip = false;
    bool bControlNet = false;
    CAppParam* pClassNode = pRoot->_GetAt(EDS_DEVICECLASSIFICATION);
    if (CAppParamGroup* pClasses = pClassNode != nullptr ? pClassNode->GetGroup() : nullptr) {
        POSITION pos = pClasses->GetStartPosition();
        while (pos != nullptr) {
            auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pClasses->GetNextPtr(pos));
            if (pEnum == nullptr)
                continue;
            for (UINT i = 0; i < pEnum->GetCount(); ++i) {
                DWORD dwValue = 0;
                CString strText;
                pEnum->GetEntry(i, dwValue, strText);
                strText.MakeUpper();
                strText.Trim(" ");
                if (strText == "CONTROLNET")
                    bControlNet = true;
                else if (strText == EDS_CLASS_ETHERNETIP) {
                    nType = EN_EDS_TYPE_ETHERNETIP;
                    bEip = true;
                }
            }
        }
    }
    if (!bEip) {
        if (bControlNet) {
            m_strError = LoadUserString(IDS_EDS_CONTROLNET);
            return FALSE;
        }
        CAppParam* pModularNode = pRoot->_GetAt(EDS_MODULAR);
        CAppParamGroup* pModular = pModularNode != nullptr ? pModularNode->GetGroup() : nullptr;
        if (pModular == nullptr && pRoot->GetKey() != KEY_TEMPLATE_EDS) {
            m_strError = LoadUserString(IDS_EDS_NEITHER_EIP_NOR_MODULAR);
            return FALSE;
        }
        if (pModular != nullptr) {
            if (pModular->_GetAt("WIDTH") != nullptr)
                nType = EN_EDS_TYPE_MODULE;
            if (pModular->_GetAt("DEFINESLOTSINRACK") != nullptr)
                nType = EN_EDS_TYPE_CHASSIS;
        }
    }
    if (CAppParam* pType = pRoot->_GetAt(KEY_EDS_TYPE))
        pType->SetValue(static_cast<long>(nType));
    return TRUE;
}

void CAnalyzeEDS::AddRackOptConnection(CAppParamGroup* pRoot)
{
    try {
        DWORD dwType = EN_EDS_TYPE_ETHERNETIP;
        if (CAppParam* pType = pRoot->_GetAt(KEY_EDS_TYPE)) {
            CAppVariant v = pType->GetVariant();
            if (TryChangeType(v, VT_UI4))
                dwType = v.ulVal;
        }
        const int nLength = m_strPath.GetLength();
        const CString strTail = nLength >= 10 ? m_strPath.Mid(nLength - 10) : m_strPath;
        if (dwType != EN_EDS_TYPE_ETHERNETIP || strTail == EDS_RACKOPT_FILE)
            return;
        if (!AddRackOptTS(pRoot))
            ReportParamError(LoadUserString(IDS_EDS_RACKOPT_FAILED), 0, pRoot);
    } catch (...) {
        ReportUnexpected("CAnalyzeEDS::AddRackOptConnection");
        ReportParamError(LoadUserString(IDS_EDS_RACKOPT_FAILED), 0, pRoot);
    }
}

BOOL CAnalyzeEDS::AddRackOptTS(CAppParamGroup* pRoot)
{
    try {
        if (m_strPath.Find("Kestraneio") >= 0 || m_strPath.Find("rackopt") >= 0)
            return TRUE;
        const CString strPrefix = m_strFileName.Left(12);
        CAppParamGroup* pLibrary = GetEdsServices().pLibraryRoot;
        CAppParam* pAdaptersNode = pLibrary != nullptr ? pLibrary->_GetAt(KEY_RACK_OPT_ADAPTERS) : nullptr;
        CAppParamGroup* pAdapters = pAdaptersNode != nullptr ? pAdaptersNode->GetGroup() : nullptr;
        if (pAdapters == nullptr)
            return FALSE;
        POSITION pos = pAdapters->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pAdapter = pAdapters->GetNextPtr("*", pos);
            if (pAdapter == nullptr || pAdapter->GetKey().Left(12) != strPrefix)
                continue;
            // The template is read by an analyser of its own, so this file keeps its name and status.
            const CString strTemplate = GetEdsServices().strEdsLibraryPath + EDS_RACKOPT_FILE;
            CAnalyzeEDS templateAnalyzer;
            std::unique_ptr<CAppParamGroup> pTemplate(new CAppParamGroup());
            if (!templateAnalyzer.Init(m_nMode) || !templateAnalyzer.Run(strTemplate, pTemplate.get(), nullptr)) {
                // A failed run has written its own reason; only a run without one needs a text here.
                if (CString(templateAnalyzer.GetErrorText()).IsEmpty())
                    WriteEdsMessage(LoadUserString(IDS_EDS_BAD_FORMAT_FILE), 0);
                return FALSE;
            }
            const CString strName = pAdapter->GetName(nullptr);
            CString strHelp;
            if (CAppResources* pResources = GetEdsServices().pResources) {
                if (CAppParam* pHelp = pResources->_GetAt(KEY_SYS_CONST_HELP_RO_CONN)) {
                    try {
                        pHelp->GetValue(strHelp);
                    } catch (...) {
                        strHelp.Empty();
                    }
                }
            }
            const struct
            {
                const char* pszFormat;
                const char* pszSection;
            } pairs[] = {{FMT_RACK_OPT_ADAPTER_CONNECTION, EDS_CONNECTIONMANAGER},
                {FMT_RACK_OPT_ADAPTER_ASSEMBLY, EDS_ASSEMBLY}};
            for (const auto& pair : pairs) {
                const CString strKey = CheckedFormat(pair.pszFormat, strName);
                CAppParam* pSource = pTemplate->_GetAt(CString(pair.pszSection) + "\\" + strKey);
                if (pSource == nullptr)
                    continue;
                CAppParam* pCopy = CopyParamTree(pSource);
                if (pCopy == nullptr)
                    continue;
                pCopy->SetHelp(strHelp);
                CAppParam* pSectionNode = pRoot->_GetAt(pair.pszSection);
                CAppParamGroup* pSection = pSectionNode != nullptr ? pSectionNode->GetGroup() : nullptr;
                if (pSection == nullptr && pSectionNode == nullptr) {
                    pSection = pRoot->SetAt(pair.pszSection, new CAppParamGroup(), CAppParamGroup::EN_ADD_KEY);
                    if (pSection != nullptr)
                        pSection->SetName(pair.pszSection);
                }
                if (pSection == nullptr || pSection->SetAt(strKey, pCopy, CAppParamGroup::EN_ADD_KEY) == nullptr)
                    delete pCopy;
            }
            return TRUE;
        }
        return TRUE;
    } catch (...) {
        ReportUnexpected("CAnalyzeEDS::AddRackOptTS");
        return FALSE;
    }
}

BOOL CAnalyzeEDS::TestParam(const char* pszKey, CAppParamGroup* pGroup, CAppParam*& pFound)
{
    pFound = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (pFound != nullptr)
        return TRUE;
    m_strError = CheckedFormat(LoadUserString(IDS_EDS_REQUIRED_KEY), pszKey, m_strFileName);
    WriteEdsMessage(m_strError, 0);
    m_bOK = FALSE;
    return FALSE;
}

BOOL CAnalyzeEDS::EndCheckNumericSize(const char* pszKey, DWORD dwMaximum)
{
    DWORD dwValue = 0xFFFFFFFFu;
    if (CAppParam* pValue = m_pRoot != nullptr ? m_pRoot->_GetAt(CString(EDS_DEVICE) + "\\" + pszKey) : nullptr) {
        CAppVariant v = pValue->GetVariant();
        if (TryChangeType(v, VT_UI4))
            dwValue = v.ulVal;
    }
    if (dwValue <= dwMaximum)
        return TRUE;
    WriteEdsMessage(CheckedFormat(LoadUserString(IDS_EDS_FIELD_TOO_LARGE), m_strFileName, pszKey, dwValue, dwMaximum), 0);
    m_bOK = FALSE;
    return FALSE;
}

void CAnalyzeEDS::CheckRequiredKey(CAppParamGroup* pRoot)
{
    const int nLength = m_strFileName.GetLength();
    if (nLength >= 3 && m_strFileName.Mid(nLength - 3) == ".qn")
        return;
    CAppParam* pFound = nullptr;
    if (TestParam(EDS_FILE, pRoot, pFound)) {
        CAppParamGroup* pFile = pFound->GetGroup();
        for (const char* pszKey : {"DESCTEXT", "CREATEDATE", "CREATETIME", "REVISION"})
            TestParam(pszKey, pFile, pFound);
    }
    if (TestParam(EDS_DEVICE, pRoot, pFound)) {
        CAppParamGroup* pDevice = pFound->GetGroup();
        for (const char* pszKey :
            {"VENDCODE", "VENDNAME", "PRODTYPE", "PRODTYPESTR", "PRODCODE", "MAJREV", "MINREV", "PRODNAME"})
            TestParam(pszKey, pDevice, pFound);
    }
    const struct
    {
        const char* pszKey;
        DWORD dwMaximum;
    } ranges[] = {{"VENDCODE", 0xFFFF}, {"PRODTYPE", 0xFFFF}, {"PRODCODE", 0xFFFF}, {"MAJREV", 0xFF}, {"MINREV", 0xFF}};
    for (const auto& range : ranges)
        if (!EndCheckNumericSize(range.pszKey, range.dwMaximum))
            return;
}
