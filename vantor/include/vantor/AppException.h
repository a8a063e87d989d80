// The one failure type of the library and of everything built on it.
#pragma once

#include "platform/Format.h"
#include "platform/String.h"

class TARVIC_EXPORT CAppException
{
public:
    // "Internal Error", line 0, no file; records nothing in the debug log.
    CAppException();

    // Message "Exception >" + the format filled with the arguments (every "%20"
    // of the format is first a blank). The format goes through the checked
    // formatter, so a text from data never reaches printf. The failure is
    // counted in the debug log under the file and line.
    template <class... Args>
    CAppException(const CString& strPrgFile, DWORD nPrgLine, const CString& strFormat, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            Build(strPrgFile, nPrgLine, strFormat, nullptr, 0);
        } else {
            const CFormatArg list[] = {CFormatArg(args)...};
            Build(strPrgFile, nPrgLine, strFormat, list, sizeof...(Args));
        }
    }

    CAppException(const CAppException&) = default;
    CAppException& operator=(const CAppException&) = default;
    ~CAppException() = default;

    CString GetMessageA() const { return m_strMessage; }
    CString GetMessage() const { return m_strMessage; }
    void SetMessage(const CString& strMessage) { m_strMessage = strMessage; }
    DWORD GetPrgLine() const { return m_nPrgLine; }
    void SetPrgLine(DWORD nPrgLine) { m_nPrgLine = nPrgLine; }
    CString GetPrgFile() const { return m_strPrgFile; }
    void SetPrgFile(const CString& strPrgFile) { m_strPrgFile = strPrgFile; }

private:
    void Build(const CString& strPrgFile, DWORD nPrgLine, const CString& strFormat, const CFormatArg* pArgs, size_t nArgs);

    CString m_strMessage;
    DWORD m_nPrgLine = 0;
    CString m_strPrgFile;
};

// Throws from the current source position.
#define APP_THROW(...) throw CAppException(__FILE__, __LINE__, __VA_ARGS__)

// The "Bad pointer" failure of a null or mistyped pointer, from the source and line given.
[[noreturn]] TARVIC_EXPORT void ThrowBadPointer(const char* pszSource, int nLine);
