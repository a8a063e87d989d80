// CUserParamAssembly ("Param Assembly"): an EDS [Assembly] entry: name, path,
// size, descriptor, then pairs of member size (bits) and member reference.
// Its data is built as a list of bits (one element per bit, lowest first) from
// what its members refer to, in the EDS data of a module and of its adapter.
#pragma once

#include "vantor/AppParam.h"

#include <cstdint>

class CAppParamGroup;
class CUserParamConnection;

class CUserParamAssembly : public CAppParam
{
    DECLARE_DYNCREATE(CUserParamAssembly)

public:
    // Nesting deeper than this is refused (11360).
    static constexpr int MAX_DEPTH = 100;

    CUserParamAssembly();
    explicit CUserParamAssembly(CString strName);
    ~CUserParamAssembly() override;

    void Serialize(CAppRecord* pRecord) override;

    // Fills the object from the statement (keyword, number, "=", fields). The
    // member references move into the object (they are left empty in astrFields).
    BOOL ReadEdsFields(CStringArray& astrFields);
    // bKeepKinds 0 marks every member as coming from the adapter (0x80).
    void SetOrigins(BYTE byPathOrigin, BYTE bySizeOrigin, BYTE byDescOrigin, BYTE byKeepKinds);

    // nMode 1 builds and appends the bits, 0 only measures. *pSize holds the
    // wanted size in bits on entry (0: not given) and grows by the size.
    BOOL BuildData(CByteArray& arrBits, int nMode, DWORD* pSize, CAppParamGroup* pModule, CAppParamGroup* pDevice,
        CAppParamGroup* pConnection, DWORD dwStart, BOOL bConfig, int* pDepth);
    // The members as I/O items from *pPosition on (which grows by the assembly's size).
    BOOL BuildItemLayout(DWORD* pPosition, DWORD dwLimit, CStringArray& astrNames, CDWordArray& arrTypes,
        CDWordArray& arrOffsets, CByteArray& arrSizes, CDWordArray& arrSlots, CDWordArray& arrCounts,
        CAppParamGroup* pModule, CAppParamGroup* pDevice, CUserParamConnection* pConnection, BOOL bKeepFirst,
        int* pDepth);
    // Appends the parameters the members refer to (nested assemblies and variants too).
    BOOL CollectParams(CPtrArray& arrParams, CAppParamGroup* pModule, CAppParamGroup* pDevice, int* pDepth);

    const CString& GetPathText() const { return m_strPath; }
    const CString& GetSizeText() const { return m_strSize; }
    // The adapter EDS sets a new assembly's size in bytes.
    void SetSizeText(const CString& strSize) { m_strSize = strSize; }
    const CString& GetDescriptor() const { return m_strDescriptor; }
    const CStringArray& GetMemberReferences() const { return m_strMemberReferenceArray; }
    const CByteArray& GetMemberKinds() const { return m_byRefArray; }

    DECLARE_REGISTER_CLASS()

private:
    struct ST_BUILD;
    // The members as they were before their variants were resolved.
    struct ST_SAVED
    {
        CStringArray astrReferences;
        CByteArray arrKinds;
    };

    // Replaces the variant members whose bits overlap [dwStart, dwStart + dwWanted) by their choice.
    void ResolveVariants(CAppParamGroup* pModule, CAppParamGroup* pDevice, DWORD dwStart, DWORD dwWanted,
        bool bWanted, ST_SAVED& saved);
    void RestoreVariants(const ST_SAVED& saved);
    CAppParam* FindMember(BYTE byKind, const char* pszSection, CString strName, CAppParamGroup* pModule,
        CAppParamGroup* pDevice);
    BOOL NestingTooDeep(int* pDepth);
    // Counts work against the outermost build's budget; FALSE (after 11426) once it is spent.
    BOOL Spend(std::uint64_t ullBits);
    BOOL BuildMember(ST_BUILD& build, INT_PTR nMember);
    BOOL ReadConfigSizes(ST_BUILD& build);
    void ApplyConfigMarker(ST_BUILD& build, const CString& strText);
    BOOL ConfigSizeWord(ST_BUILD& build, CByteArray& arrWord);
    void SlotMask(ST_BUILD& build, const CString& strReference, CByteArray& arrMask);

    CString m_strPath;
    BYTE m_byPathOrigin = 0;
    CString m_strSize;
    CString m_strDescriptor;
    BYTE m_byDescOrigin = 0;
    CStringArray m_strMemberReferenceArray;
    CByteArray m_byRefArray;
    CDWordArray m_dwMemberSizeArray;
    BYTE m_bySizeOrigin = 0;
    BOOL m_bVariantsResolved = FALSE;
};
