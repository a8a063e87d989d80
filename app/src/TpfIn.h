// CTpfIn: the host's "TPF_IN.XML", read once at a host start into the record
// the whole run uses, checked, and then deleted (or kept as "TPF_IN_OLD.XML").
#pragma once

#include "HostExchange.h"
#include "TpfFile.h"

class CTpfIn : public CTpfFile
{
public:
    explicit CTpfIn(CConsoleApp& app);

    // Reads, checks and disposes of <directory>/TPF_IN.XML; on FALSE every
    // message has been shown.
    BOOL Load(const CString& strDirectory);
    const ST_TPF_IN_PARAM& GetParams() const { return m_param; }
    ST_TPF_IN_PARAM& GetParams() { return m_param; }

    static constexpr const char* FILE_NAME = "TPF_IN.XML";
    static constexpr const char* OLD_FILE_NAME = "TPF_IN_OLD.XML";

private:
    BOOL LoadAndCheck(const CString& strDirectory);
    BOOL LoadDocument();
    BOOL ReadParameters();
    BOOL DisposeOfFile();
    // Message 205 naming the parameter; always FALSE.
    BOOL Invalid(const char* pszName);
    // Message 1376 and 1133, traced and shown.
    void NotLoaded(bool bTrace);

    ST_TPF_IN_PARAM m_param;
};

// One unsigned decimal number after trimming blanks; trailing text is allowed.
// FALSE when there is no number or it does not fit 32 bits.
BOOL ReadULong(const CString& strText, DWORD* pdwValue);
