// CUserParamConnection ("Param Connection"): one I/O connection an EDS offers
// ([Connection Manager] entry). Every field is kept as read, with the kind of
// its text; the fields are evaluated only when the connection is configured,
// against the EDS data of its owner (and of the adapter around a module).
#pragma once

#include "vantor/AppParam.h"

class CAppParamEnumSingle;
class CAppParamGroup;
class CAppParamNumeric;

class CUserParamConnection : public CAppParam
{
    DECLARE_DYNCREATE(CUserParamConnection)

public:
    // The tool's own application types (besides the EDS ones 1, 2, 4, 8).
    static constexpr int RACK_OPT_MODULE = 63;
    static constexpr int RACK_OPT_ADAPTER = 64;
    // Scanner limits of the data sizes, in bytes.
    static constexpr DWORD MAX_OUTPUT_SIZE = 505;
    static constexpr DWORD MAX_INPUT_SIZE = 509;

    CUserParamConnection();
    explicit CUserParamConnection(CString strName);
    ~CUserParamConnection() override;

    void Serialize(CAppRecord* pRecord) override;
    // Defaults, and the two connection-limit groups of the device library.
    void Init();

#define USER_CONNECTION_FIELD(Name, Member)                                                                        \
    void Get##Name(CString& strText, BYTE& byKind) const                                                           \
    {                                                                                                              \
        strText = m_str##Member;                                                                                   \
        byKind = m_by##Member;                                                                                     \
    }                                                                                                              \
    void Set##Name(CString strText, BYTE byKind)                                                                   \
    {                                                                                                              \
        m_str##Member = strText;                                                                                   \
        m_by##Member = byKind;                                                                                     \
    }
    USER_CONNECTION_FIELD(TriggerAndTransportMask, TriggerAndTransportMask)
    USER_CONNECTION_FIELD(ConnectionParameters, ConnectionParameters)
    USER_CONNECTION_FIELD(OTRPI, OTRPI)
    USER_CONNECTION_FIELD(OTSize, OTSize)
    USER_CONNECTION_FIELD(OTFormat, OTFormat)
    USER_CONNECTION_FIELD(TORPI, TORPI)
    USER_CONNECTION_FIELD(TOSize, TOSize)
    USER_CONNECTION_FIELD(TOFormat, TOFormat)
    USER_CONNECTION_FIELD(Config1Size, Config1Size)
    USER_CONNECTION_FIELD(Config1Format, Config1Format)
    USER_CONNECTION_FIELD(Config2Size, Config2Size)
    USER_CONNECTION_FIELD(Config2Format, Config2Format)
    USER_CONNECTION_FIELD(Path, Path)
#undef USER_CONNECTION_FIELD

    // The words parsed from fields 1 and 2; 0 (after 11297) when they do not parse.
    DWORD GetTriggerAndTransportMask();
    DWORD GetConnectionParameters();
    // m_nRackOptimization, or bits 24-27 of the trigger and transport word.
    int GetRackOptimization();
    BOOL IsValid() const { return m_bIsValid; }
    void SetKeing(BYTE byKeing) { m_byKeing = byKeing; }
    BYTE GetKeing() const { return m_byKeing; }
    int GetIOType() const { return m_nIOType; }
    void SetIOType(CString strType);
    void SetConnectionID(DWORD dwId) { m_dwConnectionID = dwId; }
    DWORD GetConnectionID() const { return m_dwConnectionID; }
    BOOL IsAdvanceGeneric() const { return m_bAdvanceGeneric; }

    // Decoding an EDS entry: the statement's texts; FALSE (reason in strError) drops it.
    BOOL ReadEdsFields(const CStringArray& astrArgs, CString& strError);

    // Validation against the connection limits; *pType gets the application type.
    BOOL CheckConnectionFields(int* pType);
    BOOL IsAnyBitAllowed(int nFirst, int nLast, DWORD dwWord, CAppParamGroup* pLimits);
    BOOL IsBitAllowed(int nBit, DWORD dwWord);
    BOOL IsFieldValueAllowed(int nFirst, int nLast, DWORD dwWord);

    // The connection display group's settings (the group is a copy of the
    // channel's connection template). pAdapter: the rack's device for a module.
    void BuildConnectionGroup(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner);
    void SetupRpi(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner);
    void SetRpiFromField(BYTE byKind, const CString& strText, CAppParamNumeric* pRpi, CAppParamGroup* pAdapter,
        CAppParamGroup* pOwner);
    void SetRpiFromText(CAppParamNumeric* pRpi, const CString& strText, BOOL bDivide);
    void SetRpiRangeFromEnum(CAppParamNumeric* pRpi, CAppParamEnumSingle* pEnum);
    void FillIOSettings(CAppParamGroup* pGroup);
    CAppParamEnumSingle* AddEnumParam(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId, UINT nHelpId,
        UINT nUnitId);
    void AddModeEnum(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId, UINT nHelpId, DWORD dwWord, int nShift);
    void AddTypeEnum(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId, UINT nHelpId);
    void AddPriorityEnum(CAppParamGroup* pGroup, const char* pszKey, UINT nNameId, UINT nHelpId, DWORD dwNibble);
    void AddTriggerEnum(CAppParamGroup* pGroup, DWORD dwBits);
    void AddTransferFormatEnum(CAppParamGroup* pGroup, const char* pszKey, int nDirection, UINT nNameId,
        UINT nHelpId, BYTE byFormat);

    // Sizes and references.
    CAppParam* GetFieldParam(BYTE byKind, const char* pszGroup, CString strReference, CAppParamGroup* pAdapter,
        CAppParamGroup* pOwner);
    void BuildDataSizes(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner);
    BOOL SizeFromSizeField(BYTE byKind, const CString& strText, DWORD dwLimit, int nDirection, CAppParamGroup* pGroup,
        CAppParamGroup* pAdapter, CAppParamGroup* pOwner);
    void SizeFromFormatField(BYTE byKind, const CString& strText, DWORD dwLimit, int nDirection,
        CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner);
    CAppParamNumeric* AddSizeParam(CAppParamGroup* pGroup, int nDirection);
    CAppParamEnumSingle* AddSizeEnum(CAppParamGroup* pGroup, int nDirection);
    void SetSizeValue(CAppParamNumeric* pSize, DWORD dwDefault, DWORD dwMax, DWORD dwMin);
    void CheckDataSizes(CAppParamGroup* pGroup);
    void LimitSize(CAppParam* pSize, DWORD dwLimit, const CString& strDirection);

    // Path parameters, generic-device parameters, rack-optimised defaults.
    void ResolvePathParams(CAppParamGroup* pGroup, CAppParamGroup* pOwner, CAppParamGroup* pAdapter);
    void FindPathParamRefs(const CString& strPrefix, CAppParamGroup* pOwner, CAppParamGroup* pAdapter);
    void CloneGenericParams(CAppParamGroup* pOwner, CAppParamGroup* pGroup);
    void SetRackOptimizedDefaults(CAppParamGroup* pModule);

    // I/O items through the item database, once per display group (GENERATE_ITEM);
    // the offsets are in bits and carry over from one connection to the next.
    // Defined with the channel's rules, which reach the item database.
    void GenerateItems(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner, DWORD& dwInputOffset,
        DWORD& dwOutputOffset);
    void GenerateDirectionItems(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner, BYTE byKind,
        const CString& strFormat, const char* pszSizeKey, int nDirection, DWORD& dwOffset);
    void GenerateItem(CAppParamGroup* pOwner, CAppParamGroup* pGroup, long nSlot, CString strName, DWORD dwType,
        DWORD dwBits, int nDirection, DWORD dwDirectionBits, DWORD dwOffset, DWORD dwCount, CAppParamGroup* pAdapter,
        DWORD dwStart);
    // Bits of an item of the variant type; 0 for a type that makes no item.
    static DWORD GetVariantBitSize(DWORD dwType);

    // Directions of the size and format operations.
    enum EN_DIRECTION : int { EN_DIR_INPUT = 0, EN_DIR_OUTPUT = 1 };

    DECLARE_REGISTER_CLASS()

private:
    // Reports for this connection with its name and key.
    CString Name();
    void ReportNameKey(UINT nId, int nLevel);
    void ReportName(UINT nId, int nLevel);

    BYTE m_byTriggerAndTransportMask = 0;
    CString m_strTriggerAndTransportMask;
    BYTE m_byConnectionParameters = 0;
    CString m_strConnectionParameters;
    BYTE m_byOTRPI = 0;
    CString m_strOTRPI;
    BYTE m_byOTSize = 0;
    CString m_strOTSize;
    BYTE m_byOTFormat = 0;
    CString m_strOTFormat;
    BYTE m_byTORPI = 0;
    CString m_strTORPI;
    BYTE m_byTOSize = 0;
    CString m_strTOSize;
    BYTE m_byTOFormat = 0;
    CString m_strTOFormat;
    BYTE m_byConfig1Size = 0;
    CString m_strConfig1Size;
    BYTE m_byConfig1Format = 0;
    CString m_strConfig1Format;
    BYTE m_byConfig2Size = 0;
    CString m_strConfig2Size;
    BYTE m_byConfig2Format = 0;
    CString m_strConfig2Format;
    BYTE m_byPath = 0;
    CString m_strPath;
    BOOL m_bIsValid = FALSE;
    BYTE m_byKeing = 2;
    int m_nRackOptimization = -1;
    int m_nIOType = 2;
    DWORD m_dwConnectionID = 0;
    BOOL m_bAdvanceGeneric = FALSE;

    // Borrowed from the device library tree, which outlives every connection.
    CAppParamGroup* m_pConnectionLimitTrigger = nullptr;
    CAppParamGroup* m_pConnectionLimitParams = nullptr;
};
