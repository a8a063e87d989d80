// CAnalyzeEDS: reads one EDS file into the parameter tree under a caller's root
// group, steered by a keyword list of the device library ("KEY_EDS_LIST_FULL"
// for a device's full data, "KEY_EDS_LIST_FAST" to list library files). Each
// statement's keyword is looked up in the list; the list entry's kind names
// the reader that builds the statement's node. One object analyses any number
// of files after one Init; each Run resets everything but the keyword table.
#pragma once

#include "edscore/EdsKeys.h"
#include "edscore/EdsTokenizer.h"

#include "platform/Collections.h"
#include "platform/String.h"
#include "vantor/AppParamGroup.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CAppParam;
class CUserParamNumericEIP;

class CAnalyzeEDS
{
public:
    enum EN_MODE : int { EN_MODE_FULL = 1, EN_MODE_FAST = 2 };

    using PFN_READ = BOOL (CAnalyzeEDS::*)();

    // One entry of the keyword table.
    struct ST_EDS_KEYWORD
    {
        CString m_strName;     // display name of the nodes the reader makes
        CString m_strKey;      // the list key
        PFN_READ m_pfnRead;    // the reader of its kind
        int m_nMinArgs;        // fewer arguments stop the analysis (11074)
        int m_nKind;           // 0 to 15; -1 for the default entry
    };

    // Called with each statement before its reader runs (tools and tests).
    using StatementSink = std::function<void(int nLine, const CStringArray& astrArgs)>;

    CAnalyzeEDS();
    ~CAnalyzeEDS();
    CAnalyzeEDS(const CAnalyzeEDS&) = delete;
    CAnalyzeEDS& operator=(const CAnalyzeEDS&) = delete;

    // Builds the keyword table from the list of the mode (1 full, 2 fast) in the
    // device library tree (GetEdsServices). Once built, later calls change nothing.
    BOOL Init(int nMode);
    // Analyses the file into the root (not owned); TRUE on success. *pWarning
    // (may be null) tells whether a warning was written.
    BOOL Run(CString strPath, CAppParamGroup* pRoot, BOOL* pWarning);
    // The same over bytes in memory; strName stands for the file in messages.
    BOOL RunMemory(CString strName, const void* pData, size_t nSize, CAppParamGroup* pRoot, BOOL* pWarning);
    // The last error or warning text (after a failed run, the full message).
    const char* GetErrorText() const { return m_strError.GetString(); }
    // Frees the keyword table and closes the file (the object stays initialised).
    void Clear();
    void Reset();

    void SetStatementSink(StatementSink sink) { m_sink = std::move(sink); }
    BOOL IsInit() const { return m_bInit; }
    int GetMode() const { return m_nMode; }
    // The table entry of a key; null when the list does not hold it.
    const ST_EDS_KEYWORD* GetKeyword(const CString& strKey) const;
    int GetSectionCount() const { return m_nSectionCount; }

private:
    // What both runs share: checks, names, the source opened by fnOpen, the analysis, the clean-up.
    BOOL RunSource(const CString& strName, const std::function<BOOL()>& fnOpen, CAppParamGroup* pRoot,
                   BOOL* pWarning);
    BOOL RunOpened(CAppParamGroup* pRoot, BOOL* pWarning);
    BOOL AnalyzeStatements();
    BOOL FindKey(const CString& strKey);
    // Ends the run with 11073 around m_strError.
    BOOL FailAtLine();
    // 11237 for an exception caught in the named method; kept in m_strError.
    void ReportUnexpected(const char* pszFunction);

    template <class T>
    BOOL AddNode(CAppParamGroup* pGroup, const CString& strKey, T*& pNode, BOOL* pAdded);
    BOOL SyntaxError();

    // Readers, one per kind of the keyword lists.
    BOOL ReadIgnore();
    BOOL ReadGroupStart();
    BOOL ReadParamString();
    BOOL ReadParamNumeric();
    BOOL ReadParamStringIncrement();
    BOOL ReadParamPort();
    BOOL ReadConfigParam();
    BOOL ReadEnum();
    BOOL ReadGroup();
    BOOL ReadEnumDeviceNet();
    BOOL ReadConnexion();
    BOOL ReadAssem();
    BOOL ReadVariant();
    BOOL ReadRack();
    BOOL ReadProx();
    BOOL ReadWidth();
    BOOL ReadQuery();
    BOOL ReadTSpec();
    template <class T, class READ>
    BOOL ReadFamily(READ fnRead);

    // End-of-file steps.
    BOOL OnEDSEnd();
    BOOL EndCheckEnum();
    BOOL SetEDSType(CAppParamGroup* pRoot);
    void AddRackOptConnection(CAppParamGroup* pRoot);
    BOOL AddRackOptTS(CAppParamGroup* pRoot);
    void CheckRequiredKey(CAppParamGroup* pRoot);
    // The key in the group, or 11394 (m_bOK FALSE).
    BOOL TestParam(const char* pszKey, CAppParamGroup* pGroup, CAppParam*& pFound);
    // DEVICE\<key> of the root at most dwMaximum, or 11209 (m_bOK FALSE).
    BOOL EndCheckNumericSize(const char* pszKey, DWORD dwMaximum);

    // An "Enum" entry's values and texts wait until the end of the file folds them into
    // their parameter: a node per value and per text was most of the work and memory of
    // a run. An entry of Params that follows its numeric parameter waits without a group
    // (pGroup null, folded into pParam), the others beside their empty group. Entries not
    // folded get their nodes before the run returns, a group-less one its group at the
    // place it was read (nBefore), so the tree is the same either way.
    struct ST_PENDING_ENUM
    {
        CAppParamGroup* pGroup;
        CUserParamNumericEIP* pParam; // without a group: the parameter it folds into
        size_t nFirst;                // its entries in m_pendingEntries
        size_t nText;                 // its first text in m_strPendingTexts
        UINT nCount;                  // a statement's fields, far fewer than 2^32
        UINT nBefore;                 // without a group: the members of Params before it
        bool bDone;                   // folded or built
        // Without a group: pParam's place in Params when read, which spares the fold a
        // search over cold memory.
        CAppParamGroup::ST_PLACE place;
    };
    // Calls fn(n, value, text) for the entries in order while it returns true (the
    // text a std::string_view into m_strPendingTexts).
    template <class FN>
    void ForPendingEntries(const ST_PENDING_ENUM& pending, FN fn) const;
    // Gives the group the "Value<n>" and "Text<n>" members of the entries.
    void AddPendingEntries(CAppParamGroup* pEnum, const ST_PENDING_ENUM& pending);
    // The numeric parameter an "Enum<n>" entry of Params will be folded into at the
    // end of the file, when it needs no group until then (n in nNumber); null otherwise.
    CUserParamNumericEIP* FoldTarget(size_t& nNumber);
    // TRUE when an entry without a group holds the key in Params.
    bool HoldsGroupless(const CString& strKey) const;
    // TRUE when the entry "Enum<n>" of Params waits without a group.
    bool IsGroupless(size_t nNumber) const;
    // Takes the group as the root's Params group, noting whether it already holds
    // a member keyed "Enum...".
    void SetParamsGroup(CAppParamGroup* pParams);
    // Notes a member added to Params under the key.
    void NoteParamsKey(std::string_view key);
    // Folds the entries (pending, then the group's members) into an enumerated
    // parameter that replaces the numeric one; FALSE (m_strError) when refused.
    BOOL FoldEnum(CUserParamNumericEIP* pNumeric, ST_PENDING_ENUM* pPending, CAppParamGroup* pEnumGroup,
        CAppParamGroup* pParams);
    // Makes the groups of the entries not folded at their places in Params.
    void PlaceGrouplessEnums();
    // A value as an enumeration's value node would give it back.
    DWORD NodeValue(DWORD dwValue);
    // The "Value<n>" and "Text<n>" members of an entry; FALSE (11064) when refused.
    BOOL AddEnumEntry(CAppParamGroup* pEnum, int n, DWORD dwValue, const CString& strText);
    // Sorts the groups for FindPendingEnum.
    void IndexPendingEnums();
    // The pending enumeration of a group; null when it has none.
    ST_PENDING_ENUM* FindPendingEnum(const CAppParamGroup* pGroup);
    // Gives every group still waiting its "Value<n>" and "Text<n>" members, and
    // frees what waited.
    void BuildPendingEnums();

    static const struct ST_READER_KIND
    {
        PFN_READ pfnRead;
        int nMinArgs;
    } s_kinds[EN_READ_KIND_COUNT];

    CEdsTokenizer m_tokenizer;
    std::unordered_map<std::string, std::unique_ptr<ST_EDS_KEYWORD>> m_mapKeys;
    BOOL m_bWarning = FALSE;
    BOOL m_bOK = TRUE;
    CStringArray m_astrArgs;
    ST_EDS_KEYWORD m_oDefaultKey;
    const ST_EDS_KEYWORD* m_pCurKey = nullptr;
    // The keywords of the last two statements with their entries (null: not listed): a
    // large file's statements take turns among a few keywords, found without hashing.
    struct ST_FOUND_KEY
    {
        bool bUsed = false;
        std::string strKey;
        const ST_EDS_KEYWORD* pKeyword = nullptr;
    };
    ST_FOUND_KEY m_aFoundKeys[2];
    size_t m_nFoundNext = 0; // the slot the next keyword not found there takes
    CString m_strPath;
    CString m_strFileName;
    CAppParamGroup* m_pRoot = nullptr;
    CAppParamGroup* m_pGroup = nullptr;
    BOOL m_bPortSection = FALSE;
    BOOL m_bEnumPar = FALSE;
    BOOL m_bInit = FALSE;
    CString m_strError;
    int m_nMode = 0;
    int m_nSectionCount = 0;
    int m_nSectionsLeft = 0;
    StatementSink m_sink;
    // One entry: its value and the length of its text, which follows the text of
    // the entry before in m_strPendingTexts.
    struct ST_PENDING_ENTRY
    {
        DWORD dwValue;
        UINT nLength;
    };
    // Vectors: a deque's walk and index cost more per entry than a vector's growth, whose
    // spare room is a few bytes an entry.
    std::vector<ST_PENDING_ENUM> m_pendingEnums;
    std::vector<ST_PENDING_ENTRY> m_pendingEntries;
    std::string m_strPendingTexts;
    std::vector<size_t> m_pendingIndex; // m_pendingEnums by group
    size_t m_nNextPending = 0;          // the one after the last found
    size_t m_nPendingFolded = 0;        // folded into their parameters so far
    CAppParamGroup* m_pParams = nullptr; // the root's Params group once read
    // Whether Params may hold a member keyed "Enum..." besides the entries waiting
    // without a group: until one comes, a folded entry's key needs no lookup there.
    bool m_bParamsEnumKeys = false;
    // The "Param<n>" parameter the statement before built (its number n) and its group:
    // the enumeration that nearly always follows finds it without a lookup.
    struct ST_BUILT_PARAM
    {
        CAppParam* pParam = nullptr;
        CAppParamGroup* pGroup = nullptr;
        size_t nNumber = 0;
    };
    ST_BUILT_PARAM m_lastParam; // by the statement being read
    ST_BUILT_PARAM m_prevParam; // by the statement before
    // The numbers n of the "Enum<n>" entries waiting without a group (bit n).
    std::vector<bool> m_grouplessNumbers;
    // Reads a value as an enumeration's value node would hold it.
    std::unique_ptr<CUserParamNumericEIP> m_pEnumValue;
};
