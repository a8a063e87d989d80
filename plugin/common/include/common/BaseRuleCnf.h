// CBaseRuleCnf: the base of every configuration-file rule. A class profile names
// the rule of a node under "SYS_CONFIG_FILE"; the writer (CBaseCnfFile) creates
// one rule per class and build, gives it its block file, lets it declare its
// blocks (DeclareFiles), hands it the nodes (WriteRecords through WriteNode)
// and calls Finish once the walk is over.
#pragma once

#include "blockfile/ByteOrder.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppRuleInterface.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

class CCnfBlockFile;

class CBaseRuleCnf : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleCnf)

public:
    // Up to this size a further node of the same size still fits in the file.
    static constexpr UINT SPLIT_SIZE = 0xFFF0;

    CBaseRuleCnf();
    ~CBaseRuleCnf() override;

    virtual void SetCnfFile(CCnfBlockFile* pFile);
    // Declares the rule's blocks in the current block file; once for the first
    // file and again for every further file. The base refuses.
    virtual void DeclareFiles();
    // Adds a node's records to the declared blocks. The base refuses.
    virtual void WriteRecords(CAppParamGroup* pNode);
    // After the whole walk, before any file is made.
    virtual void Finish();

    void SetFileName(const CString& strTemplate) { m_strFileName = strTemplate; }
    // With bRaw the template; otherwise the name completed with the board and
    // channel digits ("Error" when they are refused).
    CString GetFileName(BOOL bRaw = FALSE) const;
    // The completed name into a 16-byte buffer.
    void GetFileName(char* pszName) const;
    void SetRootRule(CBaseRuleCnf* pRootRule) { m_pRootRule = pRootRule; }
    CBaseRuleCnf* GetRootRule() const { return m_pRootRule; }
    CCnfBlockFile* GetCnfFile() const { return m_pCnfFile; }

    // Writes one node, moving on to the next file of the template first when
    // the node before asked for it. Called by the writer only.
    void WriteNode(CAppParamGroup* pNode);

    // Copies the value of a key below the node into a record field of exact
    // width. A missing key throws "Error cnf file on key :<key>" when mandatory
    // and leaves the field as it was otherwise.
    //
    // Numbers (BYTE, WORD, LEWORD, DWORD, LEDWORD): the low bytes of the value
    // read as a signed 32-bit number.
    template <class T>
    void ReadCnfKey(T& field, CAppParamGroup* pNode, const CString& strKey, BOOL bMandatory)
    {
        static_assert(std::is_same_v<T, BYTE> || std::is_same_v<T, WORD> || std::is_same_v<T, LEWORD> ||
                          std::is_same_v<T, DWORD> || std::is_same_v<T, LEDWORD>,
            "a number field of 1, 2 or 4 bytes");
        long lValue = 0;
        if (!FindKey(pNode, strKey, bMandatory) || !pNode->GetValue(strKey, lValue))
            return;
        if constexpr (std::is_same_v<T, BYTE>)
            field = static_cast<BYTE>(lValue);
        else if constexpr (std::is_same_v<T, WORD> || std::is_same_v<T, LEWORD>)
            field = static_cast<WORD>(lValue);
        else
            field = static_cast<DWORD>(lValue);
    }

    // Byte arrays: all bytes of an array parameter, then zeros up to 4 bytes
    // (never past the field); the array's size, 0 when the key is missing. An
    // array larger than the field throws, naming the key.
    template <size_t N>
    UINT ReadCnfKey(BYTE (&abyField)[N], CAppParamGroup* pNode, const CString& strKey, BOOL bMandatory)
    {
        return ReadCnfArray(abyField, N, pNode, strKey, bMandatory);
    }

    // Texts: the characters of the value, then zeros to the end of the field;
    // a text of N characters or more fills it without terminating zero.
    template <size_t N>
    void ReadCnfKey(char (&szField)[N], CAppParamGroup* pNode, const CString& strKey, BOOL bMandatory)
    {
        CString strValue;
        if (!FindKey(pNode, strKey, bMandatory) || !pNode->GetValue(strKey, strValue))
            return;
        const size_t nCopy = std::min<size_t>(static_cast<size_t>(strValue.GetLength()), N);
        std::memcpy(szField, strValue.GetString(), nCopy);
        std::memset(szField + nCopy, 0, N - nCopy);
    }

    DECLARE_REGISTER_CLASS()

protected:
    // The array form over a field of nCapacity bytes.
    UINT ReadCnfArray(BYTE* pField, UINT nCapacity, CAppParamGroup* pNode, const CString& strKey, BOOL bMandatory);

    CCnfBlockFile* m_pCnfFile = nullptr;
    CBaseRuleCnf* m_pRootRule = nullptr;
    BOOL m_bNextFile = FALSE;
    CString m_strFileName;

private:
    // TRUE when the key is there; FALSE when an optional key is missing; throws
    // for a missing mandatory key.
    static BOOL FindKey(CAppParamGroup* pNode, const CString& strKey, BOOL bMandatory);
};

// Registers the writer's classes in the current class-register context; the
// plug-in calls it while it loads, before it binds itself to the library.
BOOL RegisterCnfWriterClasses();
