// CUserParamPath ("Param EDSPath"): an EDS parameter kept as raw bytes: the
// 64-bit integers, LREAL, the CIP time and date types, ENGUNIT, the string
// types the tool does not edit, and defaults written as hexadecimal bytes.
// Multi-byte values are stored least significant byte first.
#pragma once

#include "vantor/AppParamArray.h"

// The fields an EDS path or string entry starts with: name (9), help (11), link path size (4), link
// path (5) and descriptor (6, with its warnings). FALSE with strError when a number does not read.
BOOL ReadEdsLinkFields(CAppParam* pParam, CStringArray& astrFields, CString& strError, BYTE& byCIPPathSize,
                       CString& strCIPPath, WORD& wDescriptor);

class CUserParamPath : public CAppParamArray
{
    DECLARE_DYNCREATE(CUserParamPath)

public:
    // The most bytes a short hexadecimal default is completed to.
    static constexpr DWORD MAX_COMPLETION = 65535;

    CUserParamPath();
    explicit CUserParamPath(CString strName);
    ~CUserParamPath() override;

    void Serialize(CAppRecord* pRecord) override;

    // By the entry's data type (field 7).
    BOOL ReadEdsFields(CStringArray& astrFields, CString& strError);
    // A default (field 14) of hexadecimal byte pairs.
    BOOL ReadEdsHexFields(CStringArray& astrFields, CString& strError);
    // Name, help, path size, path and descriptor (with its check).
    BOOL ReadCommonEdsFields(CStringArray& astrFields, CString& strError);
    // Element counts (fields 12, 13) times the element size (field 8); the
    // outs are written only when all three parse.
    static void GetEdsSizeLimits(const CStringArray& astrFields, DWORD& dwMin, DWORD& dwMax);

    DWORD GetMinSize() const { return m_dwMinSizePath; }
    DWORD GetMaxSizePath() const { return m_dwMaxSizePath; }
    void SetSizeBounds(DWORD dwMin, DWORD dwMax) { m_dwMinSizePath = dwMin; m_dwMaxSizePath = dwMax; }
    const CByteArray& GetDefaultBytes() const { return m_oByteArrayDefault; }
    CString GetCIPPath() const { return m_strCIPPath; }
    BYTE GetPathSize() const { return m_byCIPPathSize; }
    WORD GetDescriptor() const { return m_wDescriptor; }

    DECLARE_REGISTER_CLASS()

private:
    void Init();
    void SetValueBytes(const CByteArray& arrBytes);

    CString m_strCIPPath;
    BYTE m_byCIPPathSize;
    WORD m_wDescriptor;
    unsigned int m_dwMaxSizePath;
    unsigned int m_dwMinSizePath;
    CByteArray m_oByteArrayDefault;
};
